// The lines the report page lets a reader step through, kept while the
// trace streams.
//
// CONTRACT
// - Up to kAllLines lines, every line is kept, each as its form and its
//   numbers ("c3,1" for "person 3 leaves terminal 1 by bike"): about 12
//   bytes a line, so that the page's script can rebuild the state after
//   any line from the lines before it. Nothing is kept of the text but
//   what the form and the numbers give back, which for a trace line is all
//   of it; a line that is no trace line (only the faulty one can be) is
//   kept as text apart.
// - Past kAllLines, only the first line of each column of the page's axis
//   is kept, each with the state of its terminal and the truck after it,
//   which the script then cannot rebuild. Columns are as ColumnScale makes
//   them: they only ever widen, so the lines kept at one width include
//   those of every wider one. These are kept from line 1 on, since whether
//   the trace outgrows kAllLines is known only later; memory stays bounded
//   by the columns.
// - So that the lines a verdict cites open too, the state after the last
//   few lines of each terminal, each person and the truck is kept as
//   well: the count rules cite mostly such lines. Memory: a few hundred
//   bytes per terminal and per person.
// - Every line costs O(1): an append and a few stores.
#pragma once

#include "bucket_series.h"
#include "check_params.h"
#include "trace_line.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace tracecheck {

class TraceChecker;

class TraceSteps {
  public:
    static constexpr long long kAllLines = 100'000;

    TraceSteps(const Params &params, int columns);

    // Line `number` (from 1, in order), which the checker has just been
    // fed; `line` is it parsed, or null for a line that is no trace line.
    void add(long long number, const TraceLine *line, std::string_view text,
             const TraceChecker &checker);

    // Whether every line read so far is kept.
    bool all() const { return all_; }
    // The lines kept, as codes ("c3,1"), ";" between them, none of them
    // holding a character that JSON or HTML would escape;
    // with all(), line k is the k-th, else the k-th of kept().
    std::string codes() const;
    // The same, appended to `out` (the page's data) without a copy.
    void append_codes(std::string &out) const;
    // Without all(): the numbers of the lines kept, in order, and what was
    // known after each (see Snapshot).
    struct Snapshot {
        long long settled = 0;   // bikes at the line's terminal once its reported moves count
        int getting = 0;         // persons pending there for a bike
        int putting = 0;         // persons pending there for a slot
        int load = 0, depot = 0; // the truck's load and the depot's stock
        int truck_terminal = 0;  // the terminal of the truck's last line in its open tour
    };
    const std::vector<long long> &kept() const { return kept_; }
    const std::vector<Snapshot> &snapshots() const { return snapshots_; }
    // What was known after line `number`, which is `line`, if it is among
    // the last kRecent lines about its terminal (the depot's for the
    // truck's depot lines), of its person or of the truck, where most lines
    // a verdict cites are. Null otherwise.
    const Snapshot *recent(long long number, const TraceLine &line) const;
    // The text of the last line added when it is no trace line.
    const std::string &odd_text() const { return odd_text_; }
    long long odd_line() const { return odd_line_; }

    // The code of a parsed line: its kind as a letter from 'a', then its
    // numbers, comma-separated.
    static void append_code(std::string &out, const TraceLine &line);

  private:
    struct Recent {
        long long number = 0;
        Snapshot snapshot;
    };
    static constexpr std::size_t kRecent = 4;
    // The last kRecent lines, the next to replace at `next`.
    struct RecentPair {
        std::array<Recent, kRecent> lines;
        std::size_t next = 0;
    };
    void keep(long long number, const TraceLine *line, const TraceChecker &checker);
    Snapshot snapshot_of(const TraceLine *line, const TraceChecker &checker) const;
    static void remember(RecentPair &pair, long long number, const Snapshot &s);

    Params params_;
    ColumnScale scale_;
    bool all_ = true;
    std::string codes_;
    std::vector<long long> kept_;
    std::vector<Snapshot> snapshots_;
    std::vector<std::string> kept_codes_;
    // The last lines of each terminal (0: the depot), of each person and
    // of the truck.
    std::vector<RecentPair> by_terminal_, by_person_;
    RecentPair by_truck_;
    std::string odd_text_;
    long long odd_line_ = 0;
};

} // namespace tracecheck
