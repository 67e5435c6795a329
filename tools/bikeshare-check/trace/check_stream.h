// Checks a whole trace read from a file descriptor.
#pragma once

#include "check_params.h"
#include "line_observer.h"
#include "trace_checker.h"

namespace tracecheck {

struct StreamVerdict {
    enum class Result {
        Valid,     // the trace could come from a correct run
        Invalid,   // checker.violation() says where and why not
        ReadError, // reading failed; read_errno says why
    };
    Result result;
    TraceChecker checker;
    int read_errno = 0;
};

// Reads `fd` to its end (or to the first violation, or to a line longer
// than any trace line) and checks every line, showing each one to
// `observer` too when there is one. `engines` picks which checks judge the
// running lines and `search` the exact search's reductions (tests look at
// each alone); with `witness`, the checker keeps what its witness() needs.
StreamVerdict check_stream(const Params &params, int fd, LineObserver *observer = nullptr,
                           Engines engines = Engines::Both, SearchOptions search = {},
                           bool witness = false);

} // namespace tracecheck
