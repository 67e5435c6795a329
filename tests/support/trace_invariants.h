// The end-to-end invariants of one run's trace, checked line by line: a
// small reading of the trace's order and totals, for the simulator's own
// tests, with rules of its own; the companion checker is the full proof.
#pragma once

#include <string>
#include <vector>

// Checks the standard output of `bikeshare N P T S`: every line is one of
// the program's forms; each person makes max(T, 0) trips in order (GET,
// at most one rack-empty STUCK line, leaves by bike, PUT at another street
// terminal, at most one rack-full STUCK line, leaves by foot, the next trip
// from there) and then stops, with nothing after; every "(DEPOT)" line
// shows 0 persons waiting; "TRUCK end loop" comes once, after every stop
// line; the report follows in order and its total is N*(S-2)+2 and the sum
// of its parts. Returns an empty string, or the first line broken and why.
std::string check_trace_invariants(const std::vector<std::string> &lines, int N, int P, int T,
                                   int S);
