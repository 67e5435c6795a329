// Traces of random runs of the checker's program model (ProgramModel): at
// every step one of the steps the threads can take next is drawn, printing
// or silent, so the traces reach the narrow windows real runs seldom show (a
// value read just before a claim, a truck test between two moves).
#pragma once

#include "check_params.h"

#include <cstdint>
#include <string>

// The whole trace of one random run of `params` (report included), one line
// per event, each ended by a newline; the same seed gives the same trace.
// Returns an empty string when the network is too large for the model or
// the run did not end within its step budget.
std::string model_walk_trace(const tracecheck::Params &params, std::uint64_t seed);
