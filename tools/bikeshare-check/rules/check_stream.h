// Checks a whole trace read from a file descriptor, and counts what that
// takes before it is begun.
#pragma once

#include "check_params.h"
#include "line_observer.h"
#include "trace_checker.h"

namespace tracecheck {

// Bytes of the records the checker allocates for a run of `params`
// (TraceChecker::record_bytes); with `witness`, the exact search's witness
// too (--explain).
unsigned long long checker_record_bytes(const Params &params, bool witness = false);

// Bytes the whole run needs at most: the records, the line being read, the
// piece of the summary being written, and a hint's check of the first
// lines with other arguments.
unsigned long long checker_run_bytes(const Params &params, bool witness = false);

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
