/*
 * Checks the closing report of a trace: the banner, one line per terminal in number order, then
 * the total line. Each line goes through accept, which returns nothing when it fits and otherwise
 * a message saying what is wrong. The state, the next terminal and the running sum of bikes in
 * town move on only with a line that fits, so after a refusal they still describe the line that
 * was awaited. Expected counts come from the ledger and the truck rules the caller passes in.
 */
#include "report_rules.h"

#include "message.h"

namespace tracecheck {

ReportRules::ReportRules(const Params &params) : params_(params) {}

std::string ReportRules::next_expected() const {
    switch (state_) {
    case State::Banner:
        return "the banner \"" + std::string(line_form(LineKind::Banner)) + "\"";
    // This state also covers the wait for the total line: with 3 terminals, next_terminal_ 3 asks
    // for a terminal line and 4 for the total.
    case State::Terminals:
        if (next_terminal_ <= params_.terminals)
            return message("\"Terminal ", next_terminal_, " contains ...\"");
        return "the total line";
    case State::Done:
        break;
    }
    return "the end of the trace";
}

std::optional<std::string> ReportRules::accept(const TraceLine &line, const TerminalLedger &ledger,
                                               const TruckRules &truck) {
    if (state_ == State::Done)
        return "a line after the total line; the report ends there";
    // The truck's end line is tested first to get its own message; what is neither that nor a
    // person line is reported as a truck line.
    if (is_person_line(line.kind) || line.kind == LineKind::TruckEnd || !is_report_line(line.kind))
        return message(line.kind == LineKind::TruckEnd ? "a second TRUCK end loop"
                       : is_person_line(line.kind)     ? "a person line after TRUCK end loop"
                                                       : "a truck line after TRUCK end loop",
                       "; expected ", next_expected());
    // The first part lets a banner in only where one is awaited, and nothing else there. The other
    // two split terminal lines from the total: with 3 terminals and next_terminal_ at 3, a total
    // is refused as 3 > 3 is false; at 4, a further terminal line is refused.
    bool in_order =
        (state_ == State::Banner) == (line.kind == LineKind::Banner) &&
        (line.kind != LineKind::TerminalReport || next_terminal_ <= params_.terminals) &&
        (line.kind != LineKind::Total || next_terminal_ > params_.terminals);
    if (!in_order)
        return message("report line out of order: \"", line_form(line.kind), "\", expected ",
                       next_expected());
    switch (line.kind) {
    case LineKind::Banner:
        state_ = State::Terminals;
        return std::nullopt;
    case LineKind::TerminalReport: {
        // Checked before the counts, so that they are compared with the right terminal's tally. A
        // repeated or skipped number ends here.
        if (line.terminal() != next_terminal_)
            return message("report line for terminal ", line.terminal(), ", expected ",
                           next_expected());
        // The count is kept within 0..S by the semaphores at every moment.
        if (line.bikes() < 0 || line.bikes() > params_.slots)
            return message("terminal ", next_terminal_, " contains ", line.bikes(),
                           " bikes, outside 0..", params_.slots, " (SLOTS)");
        long long expected = ledger.settled(next_terminal_);
        // The range was tested above, so a count that reaches this point is possible for the
        // terminal but differs from the replay.
        if (line.bikes() != expected) {
            const TerminalTally &t = ledger.at(next_terminal_);
            return message("terminal ", next_terminal_, " contains ", line.bikes(),
                           " bikes, expected ", expected, " (", params_.slots - 2, " at start, ",
                           t.taken, " taken, ", t.returned, " returned, ", t.removed,
                           " removed and ", t.added, " added by the truck)");
        }
        // Adds the printed count, by now equal to the expected one. Stepping past the last
        // terminal is what lets the total line in.
        town_ += line.bikes();
        ++next_terminal_;
        return std::nullopt;
    }
    default: // Total
        if (auto bad = check_total(line, truck))
            return bad;
        state_ = State::Done;
        return std::nullopt;
    }
}

// Returns the first mismatch only, and tests the parts before their sum, so a message about the
// total means that the parts were right.
std::optional<std::string> ReportRules::check_total(const TraceLine &line,
                                                    const TruckRules &truck) const {
    const long long town = line.in_town(), depot = line.in_depot(), on_truck = line.in_truck(),
                    total = line.total();
    // Town is compared with the sum of the accepted terminal lines, while depot and truck are
    // compared with the replayed truck.
    if (town != town_)
        return message("total line shows ", town,
                       " bikes in town, but the terminal lines add up to ", town_);
    if (depot != truck.depot())
        return message("total line shows ", depot, " bikes in the depot, expected ", truck.depot(),
                       " from the truck's depot lines");
    if (on_truck != truck.load())
        return message("total line shows ", on_truck, " bikes in the truck, expected ",
                       truck.load(), " from the truck's lines");
    // With the parts equal to the replay, bikes are conserved, so their sum
    // is the network's bike count and one comparison covers both.
    if (total != town + depot + on_truck)
        return message("total line shows a total of ", total, ", expected ",
                       town + depot + on_truck, ", the sum of its parts and TERMINALS*(SLOTS-2)+2");
    return std::nullopt;
}

} // namespace tracecheck
