/*
 * Keeps a changing value, or a count of events, over a trace of unknown length in a fixed number
 * of columns. Each add first calls extend_to, which merges columns in pairs until the line fits,
 * and then updates the one column the line falls in. Untouched columns stay marked as unseen and
 * get their value only in merge_pairs and columns, which walk from the left carrying the last
 * value along.
 */
#include "bucket_series.h"

#include <algorithm>

namespace tracecheck {

// An even capacity lets merge_pairs halve the columns with none left over: 5 becomes 6, and 0
// becomes 2.
ColumnScale::ColumnScale(int capacity)
    : capacity_(std::max(2, capacity + capacity % 2)), end_(capacity_) {}

int ColumnScale::columns_for(long long lines) const {
    return lines <= 0 ? 1 : column(lines) + 1;
}

BucketSeries::BucketSeries(int capacity, int initial)
    : scale_(capacity), cells_(static_cast<std::size_t>(scale_.capacity())), initial_(initial),
      current_(initial) {}

void BucketSeries::add(long long line, int value) {
    extend_to(line);
    const int k = scale_.column(line);
    Cell &cell = cells_[static_cast<std::size_t>(k)];
    if (!cell.seen) {
        cell.seen = true;
        // The column's lines before this one still held the carried value.
        const int from = line > scale_.first_line(k) ? current_ : value;
        cell.b = Bucket{from, from, from};
    }
    cell.b.min = std::min(cell.b.min, value);
    cell.b.max = std::max(cell.b.max, value);
    cell.b.last = value;
    current_ = value;
}

void BucketSeries::extend_to(long long lines) {
    while (!scale_.fits(lines))
        merge_pairs();
}

void BucketSeries::merge_pairs() {
    // Walks left to right carrying the value, so that a column nobody
    // touched contributes the value it held all along.
    int carry = initial_;
    const std::size_t half = cells_.size() / 2;
    for (std::size_t j = 0; j < half; ++j) {
        const Cell a = cells_[2 * j], b = cells_[2 * j + 1];
        Cell merged;
        if (a.seen || b.seen) {
            Bucket left = a.seen ? a.b : Bucket{carry, carry, carry};
            merged.seen = true;
            merged.b = left;
            // If only the left column was touched, the right one held its last value throughout,
            // which is already within the left range.
            if (b.seen)
                merged.b =
                    Bucket{std::min(left.min, b.b.min), std::max(left.max, b.b.max), b.b.last};
            carry = merged.b.last;
        }
        cells_[j] = merged;
    }
    // The freed half must go back to unseen, or its old buckets would turn up under later lines.
    std::fill(cells_.begin() + static_cast<std::ptrdiff_t>(half), cells_.end(), Cell{});
    scale_.double_width();
}

std::vector<Bucket> BucketSeries::columns(long long lines) const {
    // The cap keeps the loop inside cells_ even if the series was not widened for this many lines.
    const int n = std::min(scale_.columns_for(lines), scale_.capacity());
    std::vector<Bucket> out(static_cast<std::size_t>(n));
    int carry = initial_;
    for (std::size_t k = 0; k < out.size(); ++k) {
        out[k] = cells_[k].seen ? cells_[k].b : Bucket{carry, carry, carry};
        carry = out[k].last;
    }
    return out;
}

CountSeries::CountSeries(int capacity)
    : scale_(capacity), counts_(static_cast<std::size_t>(scale_.capacity())) {}

void CountSeries::add(long long line, std::uint32_t n) {
    extend_to(line);
    std::uint32_t &c = counts_[static_cast<std::size_t>(scale_.column(line))];
    // Tested before adding because an unsigned sum would wrap; a full counter stays at UINT32_MAX.
    c = c > UINT32_MAX - n ? UINT32_MAX : c + n;
}

void CountSeries::extend_to(long long lines) {
    while (!scale_.fits(lines))
        merge_pairs();
}

void CountSeries::merge_pairs() {
    const std::size_t half = counts_.size() / 2;
    for (std::size_t j = 0; j < half; ++j) {
        const std::uint32_t a = counts_[2 * j], b = counts_[2 * j + 1];
        counts_[j] = a > UINT32_MAX - b ? UINT32_MAX : a + b;
    }
    std::fill(counts_.begin() + static_cast<std::ptrdiff_t>(half), counts_.end(), 0u);
    scale_.double_width();
}

std::vector<std::uint32_t> CountSeries::columns(long long lines) const {
    const int n = std::min(scale_.columns_for(lines), scale_.capacity());
    return {counts_.begin(), counts_.begin() + n};
}

} // namespace tracecheck
