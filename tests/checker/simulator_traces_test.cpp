// Real traces: whatever the thread interleaving, every run of the simulator
// must be accepted by the checker.
#include "run_program.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::chrono_literals;

// Runs the simulator and then the checker, giving both the same four numbers as arguments in the
// order the fields of Config are declared. What the simulator prints goes to the checker as its
// input, and the checker's status and output decide the test. A failed ASSERT ends the test for
// that configuration, so its later runs are skipped.
struct Config {
    int terminals, persons, trips, slots;
};

void PrintTo(const Config &c, std::ostream *os) {
    *os << c.terminals << ' ' << c.persons << ' ' << c.trips << ' ' << c.slots;
}

// The lines around line `at` (1-based) of the trace, for a failure message.
std::string context(const std::string &trace, long long at) {
    std::vector<std::string> lines = split_lines(trace);
    std::string out;
    for (long long k = std::max(1LL, at - 8); k <= at && k <= (long long)lines.size(); ++k)
        out += std::to_string(k) + ": " + lines[k - 1] + "\n";
    return out;
}

class SimulatorTrace : public testing::TestWithParam<Config> {};

TEST_P(SimulatorTrace, IsAcceptedOnEveryRun) {
    const Config &c = GetParam();
    std::vector<std::string> args{std::to_string(c.terminals), std::to_string(c.persons),
                                  std::to_string(c.trips), std::to_string(c.slots)};
    for (int run = 0; run < 5; ++run) {
        std::vector<std::string> sim{BIKESHARE_BIN};
        sim.insert(sim.end(), args.begin(), args.end());
        RunResult trace = run_program(sim, 60s);
        ASSERT_FALSE(trace.timed_out) << "simulator did not finish";
        ASSERT_TRUE(trace.exited);
        ASSERT_EQ(trace.status, 0) << trace.err;

        std::vector<std::string> check{BIKESHARE_CHECK_BIN};
        check.insert(check.end(), args.begin(), args.end());
        RunResult verdict = run_program(check, 60s, trace.out);
        ASSERT_TRUE(verdict.exited);
        long long at = 0;
        // When the output does not begin with a line number nothing is stored, so the 0 set above
        // stays and the failure message carries no trace lines.
        std::sscanf(verdict.out.c_str(), "line %lld:", &at);
        ASSERT_EQ(verdict.status, 0) << verdict.out << context(trace.out, at);
        // Searching backwards from position 0 can match only at the very start, so 0 here means
        // the output begins with this text.
        EXPECT_EQ(verdict.out.rfind("valid trace: ", 0), 0u) << verdict.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Configurations, SimulatorTrace,
                         testing::Values(Config{2, 50, 5, 2}, Config{3, 5, 4, 3},
                                         Config{5, 10, 3, 6}, Config{10, 3, 0, 4},
                                         Config{4, 0, 5, 5}, Config{6, 20, 10, 4},
                                         Config{2, 1, 20, 2}, Config{3, 30, 5, 3},
                                         Config{4, 8, 3, 12}));

} // namespace
