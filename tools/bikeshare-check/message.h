// Builds the text of a rule violation from its parts.
#pragma once

#include <sstream>
#include <string>

namespace tracecheck {

template <class... Parts> std::string message(const Parts &...parts) {
    std::ostringstream out;
    (out << ... << parts);
    return out.str();
}

} // namespace tracecheck
