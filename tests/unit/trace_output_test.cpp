// The trace's output path, driven by threads of the test process: lines
// stay whole and in each thread's order however many threads print at once,
// a line whose place is taken under a lock keeps the lock's order, and a
// line held back keeps its place while the others wait for room behind it.
#include "run_program.h"
#include "trace_line.h"
#include "trace_output.h"

#include <chrono>
#include <climits>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> capture(const std::function<void()> &print) {
    std::string error;
    EXPECT_TRUE(trace_open(kTraceMinSlots, &error)) << error;
    ::testing::internal::CaptureStdout();
    print();
    EXPECT_EQ(trace_flush(), 0);
    const std::string text = ::testing::internal::GetCapturedStdout();
    EXPECT_TRUE(text.empty() || text.back() == '\n') << "last line without newline";
    return split_lines(text);
}

// Reads "thread T line L" into T and L; false for anything else.
bool read_line(const std::string &text, int *thread, int *line) {
    char rest = 0;
    return std::sscanf(text.c_str(), "thread %d line %d%c", thread, line, &rest) == 2;
}

struct Load {
    const char *name;
    int threads;
    int lines_each;
};

void PrintTo(const Load &l, std::ostream *os) {
    *os << l.name;
}

class TraceOutputLoad : public ::testing::TestWithParam<Load> {};

// Far more lines than the ring holds, from many threads at once.
TEST_P(TraceOutputLoad, KeepsLinesWholeAndEachThreadsOrder) {
    const Load load = GetParam();
    const auto lines = capture([&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < load.threads; ++t)
            threads.emplace_back([t, &load] {
                for (int k = 0; k < load.lines_each; ++k)
                    trace_print("thread %d line %d\n", t, k);
            });
        for (auto &th : threads)
            th.join();
    });
    ASSERT_EQ(lines.size(), static_cast<size_t>(load.threads) * load.lines_each);
    std::vector<int> next(static_cast<size_t>(load.threads), 0);
    for (size_t n = 0; n < lines.size(); ++n) {
        int t = -1, k = -1;
        ASSERT_TRUE(read_line(lines[n], &t, &k)) << "line " << n << " is not whole: " << lines[n];
        ASSERT_GE(t, 0);
        ASSERT_LT(t, load.threads);
        ASSERT_EQ(k, next[static_cast<size_t>(t)]) << "thread " << t << " out of order at " << n;
        ++next[static_cast<size_t>(t)];
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, TraceOutputLoad,
                         ::testing::Values(Load{"OneThread", 1, 40000}, Load{"Eight", 8, 10000},
                                           Load{"TwoHundred", 200, 300}),
                         [](const auto &info) { return std::string(info.param.name); });

// The simulation takes a line's place under a terminal lock and prints it
// after unlocking. The output must then show the lock's order: here each
// holder counts one more under the lock, and the counts of every "terminal"
// must come out in increasing order.
TEST(TraceOutput, LinePlacedUnderALockKeepsTheLocksOrder) {
    constexpr int kTerminals = 3;
    constexpr int kThreads = 12;
    constexpr int kRounds = 3000;
    std::mutex locks[kTerminals];
    int counts[kTerminals] = {};
    const auto lines = capture([&] {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int r = 0; r < kRounds; ++r) {
                    const int i = (t + r) % kTerminals;
                    locks[i].lock();
                    const int count = ++counts[i];
                    const trace_place place = trace_reserve();
                    locks[i].unlock();
                    // Formatted and published with no lock held, as the
                    // persons and the truck do.
                    trace_print_at(place, "thread %d line %d\n", i, count);
                }
            });
        for (auto &th : threads)
            th.join();
    });
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads) * kRounds);
    int last[kTerminals] = {};
    for (size_t n = 0; n < lines.size(); ++n) {
        int i = -1, count = -1;
        ASSERT_TRUE(read_line(lines[n], &i, &count)) << lines[n];
        ASSERT_EQ(count, last[i] + 1) << "terminal " << i << " at line " << n;
        last[i] = count;
    }
}

// A thread that has taken a place and not yet published holds every later
// line back. The others fill the ring, sleep for room and go on once it
// publishes; its line comes out at its place. With a thousand threads, the
// sleepers of each chunk of room are many, and all of them must be woken.
class TraceOutputHeldBack : public ::testing::TestWithParam<int> {};

