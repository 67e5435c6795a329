/*
 * Builds the answers to --help and --version and hands each to print_program_text; main returns
 * the result as the exit status, before it has parsed any number or started a thread.
 */
#include "help_text.h"

#include "program_text.h"

#include <string>

namespace {

// The upper bounds are typed out here and must be kept in step by hand with the table in
// params.cpp: 2147483646 is its INT_MAX - 1, which leaves room for the depot in an int.
const char *const help =
    "Usage: bikeshare TERMINALS PERSONS TRIPS SLOTS\n"
    "  or:  bikeshare --help | --version\n"
    "Simulate a city bike-sharing network: one thread per person, one truck that\n"
    "moves bikes between the terminals, and every event printed on standard output.\n"
    "\n"
    "  TERMINALS  street terminals, 2 to 2147483646 (a depot comes on top)\n"
    "  PERSONS    persons, one thread each, 0 to 2147483647\n"
    "  TRIPS      trips each person makes; 0 or less means none\n"
    "  SLOTS      slots per terminal, 2 to 2147483647; each starts with SLOTS-2 bikes\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Each number is read as atoi(3) reads it: \"12abc\" is 12, \"abc\" is 0.\n"
    "--help and --version count only alone: four arguments are always the numbers.\n"
    "Exit status: 0 after a complete run, 1 on any error.\n"
    "bikeshare-check(1) checks a trace. Full documentation: man bikeshare\n";

} // namespace

int print_help() {
    return print_program_text("bikeshare", "help", help, 1);
}

int print_version() {
    return print_program_text("bikeshare", "version",
                              std::string("bikeshare ") + bikeshare_version + "\n", 1);
}
