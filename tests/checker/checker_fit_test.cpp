// The checker's records are counted before it allocates them, and refused
// when they exceed a memory figure.
#include "checker_fit.h"
#include "model_walk.h"
#include "trace_checker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <malloc.h>
#include <sstream>

using namespace tracecheck;

namespace {

using machine_limits::Limit;

std::size_t heap_in_use() {
    return mallinfo2().uordblks + mallinfo2().hblkhd;
}

// The count covers what constructing the checker really takes from the
// heap: one record per terminal and per person, and little else.
TEST(CheckerFit, CountsWhatTheCheckerAllocates) {
    const Params p{5000, 20000, 3, 6};
    const std::size_t before = heap_in_use();
    if (before == 0)
        GTEST_SKIP() << "this allocator does not report its use (a sanitizer's)";
    {
        TraceChecker checker(p);
        const std::size_t during = heap_in_use();
        const unsigned long long counted = checker_record_bytes(p);
        EXPECT_GE(during - before, counted);
        EXPECT_LE(during - before, counted + 4096 + (1 << 16));
        EXPECT_FALSE(checker.search().active());
    }
}

// For a small network the count includes the exact search's states, whose
// hash tables grow with the frontier: what the checker holds stays within
// the count at every line of a trace.
TEST(CheckerFit, BoundsWhatTheExactSearchHoldsAtEveryLine) {
    const Params p{4, 4, 3, 4};
    const std::size_t before = heap_in_use();
    if (before == 0)
        GTEST_SKIP() << "this allocator does not report its use (a sanitizer's)";
    const unsigned long long counted = checker_record_bytes(p);
    const std::string trace = model_walk_trace(p, 3);
    ASSERT_FALSE(trace.empty());
    TraceChecker checker(p);
    std::istringstream in(trace);
    std::string line;
    std::size_t most = 0;
    while (std::getline(in, line)) {
        ASSERT_TRUE(checker.feed(line)) << checker.violation();
        most = std::max(most, heap_in_use() - before);
    }
    EXPECT_TRUE(checker.search().active());
    EXPECT_LE(most, counted + 4096 + (1 << 16));
}

// What checker_fits says: empty when the records fit, else its refusal,
// which must then come with a false result.
std::string refusal_of(const Params &p, const std::optional<Limit> &physical,
                       const std::optional<Limit> &address_space) {
    std::string err;
    const bool fits = checker_fits(p, physical, address_space, &err);
    EXPECT_EQ(fits, err.empty()) << err;
    return err;
}

TEST(CheckerFit, RefusesOnTheFirstFigureExceeded) {
    const Params p{3, 4, 2, 4};
    const unsigned long long bytes = checker_record_bytes(p);
    EXPECT_EQ(refusal_of(p, Limit{bytes, "physical memory"}, std::nullopt), "");
    EXPECT_EQ(refusal_of(p, Limit{bytes - 1, "physical memory"}, std::nullopt),
              "TERMINALS 3 and PERSONS 4 need " + machine_limits::bytes_text(bytes) +
                  " of records, but this machine has only " +
                  machine_limits::bytes_text(bytes - 1) + " of physical memory");
    EXPECT_NE(refusal_of(p, std::nullopt, Limit{bytes - 1, "RLIMIT_AS"})
                  .find("of address space for their records, but only"),
              std::string::npos);
}

} // namespace
