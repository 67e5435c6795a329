// The closing report after "TRUCK end loop": the banner, one line per street
// terminal in order, the total line, and nothing after. Every figure in it
// is known from the trace: each terminal's count from the ledger (every
// person has stopped, so no move is pending), the depot and truck from the
// truck's replay.
#pragma once

#include "breach.h"
#include "check_params.h"
#include "terminal_ledger.h"
#include "trace_line.h"
#include "truck_rules.h"

namespace tracecheck {

class ReportRules {
  public:
    explicit ReportRules(const Params &params);

    // Checks the next line after "TRUCK end loop" and records it. Returns
    // false, with *out set to the rule broken, when it may not come there.
    bool accept(const TraceLine &line, const TerminalLedger &ledger, const TruckRules &truck,
                Breach *out);
    bool complete() const { return state_ == State::Done; }
    // The line the report still needs next.
    ReportNext next() const;

  private:
    enum class State { Banner, Terminals, Done };

    bool check_total(const TraceLine &line, const TruckRules &truck, Breach *out) const;
    // A breach of `rule` that says what the report needs next.
    bool fails(Rule rule, Breach *out, long long expected = 0) const;

    Params params_;
    State state_ = State::Banner;
    int next_terminal_ = 1;
    long long town_ = 0; // sum of the terminal lines seen
};

} // namespace tracecheck
