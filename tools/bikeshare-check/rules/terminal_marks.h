// A set of marked street terminals 1..N that finds the next marked terminal
// at or after a given one in O(log N), whatever lies between.
//
// The checker marks the terminals a silent pass of the truck could not leave
// alone as they stand now, so that a truck line can find, among the
// terminals it passed, those worth a closer look without visiting the
// others. Counts per prefix are kept in a Fenwick tree: 4 bytes per
// terminal, allocated once.
#pragma once

#include <cstddef>
#include <vector>

namespace tracecheck {

class TerminalMarks {
  public:
    // Terminals 1..`terminals`, all of them marked or none.
    TerminalMarks(int terminals, bool all_marked);

    // Bytes kept per terminal, for the memory check made before reading.
    static std::size_t bytes_per_terminal() { return sizeof(int) + 1; }

    // Marks or unmarks terminal j, 1..N; costs O(log N) when it changes.
    void set(int j, bool marked);
    bool marked(int j) const { return marked_[j] != 0; }
    // The first marked terminal j >= from, or N + 1 if there is none.
    int next(int from) const;

  private:
    int prefix(int j) const; // marked terminals among 1..j
    void add(int j, int delta);

    int n_;
    int top_bit_; // the highest power of two <= n_
    std::vector<int> tree_;
    std::vector<unsigned char> marked_;
};

} // namespace tracecheck
