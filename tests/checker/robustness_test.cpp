// Input and output the checker cannot work with must end it promptly with a
// clear status: endless input without a newline, a verdict that cannot be
// written, and memory that runs short.
#include "run_program.h"
#include "small_trace.h"
#include "trace_generator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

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
    EXPECT_TRUE(r.out.ends_with("...\"; decided exactly: this is the first line no run prints\n"))
        << r.out;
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

// A large run under a memory limit: the summary of a million terminals is
// counted with the records and written in pieces, so under an address-space
// limit that leaves room for the records the verdict comes; under a data
// limit, which the fit check does not read, the allocation that fails gives
// status 2 and says what the checker was doing. Never an abort. Sanitizers
// reserve more address space than any such limit allows, so their builds
// skip this.
struct MemoryCase {
    const char *name;
    const char *limit;
    int status;
    const char *err_start;
};

void PrintTo(const MemoryCase &c, std::ostream *os) {
    *os << c.name;
}

class MemoryLimit : public testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryLimit, GivesAVerdictOrStatusTwoWithItsReason) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer's shadow memory does not fit under the limit";
#endif
    const MemoryCase &c = GetParam();
    static const std::string file = [] {
        std::string path = testing::TempDir() + "million-terminals-" + std::to_string(getpid());
        std::ofstream(path) << generate_trace(tracecheck::Params{1000000, 0, 0, 3});
        return path;
    }();
    // Only the start of the summary is kept: it is some 60 MB.
    RunResult r = shell(std::string(c.limit) + " && " BIKESHARE_CHECK_BIN " 1000000 0 0 3 " + file +
                        " > " + file + ".out; s=$?; head -c 80 " + file + ".out; exit $s");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err.rfind(c.err_start, 0), 0u) << r.err;
    if (c.status == 0) {
        EXPECT_EQ(r.out.rfind("valid trace: 1000003 lines, 1000000 terminals", 0), 0u) << r.out;
    } else {
        EXPECT_EQ(r.out, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, MemoryLimit,
    testing::Values(MemoryCase{"AddressSpace", "ulimit -v 400000", 0, ""},
                    MemoryCase{"Data", "ulimit -d 100000", 2,
                               "bikeshare-check: not enough memory while checking the trace: "}),
    [](const testing::TestParamInfo<MemoryCase> &info) { return info.param.name; });

} // namespace
