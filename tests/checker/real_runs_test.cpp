// Real runs of the simulator, thousands of them: the checker must accept
// every trace a correct run prints, whatever the interleaving. Small slot
// counts and many persons per terminal make the truck's reads race with
// persons' moves, empty and full racks, claims in flight and 0-bike truck
// lines common, which is where a rule that is only nearly right shows.
//
// Runs wait on sleeps far more than they compute, so each test keeps a few
// children running at once. In a chaos build each run has a chaos seed of
// its own, and a rejected trace is kept in a file.
#include "run_program.h"
#include "simulator_command.h"
#include "trace_proof.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace tracecheck;

namespace {

using namespace std::chrono_literals;

struct Batch {
    const char *name;
    Params params;
    int runs;
};

void PrintTo(const Batch &b, std::ostream *os) {
    *os << b.name;
}

constexpr int kChildrenAtOnce = 4;

// Runs the simulator once (run number `run`, which picks its chaos seed in
// a chaos build) and checks its trace; an empty string if both went well,
// otherwise what went wrong, with the command that replays the run.
std::string run_and_check(const Batch &b, int run) {
    const Params &p = b.params;
    const SimulatorCommand cmd =
        simulator_command(BIKESHARE_BIN,
                          {std::to_string(p.terminals), std::to_string(p.persons),
                           std::to_string(p.trips), std::to_string(p.slots)},
                          run);
    RunResult result = run_program(cmd.argv, 120s);
    const std::string what = " (" + cmd.replay + ")";
    if (result.timed_out)
        return "the simulator did not finish" + what;
    if (!result.exited || result.status != 0)
        return "the simulator failed" + what + ": " + result.err;
    const std::string bad = trace_violation(p, result.out);
    if (bad.empty())
        return "";
    return "rejected" + what + ", whole trace in " +
           keep_trace(std::string(b.name) + "-run" + std::to_string(run), result.out) + ": " + bad;
}

class RealRuns : public testing::TestWithParam<Batch> {};

TEST_P(RealRuns, EveryTraceIsAccepted) {
    const Batch &b = GetParam();
    std::atomic<int> next{0};
    std::atomic<int> checked{0};
    std::mutex first_lock;
    std::string first_failure;
    auto worker = [&] {
        for (int run = next++; run < b.runs; run = next++) {
            std::string bad = run_and_check(b, run);
            std::lock_guard<std::mutex> hold(first_lock);
            if (!bad.empty() && first_failure.empty())
                first_failure = "run " + std::to_string(run) + ": " + bad;
            if (!first_failure.empty())
                next = b.runs; // stop early, keep the first failure
            else
                ++checked;
        }
    };
    std::vector<std::thread> children;
    for (int k = 0; k < kChildrenAtOnce; ++k)
        children.emplace_back(worker);
    for (std::thread &t : children)
        t.join();
    ASSERT_EQ(first_failure, "");
    EXPECT_EQ(checked.load(), b.runs);
}

// 2,100 runs in all.
INSTANTIATE_TEST_SUITE_P(
    Configurations, RealRuns,
    testing::Values(Batch{"TwoTerminalsFiftyPersonsTwoSlots", {2, 50, 5, 2}, 300},
                    Batch{"TwoTerminalsLongTripsTwoSlots", {2, 10, 20, 2}, 300},
                    Batch{"ThreeTerminalsThreeSlots", {3, 30, 5, 3}, 300},
                    Batch{"FewPersonsManyTripsTwoSlots", {2, 3, 60, 2}, 200},
                    Batch{"FourTerminalsThreeSlots", {4, 40, 10, 3}, 250},
                    Batch{"TwoHundredPersonsFourSlots", {10, 200, 5, 4}, 150},
                    Batch{"ThreeTerminalsTwoSlots", {3, 40, 4, 2}, 300},
                    Batch{"TwoTerminalsThreeSlots", {2, 20, 10, 3}, 300}),
    [](const testing::TestParamInfo<Batch> &info) { return std::string(info.param.name); });

} // namespace
