// The checker as a user runs it: exit status, which stream says what.
#include "checker_run.h"
#include "small_trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// How every verdict on these small networks ends: the exact search follows
// them, so the line named is the first line no run prints.
const std::string kExact = "; decided exactly: this is the first line no run prints";

const std::string kUsage =
    "usage: bikeshare-check [--html PATH] [--explain] TERMINALS PERSONS TRIPS SLOTS [FILE]\n";

struct BadArgs {
    const char *name;
    std::vector<std::string> args;
    const char *says;
};

void PrintTo(const BadArgs &b, std::ostream *os) {
    *os << b.name;
}

class WrongArguments : public testing::TestWithParam<BadArgs> {};

TEST_P(WrongArguments, AreRefusedWithUsageAndStatusTwo) {
    RunResult r = check(GetParam().args, joined(small_trace()));
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(GetParam().says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.rfind("bikeshare-check: ", 0), 0u) << r.err;
    EXPECT_TRUE(r.err.ends_with(kUsage)) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, WrongArguments,
    testing::Values(
        BadArgs{"TooFew", {"3", "3", "2"}, "got 3 arguments"},
        BadArgs{"TooMany", {"3", "3", "2", "4", "a", "b"}, "got 6 arguments"},
        BadArgs{"NotANumber", {"x", "3", "2", "4"}, "TERMINALS must be a whole number"},
        BadArgs{"TrailingText", {"3", "3", "2", "4x"}, "SLOTS must be a whole number"},
        BadArgs{"Empty", {"3", "", "2", "4"}, "PERSONS must be a whole number"},
        BadArgs{"TripsOverflow", {"3", "3", "2147483648", "4"}, "TRIPS must be a whole number"},
        BadArgs{"OneTerminal", {"1", "3", "2", "4"}, "TERMINALS must be at least 2"},
        BadArgs{"NegativePersons", {"3", "-1", "2", "4"}, "PERSONS must not be negative"},
        BadArgs{"OneSlot", {"3", "3", "2", "1"}, "SLOTS must be at least 2"},
        BadArgs{"NoRoomForDepot", {"2147483647", "0", "0", "2"}, "room for the depot"},
        BadArgs{"TooManyBikes", {"100000", "1", "1", "100000"}, "must fit an int"}),
    [](const testing::TestParamInfo<BadArgs> &info) { return info.param.name; });

// --explain adds, after the verdict and with its status, the run the
// exact search found: every line of the trace in it, the silent steps
// indented between them; for a rejected trace, the lines before the faulty
// one and what a run could print there instead.
TEST(CommandLine, ExplainShowsTheRunAfterTheVerdict) {
    const std::vector<std::string> lines = small_trace();
    RunResult r = check({"--explain", "3", "3", "2", "4"}, joined(lines));
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("valid trace: ", 0), 0u) << r.out;
    const std::size_t run = r.out.find(
        "\na run that prints this trace, step by step (indented, the steps that print nothing):\n");
    ASSERT_NE(run, std::string::npos) << r.out;
    std::size_t at = run;
    for (std::size_t k = 0; k < lines.size() && lines[k] != "TRUCK end loop"; ++k) {
        at = r.out.find("\nline " + std::to_string(k + 1) + ": " + lines[k] + "\n", at);
        ASSERT_NE(at, std::string::npos) << "line " << k + 1 << " missing or out of order";
    }
    EXPECT_NE(r.out.find("\n    person 0 claims a bike at terminal 1 (sem_BikeFree[1] now "),
              std::string::npos);
    EXPECT_TRUE(r.out.ends_with("    " + lines.back() + "\n")) << r.out;
}

TEST(CommandLine, ExplainShowsTheRunBeforeTheFaultyLineAndWhatCouldComeInstead) {
    std::vector<std::string> lines = small_trace();
    // Person 1's (GET) line with a bike more than terminal 2 holds.
    lines[1] = "(GET) person 1 starts from terminal 2 (3 spokz, 0 persons waiting, "
               "semslotsFree_val : 2)";
    RunResult r = check({"3", "3", "2", "4", "--explain"}, joined(lines));
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.out.rfind("line 2: ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("\na run that prints lines 1 to 1, step by step"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("\nline 1: " + lines[0] + "\n"), std::string::npos) << r.out;
    const std::size_t instead =
        r.out.find("\na run that prints lines 1 to 1 could print as line 2:\n");
    ASSERT_NE(instead, std::string::npos) << r.out;
    for (const char *could :
         {"    person 0 leaves terminal 1 by bike\n",
          "    (GET) person 1 starts from terminal 2 (2 spokz, 0 persons waiting, "
          "semslotsFree_val : 2)\n"})
        EXPECT_NE(r.out.find(could, instead), std::string::npos) << could;
    EXPECT_EQ(r.out.find("    " + lines[1] + "\n", instead), std::string::npos);
}

TEST(CommandLine, ExplainSaysWhenThereIsNoRunToShow) {
    RunResult r = check({"--explain", "2", "40", "0", "4"}, "");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\nno run to show: the exact search is not made for this network\n"),
              std::string::npos)
        << r.out;
}

