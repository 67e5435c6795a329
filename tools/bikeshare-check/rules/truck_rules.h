// Replay of the truck's load and the depot's stock, and of its tours.
//
// The truck thread is the only writer of its load and of the depot, so both
// can be replayed exactly from its lines: the load from 2, the depot from 0.
// A tour visits street terminals in increasing order, printing a line only
// where it removes or adds, then stops at the depot, printing a line only if
// it gets or deposits bikes there. So a terminal line not above the previous
// one starts a new tour, which is only possible if the depot stop in between
// had nothing to do.
#pragma once

#include "breach.h"
#include "check_params.h"
#include "terminal_ledger.h"
#include "trace_line.h"

namespace tracecheck {

// How many bikes the truck may have moved at a terminal, in a visit whose
// line is not yet printed.
struct TruckPending {
    int may_remove = 0;
    int may_add = 0;
};

class TruckRules {
  public:
    explicit TruckRules(const Params &params);

    // Whether the truck line (moves or depot) may come next; if not, sets
    // *out to the rule it breaks and returns false.
    bool check(const TraceLine &line, Breach *out) const;
    // Records a truck line that check() accepted, numbered `at`.
    void commit(const TraceLine &line, long long at, TerminalLedger &ledger);
    // Whether the truck may end its loop now: the last tour's depot stop
    // must have printed a line if it had anything to do. If not, sets *out
    // to the rule it breaks and returns false.
    bool check_end(Breach *out) const;

    // What a visit of terminal i still in progress may have moved there.
    TruckPending pending_at(int terminal) const;

    int load() const { return load_; }
    // Whether a terminal line has come since the last (DEPOT) line (or the
    // start), and the last such terminal: where the tour in progress is.
    bool tour_open() const { return tour_open_; }
    int last_terminal() const { return last_terminal_; }
    int depot() const { return depot_; }
    long long tours() const { return tours_; }
    long long depot_gets() const { return gets_; }
    long long bikes_got() const { return bikes_got_; }
    long long depot_deposits() const { return deposits_; }
    long long bikes_deposited() const { return bikes_deposited_; }

  private:
    // The depot stop does nothing, and so prints nothing, with exactly 2 on
    // board, or with fewer and an empty depot.
    bool silent_depot_stop() const { return load_ == 2 || (load_ <= 1 && depot_ == 0); }
    bool check_terminal_move(const TraceLine &line, Breach *out) const;
    bool check_depot(const TraceLine &line, Breach *out) const;
    // A breach of `rule` with the load and the depot's count before the
    // line, blaming the line that left the one it rests on as it is.
    bool fails(Rule rule, Breach *out) const;

    Params params_;
    int load_ = 2;
    int depot_ = 0;
    bool tour_open_ = false; // a terminal line seen since the last depot line
    int last_terminal_ = 0;  // the open tour's last terminal line
    long long tours_ = 0;
    long long gets_ = 0, bikes_got_ = 0, deposits_ = 0, bikes_deposited_ = 0;
    // The latest lines that changed the load and the depot, for verdicts.
    CitedLine load_line_{0, {}, Cause::Replayed}, depot_line_{0, {}, Cause::Replayed};
};

} // namespace tracecheck
