#include "terminal_ledger.h"

namespace tracecheck {

TerminalLedger::TerminalLedger(int terminals, int start_bikes)
    : tally_(static_cast<std::size_t>(terminals) + 1), start_bikes_(start_bikes) {}

long long TerminalLedger::settled(int i) const {
    const TerminalTally &t = tally_[i];
    return start_bikes_ - t.taken + t.returned - t.removed + t.added;
}

} // namespace tracecheck
