#include "check_stream.h"

#include "line_reader.h"
#include "summary.h"

namespace tracecheck {

unsigned long long checker_record_bytes(const Params &params, bool witness) {
    return TraceChecker::record_bytes(params, witness);
}

unsigned long long checker_run_bytes(const Params &params, bool witness) {
    return checker_record_bytes(params, witness) + LineReader::buffer_bytes +
           LineReader::max_length + 1 + summary_piece_bytes + TraceChecker::kHintRecordBytes;
}

StreamVerdict check_stream(const Params &params, int fd, LineObserver *observer, Engines engines,
                           SearchOptions search, bool witness) {
    StreamVerdict verdict{StreamVerdict::Result::Valid, TraceChecker(params, engines, search), 0};
    if (witness)
        verdict.checker.keep_witness();
    LineReader reader(fd);
    std::string_view line;
    bool newline = true;
    for (;;) {
        LineReader::Status status = reader.next(line, newline);
        if (status == LineReader::Status::Error) {
            verdict.result = StreamVerdict::Result::ReadError;
            verdict.read_errno = reader.error();
            return verdict;
        }
        // No deadline is set while checking, so the reader never times out.
        if (status == LineReader::Status::End || status == LineReader::Status::TimedOut)
            break;
        if (status == LineReader::Status::TooLong) {
            // The checker rejects it as it would any text that is not a
            // trace line, and the reader has stopped: nothing follows it.
            static_assert(LineReader::max_length >= kMaxTraceLineLength);
            verdict.checker.feed(line);
            if (observer)
                observer->line_fed(verdict.checker.lines(), line, verdict.checker);
            break;
        }
        const bool fed = verdict.checker.feed(line, newline);
        if (observer)
            observer->line_fed(verdict.checker.lines(), line, verdict.checker);
        if (!fed) {
            // The verdict is made; an observer may still read on to show
            // what follows, which changes neither verdict nor status.
            if (observer)
                observer->after_fault(reader);
            break;
        }
    }
    if (!verdict.checker.finish())
        verdict.result = StreamVerdict::Result::Invalid;
    return verdict;
}

} // namespace tracecheck
