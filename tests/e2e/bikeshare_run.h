// Runs the built bikeshare program with a deadline, for the end-to-end
// tests.
#pragma once

#include "run_program.h"

#include <chrono>
#include <string>
#include <vector>

inline RunResult run_bikeshare(const std::vector<std::string> &args,
                               std::chrono::seconds timeout = std::chrono::seconds(60)) {
    std::vector<std::string> argv{BIKESHARE_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, timeout);
}

// Has bikeshare-check prove that `trace` could come from a correct run of
// `bikeshare N P T S`: status 0 when it could, 1 with the first line broken
// on standard output when not.
inline RunResult check_trace(const std::string &trace, int N, int P, int T, int S) {
    return run_program({BIKESHARE_CHECK_BIN, std::to_string(N), std::to_string(P),
                        std::to_string(T), std::to_string(S)},
                       std::chrono::seconds(60), trace);
}

// Runs a shell command line; for tests that need a resource limit set
// before the program starts.
inline RunResult run_shell(const std::string &command,
                           std::chrono::seconds timeout = std::chrono::seconds(60)) {
    return run_program({"/bin/sh", "-c", command}, timeout);
}
