// The report's recorder: heatmap rows per terminal or per group, each
// group's emptiest and fullest terminal, the levels of the colour scale,
// what the truck's lines moved and where it printed nothing, and the
// persons taking and returning bikes.
#include "run_recorder.h"
#include "stock_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using namespace tracecheck;

struct LevelCase {
    int slots;
    long long bikes;
    int level;
};

class StockLevelsTable : public testing::TestWithParam<LevelCase> {};

TEST_P(StockLevelsTable, EmptyAndFullHaveStepsOfTheirOwn) {
    const LevelCase &c = GetParam();
    StockLevels levels(c.slots);
    EXPECT_EQ(levels.of(c.bikes), c.level);
    const int level = levels.of(c.bikes);
    if (c.bikes >= 0 && c.bikes <= c.slots) {
        EXPECT_LE(levels.low(level), c.bikes);
        EXPECT_GE(levels.high(level), c.bikes);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StockLevelsTable,
                         testing::Values(LevelCase{2, 0, 0}, LevelCase{2, 1, 1}, LevelCase{2, 2, 2},
                                         LevelCase{10, 0, 0}, LevelCase{10, 1, 1},
                                         LevelCase{10, 9, 9}, LevelCase{10, 10, 10},
                                         LevelCase{10, -3, 0}, LevelCase{10, 11, 10},
                                         // Beyond ten slots the middle counts share nine steps.
                                         LevelCase{100, 0, 0}, LevelCase{100, 1, 1},
                                         LevelCase{100, 99, 9}, LevelCase{100, 100, 10},
                                         LevelCase{2000000000, 1999999999, 9},
                                         LevelCase{2000000000, 1, 1}));

TEST(StockLevels, MiddleStepsCoverEveryCountOnce) {
    for (int slots : {3, 11, 17, 100, 1000}) {
        StockLevels levels(slots);
        long long next = 0;
        for (int level = 0; level < levels.count(); ++level) {
            EXPECT_EQ(levels.low(level), next) << slots << " slots, level " << level;
            next = levels.high(level) + 1;
        }
        EXPECT_EQ(next, slots + 1) << slots << " slots";
    }
}

struct Rows {
    int terminals;
    int group, rows;
    int last_row_first, last_row_last; // terminals of the last row
};

class RunRecorderRows : public testing::TestWithParam<Rows> {};

TEST_P(RunRecorderRows, FoldTerminalsIntoAtMostTheRowLimit) {
    const Rows &want = GetParam();
    RunRecorder run({want.terminals, 1, 1, 5});
    EXPECT_EQ(run.group_size(), want.group);
    EXPECT_EQ(run.rows(), want.rows);
    EXPECT_LE(run.rows(), RunRecorder::kMaxRows);
    EXPECT_EQ(run.first_terminal(run.rows() - 1), want.last_row_first);
    EXPECT_EQ(run.last_terminal(run.rows() - 1), want.last_row_last);
    EXPECT_EQ(run.row_of(want.terminals), run.rows() - 1);
    EXPECT_EQ(run.row_of(want.group), 0);
    EXPECT_EQ(run.row_of(want.group + 1), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, RunRecorderRows,
                         testing::Values(Rows{2, 1, 2, 2, 2}, Rows{64, 1, 64, 64, 64},
                                         Rows{65, 2, 33, 65, 65}, Rows{1000, 16, 63, 993, 1000},
                                         Rows{2000000, 31250, 64, 1968751, 2000000}));

// A group's row shows, per column, the fewest bikes any of its terminals had
// at any line and the most any had: replayed here terminal by terminal.
TEST(RunRecorder, GroupRowsShowTheirEmptiestAndFullestTerminal) {
    const int terminals = 10, slots = 6, columns = 8;
    const long long lines = 5000;
    RunRecorder run({terminals, 1, 1, slots}, columns, 3); // groups of 4, 4, 2
    ASSERT_EQ(run.rows(), 3);
    const StockLevels &levels = run.levels();
    std::vector<long long> bikes(terminals + 1, slots - 2);
    // Level of each row's emptiest and fullest terminal after each line.
    std::vector<std::vector<int>> low(run.rows()), high(run.rows());
    std::uint64_t seed = 99;
    for (long long line = 1; line <= lines; ++line) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        const int t = static_cast<int>((seed >> 33) % terminals) + 1;
        const int step = static_cast<int>((seed >> 20) % 3) - 1;
        const long long before = bikes[t];
        bikes[t] = std::clamp<long long>(before + step, 0, slots);
        run.terminal_bikes(line, t, before, bikes[t]);
        for (int r = 0; r < run.rows(); ++r) {
            int lo = levels.full(), hi = levels.empty();
            for (int i = run.first_terminal(r); i <= run.last_terminal(r); ++i) {
                lo = std::min(lo, levels.of(bikes[i]));
                hi = std::max(hi, levels.of(bikes[i]));
            }
            low[r].push_back(lo);
            high[r].push_back(hi);
        }
    }
    run.finish(lines, lines);
    for (int r = 0; r < run.rows(); ++r) {
        const std::vector<tracecheck::Bucket> e = run.emptiest(r).columns(lines);
        const std::vector<tracecheck::Bucket> f = run.fullest(r).columns(lines);
        const long long width = run.emptiest(r).scale().width();
        ASSERT_EQ(e.size(), f.size());
        for (std::size_t k = 0; k < e.size(); ++k) {
            const auto first = low[r].begin() + static_cast<long long>(k) * width;
            const auto end = std::min(first + width, low[r].end());
            const auto hfirst = high[r].begin() + static_cast<long long>(k) * width;
            const auto hend = std::min(hfirst + width, high[r].end());
            EXPECT_EQ(e[k].min, *std::min_element(first, end)) << "row " << r << " column " << k;
            EXPECT_EQ(f[k].max, *std::max_element(hfirst, hend)) << "row " << r << " col " << k;
            EXPECT_EQ(e[k].last, *(end - 1)) << "row " << r << " column " << k;
            EXPECT_EQ(f[k].last, *(hend - 1)) << "row " << r << " column " << k;
        }
    }
}

TEST(RunRecorder, StuckLinesCountInTheirTerminalsRow) {
    RunRecorder run({6, 1, 1, 4}, 4, 3); // groups of 2
    run.stuck(1, 3, true);
    run.stuck(2, 4, true);
    run.stuck(3, 4, false);
    run.finish(4, 4);
    EXPECT_EQ(run.stuck_empty(1).columns(4), (std::vector<std::uint32_t>{1, 1, 0, 0}));
    EXPECT_EQ(run.stuck_full(1).columns(4), (std::vector<std::uint32_t>{0, 0, 1, 0}));
    EXPECT_EQ(run.stuck_empty(0).columns(4), (std::vector<std::uint32_t>{0, 0, 0, 0}));
}

// Each truck line counts in its column by kind: the bikes it moved, and
// once among the truck's lines, also when it moved nothing.
TEST(RunRecorder, TruckLinesCountTheirBikesInTheirColumnByKind) {
    RunRecorder run({3, 1, 1, 5}, 4, 64); // columns of 1 line, then 2
    run.truck_line(1, LineKind::TruckRemove, 2, 4, 0);
    run.truck_line(2, LineKind::DepotDeposit, 2, 2, 2);
    run.truck_line(3, LineKind::TruckAdd, 0, 2, 2);
    run.truck_line(3, LineKind::TruckAdd, 1, 1, 2);
    run.truck_line(6, LineKind::DepotGet, 1, 2, 1);
    run.truck_line(7, LineKind::TruckEnd, 0, 2, 1);
    run.finish(8, 8);
    using V = std::vector<std::uint32_t>;
    EXPECT_EQ(run.removed().columns(8), (V{2, 0, 0, 0}));
    EXPECT_EQ(run.deposited().columns(8), (V{2, 0, 0, 0}));
    EXPECT_EQ(run.added().columns(8), (V{0, 1, 0, 0}));
    EXPECT_EQ(run.got().columns(8), (V{0, 0, 1, 0}));
    EXPECT_EQ(run.truck_lines().columns(8), (V{2, 2, 1, 1}));
    EXPECT_EQ(run.truck_end(), 7);
    EXPECT_EQ(run.load().columns(8).front().max, 4);
    EXPECT_EQ(run.depot().columns(8).back().last, 1);
}

// The stretches without a truck line: the longest, what the truck and the
// depot held through it, and how many lines the truck spent empty with an
// empty depot. A stretch still open when the recording ends counts up to
// its last line unless the truck had ended.
struct SilenceCase {
    const char *name;
    std::vector<long long> lines; // truck lines at these lines, in order
    std::vector<int> loads;       // the load each leaves (the depot stays 0)
    bool ended;                   // the last truck line is TRUCK end loop
    long long recorded;           // lines recorded in all
    long long first, last;        // the longest stretch
    int load;                     // the load through it
    long long stranded;           // lines with the truck and the depot empty
};

void PrintTo(const SilenceCase &c, std::ostream *os) {
    *os << c.name;
}

class TruckSilence : public testing::TestWithParam<SilenceCase> {};

TEST_P(TruckSilence, LongestStretchAndEmptyLines) {
    const SilenceCase &c = GetParam();
    RunRecorder run({5, 1, 1, 6});
    for (std::size_t k = 0; k < c.lines.size(); ++k) {
        const bool end = c.ended && k + 1 == c.lines.size();
        run.truck_line(c.lines[k], end ? LineKind::TruckEnd : LineKind::TruckAdd, 1, c.loads[k], 0);
    }
    run.finish(c.recorded, c.recorded);
    const RunRecorder::Silence &s = run.longest_silence();
    EXPECT_EQ(s.first, c.first);
    EXPECT_EQ(s.last, c.last);
    EXPECT_EQ(s.load, c.load);
    EXPECT_EQ(run.stranded_lines(), c.stranded);
}

INSTANTIATE_TEST_SUITE_P(
    Table, TruckSilence,
    testing::Values(
        // Before its first line the truck carries its 2 bikes.
        SilenceCase{"BeforeTheFirstLine", {50, 51}, {1, 0}, false, 60, 1, 49, 2, 9},
        SilenceCase{"BetweenTwoLines", {3, 40, 41}, {0, 1, 0}, true, 45, 4, 39, 0, 36},
        // The truck had not ended: the stretch runs to the last line.
        SilenceCase{"OpenAtTheEnd", {3, 4}, {1, 0}, false, 100, 5, 100, 0, 96},
        // After TRUCK end loop the truck is gone: the report is no stretch.
        SilenceCase{"NotAfterTheEnd", {10, 12}, {0, 0}, true, 500, 1, 9, 2, 1},
        SilenceCase{"NoTruckLine", {}, {}, false, 30, 1, 30, 2, 0},
        SilenceCase{"NoLineAtAll", {}, {}, false, 0, 0, -1, 2, 0}),
    [](const testing::TestParamInfo<SilenceCase> &info) { return info.param.name; });

TEST(RunRecorder, PersonsTakingAndReturningAreSeparateSeries) {
    RunRecorder run({3, 4, 1, 5}, 4, 64);
    run.persons(1, 1, 0);
    run.persons(2, 2, 0);
    run.persons(3, 1, 1);
    run.persons(4, 0, 1);
    run.finish(4, 4);
    const std::vector<tracecheck::Bucket> taking = run.taking().columns(4);
    const std::vector<tracecheck::Bucket> returning = run.returning().columns(4);
    ASSERT_EQ(taking.size(), 4u);
    EXPECT_EQ(taking[1].max, 2);
    EXPECT_EQ(taking[3].last, 0);
    EXPECT_EQ(returning[1].max, 0);
    EXPECT_EQ(returning[2].last, 1);
}

} // namespace
