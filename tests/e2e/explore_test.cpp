// bikeshare-explore on the chaos build's program: a bounded search of a
// small network completes, its distinct traces are valid and each replays
// from the schedule written beside it; a random search with a seed is the
// same search every time; a fault (here a bound of decisions too low for
// any run) stops it with a shrunk schedule that gives the fault again; and
// wrong arguments are refused. Faults of the program itself are planted in
// scratch copies, never here (docs/tests.md).
#include "run_program.h"
#include "scheduled_run.h"
#include "scratch_dir.h"
#include "trace_proof.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

fs::path scratch(const std::string &name) {
    return scratch_dir::fresh(name);
}

RunResult explore(const std::vector<std::string> &args) {
    std::vector<std::string> argv{
        "/usr/bin/env", "-u", "BIKESHARE_CHAOS", "-u", "BIKESHARE_SCHEDULE", BIKESHARE_EXPLORE_BIN};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, 300s);
}

RunResult replay(const fs::path &file, const std::vector<std::string> &args) {
    return run_scheduled(BIKESHARE_BIN, "replay:" + file.string(), args);
}

TEST(BoundedSearch, CompletesAndEveryDistinctTraceIsValidAndReplays) {
    const fs::path out = scratch("bounded");
    const RunResult r = explore({"--preemptions", "1", "--out", out.string(), "2", "1", "1", "2"});
    ASSERT_TRUE(r.exited) << "killed by signal " << r.signal;
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_match(r.out, m,
                                 std::regex("bikeshare-explore: 2 1 1 2, at most 1 preemption: "
                                            "([0-9]+) schedules \\(1 with 0, ([0-9]+) with 1 "
                                            "preemption\\), ([0-9]+) distinct traces, every one "
                                            "valid\n")))
        << r.out;
    const long schedules = std::stol(m[1]), distinct = std::stol(m[3]);
    EXPECT_EQ(std::stol(m[2]), schedules - 1);
    // The schedules of cost 1 are the round-robin run with one decision
    // given to another runnable thread: as many as its decisions have
    // runnable threads beyond the one chosen.
    const std::string round_robin = record_round_robin(BIKESHARE_BIN, out, {"2", "1", "1", "2"});
    ASSERT_NE(round_robin, "");
    long others = 0;
    for (const std::string &line : split_lines(round_robin)) {
        const std::size_t open = line.find('{');
        if (open != std::string::npos)
            others += static_cast<long>(
                std::count(line.begin() + static_cast<long>(open), line.end(), ' '));
    }
    EXPECT_EQ(std::stol(m[2]), others);
    EXPECT_GT(distinct, 1);
    EXPECT_LE(distinct, schedules);

    std::set<std::string> traces;
    for (long k = 1; k <= distinct; ++k) {
        const fs::path base = out / ("trace-" + std::to_string(k));
        const std::string trace = read_text(base.string() + ".txt");
        EXPECT_EQ(trace_violation(tracecheck::Params{2, 1, 1, 2}, trace), "") << base;
        EXPECT_TRUE(traces.insert(trace).second) << base << " is the trace of another file";
        const RunResult again = replay(base.string() + ".schedule", {"2", "1", "1", "2"});
        EXPECT_TRUE(again.exited && again.status == 0) << again.err;
        EXPECT_EQ(again.out, trace) << base;
    }
    EXPECT_FALSE(fs::exists(out / ("trace-" + std::to_string(distinct + 1) + ".txt")));
}

TEST(RandomSearch, TheSameSeedMakesTheSameSearch) {
    const std::vector<std::string> args{"--random", "40", "--seed", "7", "--jobs",
                                        "2",        "2",  "2",      "1", "2"};
    const RunResult a = explore(args), b = explore(args);
    ASSERT_TRUE(a.exited && b.exited);
    ASSERT_EQ(a.status, 0) << a.out << a.err;
    EXPECT_TRUE(std::regex_match(a.out, std::regex("bikeshare-explore: 2 2 1 2, pct depth 3, "
                                                   "seed 7: 41 schedules, [0-9]+ distinct "
                                                   "traces, every one valid\n")))
        << a.out;
    EXPECT_EQ(a.out, b.out);
}

