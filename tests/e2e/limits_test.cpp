// Failures of the machine rather than of the input: memory and threads that
// cannot be had once the run has started. The program runs under a data
// limit set by a shell (ulimit -d), which it does not read up front, unlike
// the address-space limit (see address_space_test.cpp): so these runs get
// past the check and must fail when allocating or creating a thread,
// through exit with status 1 and the real reason.
#include "bikeshare_run.h"

#include <gtest/gtest.h>

namespace {

std::string limited(const std::string &kib, const std::string &args) {
    return "ulimit -s 8192 && ulimit -d " + kib + " && exec " BIKESHARE_BIN " " + args;
}

// Each thread's stack is private writable memory of 8 MiB, so far fewer
// than this many persons can start under the limit. The persons already
// started are still running when the driver exits.
TEST(Limits, ThreadCreationFailureReportsTheRealReason) {
    const RunResult r = run_shell(limited("400000", "2 1000 3 4"));
    ASSERT_FALSE(r.timed_out);
    ASSERT_TRUE(r.exited) << "killed by signal " << r.signal << "\n" << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "thread creation error: Resource temporarily unavailable\n");
    // Whatever was printed before the failure is written out in whole lines.
    EXPECT_TRUE(r.out.empty() || r.out.back() == '\n');
}

struct MemoryCase {
    const char *name;
    const char *kib; // the data limit
    const char *args;
    const char *message;
};

void PrintTo(const MemoryCase &c, std::ostream *os) {
    *os << c.name;
}

class OutOfMemory : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(OutOfMemory, SaysWhatCouldNotBeAllocated) {
    const MemoryCase &c = GetParam();
    const RunResult r = run_shell(limited(c.kib, c.args));
    ASSERT_FALSE(r.timed_out);
    ASSERT_TRUE(r.exited) << "killed by signal " << r.signal << "\n" << r.err;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("bikeshare: ") + c.message + ": Cannot allocate memory\n");
}

INSTANTIATE_TEST_SUITE_P(
    Allocations, OutOfMemory,
    // The messages count street terminals, as given; the depot is the
    // program's own. Too many persons for their records are also too many
    // for the thread limit, refused before this point (refusal_test.cpp).
    // The trace's output ring comes first, before any thread prints: a
    // limit below its 3 MiB stops even the smallest run there.
    ::testing::Values(MemoryCase{"ManyTerminals", "40000", "6000000 1 1 2",
                                 "cannot allocate the terminal records for 6000000 terminals"},
                      MemoryCase{"ManySemaphores", "40000", "2000000 1 1 2",
                                 "cannot allocate the bike semaphores for 2000000 terminals"},
                      MemoryCase{"TraceRing", "3000", "5 10 3 6",
                                 "cannot allocate the trace's output ring of 3145728 bytes"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
