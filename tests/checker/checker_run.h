// Running the built checker on a trace, as a user would, for tests.
#pragma once

#include "run_program.h"

#include <string>
#include <vector>

// The lines as one text, each ended by a newline.
inline std::string joined(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

// Runs bikeshare-check with `args` and `input` on its standard input.
inline RunResult check(std::vector<std::string> args, const std::string &input = "") {
    using namespace std::chrono_literals;
    args.insert(args.begin(), BIKESHARE_CHECK_BIN);
    return run_program(args, 20s, input);
}
