/*
 * Feeds a RunRecorder from the checker's state as it stands after a line, while filling a ring of
 * recent lines and a TraceSteps alongside. line_fed() does this until a line breaks a rule; that
 * line freezes the excerpt and sets faulted_. after_fault() then extends the same excerpt,
 * numbering on from its last line. excerpt() returns the frozen copy, or builds one from the ring
 * when no line failed.
 */
#include "run_observer.h"

#include "trace_line.h"

#include <algorithm>

namespace tracecheck {

RunObserver::RunObserver(RunRecorder &recorder, ReadOnLimits limits)
    : run_(recorder), limits_(limits),
      steps_(recorder.params(), recorder.load().scale().capacity()) {
    // The ring's strings are reused for the whole trace, so reserving here spares line_fed() an
    // allocation per line.
    for (Seen &s : seen_)
        s.text.reserve(LineReader::max_length + 1);
}

TraceExcerpt RunObserver::excerpt() const {
    if (faulted_)
        return excerpt_;
    TraceExcerpt e;
    long long last = 0;
    for (const Seen &s : seen_)
        last = std::max(last, s.number);
    for (long long n = std::max(1LL, last - kContext); n <= last; ++n)
        e.lines.push_back({n, seen_[static_cast<std::size_t>(n % seen_.size())].text});
    e.last = last;
    return e;
}

void RunObserver::after_fault(LineReader &reader) {
    // The deadline is one fixed moment for the whole loop, not an allowance per line.
    reader.wait_until(std::chrono::steady_clock::now() + limits_.time);
    long long number = excerpt_.last, after = 0;
    std::string_view line;
    bool newline = true;
    for (;;) {
        // Tested before reading, so no more than limits_.lines lines are taken; a trace that ends
        // exactly there is still reported as LineLimit.
        if (after == limits_.lines) {
            excerpt_.end = TraceExcerpt::End::LineLimit;
            break;
        }
        const LineReader::Status status = reader.next(line, newline);
        if (status == LineReader::Status::Line || status == LineReader::Status::TooLong) {
            ++number;
            ++after;
            if (after <= kContext)
                excerpt_.lines.push_back({number, std::string(line)});
            if (status == LineReader::Status::Line)
                continue;
            // An overlong line is counted and may be shown, but reading stops at it.
            excerpt_.end = TraceExcerpt::End::LongLine;
        } else if (status == LineReader::Status::End) {
            excerpt_.end = TraceExcerpt::End::Input;
        } else if (status == LineReader::Status::TimedOut) {
            excerpt_.end = TraceExcerpt::End::TimeLimit;
        } else {
            excerpt_.end = TraceExcerpt::End::ReadError;
            excerpt_.read_errno = reader.error();
        }
        break;
    }
    excerpt_.last = number;
}

void RunObserver::line_fed(long long number, std::string_view text, const TraceChecker &checker) {
    Seen &seen = seen_[static_cast<std::size_t>(number % static_cast<long long>(seen_.size()))];
    seen.number = number;
    seen.text.assign(text);
    // Done before the fault check, so that the faulty line can be stepped to as well.
    steps_.add(number, checker.last_line() ? &*checker.last_line() : nullptr, text, checker);
    if (!checker.ok()) {
        // The faulty line: it was not replayed and changed nothing drawn.
        excerpt_ = excerpt();
        // This holds if nothing more is read; after_fault() overwrites it.
        excerpt_.end = text.size() > LineReader::max_length ? TraceExcerpt::End::LongLine
                                                            : TraceExcerpt::End::Input;
        // Set only after the call to excerpt() above, which would otherwise return the still empty
        // excerpt_.
        faulted_ = true;
        return;
    }
    if (!checker.last_line())
        return;
    const TraceLine &line = *checker.last_line();
    const int terminal = line.v[1];
    const TerminalLedger &ledger = checker.ledger();
    const TruckRules &truck = checker.truck();
    switch (line.kind) {
    case LineKind::Get:
        run_.persons(number, ++taking_, returning_);
        break;
    case LineKind::Put:
        run_.persons(number, taking_, ++returning_);
        break;
    case LineKind::LeaveByBike:
    case LineKind::LeaveByFoot: {
        const bool bike = line.kind == LineKind::LeaveByBike;
        // A person who leaves by bike was counted by an earlier Get, one who leaves on foot by an
        // earlier Put.
        --(bike ? taking_ : returning_);
        run_.persons(number, taking_, returning_);
        // The ledger already includes this line, so the count before it is worked out backwards:
        // one more if a bike was taken, one fewer if one was returned.
        const long long now = ledger.settled(terminal);
        run_.terminal_bikes(number, terminal, bike ? now + 1 : now - 1, now);
        break;
    }
    case LineKind::StuckEmpty:
    case LineKind::StuckFull:
        run_.stuck(number, terminal, line.kind == LineKind::StuckEmpty);
        break;
    case LineKind::TruckRemove:
    case LineKind::TruckAdd: {
        // Also counted back from the state after the line: removing 3 bikes and leaving 7 means
        // there were 10 before.
        const long long now = ledger.settled(terminal), moved = line.v[0];
        const long long before = line.kind == LineKind::TruckRemove ? now + moved : now - moved;
        run_.terminal_bikes(number, terminal, before, now);
        run_.truck_line(number, line.kind, moved, truck.load(), truck.depot());
        break;
    }
    case LineKind::DepotGet:
    case LineKind::DepotDeposit:
        run_.truck_line(number, line.kind, line.v[0], truck.load(), truck.depot());
        break;
    case LineKind::TruckEnd:
        run_.truck_line(number, line.kind, 0, truck.load(), truck.depot());
        break;
    default: // stop and report lines change nothing drawn
        break;
    }
}

} // namespace tracecheck
