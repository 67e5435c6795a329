#include "run_observer.h"

#include "trace_line.h"

namespace tracecheck {

RunObserver::RunObserver(RunRecorder &recorder) : run_(recorder) {
    last_text_.reserve(kMaxTraceLineLength + 1);
}

std::string RunObserver::text_of(long long number) const {
    return number == last_number_ ? last_text_ : std::string();
}

void RunObserver::line_fed(long long number, std::string_view text, const TraceChecker &checker) {
    last_number_ = number;
    last_text_.assign(text);
    // A line that broke a rule was not replayed: it changed nothing.
    if (!checker.ok() || !checker.last_line())
        return;
    const TraceLine &line = *checker.last_line();
    const int terminal = line.v[1];
    const TerminalLedger &ledger = checker.ledger();
    const TruckRules &truck = checker.truck();
    switch (line.kind) {
    case LineKind::Get:
    case LineKind::Put:
        run_.waiting(number, ++waiting_);
        break;
    case LineKind::LeaveByBike:
    case LineKind::LeaveByFoot: {
        run_.waiting(number, --waiting_);
        const long long now = ledger.settled(terminal);
        const long long before = line.kind == LineKind::LeaveByBike ? now + 1 : now - 1;
        run_.terminal_bikes(number, terminal, before, now);
        break;
    }
    case LineKind::StuckEmpty:
    case LineKind::StuckFull:
        run_.stuck(number, terminal, line.kind == LineKind::StuckEmpty);
        break;
    case LineKind::TruckRemove:
    case LineKind::TruckAdd: {
        const long long now = ledger.settled(terminal), moved = line.v[0];
        const long long before = line.kind == LineKind::TruckRemove ? now + moved : now - moved;
        run_.terminal_bikes(number, terminal, before, now);
        run_.truck(number, truck.load(), truck.depot());
        run_.tour(number, truck.tours(), true);
        break;
    }
    case LineKind::DepotGet:
    case LineKind::DepotDeposit:
        run_.truck(number, truck.load(), truck.depot());
        run_.tour(number, truck.tours(), false);
        break;
    case LineKind::TruckEnd:
        run_.tour(number, truck.tours(), false);
        break;
    default: // stop and report lines change nothing drawn
        break;
    }
}

} // namespace tracecheck
