// Columns of trace lines: each keeps the lowest, highest and last value that
// held after any of its lines, however often columns were merged.
#include "bucket_series.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using tracecheck::Bucket;
using tracecheck::BucketSeries;
using tracecheck::ColumnScale;
using tracecheck::CountSeries;

// The checks are EXPECT, so one bad column reports all three of its values. A failure is located
// inside this helper, so `where` is what tells the calls of a test apart.
void expect_bucket(const Bucket &b, int min, int max, int last, const char *where) {
    EXPECT_EQ(b.min, min) << where;
    EXPECT_EQ(b.max, max) << where;
    EXPECT_EQ(b.last, last) << where;
}

TEST(ColumnScale, DoublesItsWidthAndMapsLinesToColumns) {
    ColumnScale scale(4);
    EXPECT_EQ(scale.width(), 1);
    EXPECT_TRUE(scale.fits(4));
    EXPECT_FALSE(scale.fits(5));
    scale.double_width();
    scale.double_width();
    EXPECT_EQ(scale.width(), 4);
    EXPECT_EQ(scale.column(1), 0);
    EXPECT_EQ(scale.column(4), 0);
    EXPECT_EQ(scale.column(5), 1);
    EXPECT_EQ(scale.first_line(3), 13);
    EXPECT_EQ(scale.columns_for(13), 4);
    EXPECT_TRUE(scale.fits(16));
    EXPECT_FALSE(scale.fits(17));
}

// The series starts at 5, the value held until the first add. Eight lines in 4 columns need width
// 2, so pairs of lines share a column, and a value set before a column counts in it only if it
// still held after the column's first line.
TEST(BucketSeries, KeepsMinMaxAndLastOfEachColumn) {
    BucketSeries s(4, 5);
    s.add(2, 3); // column 0: 5 then 3
    s.add(3, 8); // column 1 (lines 3..4 once width is 2)
    s.add(4, 6);
    s.add(6, 1); // column 2: line 5 still 6, then 1
    s.extend_to(8);
    ASSERT_EQ(s.scale().width(), 2);
    std::vector<Bucket> c = s.columns(8);
    ASSERT_EQ(c.size(), 4u);
    expect_bucket(c[0], 3, 5, 3, "column 0");
    expect_bucket(c[1], 6, 8, 6, "column 1: set at its first line, so 3 is not in it");
    expect_bucket(c[2], 1, 6, 1, "column 2");
    expect_bucket(c[3], 1, 1, 1, "column 3 carries the value");
}

TEST(BucketSeries, OneLineEmptyRackInsideALargeColumnStaysVisible) {
    BucketSeries s(4, 5);
    s.add(777777, 0);
    s.add(777778, 5);
    s.extend_to(1000000);
    ASSERT_EQ(s.scale().width(), 262144);
    std::vector<Bucket> c = s.columns(1000000);
    ASSERT_EQ(c.size(), 4u);
    expect_bucket(c[0], 5, 5, 5, "before");
    expect_bucket(c[1], 5, 5, 5, "before");
    expect_bucket(c[2], 0, 5, 5, "the column of lines 524289..786432");
    expect_bucket(c[3], 5, 5, 5, "after");
}

TEST(BucketSeries, FirstAndLastLinesLandInTheFirstAndLastColumns) {
    const long long lines = 123457;
    BucketSeries s(8, 4);
    s.add(1, 0); // the first line empties the rack
    s.add(2, 4);
    s.add(lines, 9); // the last line fills it
    s.extend_to(lines);
    std::vector<Bucket> c = s.columns(lines);
    ASSERT_EQ(c.size(), 8u);
    expect_bucket(c.front(), 0, 4, 4, "first column");
    expect_bucket(c.back(), 4, 9, 9, "last column");
    for (std::size_t k = 1; k + 1 < c.size(); ++k)
        expect_bucket(c[k], 4, 4, 4, "middle column");
}

// Against a plain replay: the value after every line, collected per column.
struct Sequence {
    const char *name;
    int capacity;
    long long lines;
    int every; // a new value every `every` lines on average
};

// GoogleTest finds this overload by the argument's type and prints the name in place of the
// struct's raw bytes.
void PrintTo(const Sequence &s, std::ostream *os) {
    *os << s.name;
}

