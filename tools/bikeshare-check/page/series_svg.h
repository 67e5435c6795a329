// The page's charts of values over the trace, on the heatmap's line axis:
// the truck (what its lines moved, its load, the depot's stock) and the
// persons taking and returning bikes.
//
// A value kept in columns (BucketSeries) is drawn as a pale band over the
// range its lines went through and a dark step line at the value after
// the column's last line, so that a short peak in a wide column is not
// lost. Counts per column (CountSeries) are drawn as bars.
#pragma once

#include "chart_frame.h"
#include "heatmap_svg.h"
#include "run_recorder.h"

#include <string>

namespace tracecheck {

// Three panels: the bikes the truck's lines moved in each column (onto the
// truck above the zero line, off it below; at street terminals and at the
// depot), with a mark for lines that moved none and a shade over columns
// without any truck line; then the bikes on the truck; then the bikes in
// the depot. `fault` (may be null) is marked across all three.
std::string truck_svg(const RunRecorder &run, const LineAxis &axis, const FaultMark *fault);

// Persons between their (GET) line and leaving by bike, and between their
// (PUT) line and leaving by foot, at all street terminals together, on one
// scale.
std::string persons_svg(const RunRecorder &run, const LineAxis &axis, const FaultMark *fault);

} // namespace tracecheck
