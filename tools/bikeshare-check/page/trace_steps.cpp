/*
 * Stores trace lines as short codes in two ways at once: a full list, given up when the trace
 * grows too long, and a thinned list with one line per chart column. add feeds both; keep widens
 * the columns when needed, drops lines that no longer start one, and files snapshots in small
 * rings by terminal, person and truck, which recent searches. A snapshot reads the checker's
 * present state, so add has to run once per line, in order, right after the checker took that
 * line.
 */
#include "trace_steps.h"

#include "trace_checker.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace tracecheck {

namespace {

constexpr int kKinds = static_cast<int>(LineKind::Total) + 1;

// How many numbers a line of each kind prints, counted once from the forms.
const std::array<int, kKinds> &numbers_per_kind() {
    // The lambda runs on the first call only. A form with two "%d" counts 2, and append_code then
    // writes two values, so the forms decide the length of a code.
    static const std::array<int, kKinds> counts = [] {
        std::array<int, kKinds> c{};
        for (int kind = 0; kind < kKinds; ++kind) {
            const std::string_view form = line_form(static_cast<LineKind>(kind));
            for (std::size_t k = 0; k + 1 < form.size(); ++k)
                c[static_cast<std::size_t>(kind)] += form[k] == '%' && form[k + 1] == 'd';
        }
        return c;
    }();
    return counts;
}

void append_number(std::string &out, long long v) {
    // The longest long long takes 20 characters with its sign, so the conversion cannot run out of
    // room and its error code can be ignored.
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v);
    (void)ec;
    out.append(digits, end);
}

} // namespace

// Terminals get one ring more than their number, since index 0 is the depot; a negative parameter
// counts as 0 so that the sizes cannot wrap around.
TraceSteps::TraceSteps(const Params &params, int columns)
    : params_(params), scale_(columns),
      by_terminal_(static_cast<std::size_t>(std::max(0, params.terminals)) + 1),
      by_person_(static_cast<std::size_t>(std::max(0, params.persons))) {}

// A ring of kRecent entries: once it is full, the fifth line overwrites the first.
void TraceSteps::remember(RecentPair &pair, long long number, const Snapshot &s) {
    pair.lines[pair.next] = {number, s};
    pair.next = (pair.next + 1) % kRecent;
}

// The lookups must mirror the way keep files lines, or a stored snapshot would not be found.
// Unused entries carry number 0, which no line has.
const TraceSteps::Snapshot *TraceSteps::recent(long long number, const TraceLine &line) const {
    auto find = [number](const RecentPair &pair) -> const Snapshot * {
        for (const Recent &r : pair.lines)
            if (r.number == number)
                return &r.snapshot;
        return nullptr;
    };
    const int t = line.terminal();
    if (!is_report_line(line.kind) && line.kind != LineKind::Stop && t >= 0 &&
        t < static_cast<int>(by_terminal_.size()))
        if (const Snapshot *s = find(by_terminal_[static_cast<std::size_t>(t)]))
            return s;
    // A person's line pushed out of a busy terminal's ring by four later lines may still be in
    // that person's own ring. The truck's ring is never searched for a person's line.
    const int p = line.person();
    if (is_person_line(line.kind) && p >= 0 && p < static_cast<int>(by_person_.size()))
        return find(by_person_[static_cast<std::size_t>(p)]);
    return is_person_line(line.kind) ? nullptr : find(by_truck_);
}

TraceSteps::Snapshot TraceSteps::snapshot_of(const TraceLine *line,
                                             const TraceChecker &checker) const {
    // The terminal's fields stay 0 for the depot, for report and Stop lines and for a line that
    // did not parse; the truck's fields are filled in regardless.
    Snapshot s;
    if (line != nullptr) {
        const int terminal = line->terminal();
        if (!is_report_line(line->kind) && line->kind != LineKind::Stop && terminal >= 1 &&
            terminal <= params_.terminals) {
            const TerminalLedger &ledger = checker.ledger();
            s.settled = ledger.settled(terminal);
            s.getting = ledger.at(terminal).getting;
            s.putting = ledger.at(terminal).putting;
        }
    }
    const TruckRules &truck = checker.truck();
    s.load = truck.load();
    s.depot = truck.depot();
    s.truck_terminal = truck.tour_open() ? truck.last_terminal() : 0;
    return s;
}

