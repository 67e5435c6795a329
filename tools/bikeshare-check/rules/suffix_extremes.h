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
// value kept.
#pragma once

namespace tracecheck {

class SuffixMax {
  public:
    static constexpr int kEntries = 4;

    void push(long long end, long long value) {
        while (n_ > 0 && entries_[n_ - 1].value <= value)
            --n_;
        if (n_ == kEntries) {
            entries_[1].value = entries_[0].value;
            for (int k = 1; k < n_; ++k)
                entries_[k - 1] = entries_[k];
            --n_;
        }
        entries_[n_++] = {end, value};
    }

    long long since(long long from, long long none) const {
        // Values fall from the oldest entry to the newest: the first one
        // that ended after `from` is the largest.
        for (int k = 0; k < n_; ++k)
            if (entries_[k].end > from)
                return entries_[k].value;
        return none;
    }

    void shift(long long d) {
        for (int k = 0; k < n_; ++k)
            entries_[k].value += d;
    }

  private:
    struct Entry {
        long long end, value;
    };
    Entry entries_[kEntries];
    int n_ = 0;
};

} // namespace tracecheck
