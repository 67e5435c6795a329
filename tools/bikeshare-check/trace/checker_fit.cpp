/*
 * Adds up the bytes a run will need from the parameters alone, then compares the sum with the
 * memory limits it is given. Each class reports its own cost per terminal or person, so the sum
 * follows changes to their records.
 */
#include "checker_fit.h"

#include "count_model.h"
#include "line_reader.h"
#include "person_rules.h"
#include "state_search.h"
#include "summary.h"
#include "terminal_ledger.h"

namespace tracecheck {

unsigned long long checker_record_bytes(const Params &params, bool witness) {
    // The ledger has a slot for the depot too, unused, so that terminal
    // numbers index it directly.
    const unsigned long long terminals = static_cast<unsigned long long>(params.terminals) + 1;
    // The cast needs persons to be non-negative, as params_within_limits ensures; -1 would become
    // a huge count.
    const unsigned long long persons = static_cast<unsigned long long>(params.persons);
    return terminals * (sizeof(TerminalTally) + CountModel::bytes_per_terminal()) +
           persons * (PersonRules::bytes_per_person() + CountModel::bytes_per_person()) +
           StateSearch::bytes(params, StateSearch::kMaxStates, {}, witness);
}

unsigned long long checker_run_bytes(const Params &params, bool witness) {
    // Counts one read buffer; blocks read ahead from a pipe are not in this sum.
    return checker_record_bytes(params, witness) + LineReader::buffer_bytes +
           LineReader::max_length + 1 + summary_piece_bytes;
}

bool checker_fits(const Params &params, const std::optional<machine_limits::Limit> &physical,
                  const std::optional<machine_limits::Limit> &address_space, std::string *err,
                  bool witness) {
    machine_limits::MemoryNeed need;
    // The whole run goes in as records, fixed buffers included.
    need.records = checker_run_bytes(params, witness);
    std::string shortfall;
    if (machine_limits::memory_fits(need, physical, address_space, &shortfall))
        return true;
    *err = "TERMINALS " + std::to_string(params.terminals) + " and PERSONS " +
           std::to_string(params.persons) + " " + shortfall;
    return false;
}

} // namespace tracecheck
