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

// Runs a shell command line; for tests that need a resource limit set
// before the program starts.
inline RunResult run_shell(const std::string &command,
                           std::chrono::seconds timeout = std::chrono::seconds(60)) {
    return run_program({"/bin/sh", "-c", command}, timeout);
}
