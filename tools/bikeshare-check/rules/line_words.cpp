/*
 * Builds the phrases of a verdict as plain strings, with no state kept between calls. Number lists
 * and quoted lines both go through one joining helper, which places the commas and the final "or".
 * Ranges borrow the singular or plural choice made for single counts.
 */
#include "line_words.h"

#include "message.h"

#include <algorithm>

namespace tracecheck {

namespace {

void sort_unique(std::vector<long long> &v) {
    std::sort(v.begin(), v.end());
    // unique drops only adjacent repeats, so the sort must come first.
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

// "a", "a or b", "a, b or c".
std::string joined(const std::vector<std::string> &parts, const char *last) {
    std::string out;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (k > 0)
            out += k + 1 == parts.size() ? last : ", ";
        out += parts[k];
    }
    return out;
}

} // namespace

std::string count_of(long long n, const char *one, const char *many) {
    return message(n, " ", n == 1 ? one : many);
}

std::string one_of(std::vector<long long> values) {
    sort_unique(values);
    // Without repeats, the span equals the size only if there are no gaps: 2 to 9 spans 8 and
    // holds 8 values, while 0, 1, 3, 4 spans 5 and is listed. Testing the size first also keeps
    // front and back off an empty vector.
    if (values.size() >= 4 && values.back() - values.front() + 1 == (long long)values.size())
        return message("any number from ", values.front(), " to ", values.back());
    std::vector<std::string> parts;
    for (long long v : values)
        parts.push_back(std::to_string(v));
    return joined(parts, " or ");
}

std::string count_range(long long lo, long long hi, const char *one, const char *many) {
    if (lo > hi)
        return "no count at all";
    if (lo == hi)
        return "only " + count_of(lo, one, many);
    return message("from ", lo, " to ", count_of(hi, one, many));
}

std::string subject(const TraceLine &line) {
    const std::string at = " at terminal " + std::to_string(line.terminal());
    const std::string who = "person " + std::to_string(line.person()) + "'s ";
    switch (line.kind) {
    case LineKind::Get:
        return who + "(GET) line" + at;
    case LineKind::Put:
        return who + "(PUT) line" + at;
    case LineKind::StuckEmpty:
    case LineKind::StuckFull:
        return who + "STUCK line" + at;
    default:
        return "the truck's line" + at;
    }
}

std::string quoted(const TraceLine &line) {
    return "\"" + line_text(line) + "\"";
}

std::string quoted_choices(const std::vector<TraceLine> &lines, std::size_t most) {
    std::vector<std::string> parts;
    for (std::size_t k = 0; k < lines.size() && k < most; ++k)
        parts.push_back(quoted(lines[k]));
    std::string out = joined(parts, " or ");
    // With five lines and most = 3, three are quoted and "2 more" follows.
    if (lines.size() > most)
        out += message(" (or one of ", lines.size() - most, " more like them)");
    return out;
}

} // namespace tracecheck
