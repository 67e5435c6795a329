// The invalid trace's part of the report page: the rule the trace breaks,
// the lines around the faulty one, how far the trace went on, and a strip
// that shows where the fault and the charts lie within the whole trace.
#pragma once

#include "breach.h"
#include "chart_frame.h"
#include "trace_excerpt.h"

#include <string>

namespace tracecheck {

// How many lines the charts of an invalid trace cover: up to the faulty
// line `fault` and a quarter as far again (at least 8 lines), so that the
// fault sits well inside the charts, or to the last line read, `last`, if
// that comes sooner.
long long charts_domain(long long fault, long long last);

// The verdict box of an invalid trace whose first broken rule is `breach`,
// of which the checker accepted `lines` lines before it stopped, drawn on
// charts of `axis`. The verdict reads as the checker prints it; each line
// number it cites is a link to that line's view on the page, <a
// class="cited-line" data-line="N" href="#line-N">.
std::string fault_view_html(const Breach &breach, long long lines, const TraceExcerpt &excerpt,
                            const LineAxis &axis);

} // namespace tracecheck
