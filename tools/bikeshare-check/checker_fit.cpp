/*
 * Estimates the memory the checker's records need from the run's parameters and, when the limits
 * given cannot hold it, words a refusal that names both counts.
 */
#include "checker_fit.h"

#include "person_rules.h"
#include "terminal_ledger.h"

// Counts are widened before the arithmetic, so the sum and products are not computed in a narrower
// type; 3 terminals and 2 persons give 4 tallies plus 2 persons' bytes.
unsigned long long checker_record_bytes(const Params &params) {
    // The ledger has a slot for the depot too, unused, so that terminal
    // numbers index it directly.
    const unsigned long long terminals = static_cast<unsigned long long>(params.terminals) + 1;
    const unsigned long long persons = static_cast<unsigned long long>(params.persons);
    return terminals * sizeof(TerminalTally) + persons * PersonRules::bytes_per_person();
}

std::string checker_fit_refusal(const Params &params,
                                const std::optional<machine_limits::Limit> &physical,
                                const std::optional<machine_limits::Limit> &address_space) {
    machine_limits::MemoryNeed need;
    need.records = checker_record_bytes(params);
    std::string shortfall = machine_limits::memory_shortfall(need, physical, address_space);
    // An empty result means the records fit, so callers must test for empty before refusing.
    if (shortfall.empty())
        return "";
    return "TERMINALS " + std::to_string(params.terminals) + " and PERSONS " +
           std::to_string(params.persons) + " " + shortfall;
}
