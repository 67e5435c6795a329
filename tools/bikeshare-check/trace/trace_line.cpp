/*
 * Turns the text of one trace line into a kind and its numbers, and back again, from a single
 * table of patterns. The parser tries each pattern that starts with the text's first character,
 * walking pattern and text side by side and reading a number wherever the pattern has a %. The way
 * back indexes the same table by kind, so what is printed and what is accepted cannot drift apart.
 * No state is kept between calls.
 */
#include "trace_line.h"

#include <climits>

namespace tracecheck {

namespace {

// A % in a pattern must begin a %d: match and line_text skip two characters for it without looking
// at the second.
struct Form {
    LineKind kind;
    std::string_view pattern;
};

// In LineKind order, so that line_form can index it.
constexpr Form kForms[] = {
    {LineKind::Get, "(GET) person %d starts from terminal %d (%d spokz, %d persons waiting, "
                    "semslotsFree_val : %d)"},
    {LineKind::StuckEmpty, "person %d is STUCK at terminal %d: rack empty : %d bikes"},
    {LineKind::LeaveByBike, "person %d leaves terminal %d by bike"},
    {LineKind::Put, "(PUT) person %d arrives at terminal %d (%d spokz, %d persons waiting, "
                    "semBikeFree_val : %d)"},
    {LineKind::StuckFull, "person %d is STUCK at terminal %d: rack full : %d bikes"},
    {LineKind::LeaveByFoot, "person %d leaves terminal %d by foot"},
    {LineKind::Stop, "person %d stops"},
    {LineKind::TruckRemove, "truck removes %d bikes at terminal %d (%d bikes, %d persons "
                            "waiting, %d left in truck)"},
    {LineKind::TruckAdd,
     "truck adds %d bikes at terminal %d (%d bikes, %d persons waiting, %d left in truck)"},
    {LineKind::DepotGet, "(DEPOT) truck gets %d bikes at terminal %d (%d bikes, %d persons "
                         "waiting, %d left in truck)"},
    {LineKind::DepotDeposit, "(DEPOT) truck deposit %d bikes at terminal %d (%d bikes, %d "
                             "persons waiting, %d left in truck)"},
    {LineKind::TruckEnd, "TRUCK end loop"},
    {LineKind::Banner, "***************** CYCLING TERMINATED ***************"},
    {LineKind::TerminalReport, "Terminal %d contains %d bikes"},
    {LineKind::Total, "total number of bikes in town: %d, in depot: %d, in truck: %d, total: %d"},
};

// Plain comparisons also work for a negative char, which std::isdigit does not accept.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Reads one number as printf's %d writes it, starting at text[pos].
bool read_int(std::string_view text, std::size_t &pos, int &value) {
    bool negative = pos < text.size() && text[pos] == '-';
    std::size_t start = negative ? pos + 1 : pos;
    std::size_t end = start;
    while (end < text.size() && is_digit(text[end]))
        ++end;
    std::size_t digits = end - start;
    // No digits, a leading zero or "-0": printf never writes these.
    if (digits == 0 || digits > 10 || (text[start] == '0' && (digits > 1 || negative)))
        return false;
    // At most ten digits get here, so the largest magnitude, 9999999999, fits a long long. With a
    // 32-bit int the range test then refuses 2147483648 but keeps -2147483648.
    long long magnitude = 0;
    for (std::size_t k = start; k < end; ++k)
        magnitude = magnitude * 10 + (text[k] - '0');
    long long signed_value = negative ? -magnitude : magnitude;
    if (signed_value < INT_MIN || signed_value > INT_MAX)
        return false;
    // The outputs are written only once the number is accepted; on failure pos and value stay as
    // they were.
    value = static_cast<int>(signed_value);
    pos = end;
    return true;
}

// A pattern may hold at most five %d, since line.v has five places and n is not checked against
// that.
bool match(std::string_view pattern, std::string_view text, TraceLine &line) {
    std::size_t p = 0, t = 0;
    int n = 0;
    while (p < pattern.size()) {
        if (pattern[p] == '%') {
            if (!read_int(text, t, line.v[n++]))
                return false;
            p += 2;
        } else {
            if (t >= text.size() || text[t] != pattern[p])
                return false;
            ++p;
            ++t;
        }
    }
    // Text left over after the pattern is a mismatch: "person 3 stops" followed by a space fails
    // here.
    return t == text.size();
}

} // namespace

std::optional<TraceLine> parse_trace_line(std::string_view text) {
    // The empty case must go first, because the loop reads text[0].
    if (text.size() > kMaxTraceLineLength || text.empty())
        return std::nullopt;
    for (const Form &form : kForms) {
        // Most forms differ in their first characters, so this rejects fast.
        if (form.pattern[0] != text[0])
            continue;
        // Each form gets a fresh line, as a failed match can leave numbers behind: "person 3
        // stops" stores 3 under StuckEmpty before it fails at the word after it.
        TraceLine line{form.kind, {}};
        if (match(form.pattern, text, line))
            return line;
    }
    return std::nullopt;
}

std::string_view line_form(LineKind kind) {
    return kForms[static_cast<int>(kind)].pattern;
}

// Fills the form with line.v in order: LeaveByBike with 3 and 1 gives "person 3 leaves terminal 1
// by bike".
std::string line_text(const TraceLine &line) {
    const std::string_view form = line_form(line.kind);
    std::string out;
    int n = 0;
    for (std::size_t k = 0; k < form.size(); ++k) {
        if (form[k] == '%') {
            out += std::to_string(line.v[n++]);
            ++k;
        } else {
            out += form[k];
        }
    }
    return out;
}

} // namespace tracecheck
