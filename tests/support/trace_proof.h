// Whole-run traces proven by the checker's library, the tests' one oracle:
// every test that runs the simulator hands its standard output here rather
// than judging lines by rules of its own.
#pragma once

#include "check_params.h"

#include <string>

// Returns an empty string when a correct run of `params` could have printed
// `trace` (the program's whole standard output, newlines included).
// Otherwise returns the checker's verdict, "line L: why", followed by the
// lines of the trace up to L, numbered, so that a failure shows the
// interleaving that led to it.
std::string trace_violation(const Params &params, const std::string &trace);
