// The lines around the fault of an invalid trace, and how far the trace
// went on after it, as the report page shows them.
#pragma once

#include <string>
#include <vector>

namespace tracecheck {

struct ExcerptLine {
    long long number;
    std::string text; // without its newline, not yet escaped
};

struct TraceExcerpt {
    // Why reading stopped after the faulty line.
    enum class End {
        Input,     // the input ended: `last` is the trace's last line
        LongLine,  // the faulty line was longer than any trace line and the
                   // reader stopped there: what follows is not known
        LineLimit, // `last` is as far as reading on may go
        TimeLimit, // reading on took as long as it may, or the input went silent
        ReadError, // a read failed; `read_errno` says why
    };

    // A few lines before the faulty one, the faulty one, and a few after,
    // in order (empty for a valid trace).
    std::vector<ExcerptLine> lines;
    long long last = 0; // the last line read
    End end = End::Input;
    int read_errno = 0;
};

} // namespace tracecheck