TEST(CommandLine, MissingFileIsRefusedWithTheSystemReason) {
    RunResult r = check({"3", "3", "2", "4", "/nonexistent/trace.txt"});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "bikeshare-check: cannot open /nonexistent/trace.txt: No such file or "
                     "directory\n" +
                         kUsage);
}

TEST(CommandLine, DirectoryIsRefusedAsUnreadable) {
    RunResult r = check({"3", "3", "2", "4", "/"});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "bikeshare-check: cannot read /: Is a directory\n" + kUsage);
}

TEST(CommandLine, ValidTraceFromStandardInputGivesAnAlignedSummary) {
    RunResult r = check({"3", "3", "2", "4"}, joined(small_trace()));
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.err, "");
    std::vector<std::string> out = split_lines(r.out);
    ASSERT_GE(out.size(), 8u);
    EXPECT_EQ(out[0], "valid trace: 46 lines, 3 terminals, 3 persons, 2 trips each, 4 slots: a run "
                      "prints it (decided exactly, over every interleaving)");
    // Header, terminals 1..3 and the "all" row: one width, so aligned.
    EXPECT_EQ(out[2].rfind("terminal  taken  returned", 0), 0u) << out[2];
    for (int row = 3; row <= 6; ++row)
        EXPECT_EQ(out[row].size(), out[2].size()) << out[row];
    EXPECT_EQ(out[5], "       3      3         3           1          1              3     "
                      "       3      2");
    EXPECT_NE(r.out.find("truck tours seen           5\n"), std::string::npos) << r.out;
    // Two gets of 1 bike each, one deposit of 2.
    EXPECT_NE(r.out.find("depot gets                 2  (2 bikes)\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("depot deposits             1  (2 bikes)\n"), std::string::npos) << r.out;
}

TEST(CommandLine, ValidTraceFromAFile) {
    char path[] = "/tmp/bikeshare-check-test-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    std::string text = joined(small_trace());
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    RunResult r = check({"3", "3", "2", "4", path});
    std::remove(path);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.rfind("valid trace: 46 lines", 0), 0u);
}

TEST(CommandLine, ViolationIsOneLineOnStandardOutputAndStatusOne) {
    std::vector<std::string> lines = small_trace();
    lines[44] = "Terminal 3 contains 3 bikes";
    RunResult r = check({"3", "3", "2", "4"}, joined(lines));
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "line 45: terminal 3 contains 3 bikes, expected 2 (2 at start, 3 taken, 3 "
                     "returned, 3 removed and 3 added by the truck); either line 33 (the truck "
                     "adds 2 bikes at terminal 3, leaving 2 there and 0 in the truck) or this "
                     "line is wrong; decided exactly: this is the first line no run prints\n");
}

// A number that starts with "-" is a number, not an option: TRIPS -2 means
// no trips, so each person only stops.
TEST(CommandLine, NegativeTripsIsANumber) {
    const std::string trace = "person 1 stops\n"
                              "person 0 stops\n"
                              "TRUCK end loop\n"
                              "***************** CYCLING TERMINATED ***************\n"
                              "Terminal 1 contains 2 bikes\n"
                              "Terminal 2 contains 2 bikes\n"
                              "Terminal 3 contains 2 bikes\n"
                              "total number of bikes in town: 6, in depot: 0, in truck: 2, "
                              "total: 8\n";
    RunResult r = check({"3", "2", "-2", "4"}, trace);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out.rfind("valid trace: 8 lines, 3 terminals, 2 persons, -2 trips each", 0), 0u)
        << r.out;
}

TEST(CommandLine, SameTraceWithOtherParametersIsRejected) {
    // The trace of 3 persons cannot be a run of 2.
    RunResult r = check({"3", "2", "2", "4"}, joined(small_trace()));
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("line 9: person 2 does not exist", 0), 0u) << r.out;
}

TEST(CommandLine, EmptyInputEndsBeforeTheTruck) {
    RunResult r = check({"3", "3", "2", "4"});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "line 1: the trace ends before TRUCK end loop; person 0 has made 0 of 2 "
                     "trips" +
                         kExact + "\n");
}