void TraceSteps::append_code(std::string &out, const TraceLine &line) {
    // The letter follows the order of LineKind, so reordering the kinds changes the codes and the
    // list of forms on the page together.
    out += static_cast<char>('a' + static_cast<int>(line.kind));
    const int n = numbers_per_kind()[static_cast<std::size_t>(line.kind)];
    for (int k = 0; k < n; ++k) {
        if (k > 0)
            out += ',';
        append_number(out, line.v[static_cast<std::size_t>(k)]);
    }
}

void TraceSteps::add(long long number, const TraceLine *line, std::string_view text,
                     const TraceChecker &checker) {
    if (line == nullptr) {
        // The text is cut here, so an overlong line cannot take up unbounded memory.
        odd_text_.assign(text.substr(0, kMaxTraceLineLength + 1));
        odd_line_ = number;
    }
    if (all_ && number > kAllLines) {
        all_ = false;
        codes_.clear();
        codes_.shrink_to_fit();
    }
    if (all_) {
        // The separator is written even when the line has no code, so an unparsed line leaves an
        // empty place and the k-th code remains line k.
        if (number > 1)
            codes_ += ';';
        if (line != nullptr)
            append_code(codes_, *line);
    }
    keep(number, line, checker);
}

void TraceSteps::keep(long long number, const TraceLine *line, const TraceChecker &checker) {
    if (!scale_.fits(number)) {
        while (!scale_.fits(number))
            scale_.double_width();
        const long long width = scale_.width();
        std::size_t to = 0;
        for (std::size_t k = 0; k < kept_.size(); ++k)
            if ((kept_[k] - 1) % width == 0) {
                // Line 1 stays where it is: a string moved onto itself
                // would be left empty.
                if (to != k) {
                    kept_[to] = kept_[k];
                    snapshots_[to] = snapshots_[k];
                    kept_codes_[to] = std::move(kept_codes_[k]);
                }
                ++to;
            }
        kept_.resize(to);
        snapshots_.resize(to);
        kept_codes_.resize(to);
    }
    // The width is a power of two.
    const bool column_start = ((number - 1) & (scale_.width() - 1)) == 0;
    // A line the checker accepted, about a terminal or the truck, or a
    // person's: the faulty line changed nothing, and the report's lines
    // are cited by no count rule.
    const bool recent = line != nullptr && checker.ok() && !is_report_line(line->kind);
    // Most lines of a long trace may start no column, but an accepted one still needs its snapshot
    // for the rings; the rest are done here.
    if (!column_start && !recent)
        return;
    const Snapshot s = snapshot_of(line, checker);
    if (recent) {
        const int t = line->terminal();
        if (line->kind != LineKind::Stop && t >= 0 && t < static_cast<int>(by_terminal_.size()))
            remember(by_terminal_[static_cast<std::size_t>(t)], number, s);
        const int p = line->person();
        if (!is_person_line(line->kind))
            remember(by_truck_, number, s);
        else if (p >= 0 && p < static_cast<int>(by_person_.size()))
            remember(by_person_[static_cast<std::size_t>(p)], number, s);
    }
    if (!column_start)
        return;
    std::string code;
    if (line != nullptr)
        append_code(code, *line);
    // The three lists grow together, because their readers match entries by index. An unparsed
    // line that starts a column is stored with an empty code.
    kept_.push_back(number);
    snapshots_.push_back(s);
    kept_codes_.push_back(std::move(code));
}

std::string TraceSteps::codes() const {
    std::string out;
    append_codes(out);
    return out;
}

void TraceSteps::append_codes(std::string &out) const {
    if (all_) {
        out += codes_;
        return;
    }
    // Joined with the same separator as codes_, so both cases give one format; here the k-th code
    // belongs to kept()[k].
    for (std::size_t k = 0; k < kept_codes_.size(); ++k) {
        if (k > 0)
            out += ';';
        out += kept_codes_[k];
    }
}

} // namespace tracecheck
