// Text for an HTML page: escaping and number formats.
#pragma once

#include <string>
#include <string_view>

namespace tracecheck {

// `text` as HTML text or attribute value: & < > " ' become entities, and
// control bytes, which a page cannot show, become \xNN.
std::string html_escape(std::string_view text);

// 1234567 as "1,234,567".
std::string grouped(long long n);

// `v` with at most `decimals` decimals, trailing zeros dropped: 12.5, 3.
std::string decimal(double v, int decimals = 1);

} // namespace tracecheck
