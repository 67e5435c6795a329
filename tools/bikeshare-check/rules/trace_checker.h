// Decides, line by line, whether a trace could come from a correct run.
//
// DESIGN. The checker keeps one record per person (PersonRules), one per
// street terminal (TerminalLedger), the truck's replay (TruckRules) and the
// report's progress (ReportRules): memory grows with terminals and persons,
// never with the trace. Each line is checked against the state left by the
// lines before it, then recorded; the first line that breaks a rule is the
// verdict and nothing after it is looked at.
//
// What each terminal's count can have been at every moment is kept by the
// CountModel (count_model.h): lines printed under a terminal's lock show the
// count at one moment, every move happens between the mover's announcement
// and its "leaves" line (or, for the truck, between its previous line and
// its own), and the count stays within 0..S throughout. Moves only the
// truck's visit in progress can explain are owed by its next line; the
// truck's threshold tests, its silent passes, STUCK lines, persons waiting
// and semaphore values must fit the counts possible when they were read.
#pragma once

#include "check_params.h"
#include "count_model.h"
#include "person_rules.h"
#include "report_rules.h"
#include "terminal_ledger.h"
#include "trace_line.h"
#include "truck_rules.h"

#include <string>
#include <string_view>

namespace tracecheck {

class TraceChecker {
  public:
    explicit TraceChecker(const Params &params);

    // Checks the next line (its text without the newline). Returns false
    // once the trace has broken a rule; later calls then change nothing.
    bool feed(std::string_view text);
    // Checks that the trace may end after the lines fed so far;
    // `newline_at_end` tells whether the last one ended with a newline.
    bool finish(bool newline_at_end = true);

    bool ok() const { return violation_.empty(); }
    // "line L: what went wrong", empty while the trace is valid.
    const std::string &violation() const { return violation_; }

    const Params &params() const { return params_; }
    long long lines() const { return line_; }
    const TerminalLedger &ledger() const { return ledger_; }
    const TruckRules &truck() const { return truck_; }
    const PersonRules &persons() const { return persons_; }
    // The line fed last, as parsed; empty before the first line and when
    // that line was not a trace line.
    const std::optional<TraceLine> &last_line() const { return last_line_; }

  private:
    bool fail(long long line, const std::string &what);
    bool check_running(const TraceLine &line, std::string *err);
    bool check_person(const TraceLine &line, std::string *err);
    bool check_truck(const TraceLine &line, std::string *err);

    Params params_;
    TerminalLedger ledger_;
    PersonRules persons_;
    TruckRules truck_;
    ReportRules report_;
    CountModel model_;
    bool truck_ended_ = false;
    long long line_ = 0;
    std::optional<TraceLine> last_line_;
    std::string violation_;
};

} // namespace tracecheck
