// The one pseudo-random generator of the process: the standard library's
// rand(), seeded once with srand(0) by the driver and drawn from by the
// driver, every person and the truck. The sequence each thread sees depends
// on how the threads interleave; what is guaranteed is that each draw is one
// indivisible step.
#pragma once

// Returns the next value of rand(), drawn under a process-wide lock so that
// concurrent draws never overlap. The lock is a leaf: it is never held
// together with a terminal lock, and never while blocking on anything else.
int shared_rand();
