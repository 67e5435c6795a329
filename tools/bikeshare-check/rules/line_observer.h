// A reader of the trace alongside the checker, such as the report page.
#pragma once

#include "line_reader.h"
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

    // Called once, right after the line that broke a rule, with the reader
    // at the line after it; not called when that line was too long, after
    // which the reader has stopped. The observer may read on from `reader` (the
    // lines are not checked); it must stop in bounded time and memory, and
    // can change neither the verdict nor the status. By default it reads
    // nothing.
    virtual void after_fault(LineReader &reader) { (void)reader; }
};

} // namespace tracecheck
