// Whole runs of the program over one table of configurations, each run's
// trace proven by the checker's library; the exact output of the runs that
// move nothing; and what reaches standard error when the command line is
// wrong.
#include "bikeshare_run.h"
#include "params.h"
#include "trace_proof.h"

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

// Each configuration runs several times, since every run interleaves its
// threads differently.
constexpr int kRunsPerConfig = 5;

class Run : public ::testing::TestWithParam<Config> {};

TEST_P(Run, PrintsATraceTheCheckerAccepts) {
    const Config c = GetParam();
    const Params params{c.N, c.P, c.T, c.S};
    for (int run = 0; run < kRunsPerConfig; ++run) {
        const RunResult r = run_bikeshare(
            {std::to_string(c.N), std::to_string(c.P), std::to_string(c.T), std::to_string(c.S)});
        ASSERT_FALSE(r.timed_out) << "run " << run << " did not end";
        ASSERT_TRUE(r.exited) << "run " << run << " killed by signal " << r.signal << "\n" << r.err;
        ASSERT_EQ(r.status, 0) << "run " << run << "\n" << r.err;
        EXPECT_EQ(r.err, "") << "run " << run;
        ASSERT_EQ(trace_violation(params, r.out), "") << "run " << run;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, Run,
    ::testing::Values(
        // Every street terminal starts empty: the truck's two bikes are all
        // there is, and persons often wait for each other.
        Config{"TwoSlots", 3, 10, 5, 2}, Config{"TwoSlotsTwoTerminals", 2, 50, 5, 2},
        Config{"TwoSlotsOnePersonLongTrips", 2, 1, 20, 2},
        // One bike per terminal at the start: the truck's first tours add.
        Config{"ThreeSlots", 4, 10, 5, 3}, Config{"ThreeSlotsFewPersons", 3, 5, 4, 3},
        Config{"ThreeSlotsManyPersons", 3, 30, 5, 3},
        // Nothing to ride: at most stop lines, then the truck's end and the report.
        Config{"ZeroTrips", 5, 10, 0, 6}, Config{"ZeroTripsTenTerminals", 10, 3, 0, 4},
        Config{"NegativeTrips", 3, 4, -2, 5}, Config{"ZeroPersons", 4, 0, 5, 5},
        // A lone rider, crowds, many terminals, many slots, and the README's
        // example.
        Config{"OnePerson", 5, 1, 10, 4}, Config{"ManyPersonsFewTerminals", 2, 60, 4, 4},
        Config{"ManyTripsFourSlots", 6, 20, 10, 4}, Config{"ManyTerminals", 200, 20, 5, 6},
        Config{"ManySlots", 4, 8, 3, 12}, Config{"Example", 5, 10, 3, 6}),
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

// The messages for each refused value are pinned where they are made, in
// the parser's own table (tests/unit/params_test.cpp); here one refusal shows
// that main prints the parser's message whole, then the usage line, and
// starts nothing.
TEST(BadValue, IsReportedWithTheParsersMessageBeforeAnythingStarts) {
    const char *const args[4] = {"five", "5", "3", "4"};
    params unused{};
    const std::string message = parse_params(args, &unused);
    ASSERT_NE(message, "") << "the parser accepts the value this test needs refused";

    const RunResult r = run_bikeshare({args[0], args[1], args[2], args[3]});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err,
              "bikeshare: " + message + "\nusage: bikeshare TERMINALS PERSONS TRIPS SLOTS\n");
}

} // namespace
