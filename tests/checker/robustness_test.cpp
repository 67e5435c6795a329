// Input and output the checker cannot work with must end it promptly with a
// clear status: endless input without a newline, and a verdict that cannot
// be written.
#include "run_program.h"
#include "small_trace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono_literals;

std::string joined(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

RunResult shell(const std::string &command, const std::string &input = "") {
    return run_program({"/bin/sh", "-c", command}, 20s, input);
}

// Neither input ever ends or has a newline: the checker must give up on the
// first line once it is longer than any trace line.
struct EndlessCase {
    const char *name;
    const char *command; // the checker's arguments and input, after its path
    const char *shown;   // how the start of the line is shown
};

void PrintTo(const EndlessCase &c, std::ostream *os) {
    *os << c.name;
}

class EndlessLine : public testing::TestWithParam<EndlessCase> {};

TEST_P(EndlessLine, IsRejectedAtOnceAsNoTraceLine) {
    const EndlessCase &c = GetParam();
    RunResult r = shell(c.command);
    ASSERT_FALSE(r.timed_out) << "the checker kept reading an endless line";
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind(std::string("line 1: not a trace line: \"") + c.shown, 0), 0u) << r.out;
    EXPECT_TRUE(r.out.ends_with("...\"\n")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, EndlessLine,
    testing::Values(
        EndlessCase{"DevZero", "exec " BIKESHARE_CHECK_BIN " 2 1 1 2 /dev/zero", "\\x00\\x00\\x00"},
        EndlessCase{"PipeWithoutNewline",
                    "yes x 2>/dev/null | tr -d '\\n' 2>/dev/null | " BIKESHARE_CHECK_BIN " 2 1 1 2",
                    "xxx"}),
    [](const testing::TestParamInfo<EndlessCase> &info) { return info.param.name; });

// Whether the trace is valid or not, a verdict that does not reach standard
// output is an error of the checker's own, with the system's reason.
struct VerdictCase {
    const char *name;
    bool valid_trace;
    const char *redirect;
    const char *reason;
};

void PrintTo(const VerdictCase &c, std::ostream *os) {
    *os << c.name;
}

class UnwritableVerdict : public testing::TestWithParam<VerdictCase> {};

TEST_P(UnwritableVerdict, IsStatusTwoWithTheReason) {
    const VerdictCase &c = GetParam();
    std::vector<std::string> lines = small_trace();
    if (!c.valid_trace)
        lines[44] = "Terminal 3 contains 3 bikes";
    RunResult r =
        shell(std::string("exec " BIKESHARE_CHECK_BIN " 3 3 2 4 ") + c.redirect, joined(lines));
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("bikeshare-check: cannot write the verdict to standard output: ") +
                         c.reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, UnwritableVerdict,
    testing::Values(
        VerdictCase{"ValidToAFullDevice", true, ">/dev/full", "No space left on device"},
        VerdictCase{"InvalidToAFullDevice", false, ">/dev/full", "No space left on device"},
        VerdictCase{"ValidToAClosedOutput", true, ">&-", "Bad file descriptor"},
        VerdictCase{"InvalidToAClosedOutput", false, ">&-", "Bad file descriptor"}),
    [](const testing::TestParamInfo<VerdictCase> &info) { return info.param.name; });

} // namespace
