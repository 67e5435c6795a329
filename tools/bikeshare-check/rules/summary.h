// The summary of a valid trace: a table per terminal and the run's totals.
#pragma once

#include "trace_checker.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tracecheck {

// What the checker counted, as rows of cells: the per-terminal table (a
// header row, a row per terminal or per group of `group` neighbouring
// terminals, and an "all" row) and the run's totals (label, value, and a
// note on some rows).
struct SummaryTables {
    using Row = std::vector<std::string>;
    std::vector<Row> terminals;
    std::vector<Row> totals;
};
SummaryTables summary_tables(const TraceChecker &checker, int group = 1);

// Writes what the checker counted, columns aligned, to `sink` in pieces of
// at most summary_piece_bytes, however many terminals there are: the text of
// a run of millions of terminals is never held whole. Stops at the first
// piece `sink` refuses (returns false) and returns false then.
constexpr std::size_t summary_piece_bytes = (1 << 15) + 512;
bool write_summary(const TraceChecker &checker, const std::function<bool(std::string_view)> &sink);

// The same text as one string, for a run small enough to hold it.
std::string format_summary(const TraceChecker &checker);

} // namespace tracecheck
