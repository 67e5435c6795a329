// The report page's script: it opens a line and shows the state after it
// (step_view.h), from the data the page carries in #steps-data. It reads
// nothing else, loads nothing, and writes only into the step view, the
// run's state box, a mark on each chart and the address's #line-N.
#pragma once

namespace tracecheck {

extern const char *const kStepScript;
extern const char *const kStepStyle;

} // namespace tracecheck
