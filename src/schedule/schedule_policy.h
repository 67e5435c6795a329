// How a scheduled run decides who takes the next step when no file says
// (scheduler.h): the ways a run goes on after the decisions of its
// schedule file, and the random decisions of a recorded run.
//
// CONTRACT
//
// At each decision the policy is shown the runnable threads (in increasing
// number, never empty) and the thread that reached the point, which may
// itself be runnable, and picks one of the runnable threads. Every policy
// treats a sleep the same way: a thread whose next step ends a sleep
// (usleep) lets another runnable thread go first, so that a sleep, which
// takes no time in a scheduled run, still lets the others move, and a
// truck that tours while everyone else can move cannot tour for ever.
//
// - default (round robin): the thread that reached the point goes on while
//   it can and is not at a sleep; otherwise the next runnable thread after
//   it, in the order main, truck, p0, p1 ... and round again. It never
//   switches threads where it need not: the schedule it gives has no
//   preemption, which the search in bikeshare-explore counts from.
// - random SEED: a thread drawn evenly among the runnable ones.
// - pct SEED DEPTH STEPS: probabilistic concurrency testing. Each thread
//   gets a random priority, and the runnable thread of highest priority
//   goes. At DEPTH - 1 decisions drawn among the first STEPS, the thread
//   that reached the point drops below every other thread; so does a
//   thread at a sleep while another could go, which in a program whose
//   every thread sleeps is what keeps a priority from running for ever
//   (the published algorithm has no sleeps, and there a fault that needs
//   DEPTH orderings is found by a run with a probability of at least
//   1 / (threads * STEPS^(DEPTH - 1))).
//
// The same policy, seed and runnable sets give the same decisions.
#pragma once

#include "schedule_file.h"

#include <cstdint>
#include <vector>

struct decision_view {
    std::uint64_t number;  // the decision's number, from 1
    int current;           // the thread that reached the point
    bool current_runnable; // it can take a step (it is in `runnable`)
    bool current_sleeping; // and that step ends a sleep
    const std::vector<int> *runnable;
};

struct policy_state {
    schedule_policy given;
    std::uint64_t rng = 0;
    std::vector<std::int64_t> priority;       // pct: by thread
    std::vector<std::uint64_t> change_points; // pct: in increasing order
    std::size_t next_change = 0;
    std::int64_t lowest = 0;
};

// Prepares `state` for a run of `threads` threads.
void policy_start(policy_state *state, const schedule_policy &given, int threads);

// The thread that takes the next step.
int policy_choose(policy_state *state, const decision_view &view);
