// The report page of a checked trace: one self-contained HTML file.
//
// The page has a header (the four arguments, the lines read, the verdict
// and how to read the charts), the heatmap of bikes per terminal, the
// truck's chart, the persons taking and returning bikes, and the summary
// table, folded like the heatmap, all on one axis of trace lines. Charts
// are inline SVG with titles, descriptions, labelled axes and legends; the
// page loads nothing and runs no script. For an invalid trace it shows the
// lines around the fault and how far the trace went on; its charts run a
// little past the faulty line, which they mark, so that the fault sits
// inside them and the lines before it keep a readable scale. All trace
// text is escaped.
//
// Its size is bounded whatever the trace: the charts and the table have a
// fixed number of rows and columns, and at most 2 * RunObserver::kContext
// + 1 lines of the trace are shown.
#pragma once

#include "run_recorder.h"
#include "trace_checker.h"
#include "trace_excerpt.h"

#include <string>

namespace tracecheck {

// The line the checker's verdict names, 0 for a valid trace.
long long fault_line(const TraceChecker &checker);

// The page for `checker`, which has read the whole trace (or stopped at its
// fault) and been finished, `run`, which has recorded the same lines, and
// `excerpt`, the lines around the fault and how far the trace went on.
// Finishes `run` first.
std::string html_report(const TraceChecker &checker, RunRecorder &run, const TraceExcerpt &excerpt);

} // namespace tracecheck
