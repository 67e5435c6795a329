// The four run parameters of a trace, as given to the checker on its command
// line, and the limits a run of the simulator needs them to respect.
#pragma once

#include <string>

namespace tracecheck {

struct Params {
    int terminals = 0; // street terminals N (the depot is terminal 0)
    int persons = 0;   // persons P, numbered 0..P-1
    int trips = 0;     // trips per person; 0 or less means none
    int slots = 0;     // slots per street terminal S

    // Trips each person makes: TRIPS, or none when TRIPS is not positive.
    int trip_quota() const { return trips > 0 ? trips : 0; }
    // Bikes in the network: S-2 at every street terminal plus the truck's 2.
    long long total_bikes() const { return 1LL * terminals * (slots - 2) + 2; }
};

// Parses TERMINALS PERSONS TRIPS SLOTS. Each must be a whole decimal number
// (nothing before or after it) within the limits the simulator needs: at
// least 2 terminals, at least 2 slots, no negative persons, and terminal
// indices and the bike total fitting an int. Returns true and sets *out when
// they are; otherwise leaves *out alone, sets *err to what was wrong (one
// line, no newline) and returns false.
bool parse_params(const char *const args[4], Params *out, std::string *err);

// Whether `p` is within those limits; if not, sets *err (when given) to
// what is wrong and returns false.
bool params_within_limits(const Params &p, std::string *err = nullptr);

} // namespace tracecheck
