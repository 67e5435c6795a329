#include "report_rules.h"

#include "message.h"

namespace tracecheck {

ReportRules::ReportRules(const Params &params) : params_(params) {}

std::string ReportRules::next_expected() const {
    switch (state_) {
    case State::Banner:
        return "the banner \"" + std::string(line_form(LineKind::Banner)) + "\"";
    case State::Terminals:
        if (next_terminal_ <= params_.terminals)
            return message("\"Terminal ", next_terminal_, " contains ...\"");
        return "the total line";
    case State::Done:
        break;
    }
    return "the end of the trace";
}

bool ReportRules::accept(const TraceLine &line, const TerminalLedger &ledger,
                         const TruckRules &truck, std::string *err) {
    if (state_ == State::Done)
        return broken(err, "a line after the total line; the report ends there");
    if (is_person_line(line.kind) || line.kind == LineKind::TruckEnd || !is_report_line(line.kind))
        return broken(err,
                      message(line.kind == LineKind::TruckEnd ? "a second TRUCK end loop"
                              : is_person_line(line.kind)     ? "a person line after TRUCK end loop"
                                                              : "a truck line after TRUCK end loop",
                              "; expected ", next_expected()));
    bool in_order =
        (state_ == State::Banner) == (line.kind == LineKind::Banner) &&
        (line.kind != LineKind::TerminalReport || next_terminal_ <= params_.terminals) &&
        (line.kind != LineKind::Total || next_terminal_ > params_.terminals);
    if (!in_order)
        return broken(err, message("report line out of order: \"", line_text(line), "\", expected ",
                                   next_expected()));
    switch (line.kind) {
    case LineKind::Banner:
        state_ = State::Terminals;
        return true;
    case LineKind::TerminalReport: {
        if (line.terminal() != next_terminal_)
            return broken(err, message("report line for terminal ", line.terminal(), ", expected ",
                                       next_expected()));
        // The count is kept within 0..S by the semaphores at every moment.
        if (line.bikes() < 0 || line.bikes() > params_.slots)
            return broken(err,
                          message("terminal ", next_terminal_, " contains ", line.bikes(),
                                  " bikes, but ",
                                  line.bikes() < 0
                                      ? std::string("a count of bikes is never below 0")
                                      : message("a terminal has only ", params_.slots, " slots")));
        long long expected = ledger.settled(next_terminal_);
        if (line.bikes() != expected) {
            const TerminalTally &t = ledger.at(next_terminal_);
            return broken(err,
                          message("terminal ", next_terminal_, " contains ", line.bikes(),
                                  " bikes, expected ", expected, " (", params_.slots - 2,
                                  " at start, ", t.taken, " taken, ", t.returned, " returned, ",
                                  t.removed, " removed and ", t.added, " added by the truck)"));
        }
        town_ += line.bikes();
        ++next_terminal_;
        return true;
    }
    default: // Total
        if (!check_total(line, truck, err))
            return false;
        state_ = State::Done;
        return true;
    }
}

bool ReportRules::check_total(const TraceLine &line, const TruckRules &truck,
                              std::string *err) const {
    const long long town = line.in_town(), depot = line.in_depot(), on_truck = line.in_truck(),
                    total = line.total();
    if (town != town_)
        return broken(err, message("total line shows ", town,
                                   " bikes in town, but the terminal lines add up to ", town_));
    if (depot != truck.depot())
        return broken(err, message("total line shows ", depot, " bikes in the depot, expected ",
                                   truck.depot(), " from the truck's depot lines"));
    if (on_truck != truck.load())
        return broken(err, message("total line shows ", on_truck, " bikes in the truck, expected ",
                                   truck.load(), " from the truck's lines"));
    // With the parts equal to the replay, bikes are conserved, so their sum
    // is the network's bike count and one comparison covers both.
    if (total != town + depot + on_truck)
        return broken(err, message("total line shows a total of ", total, ", expected ",
                                   town + depot + on_truck,
                                   ", the sum of its parts and TERMINALS*(SLOTS-2)+2"));
    return true;
}

} // namespace tracecheck
