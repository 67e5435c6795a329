// The page's heatmap: bikes at each street terminal over the trace.
//
// A row per terminal (or per labelled group of neighbouring terminals), a
// cell per column of trace lines. The cell's upper half has the colour of
// the most bikes the row held during the column, the lower half that of
// the fewest, so a rack that was empty or full for one line stays visible
// in the widest column. A thin strip above the cells marks the columns with
// a rack-full STUCK line, one below those with a rack-empty STUCK line.
// Beside each row, bars show the bikes the truck removed and added there.
//
// The colours are a diverging scale made for colour-blind readers (Paul
// Tol's "sunset"): dark red for an empty rack, dark blue for a full one,
// orange shades for few bikes and pale blue ones for many, so empty and
// full differ from each other by hue and from the middle by lightness. A
// rack half full is grey, which stands out from the white page.
#pragma once

#include "chart_frame.h"
#include "run_recorder.h"
#include "terminal_ledger.h"

#include <string>

namespace tracecheck {

// The colour of stock level `level` of `levels`, as "#rrggbb".
std::string stock_colour(const StockLevels &levels, int level);

// The faulty line of an invalid trace and the heatmap row it is about
// (-1 when it names no street terminal).
struct FaultMark {
    long long line;
    int row = -1;
};

// The heatmap and its legend as one <svg>; each row is a <g class="heat-row">.
// `fault` (may be null) is marked across the rows.
std::string heatmap_svg(const RunRecorder &run, const TerminalLedger &ledger, const LineAxis &axis,
                        const FaultMark *fault);

} // namespace tracecheck
