// The report page of a checked trace: one self-contained HTML file.
//
// The page has a header (the four arguments, the lines read, the verdict
// and how to read the charts), the heatmap of bikes per terminal, the
// truck's chart, the persons taking and returning bikes, and the summary
// table, folded like the heatmap, all on one axis of trace lines. Charts
// are inline SVG with titles, descriptions, labelled axes and legends; the
// page loads nothing. Its one script, in the page itself, opens a line
// and steps through the lines (step_view.h); without it the page shows
// all the rest. For an invalid trace it shows the
// lines around the fault and how far the trace went on; its charts run a
// little past the faulty line, which they mark, so that the fault sits
// inside them and the lines before it keep a readable scale. All trace
// text is escaped.
//
// Its size is bounded whatever the trace: the charts and the table have a
// fixed number of rows and columns, at most 2 * RunObserver::kContext + 1
// lines of the trace are shown as text, and the lines kept for stepping
// are at most TraceSteps::kAllLines, about 12 bytes each, or past that one
// per column.
#pragma once

#include "run_recorder.h"
#include "search_witness.h"
#include "trace_checker.h"
#include "trace_excerpt.h"
#include "trace_steps.h"

#include <string>

namespace tracecheck {

// The line the checker's verdict names, 0 for a valid trace.
long long fault_line(const TraceChecker &checker);

// The page for `checker`, which has read the whole trace (or stopped at its
// fault) and been finished, `run`, which has recorded the same lines, and
// `excerpt`, the lines around the fault and how far the trace went on.
// With `steps`, the lines kept of the trace, the page lets a reader open
// any line and step through them (step_view.h); with `witness` too, the
// exact search's run, it shows that run step by step. Finishes `run` first.
std::string html_report(const TraceChecker &checker, RunRecorder &run, const TraceExcerpt &excerpt,
                        const TraceSteps *steps = nullptr, const Witness *witness = nullptr);

} // namespace tracecheck
