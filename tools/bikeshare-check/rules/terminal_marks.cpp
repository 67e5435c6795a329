#include "terminal_marks.h"

namespace tracecheck {

TerminalMarks::TerminalMarks(int terminals, bool all_marked)
    : n_(terminals), top_bit_(1), tree_(static_cast<std::size_t>(terminals) + 1, 0),
      marked_(static_cast<std::size_t>(terminals) + 1, all_marked ? 1 : 0) {
    while (top_bit_ * 2 <= n_)
        top_bit_ *= 2;
    marked_[0] = 0;
    // Node j of a Fenwick tree covers the j & -j terminals ending at j.
    if (all_marked)
        for (int j = 1; j <= n_; ++j)
            tree_[j] = j & -j;
}

void TerminalMarks::add(int j, int delta) {
    for (; j <= n_; j += j & -j)
        tree_[j] += delta;
}

int TerminalMarks::prefix(int j) const {
    int sum = 0;
    for (; j > 0; j -= j & -j)
        sum += tree_[j];
    return sum;
}

void TerminalMarks::set(int j, bool marked) {
    if (marked_[j] == static_cast<unsigned char>(marked))
        return;
    marked_[j] = marked;
    add(j, marked ? 1 : -1);
}

int TerminalMarks::next(int from) const {
    if (from > n_)
        return n_ + 1;
    if (from < 1)
        from = 1;
    // The smallest j with prefix(j) > prefix(from - 1): descend the tree,
    // keeping the largest position whose prefix is still too small.
    int want = prefix(from - 1) + 1, pos = 0;
    for (int step = top_bit_; step > 0; step /= 2) {
        const int to = pos + step;
        if (to <= n_ && tree_[to] < want) {
            pos = to;
            want -= tree_[to];
        }
    }
    return pos + 1; // n_ + 1 when no terminal after from is marked
}

} // namespace tracecheck
