// Sleeping on a 32-bit word until another thread changes it: the one way the
// output ring (trace_output.cpp) and the meeting barrier (meeting_barrier.cpp)
// put a thread to sleep.
//
// CONTRACT
// - futex_wait returns at once when *w does not read `seen`; otherwise it
//   sleeps until a futex_wake on `w`, and may also return early (a spurious
//   wake-up, or a signal). The kernel checks the word and sleeps as one step,
//   so a change made between the caller's own check and the sleep is never
//   missed. Callers therefore loop: check the word, wait, check again.
// - futex_wake wakes up to `count` threads asleep on `w` (INT_MAX: all of
//   them). It does not change the word: the caller changes it first, so that
//   a woken thread sees the change.
// - Both are process-private, and the word is used through std::atomic_ref
//   by its owners; these functions neither read nor write it otherwise.
// - Every sleep of those two modules goes through here, so that a build that
//   runs its threads under its own scheduler has one place to know of them.
#pragma once

#include <cstdint>

void futex_wait(std::uint32_t *w, std::uint32_t seen);

void futex_wake(std::uint32_t *w, int count);
