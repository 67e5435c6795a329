// A reader of the trace alongside the checker, such as the report page.
#pragma once

#include "trace_checker.h"

#include <string_view>

namespace tracecheck {

class LineObserver {
  public:
    virtual ~LineObserver() = default;

    // Called once per line, right after the checker was fed it: `number`
    // counts from 1, `text` is the line without its newline and is valid
    // only during the call. If the line broke a rule, checker.ok() is
    // false now and the line is the last one the observer sees.
    virtual void line_fed(long long number, std::string_view text, const TraceChecker &checker) = 0;
};

} // namespace tracecheck
