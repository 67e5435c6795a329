// The searches of bikeshare-explore over the schedules of one run of the
// real program, and what they count. Each schedule is one run of the
// chaos-built program (schedule_run.h); its trace is checked by the trace
// checker's rules (bikeshare-check) and its report's total against the
// network's bikes. A run that ends in anything but a valid trace is a
// fault, and stops the search.
//
// - Bounded search (--preemptions K): every schedule whose cost is at most K,
//   those of cost 0 first, then those of cost 1, and so on (iterative
//   bounding, as in iterative context bounding). A schedule's cost is the
//   number of its decisions that leave the round-robin scheduler's
//   (schedule_run.h): each preemption, and each choice of another thread
//   than the round robin's next where the round robin switches anyway. Cost
//   0 is the one round-robin schedule. Context bounding proper lets every
//   switch from a blocked or sleeping thread go to any thread for free; in
//   this program that is exponential in the truck's tours (the round-robin
//   run of 2 2 1 2 has 13 such switches with a choice), so those choices
//   are bounded too. The search is stateless: each schedule is the round
//   robin with the decisions it forces, and the schedules it leads to force
//   one decision more, past its last.
// - Probabilistic concurrency testing (pct): RUNS runs, each with the pct
//   policy (schedule_policy.h), a seed drawn from SEED, depth DEPTH, and
//   twice the round-robin run's decisions as its number of steps: the same
//   runs for the same SEED, however many are under way at once.
#pragma once

#include "schedule_run.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What a run was found to be.
struct run_verdict {
    bool fault = false;
    std::string what; // for a fault: one line, what went wrong
};

// The checker's verdict and the report's total, for a completed run; every
// other end is a fault by itself.
run_verdict judge_run(const params &run, const run_result &result);

struct search_counts {
    std::uint64_t schedules = 0;
    std::vector<std::uint64_t> by_cost; // bounded: schedules of cost 0, 1, ...
    std::uint64_t distinct_traces = 0;
    std::uint64_t longest = 0; // decisions of the longest run
};

// A fault, with the run that showed it.
struct search_fault {
    run_result result;
    run_request request;
    std::string what;
    std::uint64_t schedule = 0; // the how-manieth schedule it was
};

// Called for each run with a trace not seen before (its number from 1).
using new_trace_fn = std::function<void(std::uint64_t number, const run_result &)>;

// Returns true when every schedule was run and none showed a fault;
// otherwise fills *fault.
bool search_bounded(const run_setup &setup, int max_cost, search_counts *counts,
                    search_fault *fault, const new_trace_fn &on_new_trace);

bool search_pct(const run_setup &setup, std::uint64_t runs, std::uint64_t seed, int depth,
                search_counts *counts, search_fault *fault, const new_trace_fn &on_new_trace);
