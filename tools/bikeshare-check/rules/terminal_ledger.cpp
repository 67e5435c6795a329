/*
 * Allocates zeroed tallies for indices 0 to N, so terminal numbers index directly.
 */
#include "terminal_ledger.h"

namespace tracecheck {

TerminalLedger::TerminalLedger(int terminals, int start_bikes)
    : tally_(static_cast<std::size_t>(terminals) + 1), start_bikes_(start_bikes) {}

} // namespace tracecheck
