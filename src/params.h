// The command line: four integers, read the way atoi reads them (leading
// white space and a sign accepted, the leading decimal number taken, what
// follows ignored, text that does not start with a number reading as 0), but
// defined for every input and checked against what the simulation can run.
#pragma once

#include <string>

struct params {
    int nbterminals; // street terminals N, 2 to INT_MAX - 1 (the depot is added to it)
    int nbpersons;   // persons P, 0 or more
    int nbtravels;   // trips per person; 0 or fewer means none
    int nbslots;     // slots per terminal, 2 or more
};

// The usage line printed after every command-line error.
extern const char *const usage_line;

// Reads the four arguments TERMINALS PERSONS TRIPS SLOTS into *out and
// returns true when they can run. Otherwise leaves *out alone, sets *err to
// one line (no newline) that names the argument, the value read and the
// accepted range, and returns false.
bool parse_params(const char *const args[4], params *out, std::string *err);
