// The barrier where persons meet after their last trip, in place of
// pthread_barrier_t: with thousands of parties, one shared futex word makes
// every arrival and the final wake-up queue on the same kernel hash bucket.
// Here the parties sleep in groups of up to 64, each group on a word of its
// own, and the wake-up spreads down a tree of groups.
//
// CONTRACT
// - meeting_barrier_wait blocks its caller until `parties` calls have been
//   made, then returns in every caller. It is used once: the barrier does not
//   reset for a second round.
// - Ordering: everything a caller did before its call happens before any
//   caller returns.
// - Wake-up: arrivals are numbered 0 to parties - 1; arrival k sleeps on
//   the word of group k / 64. The last to arrive does not sleep; it opens
//   group 0, and the first arrival of each opened group g opens groups
//   4g + 1 to 4g + 4 before it returns. Opening a group is one system call
//   that wakes all its sleepers.
// - Destroy only after every caller has returned (after the joins).
#pragma once

#include <atomic>
#include <cstdint>

struct meeting_barrier {
    unsigned parties;
    std::atomic<unsigned> arrived; // arrivals so far, the next arrival's number
    // One word per group of 64 arrivals: 0 closed, 1 open.
    std::uint32_t *open;
};

// Prepares `bar` for `parties` callers (at least 1). Returns 0, or ENOMEM
// when the words cannot be allocated (nothing is left allocated then).
int meeting_barrier_init(meeting_barrier *bar, unsigned parties);

// Bytes meeting_barrier_init allocates for `parties`.
unsigned long long meeting_barrier_bytes(unsigned parties);

// See CONTRACT. Returns nothing: no caller is singled out.
void meeting_barrier_wait(meeting_barrier *bar);

// Releases the words. Only once every caller has returned.
void meeting_barrier_destroy(meeting_barrier *bar);
