// A value over the trace, kept in a bounded number of columns.
//
// The trace's length is unknown while it streams, so a series starts with
// one line per column and, whenever the next line would not fit, merges
// neighbouring columns in pairs and doubles the lines per column. Column k
// then holds lines k*width+1 .. (k+1)*width. The width depends only on the
// highest line seen, so every series of one page that is brought to the
// same line count (extend_to) ends with the same columns.
//
// A column keeps the lowest, highest and last value that held after any of
// its lines, so a value that lasted for a single line inside a wide column
// (an empty rack for a moment) still shows as the column's minimum. A
// value holds from the line that set it until the next change, so a column
// in which nothing changed carries the value forward; adding to a series
// costs O(1) and only the lines that change the value need to be added.
#pragma once

#include <cstdint>
#include <vector>

namespace tracecheck {

// Which column a line falls in: column k holds lines k*width+1..(k+1)*width.
class ColumnScale {
  public:
    // At most `capacity` columns, rounded up to an even number, at least 2.
    explicit ColumnScale(int capacity);

    int capacity() const { return capacity_; }
    long long width() const { return 1LL << shift_; }
    int column(long long line) const { return static_cast<int>((line - 1) >> shift_); }
    long long first_line(int column) const {
        return (static_cast<long long>(column) << shift_) + 1;
    }
    bool fits(long long line) const { return line <= end_; }
    void double_width() {
        ++shift_;
        end_ *= 2;
    }
    // Columns that lines 1..lines fill at the current width (at least 1).
    int columns_for(long long lines) const;

  private:
    int capacity_;
    int shift_ = 0; // the width is 2^shift lines
    long long end_; // the last line that fits: capacity * width
};

struct Bucket {
    int min = 0, max = 0, last = 0;
};

class BucketSeries {
  public:
    // The value before the first line is `initial`.
    BucketSeries(int capacity, int initial);

    // The value from line `line` on is `value`. Lines never go backwards;
    // several values at one line leave that line's last one as the state
    // after it, and all of them in the column's range.
    void add(long long line, int value);
    // Widens the columns as far as a trace of `lines` lines needs.
    void extend_to(long long lines);

    // One bucket per column for lines 1..lines (after extend_to(lines)),
    // with the value carried through columns in which it did not change.
    std::vector<Bucket> columns(long long lines) const;

    const ColumnScale &scale() const { return scale_; }
    int current() const { return current_; }

  private:
    struct Cell {
        Bucket b;
        bool seen = false; // some line in the column set the value
    };
    void merge_pairs();

    ColumnScale scale_;
    std::vector<Cell> cells_;
    int initial_;
    int current_;
};

// How many events (rack-empty STUCK lines, tours begun) fell in each column.
class CountSeries {
  public:
    explicit CountSeries(int capacity);

    void add(long long line, std::uint32_t n = 1);
    void extend_to(long long lines);
    // Counts for the columns of lines 1..lines (after extend_to(lines)).
    std::vector<std::uint32_t> columns(long long lines) const;

    const ColumnScale &scale() const { return scale_; }

  private:
    void merge_pairs();

    ColumnScale scale_;
    std::vector<std::uint32_t> counts_;
};

} // namespace tracecheck
