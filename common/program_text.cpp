/*
 * Sends a text to standard output and turns a failed write into a message and the status the
 * caller chose.
 */
#include "program_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

const char *const bikeshare_version = BIKESHARE_VERSION;

int write_standard_output(const std::string &text) {
    // Cleared so a stale value is never reported; a failure that leaves it 0 becomes EIO.
    errno = 0;
    if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) == EOF)
        return errno != 0 ? errno : EIO;
    return 0;
}

int print_program_text(const char *program, const char *what, const std::string &text,
                       int failure_status) {
    if (int error = write_standard_output(text)) {
        std::fprintf(stderr, "%s: cannot write the %s to standard output: %s\n", program, what,
                     std::strerror(error));
        return failure_status;
    }
    return 0;
}
