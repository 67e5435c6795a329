// The summary of a valid trace: a table per terminal and the run's totals.
#pragma once

#include "trace_checker.h"

#include <string>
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

// Formats what the checker counted, columns aligned.
std::string format_summary(const TraceChecker &checker);

} // namespace tracecheck
