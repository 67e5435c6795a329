/*
 * Checks the closing report one line at a time, as a small state machine that moves from banner to
 * terminal lines to done. Each accepted line advances the state, while a refused one leaves it
 * unchanged, so the breach can still name the line that was due. Terminal counts are compared with
 * the ledger and summed, and that sum is what the total line's town figure must equal.
 */
#include "report_rules.h"

namespace tracecheck {

ReportRules::ReportRules(const Params &params) : params_(params) {}

ReportNext ReportRules::next() const {
    switch (state_) {
    case State::Banner:
        return {ReportNext::Part::Banner, 0};
    case State::Terminals:
        // The terminal lines and the total share one state. With 3 terminals, next_terminal_ is 4
        // after the third line, so the total is due.
        if (next_terminal_ <= params_.terminals)
            return {ReportNext::Part::Terminal, next_terminal_};
        return {ReportNext::Part::Total, 0};
    case State::Done:
        break;
    }
    return {ReportNext::Part::End, 0};
}

bool ReportRules::fails(Rule rule, Breach *out, long long expected) const {
    Breach b(rule);
    b.report_next = next();
    b.expected = expected;
    return broken(out, b);
}

bool ReportRules::accept(const TraceLine &line, const TerminalLedger &ledger,
                         const TruckRules &truck, Breach *out) {
    // Tested first, so that after the total even a running line is reported as coming too late.
    if (state_ == State::Done)
        return fails(Rule::ReportAfterTotal, out);
    if (is_person_line(line.kind) || line.kind == LineKind::TruckEnd || !is_report_line(line.kind))
        return fails(Rule::ReportRunningLine, out);
    // The banner must come first and only once, terminal lines stop at the last terminal, and the
    // total waits until next_terminal_ has passed it.
    bool in_order =
        (state_ == State::Banner) == (line.kind == LineKind::Banner) &&
        (line.kind != LineKind::TerminalReport || next_terminal_ <= params_.terminals) &&
        (line.kind != LineKind::Total || next_terminal_ > params_.terminals);
    if (!in_order)
        return fails(Rule::ReportOutOfOrder, out);
    switch (line.kind) {
    case LineKind::Banner:
        state_ = State::Terminals;
        return true;
    case LineKind::TerminalReport: {
        if (line.terminal() != next_terminal_)
            return fails(Rule::ReportWrongTerminal, out);
        // The count is kept within 0..S by the semaphores at every moment.
        if (line.bikes() < 0 || line.bikes() > params_.slots)
            return fails(Rule::ReportBikesOutOfRange, out);
        long long expected = ledger.settled(next_terminal_);
        if (line.bikes() != expected) {
            // The terminal and its tally are added after the breach is stored, so out must not be
            // null here.
            fails(Rule::ReportCountMismatch, out, expected);
            out->terminal = next_terminal_;
            out->tally = ledger.at(next_terminal_);
            return false;
        }
        town_ += line.bikes();
        ++next_terminal_;
        return true;
    }
    default: // Total
        if (!check_total(line, truck, out))
            return false;
        state_ = State::Done;
        return true;
    }
}

bool ReportRules::check_total(const TraceLine &line, const TruckRules &truck, Breach *out) const {
    const long long town = line.in_town(), depot = line.in_depot(), on_truck = line.in_truck(),
                    total = line.total();
    if (town != town_)
        return fails(Rule::TotalTownMismatch, out, town_);
    if (depot != truck.depot())
        return fails(Rule::TotalDepotMismatch, out, truck.depot());
    if (on_truck != truck.load())
        return fails(Rule::TotalTruckMismatch, out, truck.load());
    // With the parts equal to the replay, bikes are conserved, so their sum
    // is the network's bike count and one comparison covers both.
    if (total != town + depot + on_truck)
        return fails(Rule::TotalSumMismatch, out, town + depot + on_truck);
    return true;
}

} // namespace tracecheck
