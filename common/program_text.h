// What both programs print about themselves, for --help and --version: the
// project's version, and the one way such a text reaches standard output.
//
// Contract:
//   - bikeshare_version is the version CMake's project() declares, the one
//     the manual pages name in their footers ("1.0").
//   - Text is written through stdio and flushed at once, so that a full
//     disk or a closed output is found here, not lost at exit.
#pragma once

#include <string>

extern const char *const bikeshare_version;

// Writes `text` to standard output and flushes it. Returns 0 once all of it
// is written, or the errno of the write that failed. Prints nothing else.
int write_standard_output(const std::string &text);

// Writes `text`, what --help or --version shows (`what` is "help" or
// "version"), to standard output. Returns 0 once it is written; otherwise
// prints "<program>: cannot write the <what> to standard output: <reason>"
// on standard error and returns `failure_status`.
int print_program_text(const char *program, const char *what, const std::string &text,
                       int failure_status);
