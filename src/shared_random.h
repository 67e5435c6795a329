// The one pseudo-random generator of the process, seeded once with 0 by the
// driver and drawn from by the driver, every person and the truck. The
// sequence each thread sees depends on how the threads interleave; what is
// guaranteed is that each draw is one indivisible step of the one generator.
//
// It is a SplitMix64 generator: a 64-bit state advanced by a fixed odd
// constant, each value a mix of the new state. Advancing is one atomic
// fetch-and-add, so a draw never takes a lock and never parks a thread, and
// two concurrent draws always get two different steps. (The C library's
// rand() takes a process-wide lock for every draw, which thousands of
// threads queue on.) Values are 0 to 2147483647, the range of rand() here.
#pragma once

#include "chaos.h"

// Sets the generator's state to `seed`; the driver calls it with 0 before
// any other thread starts.
void shared_srand(unsigned seed);

// Returns the next value, 0 to 2147483647. Lock-free and wait-free.
int shared_rand();

// One draw of `count` values from `lo`: shared_rand() % count + lo. `kind`
// says what is drawn, for a chaos build, where a draw is a step of its own
// and its value part of a schedule (chaos.h); elsewhere it is just that
// expression, word for word. (A macro, so that `count` is still read after
// the draw, as the expression reads it: a function would read it first.)
#define SHARED_DRAW(kind, lo, count)                                                               \
    (chaos_point(kind), chaos_drawn(shared_rand() % (count) + (lo), (lo), (count)))
