// Runs of a chaos build's program under its scheduler
// (src/schedule/scheduler.h), for the tests that drive it.
#pragma once

#include "run_program.h"

#include <filesystem>
#include <string>
#include <vector>

// Runs `program` with `args`, BIKESHARE_SCHEDULE set to `schedule` and
// BIKESHARE_CHAOS to `chaos` (unset when empty), under a deadline of two
// minutes.
RunResult run_scheduled(const std::string &program, const std::string &schedule,
                        const std::vector<std::string> &args, const std::string &chaos = "");

// Records the round-robin run of `args` (the default policy from the first
// decision on, the same run every time) in dir/round-robin.schedule and
// returns the file's text; empty if the run failed.
std::string record_round_robin(const std::string &program, const std::filesystem::path &dir,
                               const std::vector<std::string> &args);

// The whole of a file, or nothing when it cannot be read.
std::string read_text(const std::filesystem::path &path);
