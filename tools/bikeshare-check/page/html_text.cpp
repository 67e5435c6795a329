/*
 * Turns raw strings and numbers into page text; the functions share no state and do not call one
 * another.
 */
#include "html_text.h"

#include "message.h"

#include <charconv>
#include <cmath>

namespace tracecheck {

std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        switch (ch) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            // The test is on the unsigned value, so bytes from 0x80 up fall through to the else
            // branch and UTF-8 text passes unchanged.
            if (c < 0x20 || c == 0x7f) {
                append_byte_escape(out, c);
            } else {
                out += ch;
            }
        }
    }
    return out;
}

std::string grouped(long long n) {
    std::string digits = std::to_string(n < 0 ? -n : n);
    std::string out;
    for (std::size_t k = 0; k < digits.size(); ++k) {
        // A comma goes in where the digits still to come are a multiple of three: for 1234567 at k
        // = 1 (six left) and k = 4 (three left). Without k > 0, 123456 would start with one.
        if (k > 0 && (digits.size() - k) % 3 == 0)
            out += ',';
        out += digits[k];
    }
    return n < 0 ? "-" + out : out;
}

std::string decimal(double v, int decimals) {
    if (!std::isfinite(v))
        return "0";
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (ec != std::errc())
        return "0";
    std::string out(buf, end);
    // Without a point the zeros are part of the number: 100 at no decimals must stay 100.
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0')
            out.pop_back();
        if (out.back() == '.')
            out.pop_back();
    }
    // -0.04 at one decimal prints as -0.0 and is trimmed to -0, hence the check.
    return out == "-0" ? "0" : out;
}

} // namespace tracecheck
