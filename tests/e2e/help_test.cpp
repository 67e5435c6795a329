// --help and --version of both programs, as GNU tools have them: the text
// on standard output and status 0, one summary line for each argument and
// option; a text that cannot be written is an error. For bikeshare the
// options count only alone, so that every four-argument command line keeps
// its meaning.
#include "bikeshare_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

struct Asked {
    const char *name;
    const char *program;
    const char *option;
    // What the text must begin with, and the names that each need a summary
    // line of their own (a line that starts with the name).
    std::string starts;
    std::vector<std::string> summarised;
};

void PrintTo(const Asked &a, std::ostream *os) {
    *os << a.name;
}

class HelpAndVersion : public testing::TestWithParam<Asked> {};

TEST_P(HelpAndVersion, PrintToStandardOutputWithStatusZero) {
    const Asked &a = GetParam();
    const RunResult r = run_program({a.program, a.option}, 20s);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind(a.starts, 0), 0u) << r.out;
    EXPECT_TRUE(r.out.ends_with("\n")) << r.out;
    for (const std::string &name : a.summarised) {
        bool found = false;
        for (std::string line : split_lines(r.out)) {
            line.erase(0, line.find_first_not_of(' '));
            found = found || line.rfind(name + " ", 0) == 0 || line == name;
        }
        EXPECT_TRUE(found) << "no summary line for " << name << " in:\n" << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, HelpAndVersion,
    testing::Values(Asked{"BikeshareHelp",
                          BIKESHARE_BIN,
                          "--help",
                          "Usage: bikeshare TERMINALS PERSONS TRIPS SLOTS\n",
                          {"TERMINALS", "PERSONS", "TRIPS", "SLOTS", "--help", "--version"}},
                    Asked{"BikeshareVersion",
                          BIKESHARE_BIN,
                          "--version",
                          "bikeshare " BIKESHARE_VERSION "\n",
                          {}},
                    Asked{"CheckerHelp",
                          BIKESHARE_CHECK_BIN,
                          "--help",
                          "Usage: bikeshare-check [--html PATH] [--explain] TERMINALS PERSONS "
                          "TRIPS SLOTS [FILE]\n",
                          {"TERMINALS PERSONS TRIPS SLOTS", "FILE", "--html PATH", "--explain",
                           "--help", "--version", "--"}},
                    Asked{"CheckerVersion",
                          BIKESHARE_CHECK_BIN,
                          "--version",
                          "bikeshare-check (bikeshare) " BIKESHARE_VERSION "\n",
                          {}}),
    [](const testing::TestParamInfo<Asked> &info) { return info.param.name; });

struct Unwritten {
    const char *name;
    const char *command;
    int status;
    const char *says;
};

void PrintTo(const Unwritten &u, std::ostream *os) {
    *os << u.name;
}

class UnwritableText : public testing::TestWithParam<Unwritten> {};

TEST_P(UnwritableText, IsAnErrorWithTheReason) {
    const RunResult r = run_shell(GetParam().command);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, GetParam().status);
    EXPECT_EQ(r.err, GetParam().says);
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, UnwritableText,
    testing::Values(
        Unwritten{"BikeshareHelpToAFullDevice", "exec " BIKESHARE_BIN " --help >/dev/full", 1,
                  "bikeshare: cannot write the help to standard output: No space left on "
                  "device\n"},
        Unwritten{"CheckerVersionToAClosedOutput", "exec " BIKESHARE_CHECK_BIN " --version >&-", 2,
                  "bikeshare-check: cannot write the version to standard output: Bad file "
                  "descriptor\n"}),
    [](const testing::TestParamInfo<Unwritten> &info) { return info.param.name; });

// Alone, the option is help; beside others it is what it always was: one
// argument of a wrong count, or a number read as atoi reads it.
TEST(BikeshareHelp, AmongOtherArgumentsIsNoOption) {
    const RunResult wrong_count = run_bikeshare({"--help", "5"});
    ASSERT_TRUE(wrong_count.exited);
    EXPECT_EQ(wrong_count.status, 1);
    EXPECT_EQ(wrong_count.out, "");
    EXPECT_EQ(wrong_count.err, "erreur d'arguments d'entrée\n"
                               ": Invalid argument\n"
                               "usage: bikeshare TERMINALS PERSONS TRIPS SLOTS\n");

    // PERSONS reads as 0: a run with nobody in it.
    const RunResult as_number = run_bikeshare({"3", "--help", "2", "4"});
    ASSERT_TRUE(as_number.exited);
    EXPECT_EQ(as_number.status, 0) << as_number.err;
    EXPECT_EQ(as_number.out.rfind("TRUCK end loop\n*****************", 0), 0u) << as_number.out;
}

} // namespace