// A writer killed or a disk filled mid-line leaves a last line without its
// newline: said as such, whether or not what is left of it parses.
struct CutCase {
    const char *name;
    std::size_t bytes_dropped_after; // the trace is cut this far into line `line`
    std::size_t line;
};

void PrintTo(const CutCase &c, std::ostream *os) {
    *os << c.name;
}

class CutTrace : public testing::TestWithParam<CutCase> {};

TEST_P(CutTrace, EndsInTheMiddleOfALine) {
    const CutCase &c = GetParam();
    const std::vector<std::string> lines = small_trace();
    std::string text;
    for (std::size_t k = 0; k + 1 < c.line; ++k)
        text += lines[k] + "\n";
    text += lines[c.line - 1].substr(0, c.bytes_dropped_after);
    RunResult r = check({"3", "3", "2", "4"}, text);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "line " + std::to_string(c.line) + ": the trace ends in the middle of a line" +
                         kExact + "\n");
}

INSTANTIATE_TEST_SUITE_P(Table, CutTrace,
                         testing::Values(CutCase{"OnlyTheLastNewlineMissing", 1000, 46},
                                         CutCase{"InsideARunningLine", 12, 11},
                                         CutCase{"AfterOneByte", 1, 1}),
                         [](const testing::TestParamInfo<CutCase> &info) {
                             return info.param.name;
                         });

// Every byte a terminal would not print as it is comes back as \xNN:
// control bytes, and bytes of 0x80 and above, which a terminal would join
// into characters or escapes of its own.
struct GarbageCase {
    const char *name;
    std::string line;
    const char *shown;
};

void PrintTo(const GarbageCase &c, std::ostream *os) {
    *os << c.name;
}

class Garbage : public testing::TestWithParam<GarbageCase> {};

TEST_P(Garbage, IsShownEscaped) {
    const GarbageCase &c = GetParam();
    RunResult r = check({"3", "3", "2", "4"}, c.line + "\n");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string("line 1: not a trace line: \"") + c.shown + "\"" + kExact + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, Garbage,
    testing::Values(GarbageCase{"ControlByte", std::string("person 0\x01 stops", 15),
                                "person 0\\x01 stops"},
                    GarbageCase{"Delete", "person 0\x7f stops", "person 0\\x7f stops"},
                    GarbageCase{"Utf8Letter", "person 0 st\xc3\xa9ps", "person 0 st\\xc3\\xa9ps"},
                    GarbageCase{"C1Escape",
                                "\x9b"
                                "31mred",
                                "\\x9b31mred"},
                    GarbageCase{"HighestByte", "\xff", "\\xff"}),
    [](const testing::TestParamInfo<GarbageCase> &info) { return info.param.name; });

// White space at the end of a line is named for what it is: a carriage
// return for a trace saved with CRLF line endings, and spaces or tabs, with
// whether the line without them is a trace line.
struct EndingCase {
    const char *name;
    std::string line;
    const char *verdict;
};

void PrintTo(const EndingCase &c, std::ostream *os) {
    *os << c.name;
}

class LineEnding : public testing::TestWithParam<EndingCase> {};

TEST_P(LineEnding, IsNamed) {
    const EndingCase &c = GetParam();
    RunResult r = check({"3", "3", "2", "4"}, c.line + "\n");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, std::string("line 1: not a trace line: ") + c.verdict + kExact + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Table, LineEnding,
    testing::Values(
        EndingCase{"CarriageReturn", "person 0 stops\r",
                   "\"person 0 stops\\x0d\": it ends with a carriage return (\\x0d), as every "
                   "line of a file saved with CRLF (Windows) line endings does; without it, it "
                   "is a trace line"},
        EndingCase{"Spaces", "person 0 stops  ",
                   "\"person 0 stops  \": it ends with 2 spaces; without them, it is a trace "
                   "line"},
        EndingCase{"TabAndCarriageReturn", "person 0 stops\t\r",
                   "\"person 0 stops\\x09\\x0d\": it ends with 1 tab and a carriage return "
                   "(\\x0d), as every line of a file saved with CRLF (Windows) line endings "
                   "does; without them, it is a trace line"},
        // Named even where more than the ending is wrong.
        EndingCase{"SpaceAfterAWrongLine", "person 0 stop ",
                   "\"person 0 stop \": it ends with 1 space"},
        EndingCase{"NoWhiteSpace", "person 0 stop", "\"person 0 stop\""}),
    [](const testing::TestParamInfo<EndingCase> &info) { return info.param.name; });

} // namespace
