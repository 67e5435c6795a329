// The command line of one run of the simulator in a test that makes many,
// so that a run that fails can be run again.
//
// In a chaos build (the macro BIKESHARE_CHAOS, see src/chaos.h) every run
// gets a chaos seed of its own in its environment: the test's base seed plus
// the run's number (so run 17 of a failing message with seed 1234 had base
// 1217). The base is the test's own BIKESHARE_CHAOS when that is
// set, so that `BIKESHARE_CHAOS=BASE ctest ...` gives a test the seeds of an
// earlier run, and otherwise drawn afresh in each test process, so that
// every suite run tries new seeds. In other builds the program runs as it
// is, with no seed.
#pragma once

#include <string>
#include <vector>

struct SimulatorCommand {
    std::vector<std::string> argv; // for run_program
    std::string replay;            // the same run as a shell command, seed included
};

// The command for run number `run` of `program` with `args`. Throws
// std::runtime_error when the test's own BIKESHARE_CHAOS is set and is not a
// seed.
SimulatorCommand simulator_command(const std::string &program, const std::vector<std::string> &args,
                                   int run);

// Writes `trace` to kept-traces/NAME.txt under the working directory (a
// build directory, where ctest runs the tests) and returns that path, or a
// sentence saying why it could not be written. For a trace that may not
// come again, such as a chaos run's.
std::string keep_trace(const std::string &name, const std::string &trace);
