// Failures of the machine rather than of the input: memory and threads that
// cannot be had. The program runs under a virtual-memory limit set by a
// shell, and must end through exit with status 1 and the real reason.
#include "bikeshare_run.h"

#include <gtest/gtest.h>

namespace {

std::string limited(const std::string &kib, const std::string &args) {
    return "ulimit -v " + kib + " && exec " BIKESHARE_BIN " " + args;
}

// Each thread's stack alone takes megabytes of address space, so far fewer
// than this many persons can start under the limit. The persons already
// started are still running when the driver exits.
TEST(Limits, ThreadCreationFailureReportsTheRealReason) {
    const RunResult r = run_shell(limited("400000", "2 100000 3 4"));
    ASSERT_FALSE(r.timed_out);
    ASSERT_TRUE(r.exited) << "killed by signal " << r.signal << "\n" << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "thread creation error: Resource temporarily unavailable\n");
    // Whatever was printed before the failure is written out in whole lines.
    EXPECT_TRUE(r.out.empty() || r.out.back() == '\n');
}

struct MemoryCase {
    const char *name;
    const char *args;
    const char *message;
};

void PrintTo(const MemoryCase &c, std::ostream *os) {
    *os << c.name;
}

class OutOfMemory : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(OutOfMemory, SaysWhatCouldNotBeAllocated) {
    const MemoryCase &c = GetParam();
    const RunResult r = run_shell(limited("400000", c.args));
    ASSERT_FALSE(r.timed_out);
    ASSERT_TRUE(r.exited) << "killed by signal " << r.signal << "\n" << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("bikeshare: ") + c.message + ": Cannot allocate memory\n");
}

INSTANTIATE_TEST_SUITE_P(
    Allocations, OutOfMemory,
    ::testing::Values(MemoryCase{"ManyTerminals", "100000000 1 1 2",
                                 "cannot allocate the terminal records for 100000001 terminals"},
                      MemoryCase{"ManySemaphores", "20000000 1 1 2",
                                 "cannot allocate the bike semaphores for 20000001 terminals"},
                      MemoryCase{"ManyPersons", "2 100000000 1 4",
                                 "cannot allocate the thread handles for 100000000 persons"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
