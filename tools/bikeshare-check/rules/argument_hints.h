// Which other arguments the first lines of a trace may have been printed
// with, for a verdict whose rule other arguments would explain.
//
// A trace checked with arguments unlike its run's (SLOTS 5 for a run of 6)
// breaks a count or range rule early on. The lines say which values they
// need: the highest terminal and the highest person they name, the trips
// each person starts, and the count each terminal shows on the first line
// about it, which is SLOTS - 2 there. Those values are only candidates: the
// checker names one in its verdict only once the lines, checked again with
// it, break no rule (TraceChecker).
#pragma once

#include "breach.h"
#include "check_params.h"
#include "trace_line.h"

#include <span>
#include <vector>

namespace tracecheck {

// The argument sets worth checking `lines` with, for a breach of `rule`:
// for each argument the rule depends on, `given` with that argument set to
// the value the lines need, then with all of them set at once. Sets equal
// to `given` or to one before them, and sets outside the limits a run
// needs (params_within_limits), are left out.
std::vector<Params> argument_candidates(Rule rule, const Params &given,
                                        std::span<const TraceLine> lines);

} // namespace tracecheck
