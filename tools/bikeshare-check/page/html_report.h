// The report page of a checked trace: one self-contained HTML file.
//
// The page has a header (the four arguments, the lines read, the verdict),
// the heatmap of bikes per terminal, the truck's chart, the persons waiting
// and the summary table, all on one axis of trace lines. Charts are inline
// SVG with titles, descriptions, labelled axes and legends; the page loads
// nothing and runs no script. For an invalid trace it ends at the faulty
// line, marks that line on every chart and shows its text and the rule it
// breaks. All trace text is escaped.
//
// Its size is bounded whatever the trace: the charts have a fixed number of
// rows and columns, and the table shows at most kMaxTableRows terminals
// one by one (beyond that, the heatmap's groups).
#pragma once

#include "run_recorder.h"
#include "trace_checker.h"

#include <string>

namespace tracecheck {

inline constexpr int kMaxTableRows = 1000;

// The line a violation names ("line L: ..."), 0 for a valid trace.
long long fault_line(const TraceChecker &checker);

// The page for `checker`, which has read the whole trace (or stopped at its
// fault) and been finished, and `run`, which has recorded the same lines;
// `fault_text` is the text of the faulty line when the observer saw it.
// Brings `run` to the trace's full length first.
std::string html_report(const TraceChecker &checker, RunRecorder &run,
                        const std::string &fault_text);

} // namespace tracecheck
