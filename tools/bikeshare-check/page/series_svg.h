// The page's charts of single values over the trace, on the heatmap's
// line axis: the truck (its tours, its load, the depot's stock) and the
// persons waiting at all street terminals together.
//
// Each column shows the range its lines went through as a pale band and
// the value after its last line as a dark step line, so a short peak in a
// wide column is not lost.
#pragma once

#include "chart_frame.h"
#include "heatmap_svg.h"
#include "run_recorder.h"

#include <string>

namespace tracecheck {

// Tours as blocks of alternating shade (or, when a column holds more than
// two, a bar per column as high as its count), the truck's load and the
// depot's stock. `fault` (may be null) is marked across all three.
std::string truck_svg(const RunRecorder &run, const LineAxis &axis, const FaultMark *fault);

// Persons between their (GET) or (PUT) line and their "leaves" line.
std::string waiting_svg(const RunRecorder &run, const LineAxis &axis, const FaultMark *fault);

} // namespace tracecheck
