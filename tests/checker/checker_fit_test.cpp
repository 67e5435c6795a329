// The checker's records are counted before it allocates them, and refused
// when they exceed a memory figure.
#include "check_stream.h"
#include "checker_fit.h"
#include "model_walk.h"
#include "summary.h"
#include "trace_checker.h"
#include "trace_generator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <sstream>
#include <unistd.h>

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

// With --explain the count includes the witness: what is kept at every line
// and the run found again at the end.
TEST(CheckerFit, BoundsWhatTheWitnessHolds) {
    const Params p{4, 4, 3, 4};
    const std::size_t before = heap_in_use();
    if (before == 0)
        GTEST_SKIP() << "this allocator does not report its use (a sanitizer's)";
    const unsigned long long counted = checker_record_bytes(p, true);
    EXPECT_GT(counted, checker_record_bytes(p));
    const std::string trace = model_walk_trace(p, 5);
    ASSERT_FALSE(trace.empty());
    std::size_t most = 0;
    {
        TraceChecker checker(p);
        checker.keep_witness();
        std::istringstream in(trace);
        std::string line;
        while (std::getline(in, line)) {
            ASSERT_TRUE(checker.feed(line)) << checker.violation();
            most = std::max(most, heap_in_use() - before);
        }
        const Witness witness = checker.witness();
        EXPECT_EQ(witness.outcome, Witness::Outcome::Run) << witness.none_why;
        most = std::max(most, heap_in_use() - before);
    }
    EXPECT_LE(most, counted + 4096 + (1 << 16));
}

// Samples the heap at every line read.
class HeapWatch : public LineObserver {
  public:
    explicit HeapWatch(std::size_t before) : before_(before) {}
    void line_fed(long long, std::string_view, const TraceChecker &) override { sample(); }
    void sample() { most = std::max(most, heap_in_use() - before_); }
    std::size_t most = 0;

  private:
    std::size_t before_;
};

// The whole run, read from a file and answered with its summary, holds no
// more than the count the fit check makes: the summary of 200,000 terminals
// is written in pieces, never held whole (it is about 12 MB of text).
TEST(CheckerFit, CountsTheWholeRunTheSummaryIncluded) {
    const Params p{200000, 0, 0, 3};
    std::FILE *file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    const std::string trace = generate_trace(p);
    ASSERT_EQ(std::fwrite(trace.data(), 1, trace.size(), file), trace.size());
    ASSERT_EQ(std::fflush(file), 0);
    ASSERT_EQ(lseek(fileno(file), 0, SEEK_SET), 0);

    const std::size_t before = heap_in_use();
    if (before == 0)
        GTEST_SKIP() << "this allocator does not report its use (a sanitizer's)";
    const unsigned long long counted = checker_run_bytes(p);
    HeapWatch watch(before);
    {
        StreamVerdict verdict = check_stream(p, fileno(file), &watch);
        ASSERT_EQ(verdict.result, StreamVerdict::Result::Valid) << verdict.checker.violation();
        std::size_t text = 0;
        EXPECT_TRUE(write_summary(verdict.checker, [&](std::string_view piece) {
            watch.sample();
            text += piece.size();
            return true;
        }));
        EXPECT_GT(text, counted - checker_record_bytes(p));
    }
    std::fclose(file);
    EXPECT_LE(watch.most, counted + 4096);
}

// What checker_fits says: empty when the records fit, else its refusal,
// which must then come with a false result.
std::string refusal_of(const Params &p, const std::optional<Limit> &physical,
                       const std::optional<Limit> &address_space) {
    std::string err;
    const bool fits = checker_fits(p, checker_run_bytes(p), physical, address_space, &err);
    EXPECT_EQ(fits, err.empty()) << err;
    return err;
}

TEST(CheckerFit, RefusesOnTheFirstFigureExceeded) {
    const Params p{3, 4, 2, 4};
    const unsigned long long bytes = checker_run_bytes(p);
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
