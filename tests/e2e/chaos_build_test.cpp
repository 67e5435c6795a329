// What sets a chaos build apart (src/chaos.h), tested on the built
// programs: it reads its seed before anything runs and refuses a bad one,
// and it cannot be installed. A plain build knows nothing of the variable.
// Whether the pauses find anything is for the stress tests, which run in
// the chaos build too.
#include "chaos.h"
#include "run_program.h"
#include "trace_proof.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

namespace {

using namespace std::chrono_literals;

RunResult run_with_chaos(const std::string &value) {
    return run_program(
        {"/usr/bin/env", "BIKESHARE_CHAOS=" + value, BIKESHARE_BIN, "2", "3", "2", "4"}, 60s);
}

#ifdef BIKESHARE_CHAOS

class ChaosBuildSeed : public ::testing::TestWithParam<const char *> {};

TEST_P(ChaosBuildSeed, ABadSeedStopsTheRunBeforeAnyLine) {
    const std::string value = GetParam();
    std::uint64_t seed = 0;
    std::string expected;
    ASSERT_FALSE(chaos_parse_seed(value.c_str(), &seed, &expected));
    const RunResult r = run_with_chaos(value);
    ASSERT_TRUE(r.exited) << "killed by signal " << r.signal;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "bikeshare: " + expected + "\n");
}

INSTANTIATE_TEST_SUITE_P(Values, ChaosBuildSeed,
                         ::testing::Values("abc", "", "12abc", "-3", "18446744073709551616"));

TEST(ChaosBuild, ASeededRunPrintsAValidTrace) {
    const RunResult r = run_with_chaos("1");
    ASSERT_TRUE(r.exited) << "killed by signal " << r.signal;
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(trace_violation(tracecheck::Params{2, 3, 2, 4}, r.out), "");
}

TEST(ChaosBuild, RefusesToBeInstalled) {
    namespace fs = std::filesystem;
    const fs::path prefix = fs::path(testing::TempDir()) / "chaos-install-prefix";
    fs::remove_all(prefix);
    fs::create_directories(prefix);
    const RunResult r = run_program(
        {CMAKE_COMMAND, "--install", BIKESHARE_BUILD_DIR, "--prefix", prefix.string()}, 120s);
    ASSERT_TRUE(r.exited) << "killed by signal " << r.signal;
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("this is a chaos build"), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(prefix)) << "something was installed under " << prefix;
    fs::remove_all(prefix);
}

#else

// The plain program reads no environment variable: not even a value a chaos
// build would refuse changes its run.
TEST(PlainBuild, IgnoresTheChaosVariable) {
    const RunResult r = run_with_chaos("abc");
    ASSERT_TRUE(r.exited) << "killed by signal " << r.signal;
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(trace_violation(tracecheck::Params{2, 3, 2, 4}, r.out), "");
}

// The points compile to nothing: the program links none of the code that
// pauses or schedules (src/chaos.cpp, src/schedule/).
TEST(PlainBuild, LinksNoneOfTheChaosCode) {
    const RunResult r = run_program({"/usr/bin/nm", "-C", "--defined-only", BIKESHARE_BIN}, 60s);
    ASSERT_TRUE(r.exited && r.status == 0) << "nm failed: " << r.err;
    ASSERT_NE(r.out.find("run_simulation"), std::string::npos) << "nm shows no symbols";
    for (const char *prefix : {" chaos_", " sched_", " policy_", " parse_schedule"})
        EXPECT_EQ(r.out.find(prefix), std::string::npos) << prefix << " is linked in";
}

#endif

} // namespace
