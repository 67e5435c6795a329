// The order of one person's lines over its trips.
//
// A person's own lines are printed by its own thread, so they appear in the
// order it runs them: per trip "(GET)" at the terminal where it stands, at
// most one rack-empty STUCK line, "leaves by bike", "(PUT)" at another
// street terminal, at most one rack-full STUCK line, "leaves by foot"; after
// exactly max(TRIPS, 0) trips one stop line, then nothing more. Checking a
// line and recording it are separate so that the checker can look at the
// line's counts in between, against the state before the line.
#pragma once

#include "breach.h"
#include "check_params.h"
#include "terminal_ledger.h"
#include "trace_line.h"

#include <string>
#include <vector>

namespace tracecheck {

class PersonRules {
  public:
    explicit PersonRules(const Params &params);

    // Whether the person line may come next; if not, sets *out to the rule
    // it breaks and returns false.
    bool check(const TraceLine &line, Breach *out) const;
    // Records a person line that check() accepted.
    void commit(const TraceLine &line, TerminalLedger &ledger);

    // The lowest-numbered person that has not printed its stop line, or -1.
    int first_unstopped() const;
    // Where the person is in its trips.
    PersonProgress progress(int person) const;
    long long trips_made() const { return trips_made_; }
    // Bytes of the record kept for each person.
    static std::size_t bytes_per_person() { return sizeof(State); }

  private:
    using Phase = PersonPhase;
    struct State {
        Phase phase = Phase::Standing;
        bool stuck = false; // a STUCK line seen in the current wait
        int terminal = 0;   // where it stands or waits, or rode from; 0 before its first trip
        int trips = 0;      // trips completed
    };

    bool check_counts(const TraceLine &line, Breach *out) const;

    Params params_;
    std::vector<State> people_;
    long long trips_made_ = 0;
};

} // namespace tracecheck
