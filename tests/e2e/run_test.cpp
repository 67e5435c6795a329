// Whole runs of the program: the invariants every trace must keep over a
// table of configurations, and the command-line errors.
#include "bikeshare_run.h"
#include "trace_invariants.h"

#include <gtest/gtest.h>
#include <set>

namespace {

struct Config {
    const char *name;
    int N, P, T, S;
};

void PrintTo(const Config &c, std::ostream *os) {
    *os << c.name << " (" << c.N << ' ' << c.P << ' ' << c.T << ' ' << c.S << ')';
}

class Run : public ::testing::TestWithParam<Config> {};

TEST_P(Run, KeepsEveryInvariant) {
    const Config c = GetParam();
    const RunResult r = run_bikeshare(
        {std::to_string(c.N), std::to_string(c.P), std::to_string(c.T), std::to_string(c.S)});
    ASSERT_FALSE(r.timed_out) << "the run did not end";
    ASSERT_TRUE(r.exited) << "killed by signal " << r.signal << "\n" << r.err;
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(check_trace_invariants(split_lines(r.out), c.N, c.P, c.T, c.S), "") << r.out;
    const RunResult proof = check_trace(r.out, c.N, c.P, c.T, c.S);
    EXPECT_EQ(proof.status, 0) << proof.out << proof.err;
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, Run,
    ::testing::Values(Config{"TwoSlots", 3, 10, 5, 2}, Config{"ThreeSlots", 4, 10, 5, 3},
                      Config{"ZeroTrips", 5, 10, 0, 6}, Config{"NegativeTrips", 3, 4, -2, 5},
                      Config{"ZeroPersons", 4, 0, 5, 5}, Config{"OnePerson", 5, 1, 10, 4},
                      Config{"ManyPersonsFewTerminals", 2, 60, 4, 4},
                      Config{"ManyTerminals", 200, 20, 5, 6}, Config{"Example", 5, 10, 3, 6}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Run, ZeroPersonsOnlyEndsAndReports) {
    const RunResult r = run_bikeshare({"4", "0", "5", "5"});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "TRUCK end loop\n"
                     "***************** CYCLING TERMINATED ***************\n"
                     "Terminal 1 contains 3 bikes\n"
                     "Terminal 2 contains 3 bikes\n"
                     "Terminal 3 contains 3 bikes\n"
                     "Terminal 4 contains 3 bikes\n"
                     "total number of bikes in town: 12, in depot: 0, in truck: 2, total: 14\n");
    EXPECT_EQ(r.err, "");
}

// With four slots or more and no trips, nothing moves: the persons stop,
// the truck finds nothing to do, and the report shows the starting counts.
TEST(Run, ZeroTripsMovesNothing) {
    const RunResult r = run_bikeshare({"3", "2", "0", "4"});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    const auto lines = split_lines(r.out);
    ASSERT_EQ(lines.size(), 8u) << r.out;
    EXPECT_EQ((std::set<std::string>{lines[0], lines[1]}),
              (std::set<std::string>{"person 0 stops", "person 1 stops"}));
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.end()),
              (std::vector<std::string>{
                  "TRUCK end loop",
                  "***************** CYCLING TERMINATED ***************",
                  "Terminal 1 contains 2 bikes",
                  "Terminal 2 contains 2 bikes",
                  "Terminal 3 contains 2 bikes",
                  "total number of bikes in town: 6, in depot: 0, in truck: 2, total: 8",
              }));
}

TEST(Run, UnwritableTraceIsAFailure) {
    const RunResult r = run_shell("exec " BIKESHARE_BIN " 3 2 1 4 > /dev/full");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "bikeshare: cannot write the trace to standard output: No space left on device\n");
}

struct ArgCountCase {
    const char *name;
    std::vector<std::string> args;
};

void PrintTo(const ArgCountCase &c, std::ostream *os) {
    *os << c.name;
}

class WrongArgumentCount : public ::testing::TestWithParam<ArgCountCase> {};

TEST_P(WrongArgumentCount, ReportsInFrenchAndShowsUsage) {
    const RunResult r = run_bikeshare(GetParam().args);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "erreur d'arguments d'entrée\n"
                     ": Invalid argument\n"
                     "usage: bikeshare TERMINALS PERSONS TRIPS SLOTS\n");
}

INSTANTIATE_TEST_SUITE_P(Counts, WrongArgumentCount,
                         ::testing::Values(ArgCountCase{"None", {}},
                                           ArgCountCase{"Three", {"5", "10", "3"}},
                                           ArgCountCase{"Five", {"5", "10", "3", "6", "1"}}),
                         [](const auto &info) { return std::string(info.param.name); });

struct BadValueCase {
    const char *name;
    std::vector<std::string> args;
    const char *message;
};

void PrintTo(const BadValueCase &c, std::ostream *os) {
    *os << c.name;
}

class BadValue : public ::testing::TestWithParam<BadValueCase> {};

TEST_P(BadValue, IsRefusedBeforeAnythingStarts) {
    const BadValueCase &c = GetParam();
    const RunResult r = run_bikeshare(c.args);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("bikeshare: ") + c.message +
                         "\nusage: bikeshare TERMINALS PERSONS TRIPS SLOTS\n");
}

INSTANTIATE_TEST_SUITE_P(
    Values, BadValue,
    ::testing::Values(
        BadValueCase{"OneTerminal",
                     {"1", "5", "3", "4"},
                     "TERMINALS is 1 (read from \"1\"); it must be from 2 to 2147483646"},
        BadValueCase{"TextTerminals",
                     {"five", "5", "3", "4"},
                     "TERMINALS is 0 (read from \"five\"); it must be from 2 to 2147483646"},
        BadValueCase{"NegativePersons",
                     {"3", "-4", "3", "4"},
                     "PERSONS is -4 (read from \"-4\"); it must be from 0 to 2147483647"},
        BadValueCase{"OneSlot",
                     {"3", "4", "3", "1"},
                     "SLOTS is 1 (read from \"1\"); it must be from 2 to 2147483647"},
        BadValueCase{"TripsOverflow",
                     {"3", "4", "4294967296", "4"},
                     "TRIPS \"4294967296\" does not fit a 32-bit integer; it must be a 32-bit "
                     "integer"},
        BadValueCase{"TooManyBikes",
                     {"100000", "1", "1", "100000"},
                     "TERMINALS*(SLOTS-2)+2 = 9999800002 bikes does not fit a 32-bit integer (at "
                     "most 2147483647); use fewer terminals or slots"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
