// A trace that cannot be written ends the run at once: the runs below would
// last for ever (2147483647 trips each) if the failure were noticed only at
// the end, so a run that is still going at the deadline fails the test. The
// reason given is that of the write that failed, made by whichever thread
// was writing; a write that fails at a line's end says nothing of a cut
// line.
#include "bikeshare_run.h"
#include "trace_proof.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace {

struct FailureCase {
    const char *name;
    const char *command; // a shell command line; BIKESHARE_BIN is prefixed
    const char *reason;
};

void PrintTo(const FailureCase &c, std::ostream *os) {
    *os << c.name;
}

class OutputFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(OutputFailure, StopsTheRunWithTheRealReason) {
    const FailureCase &c = GetParam();
    const RunResult r =
        run_shell(std::string("exec " BIKESHARE_BIN " ") + c.command, std::chrono::seconds(30));
    ASSERT_FALSE(r.timed_out) << "the run went on after its trace could not be written";
    ASSERT_TRUE(r.exited) << "killed by signal " << r.signal << "\n" << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("bikeshare: cannot write the trace to standard output: ") +
                         c.reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, OutputFailure,
    ::testing::Values(FailureCase{"ClosedStandardOutput", "5 10 2147483647 6 >&-",
                                  "Bad file descriptor"},
                      FailureCase{"FullDeviceOnePerson", "2 1 2147483647 3 >/dev/full",
                                  "No space left on device"},
                      FailureCase{"FullDeviceManyPersons", "20 500 2147483647 6 >/dev/full",
                                  "No space left on device"}),
    [](const auto &info) { return std::string(info.param.name); });

// A file size limit lets the system take only part of a write: the output
// then ends inside a line, and the message says so. The limit (one block of
// the shell's ulimit) is far below the trace of 3 4 5 3, and SIGXFSZ is
// ignored so that the write fails instead of the signal ending the run.
// Every whole line before the cut is still a line a run prints there.
TEST(FileSizeLimit, SaysTheTraceEndsInsideALine) {
    char path[] = "/tmp/bikeshare-fsize.XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    const RunResult r =
        run_shell(std::string("trap '' XFSZ; ulimit -f 1; exec " BIKESHARE_BIN " 3 4 5 3 >") + path,
                  std::chrono::seconds(30));
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    unlink(path);
    const std::string trace = text.str();

    ASSERT_FALSE(r.timed_out);
    ASSERT_TRUE(r.exited) << "killed by signal " << r.signal << "\n" << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "bikeshare: cannot write the trace to standard output: File too large; "
                     "the trace ends in the middle of a line\n");
    ASSERT_FALSE(trace.empty());
    EXPECT_NE(trace.back(), '\n');
    const std::string lines = std::to_string(split_lines(trace).size());
    EXPECT_EQ(trace_violation(tracecheck::Params{3, 4, 5, 3}, trace)
                  .rfind("line " + lines + ": the trace ends in the middle of a line", 0),
              0u)
        << trace_violation(tracecheck::Params{3, 4, 5, 3}, trace);
}

// Runs bikeshare into `head -n 3` and has the shell print bikeshare's own
// status on standard error after whatever bikeshare wrote there.
RunResult run_into_head(const std::string &prefix) {
    return run_shell("{ " + prefix +
                         BIKESHARE_BIN " 4 50 2147483647 5; echo \"status $?\" >&2; } "
                                       "| head -n 3",
                     std::chrono::seconds(30));
}

// With SIGPIPE at its default, a reader that goes away ends the run by the
// signal (the shell shows 128 + 13), as for any program writing to a pipe.
TEST(ReaderGone, EndsTheRunBySigpipe) {
    const RunResult r = run_into_head("env --default-signal=PIPE ");
    ASSERT_FALSE(r.timed_out) << "the run went on after its reader had gone";
    EXPECT_EQ(split_lines(r.out).size(), 3u);
    EXPECT_EQ(r.err, "status 141\n");
}

// The test process ignores SIGPIPE and its children inherit that: the
// write then fails with EPIPE, which is reported.
TEST(ReaderGone, WithSigpipeIgnoredIsAFailedWrite) {
    const RunResult r = run_into_head("");
    ASSERT_FALSE(r.timed_out) << "the run went on after its reader had gone";
    EXPECT_EQ(split_lines(r.out).size(), 3u);
    EXPECT_EQ(r.err, "bikeshare: cannot write the trace to standard output: Broken pipe\n"
                     "status 1\n");
}

} // namespace