class BucketSeriesAgainstReplay : public testing::TestWithParam<Sequence> {};

// The same draws feed the series and two plain arrays; afterwards each column is worked out again
// from the arrays line by line, with no merging involved.
TEST_P(BucketSeriesAgainstReplay, EveryColumnMatches) {
    const Sequence &q = GetParam();
    // A fixed seed gives the same sequence in every run, so a failure can be repeated.
    std::uint64_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift keeps the top 31 of 64 bits, so the result fits an int and is never negative,
        // and the remainders below are valid values. The high bits are used because the low bits
        // of such a generator repeat after short periods.
        return static_cast<int>(seed >> 33);
    };
    BucketSeries s(q.capacity, 7);
    CountSeries counts(q.capacity);
    // Indexed by line number, hence one element more than there are lines; element 0 is not read.
    std::vector<int> value_after(static_cast<std::size_t>(q.lines) + 1, 7);
    std::vector<int> events(static_cast<std::size_t>(q.lines) + 1, 0);
    int value = 7;
    for (long long line = 1; line <= q.lines; ++line) {
        if (next() % q.every == 0) {
            // The draw may repeat the current value, so the series is also given adds that change
            // nothing.
            value = next() % 11;
            s.add(line, value);
        }
        if (next() % 5 == 0) {
            counts.add(line);
            ++events[static_cast<std::size_t>(line)];
        }
        value_after[static_cast<std::size_t>(line)] = value;
    }
    // The last add can come well before the last line, so both series are told where the trace
    // ends before their widths are compared.
    s.extend_to(q.lines);
    counts.extend_to(q.lines);
    const long long width = s.scale().width();
    // Equal widths let column k of the values and column k of the counts stand for the same lines.
    ASSERT_EQ(counts.scale().width(), width);
    ASSERT_LE(s.scale().columns_for(q.lines), q.capacity);
    std::vector<Bucket> got = s.columns(q.lines);
    std::vector<std::uint32_t> got_counts = counts.columns(q.lines);
    ASSERT_EQ(static_cast<long long>(got.size()), (q.lines + width - 1) / width);
    ASSERT_EQ(got_counts.size(), got.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        const long long first = static_cast<long long>(k) * width + 1;
        // The last column may be cut short by the end of the trace, so its end is clamped to keep
        // the replay inside the arrays.
        const long long last = std::min(q.lines, first + width - 1);
        // Starting from the value after the column's first line, and not from the one before it,
        // keeps out a value that was replaced on that very line.
        Bucket want{value_after[first], value_after[first], value_after[last]};
        std::uint32_t want_count = 0;
        for (long long line = first; line <= last; ++line) {
            want.min = std::min(want.min, value_after[static_cast<std::size_t>(line)]);
            want.max = std::max(want.max, value_after[static_cast<std::size_t>(line)]);
            want_count += events[static_cast<std::size_t>(line)];
        }
        EXPECT_EQ(got[k].min, want.min) << "column " << k;
        EXPECT_EQ(got[k].max, want.max) << "column " << k;
        EXPECT_EQ(got[k].last, want.last) << "column " << k;
        EXPECT_EQ(got_counts[k], want_count) << "column " << k;
    }
}

// The sizes sit around the merge points: 16 lines just fill 16 columns, and 17 force the first
// doubling. In RareChangesWideColumns about 60 changes are spread over 293 columns of 1024 lines,
// so many columns only carry a value on.
INSTANTIATE_TEST_SUITE_P(
    Table, BucketSeriesAgainstReplay,
    testing::Values(Sequence{"FewerLinesThanColumns", 16, 9, 2}, Sequence{"ExactlyFull", 16, 16, 1},
                    Sequence{"OneMerge", 16, 17, 1}, Sequence{"ManyMergesDense", 10, 50001, 1},
                    Sequence{"ManyMergesSparse", 10, 50001, 997},
                    Sequence{"RareChangesWideColumns", 480, 300000, 5000},
                    Sequence{"PageSizedColumns", 480, 123456, 3}),
    [](const testing::TestParamInfo<Sequence> &info) { return info.param.name; });

} // namespace
