// Writes the trace of one legal run, played out step by step on one thread,
// so that the checker's tests and its benchmark have long valid traces,
// the same on every call, without running threads.
#pragma once

#include "check_params.h"

#include <string>

// The trace of a run of `params` in which persons take turns, one step each
// (announce, take, announce arrival, return), and the truck makes a full
// tour by its rules after every round. Same parameters, same trace.
// Returns an empty string if the run makes no progress (it cannot for the
// parameters the tests and the benchmark use).
std::string generate_trace(const Params &params);