// No run of 2 2 1 2 takes only 40 decisions: the first is a fault, shrunk
// to no forced decision at all, and its schedule gives it again.
TEST(SearchFault, StopsTheSearchWithAShrunkScheduleThatReplaysIt) {
    const fs::path out = scratch("fault");
    const RunResult r =
        explore({"--max-decisions", "40", "--out", out.string(), "2", "2", "1", "2"});
    ASSERT_TRUE(r.exited) << "killed by signal " << r.signal;
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::string why = "bikeshare: the run goes past its bound of 40 decisions at decision 41";
    EXPECT_EQ(split_lines(r.out).at(0),
              "bikeshare-explore: 2 2 1 2: a fault in schedule 1 (after 0 distinct valid "
              "traces): " +
                  why);
    EXPECT_NE(r.out.find("0 forced decisions"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("which replays it: BIKESHARE_SCHEDULE=replay:" +
                         (out / "shrunk.schedule").string()),
              std::string::npos)
        << r.out;
    const RunResult again = replay(out / "shrunk.schedule", {"2", "2", "1", "2"});
    ASSERT_TRUE(again.exited);
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, why + "\n");
    EXPECT_EQ(again.out, read_text(out / "shrunk.txt"));
    EXPECT_NE(read_text(out / "shrunk.schedule").find("\n40 "), std::string::npos);
    EXPECT_NE(read_text(out / "shrunk.schedule").find("\nend bound\n"), std::string::npos);
}

// A bound one past the round-robin run's length: the first schedule that
// runs longer is a fault whose one forced decision cannot be shrunk away.
TEST(SearchFault, KeepsTheForcedDecisionsTheFaultNeeds) {
    const fs::path out = scratch("needed");
    const std::string round_robin = record_round_robin(BIKESHARE_BIN, out, {"2", "2", "1", "2"});
    ASSERT_NE(round_robin, "");
    long length = 0;
    for (const std::string &line : split_lines(round_robin))
        if (!line.empty() && line[0] >= '0' && line[0] <= '9')
            ++length;
    const std::string bound = std::to_string(length + 1);
    const RunResult r = explore({"--preemptions", "1", "--max-decisions", bound, "--out",
                                 out.string(), "2", "2", "1", "2"});
    ASSERT_TRUE(r.exited) << "killed by signal " << r.signal;
    ASSERT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.out.find("1 forced decision):"), std::string::npos) << r.out;
    const RunResult again = replay(out / "shrunk.schedule", {"2", "2", "1", "2"});
    ASSERT_TRUE(again.exited);
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(again.err, "bikeshare: the run goes past its bound of " + bound +
                             " decisions at decision " + std::to_string(length + 2) + "\n");
}

struct BadArguments {
    std::vector<std::string> args;
    const char *message;
};

void PrintTo(const BadArguments &b, std::ostream *os) {
    for (const std::string &a : b.args)
        *os << a << ' ';
}

class ExploreArguments : public testing::TestWithParam<BadArguments> {};

TEST_P(ExploreArguments, AreRefusedWithStatus2) {
    const RunResult r = explore(GetParam().args);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(split_lines(r.err).at(0), std::string("bikeshare-explore: ") + GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExploreArguments,
    testing::Values(
        BadArguments{{"2", "2", "1"}, "expected 4 numbers, got 3"},
        BadArguments{{"--preemptions", "x", "2", "2", "1", "2"},
                     "--preemptions needs a number from 0 to 64"},
        BadArguments{{"--random", "5", "2", "2", "1", "2"}, "--random and --seed go together"},
        BadArguments{{"--preemptions", "1", "--random", "5", "--seed", "1", "2", "2", "1", "2"},
                     "--preemptions and --random are two searches: give one"},
        BadArguments{{"--depth", "2", "2", "2", "1", "2"}, "--depth is for --random"},
        BadArguments{{"--fast", "2", "2", "1", "2"}, "unknown option --fast"},
        BadArguments{{"2", "63", "1", "2"}, "the search takes at most 62 persons, not 63"},
        BadArguments{{"--program", "/nonexistent/bikeshare", "2", "2", "1", "2"},
                     "cannot run /nonexistent/bikeshare: No such file or directory"}));

// Asked for, the usage goes to standard output, with success.
TEST(ExploreArguments, HelpPrintsTheUsage) {
    const RunResult r = explore({"--help"});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.rfind("usage: bikeshare-explore ", 0), 0u) << r.out;
}

} // namespace
