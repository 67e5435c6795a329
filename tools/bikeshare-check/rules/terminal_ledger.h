// What the trace says happened at each street terminal so far.
//
// Every bike that enters or leaves a street terminal shows up in the trace:
// a person's "leaves ... by bike" or "leaves ... by foot" line, or a truck
// line. The ledger adds these up, and also counts the persons whose move at
// a terminal is announced but not yet reported done, since such a move may
// or may not have happened at the moment another line was printed.
#pragma once

#include <vector>

namespace tracecheck {

struct TerminalTally {
    long long taken = 0;       // bikes persons took ("leaves by bike")
    long long returned = 0;    // bikes persons returned ("leaves by foot")
    long long stuck_empty = 0; // rack-empty STUCK lines
    long long stuck_full = 0;  // rack-full STUCK lines
    long long removed = 0;     // bikes the truck removed
    long long added = 0;       // bikes the truck added
    int getting = 0;           // persons between their (GET) and "leaves by bike" here
    int putting = 0;           // persons between their (PUT) and "leaves by foot" here
};

class TerminalLedger {
  public:
    TerminalLedger(int terminals, int start_bikes);

    // Street terminal i, 1..N.
    TerminalTally &at(int i) { return tally_[i]; }
    const TerminalTally &at(int i) const { return tally_[i]; }
    int terminals() const { return static_cast<int>(tally_.size()) - 1; }

    // Bikes at terminal i once every move reported so far is counted and no
    // announced move is: start - taken + returned - removed + added.
    // Asked for several times a line, so defined here, where it inlines.
    long long settled(int i) const {
        const TerminalTally &t = tally_[i];
        return start_bikes_ - t.taken + t.returned - t.removed + t.added;
    }

  private:
    std::vector<TerminalTally> tally_; // index 0 (the depot) unused
    int start_bikes_;
};

} // namespace tracecheck
