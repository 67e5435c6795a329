// bikeshare-check [--html PATH] [--explain] TERMINALS PERSONS TRIPS SLOTS [FILE]
//
// Reads the trace of `bikeshare TERMINALS PERSONS TRIPS SLOTS` from FILE or
// standard input and tells whether a correct run could have printed it:
// status 0 and a summary if so, status 1 and the first broken rule if not,
// status 2 for wrong arguments, a run too large for this machine, an
// unreadable trace, or a verdict or a report that cannot be written. With
// --html it also draws the run, up to its fault if it has one, as a page
// written to PATH; with --explain it adds, after the verdict, the run the
// exact search found, step by step. --help and --version say what it is.
//
// Everything that can be refused without touching a file is refused first:
// the arguments, then whether the run fits this machine. Only then is the
// page's PATH opened, and only after it the trace, so that a trace that
// cannot be opened without waiting (a FIFO nobody writes) is never waited
// for when the page would be refused anyway.
#include "check_options.h"
#include "check_params.h"
#include "check_stream.h"
#include "checker_fit.h"
#include "help_text.h"
#include "program_text.h"
#include "report_page.h"
#include "summary.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

using tracecheck::check_stream;
using tracecheck::checker_fits;
using tracecheck::CheckOptions;
using tracecheck::Params;
using tracecheck::parse_check_options;
using tracecheck::parse_params;
using tracecheck::StreamVerdict;

namespace {

int usage_error(const std::string &what) {
    std::fprintf(stderr,
                 "bikeshare-check: %s\n"
                 "usage: bikeshare-check [--html PATH] [--explain] TERMINALS PERSONS TRIPS SLOTS "
                 "[FILE]\n",
                 what.c_str());
    return 2;
}

// Writes the verdict to standard output and makes sure it got there: a
// verdict nobody can read is no verdict, whatever the trace.
int write_verdict(const std::string &text, int status) {
    if (int reason = write_standard_output(text)) {
        std::fprintf(stderr, "bikeshare-check: cannot write the verdict to standard output: %s\n",
                     std::strerror(reason));
        return 2;
    }
    return status;
}

// Writes to standard output what `produce` hands its writer, piece by
// piece, so that a long text is never held whole; `what` names it in the
// message when a write fails. Returns 0, or 2 when it could not be written.
int write_pieces_out(
    const char *what,
    const std::function<bool(const std::function<bool(std::string_view)> &)> &produce) {
    int reason = 0;
    auto failed = [&reason] {
        reason = errno != 0 ? errno : EIO;
        return false;
    };
    errno = 0;
    const bool written = produce([&](std::string_view piece) {
        return std::fwrite(piece.data(), 1, piece.size(), stdout) == piece.size() || failed();
    });
    if (written && std::fflush(stdout) == EOF)
        failed();
    if (!written || reason != 0) {
        if (reason == 0)
            reason = EIO;
        std::fprintf(stderr, "bikeshare-check: cannot write the %s to standard output: %s\n", what,
                     std::strerror(reason));
        return 2;
    }
    return 0;
}

// Writes the summary of a valid trace as it is formed: the text for
// millions of terminals is never held whole.
int write_summary_out(const tracecheck::TraceChecker &checker) {
    return write_pieces_out("verdict", [&](const std::function<bool(std::string_view)> &write) {
        return tracecheck::write_summary(checker, write);
    });
}

// Writes the run that --explain shows after the verdict; `status` is the
// verdict's, kept unless the writing fails.
int write_explanation(const tracecheck::Witness &witness, int status) {
    const int written =
        write_pieces_out("run", [&](const std::function<bool(std::string_view)> &write) {
            return tracecheck::write_witness(witness, write);
        });
    return written != 0 ? written : status;
}

// What the checker is doing, for the message when memory runs out anyway:
// the fit check counts everything a run needs, but the system can still
// refuse an allocation (other processes, overcommit turned off).
const char *g_doing = "reading the arguments";

int check(int argc, char **argv) {
    // A file-size limit (ulimit -f) then makes a write fail with EFBIG,
    // said like any other write error, instead of ending the checker with
    // a core dump and a page half made.
    std::signal(SIGXFSZ, SIG_IGN);
    CheckOptions options;
    std::string error;
    if (!parse_check_options(argc, argv, &options, &error))
        return usage_error(error);
    if (options.action == CheckOptions::Action::Help)
        return print_help();
    if (options.action == CheckOptions::Action::Version)
        return print_version();

    const std::vector<const char *> &operands = options.operands;
    if (operands.size() != 4 && operands.size() != 5)
        return usage_error("expected 4 numbers and an optional file, got " +
                           std::to_string(operands.size()) + " arguments");
    Params params;
    if (!parse_params(operands.data(), &params, &error))
        return usage_error(error);
    // A run too large for this machine is refused before anything is
    // allocated: allocating it would fill memory before a byte is read.
    // The page shows the exact search's run too, as --explain does.
    const bool witness_kept = options.explain || options.html.has_value();
    if (!checker_fits(params, tracecheck::checker_run_bytes(params, witness_kept),
                      machine_limits::physical_memory(), machine_limits::address_space_left(),
                      &error))
        return usage_error(error);

    // Before the trace is opened: an unwritable PATH costs no work, and
    // waits for nothing.
    std::optional<tracecheck::ReportPage> page;
    if (options.html) {
        if (!page.emplace().open(*options.html, &error) ||
            !page->apart_from_output(STDOUT_FILENO, &error))
            return usage_error(error);
    }

    int fd = 0;
    std::string source = "standard input";
    if (operands.size() == 5) {
        source = operands[4];
        fd = open(operands[4], O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return usage_error("cannot open " + source + ": " + std::strerror(errno));
    }
    if (page && !page->apart_from(fd, &error))
        return usage_error(error);

    g_doing = "checking the trace";
    if (page)
        page->start(params);
    StreamVerdict verdict = check_stream(params, fd, page ? page->observer() : nullptr,
                                         tracecheck::Engines::Both, {}, witness_kept);
    if (fd != 0)
        close(fd);

    // A trace that could not be read gets no page; the page is dropped.
    std::optional<tracecheck::Witness> witness;
    if (witness_kept && verdict.result != StreamVerdict::Result::ReadError) {
        g_doing = "finding the run again";
        witness.emplace(verdict.checker.witness());
    }
    g_doing = "writing the page";
    if (page && verdict.result != StreamVerdict::Result::ReadError &&
        !page->write(verdict.checker, witness ? &*witness : nullptr, &error))
        return usage_error(error);
    g_doing = "writing the verdict";
    int status = 0;
    switch (verdict.result) {
    case StreamVerdict::Result::ReadError:
        return usage_error("cannot read " + source + ": " + std::strerror(verdict.read_errno));
    case StreamVerdict::Result::Invalid:
        status = write_verdict(verdict.checker.violation() + "\n", 1);
        break;
    case StreamVerdict::Result::Valid:
        status = write_summary_out(verdict.checker);
        break;
    }
    if (!options.explain || status == 2)
        return status;
    g_doing = "writing the run";
    return write_explanation(*witness, status);
}

} // namespace

int main(int argc, char **argv) {
    try {
        return check(argc, argv);
    } catch (const std::bad_alloc &) {
        // No usage line: the arguments were right, the machine fell short.
        std::fprintf(stderr,
                     "bikeshare-check: not enough memory while %s: an allocation failed "
                     "(std::bad_alloc) although the run was counted to fit\n",
                     g_doing);
        return 2;
    }
}
