// The checker's command line, sorted into its options and its operands:
//
//   bikeshare-check [--html PATH] [--explain] TERMINALS PERSONS TRIPS SLOTS [FILE]
//   bikeshare-check --help | --version
//
// Options may come before, between or after the operands, as GNU tools take
// them: --help, --version, --explain, --html PATH and --html=PATH. "--" ends the
// options; every argument after it is an operand. Any other argument is an
// operand too, whatever it starts with: "-2" is a number, "-" a file name,
// and "--bogus" goes on to the number parser, which refuses it as it always
// did. The operands keep their order.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tracecheck {

struct CheckOptions {
    enum class Action { Check, Help, Version };
    Action action = Action::Check;
    std::optional<std::string> html;    // the PATH of --html, if given
    bool explain = false;               // --explain: show the run found
    std::vector<const char *> operands; // the numbers and FILE, in order
};

// Sorts argv[1..argc-1] into *out, reading them in order. The first --help
// or --version ends the reading there, as the action to take. Returns false
// with *err set (one line, no newline) when --html has no PATH or is given
// twice; *out is then partly filled and not to be used.
bool parse_check_options(int argc, const char *const argv[], CheckOptions *out, std::string *err);

} // namespace tracecheck
