// bikeshare-check [--html PATH] TERMINALS PERSONS TRIPS SLOTS [FILE]
//
// Reads the trace of `bikeshare TERMINALS PERSONS TRIPS SLOTS` from FILE or
// standard input and tells whether a correct run could have printed it:
// status 0 and a summary if so, status 1 and the first broken rule if not,
// status 2 for wrong arguments, a run too large for this machine, an
// unreadable trace, or a verdict or a report that cannot be written. With
// --html it also draws the run, up to its fault if it has one, as a page
// written to PATH.
#include "check_params.h"
#include "check_stream.h"
#include "checker_fit.h"
#include "report_page.h"
#include "summary.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <optional>
#include <string>
#include <unistd.h>

using tracecheck::check_stream;
using tracecheck::checker_fits;
using tracecheck::format_summary;
using tracecheck::Params;
using tracecheck::parse_params;
using tracecheck::StreamVerdict;

namespace {

int usage_error(const std::string &what) {
    std::fprintf(stderr,
                 "bikeshare-check: %s\n"
                 "usage: bikeshare-check [--html PATH] TERMINALS PERSONS TRIPS SLOTS [FILE]\n",
                 what.c_str());
    return 2;
}

// Writes the verdict to standard output and makes sure it got there: a
// verdict nobody can read is no verdict, whatever the trace.
int write_verdict(const std::string &text, int status) {
    if (std::fputs(text.c_str(), stdout) == EOF || std::fflush(stdout) == EOF) {
        const int reason = errno;
        std::fprintf(stderr, "bikeshare-check: cannot write the verdict to standard output: %s\n",
                     std::strerror(reason));
        return 2;
    }
    return status;
}

} // namespace

int main(int argc, char **argv) {
    std::optional<tracecheck::ReportPage> page;
    std::string error;
    if (argc > 1 && std::strcmp(argv[1], "--html") == 0) {
        if (argc < 3)
            return usage_error("--html needs the PATH of the page to write");
        // Before the trace is read: an unwritable PATH costs no work.
        if (!page.emplace().open(argv[2], &error))
            return usage_error(error);
        argv += 2;
        argc -= 2;
    }
    if (argc != 5 && argc != 6)
        return usage_error("expected 4 numbers and an optional file, got " +
                           std::to_string(argc - 1) + " arguments");
    Params params;
    if (!parse_params(argv + 1, &params, &error))
        return usage_error(error);
    // Records too large for this machine are refused before they are
    // allocated: allocating them would fill memory before a byte is read.
    if (!checker_fits(params, machine_limits::physical_memory(),
                      machine_limits::address_space_left(), &error))
        return usage_error(error);

    int fd = 0;
    std::string source = "standard input";
    if (argc == 6) {
        source = argv[5];
        fd = open(argv[5], O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return usage_error("cannot open " + source + ": " + std::strerror(errno));
    }
    if (page && !page->apart_from(fd, &error))
        return usage_error(error);
    // The checker keeps a record per person and per terminal; a run too
    // large for memory is a limit of this machine, not a fault of the trace.
    std::optional<StreamVerdict> checked;
    try {
        if (page)
            page->start(params);
        checked.emplace(check_stream(params, fd, page ? page->observer() : nullptr));
    } catch (const std::bad_alloc &) {
        return usage_error("not enough memory for a record per person and per terminal");
    }
    if (fd != 0)
        close(fd);
    StreamVerdict &verdict = *checked;

    // A trace that could not be read gets no page; the page is dropped.
    if (page && verdict.result != StreamVerdict::Result::ReadError &&
        !page->write(verdict.checker, &error))
        return usage_error(error);
    switch (verdict.result) {
    case StreamVerdict::Result::ReadError:
        return usage_error("cannot read " + source + ": " + std::strerror(verdict.read_errno));
    case StreamVerdict::Result::Invalid:
        return write_verdict(verdict.checker.violation() + "\n", 1);
    case StreamVerdict::Result::Valid:
        break;
    }
    return write_verdict(format_summary(verdict.checker), 0);
}
