// Building the text of messages from their parts, and a byte that cannot be
// printed as it is.
#pragma once

#include <sstream>
#include <string>

namespace tracecheck {

template <class... Parts> std::string message(const Parts &...parts) {
    std::ostringstream out;
    (out << ... << parts);
    return out.str();
}

// Appends byte `c` as \xNN: how messages and the report page show a
// control byte, which neither can print as it is.
inline void append_byte_escape(std::string &out, unsigned char c) {
    static const char hex[] = "0123456789abcdef";
    out += "\\x";
    out += hex[c >> 4];
    out += hex[c & 15];
}

} // namespace tracecheck
