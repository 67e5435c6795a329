// The largest of the values a terminal's counts took since any given line,
// in a few entries of fixed size.
//
// Contract. push(end, v) records a value that held until line `end`; ends
// come in order, never decreasing. since(from) returns a value at least as
// large as every value pushed with an end after `from` (or `none` if there is
// none). A value is dropped as soon as a later one is as large, so the
// entries kept are the distinct suffix maxima, largest and oldest first, and
// the first one that ended after `from` is the answer. When the entries are
// full, the two oldest merge into one that keeps the larger value and the
// later end. The answer stays exact unless such a merge joined an entry that
// ended by `from` with one that ended after it; then it is larger than the
// true one, never smaller. So a rule that rejects a count above since(from)
// rejects only counts no moment of the window held. shift(d) adds d to every
// value kept. Values are kept in 32 bits, clamped: callers clip counts to
// 0..S, far inside that range, and a clamped value only widens what they
// get. Kept small because every terminal has three of them.
#pragma once

#include <climits>

namespace tracecheck {

template <int Entries> class SuffixMax {
  public:
    static constexpr int kEntries = Entries;

    void push(long long end, long long value) {
        const int v = clamp(value);
        while (n_ > 0 && value_[n_ - 1] <= v)
            --n_;
        if (n_ == kEntries) {
            // The two oldest merge: the larger value, the later end.
            value_[1] = value_[0];
            for (int k = 1; k < n_; ++k) {
                end_[k - 1] = end_[k];
                value_[k - 1] = value_[k];
            }
            --n_;
        }
        end_[n_] = end;
        value_[n_] = v;
        ++n_;
    }

    long long since(long long from, long long none) const {
        // Values fall from the oldest entry to the newest: the first one
        // that ended after `from` is the largest.
        for (int k = 0; k < n_; ++k)
            if (end_[k] > from)
                return value_[k];
        return none;
    }

    void shift(long long d) {
        for (int k = 0; k < n_; ++k)
            value_[k] = clamp(value_[k] + d);
    }

  private:
    static int clamp(long long v) {
        return static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
    }
    long long end_[kEntries] = {};
    int value_[kEntries] = {};
    unsigned char n_ = 0;
};

} // namespace tracecheck
