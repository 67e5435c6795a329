// A trace that cannot be written ends the run at once: the runs below would
// last for ever (2147483647 trips each) if the failure were noticed only at
// the end, so a run that is still going at the deadline fails the test. The
// reason given is that of the write that failed, made by whichever thread
// was writing.
#include "bikeshare_run.h"

#include <gtest/gtest.h>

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
