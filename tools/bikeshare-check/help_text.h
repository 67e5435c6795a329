// What `bikeshare-check --help` and `bikeshare-check --version` print. Each
// writes its text to standard output and returns the exit status: 0 once
// the text is written and flushed; 2, with "bikeshare-check: cannot write
// the help (or the version) to standard output: <reason>" on standard
// error, when it is not.
#pragma once

int print_help();
int print_version();
