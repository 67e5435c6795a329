// Many runs of small-slot networks, where persons most often claim every
// bike or slot of a terminal between the truck's check and its move. Any
// run that does not end, crashes or prints a trace the checker refuses
// fails. In a chaos build each run has a chaos seed of its own, which a
// failure names.
#include "run_program.h"
#include "simulator_command.h"
#include "trace_proof.h"

#include <gtest/gtest.h>

namespace {

struct StressCase {
    const char *name;
    int N, P, T, S;
    int runs;
};

void PrintTo(const StressCase &c, std::ostream *os) {
    *os << c.name;
}

class Stress : public ::testing::TestWithParam<StressCase> {};

TEST_P(Stress, EveryRunEndsWithTheBikesAccountedFor) {
    const StressCase &c = GetParam();
    const std::vector<std::string> args{std::to_string(c.N), std::to_string(c.P),
                                        std::to_string(c.T), std::to_string(c.S)};
    std::vector<std::string> hung;
    for (int run = 0; run < c.runs; ++run) {
        const SimulatorCommand cmd = simulator_command(BIKESHARE_BIN, args, run);
        const RunResult r = run_program(cmd.argv, std::chrono::seconds(60));
        if (r.timed_out) {
            hung.push_back(cmd.replay);
            continue;
        }
        ASSERT_TRUE(r.exited) << "run " << run << " killed by signal " << r.signal << " ("
                              << cmd.replay << ")\n"
                              << r.err;
        ASSERT_EQ(r.status, 0) << "run " << run << " (" << cmd.replay << ")\n" << r.err;
        const std::string bad = trace_violation(tracecheck::Params{c.N, c.P, c.T, c.S}, r.out);
        ASSERT_EQ(bad, "") << "run " << run << " (" << cmd.replay << "), whole trace in "
                           << keep_trace(std::string(c.name) + "-run" + std::to_string(run), r.out);
    }
    EXPECT_EQ(hung.size(), 0u) << "of " << c.runs
                               << " runs; the first: " << (hung.empty() ? "" : hung.front());
}

// 130 runs in all; `2 50 5 2` hung about one run in twenty when the truck
// waited on its semaphores.
INSTANTIATE_TEST_SUITE_P(SmallSlots, Stress,
                         ::testing::Values(StressCase{"TwoTerminalsFiftyPersons", 2, 50, 5, 2, 50},
                                           StressCase{"TwoTerminalsLongTrips", 2, 10, 20, 2, 20},
                                           StressCase{"ThreeSlots", 3, 30, 5, 3, 20},
                                           StressCase{"FewPersonsManyTrips", 2, 3, 60, 2, 20},
                                           StressCase{"ThreeTerminalsTwoSlots", 3, 40, 4, 2, 20}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
