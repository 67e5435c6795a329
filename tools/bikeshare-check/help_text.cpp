/*
 * Holds the usage text and prints either it or the version line, both through print_program_text
 * under the same program name and failure status. The two functions share no state and take
 * nothing from the command line, so main can return their result as the exit status before it
 * looks at the operands.
 */
#include "help_text.h"

#include "program_text.h"

#include <string>

namespace {

// Adjacent literals join into one string, so each line has to carry its own newline. The option
// names and exit statuses repeat what main acts on and must change together with it.
const char *const help =
    "Usage: bikeshare-check [--html PATH] [--explain] TERMINALS PERSONS TRIPS SLOTS [FILE]\n"
    "  or:  bikeshare-check --help | --version\n"
    "Decide whether a correct run of `bikeshare TERMINALS PERSONS TRIPS SLOTS`\n"
    "could have printed the trace in FILE (standard input when FILE is left out).\n"
    "\n"
    "  TERMINALS PERSONS TRIPS SLOTS\n"
    "               the four numbers the run was given, as plain decimal numbers\n"
    "  FILE         the trace to read; standard input when left out\n"
    "  --html PATH  also draw the run as one self-contained HTML page in PATH\n"
    "  --explain    after the verdict, show a run that prints the trace (or its lines\n"
    "               before the faulty one), one line per step, the steps that print\n"
    "               nothing included; for networks of up to 24 persons\n"
    "  --help       show this help and exit\n"
    "  --version    show the version and exit\n"
    "  --           end of the options: all that follows is the numbers and FILE\n"
    "\n"
    "Options may come before, between or after the numbers.\n"
    "Exit status: 0 if the trace could come from a correct run (a summary follows),\n"
    "1 if a line breaks a rule (the first such line is named), 2 if the check\n"
    "could not be made (wrong arguments, a run too large for this machine, a file\n"
    "that cannot be read or written).\n"
    "Full documentation: man bikeshare-check\n";

} // namespace

int print_help() {
    // The 2 is the status for a failed write, the same one the text gives for a check that could
    // not be made.
    return print_program_text("bikeshare-check", "help", help, 2);
}

int print_version() {
    return print_program_text(
        "bikeshare-check", "version",
        std::string("bikeshare-check (bikeshare) ") + bikeshare_version + "\n", 2);
}
