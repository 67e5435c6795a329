// The checker's records are counted before it allocates them, and refused
// when they exceed a memory figure.
#include "checker_fit.h"
#include "trace_checker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>

namespace {

using machine_limits::Limit;

// The count covers what constructing the checker really takes from the
// heap: one record per terminal and per person, and little else.
TEST(CheckerFit, CountsWhatTheCheckerAllocates) {
    const Params p{5000, 20000, 3, 6};
    const std::size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
    if (before == 0)
        GTEST_SKIP() << "this allocator does not report its use (a sanitizer's)";
    {
        TraceChecker checker(p);
        const std::size_t during = mallinfo2().uordblks + mallinfo2().hblkhd;
        const unsigned long long counted = checker_record_bytes(p);
        EXPECT_GE(during - before, counted);
        EXPECT_LE(during - before, counted + 4096 + (1 << 16));
    }
}

TEST(CheckerFit, RefusesOnTheFirstFigureExceeded) {
    const Params p{3, 4, 2, 4};
    const unsigned long long bytes = checker_record_bytes(p);
    EXPECT_EQ(checker_fit_refusal(p, Limit{bytes, "physical memory"}, std::nullopt), "");
    EXPECT_EQ(checker_fit_refusal(p, Limit{bytes - 1, "physical memory"}, std::nullopt),
              "TERMINALS 3 and PERSONS 4 need " + std::to_string(bytes) +
                  " bytes of records, but this machine has only " + std::to_string(bytes - 1) +
                  " bytes of physical memory");
    EXPECT_NE(checker_fit_refusal(p, std::nullopt, Limit{bytes - 1, "RLIMIT_AS"})
                  .find("of address space for their records, but only"),
              std::string::npos);
}

} // namespace