TEST_P(TraceOutputHeldBack, LineKeepsItsPlaceWhileOthersWaitForRoom) {
    const int threads_count = GetParam();
    const int each = static_cast<int>(kTraceMinSlots) / threads_count + 50;
    const auto lines = capture([&] {
        trace_print("thread %d line %d\n", -1, 0);
        const trace_place held = trace_reserve();
        std::vector<std::thread> threads;
        for (int t = 0; t < threads_count; ++t)
            threads.emplace_back([t, each] {
                for (int k = 0; k < each; ++k)
                    trace_print("thread %d line %d\n", t, k);
            });
        // More lines are waiting than the ring holds, so some printers are
        // asleep for room now, or will be, until the held line is out.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        trace_print_at(held, "thread %d line %d\n", -1, 1);
        for (auto &th : threads)
            th.join();
    });
    ASSERT_EQ(lines.size(), static_cast<size_t>(threads_count) * each + 2);
    EXPECT_EQ(lines[0], "thread -1 line 0");
    EXPECT_EQ(lines[1], "thread -1 line 1");
    std::vector<int> next(static_cast<size_t>(threads_count), 0);
    for (size_t n = 2; n < lines.size(); ++n) {
        int t = -1, k = -1;
        ASSERT_TRUE(read_line(lines[n], &t, &k)) << lines[n];
        ASSERT_GE(t, 0) << "line " << n;
        ASSERT_LT(t, threads_count);
        ASSERT_EQ(k, next[static_cast<size_t>(t)]++) << "thread " << t << " at line " << n;
    }
}

INSTANTIATE_TEST_SUITE_P(Threads, TraceOutputHeldBack, ::testing::Values(4, 1000),
                         [](const auto &info) { return std::to_string(info.param) + "Threads"; });

struct FormatCase {
    const char *name;
    const char *fmt;
    std::vector<int> values;
    const char *expected;
};

void PrintTo(const FormatCase &c, std::ostream *os) {
    *os << c.name;
}

class TraceFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(TraceFormat, WritesIntegersAsPrintfDoes) {
    const FormatCase &c = GetParam();
    char out[kTraceLineMax];
    const size_t len = trace_format(out, c.fmt, c.values.data(), c.values.size());
    EXPECT_EQ(std::string(out, len), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, TraceFormat,
    ::testing::Values(FormatCase{"NoNumbers", "TRUCK end loop\n", {}, "TRUCK end loop\n"},
                      FormatCase{"Zero", "person %d stops\n", {0}, "person 0 stops\n"},
                      FormatCase{"Negative", "a %d b %d\n", {-7, 12}, "a -7 b 12\n"},
                      FormatCase{
                          "Extremes", "%d %d\n", {INT_MIN, INT_MAX}, "-2147483648 2147483647\n"},
                      FormatCase{"PercentWithoutD", "100% %d\n", {3}, "100% 3\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// The widest lines the program prints, every number at its widest, fit
// whole and read back as the trace line they are.
TEST(TraceFormat, WidestLinesFitWhole) {
    const int w[5] = {INT_MIN, INT_MIN, INT_MIN, INT_MIN, INT_MIN};
    for (const char *fmt :
         {"(GET) person %d starts from terminal %d (%d spokz, %d persons waiting, "
          "semslotsFree_val : %d)\n",
          "(DEPOT) truck deposit %d bikes at terminal %d (%d bikes, %d persons waiting, %d left "
          "in truck)\n"}) {
        char out[kTraceLineMax];
        const size_t len = trace_format(out, fmt, w, 5);
        ASSERT_GT(len, 0u);
        ASSERT_EQ(out[len - 1], '\n');
        EXPECT_TRUE(tracecheck::parse_trace_line(std::string_view(out, len - 1)).has_value())
            << std::string(out, len);
    }
}

// A line too long for a slot is cut, and still ends with its newline.
TEST(TraceFormat, CutsATooLongLineAndKeepsItsNewline) {
    const std::string fmt = std::string(2 * kTraceLineMax, 'x') + "\n";
    char out[kTraceLineMax];
    const size_t len = trace_format(out, fmt.c_str(), nullptr, 0);
    EXPECT_EQ(len, kTraceLineMax);
    EXPECT_EQ(out[len - 1], '\n');
}

} // namespace
