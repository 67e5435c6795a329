// The summary of a valid trace: a table per terminal and the run's totals.
#pragma once

#include "trace_checker.h"

#include <string>

namespace tracecheck {

// Formats what the checker counted, columns aligned.
std::string format_summary(const TraceChecker &checker);

} // namespace tracecheck
