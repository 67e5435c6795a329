// The part of the report page that opens any line: its text, the lines
// around it, and the state after it as the checker knows it.
//
// The page carries the lines (TraceSteps) and a script that rebuilds the
// state after a line from the lines before it, in the checker's terms:
// each terminal's bikes once its reported moves count, widened by the
// moves of the persons pending there and by what the truck's visit in
// progress may have moved (TruckRules::pending_at); the latest count,
// persons waiting and semaphore value printed there under its lock; the
// semaphores' values those counts leave possible; the persons pending,
// with the lines of their wait; the truck's load, the depot's stock and
// where its tour is. A line is opened by clicking a column of a chart or a
// line of a table, by the link "#line-N", or by stepping: the left and
// right arrows step one line, Page Up and Page Down one column.
//
// Past TraceSteps::kAllLines lines the page holds only the first line of
// each column and the lines the verdict cites, with what the checker knew
// of the line's terminal and the truck after each; only those open.
#pragma once

#include "chart_frame.h"
#include "search_witness.h"
#include "trace_checker.h"
#include "trace_excerpt.h"
#include "trace_steps.h"

#include <string>

namespace tracecheck {

// The section that shows the line opened, and its data; the script is
// step_script.h's. For a small network `witness`, when given, is the exact
// search's run: the view then shows the steps of it that led to the line
// (the whole run is witness_view.h's section).
std::string step_view_html(const TraceChecker &checker, const TraceSteps &steps,
                           const TraceExcerpt &excerpt, const LineAxis &axis,
                           const Witness *witness);

// `text` as a JSON string, safe inside a <script> element: "</" and
// control bytes are escaped.
std::string json_string(std::string_view text);

} // namespace tracecheck
