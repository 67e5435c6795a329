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
// These count rules are sound but not exact: they keep a few bounds per
// terminal, so some impossible traces pass them.
//
// For a small network the StateSearch (state_search.h) runs too: it follows
// every state the program can be in, so it rejects a line exactly when no
// run could print it there. While it is active its verdict on the running
// lines is the checker's; a line both reject is reported with the count
// rule's reason, which names the earlier lines involved. Its frontier may
// outgrow its bound, and then the count rules go on alone.
#pragma once

#include "check_params.h"
#include "count_model.h"
#include "person_rules.h"
#include "report_rules.h"
#include "state_search.h"
#include "terminal_ledger.h"
#include "trace_line.h"
#include "truck_rules.h"

#include <string>
#include <string_view>

namespace tracecheck {

// Which of the two checks of the running lines decide (tests and the
// comparison with the model's judge look at each alone). The line forms,
// each person's order of lines, the truck's replay and the report are
// checked in every case.
enum class Engines {
    Both,      // the exact search where the network is small, and the count rules
    CountOnly, // the count rules alone
    ExactOnly, // the exact search alone (nothing more where it is not used)
};

class TraceChecker {
  public:
    // `search` switches the exact search's reductions (tests compare the
    // verdicts with each off).
    explicit TraceChecker(const Params &params, Engines engines = Engines::Both,
                          SearchOptions search = {});

    // Checks the next line (its text without the newline). Returns false
    // once the trace has broken a rule; later calls then change nothing.
    // A line that did not end with a newline (`newline` false) is the end
    // of a trace cut short: the program ends every line it prints, so
    // whatever the text, the trace stops in the middle of a line there.
    bool feed(std::string_view text, bool newline = true);
    // Checks that the trace may end after the lines fed so far.
    bool finish();

    bool ok() const { return violation_.empty(); }
    // "line L: what went wrong", empty while the trace is valid.
    const std::string &violation() const { return violation_; }

    const Params &params() const { return params_; }
    long long lines() const { return line_; }
    const TerminalLedger &ledger() const { return ledger_; }
    const TruckRules &truck() const { return truck_; }
    // The exact search, active while it still follows the run.
    const StateSearch &search() const { return search_; }
    // Before the first line: keep what witness() needs.
    void keep_witness() { search_.keep_witness(); }
    // After the last: the run the exact search found, for the lines it
    // decided, and for a rejected trace the lines a run could print at the
    // faulty line instead (StateSearch::witness).
    Witness witness() { return search_.witness(!ok()); }
    // The first line the count rules rejected although the exact search
    // accepted it (0 if none): a fault of the count rules, which are then
    // left off for the rest of the trace.
    long long count_rules_overruled_at() const { return overruled_at_; }
    const PersonRules &persons() const { return persons_; }
    // The line fed last, as parsed; empty before the first line and when
    // that line was not a trace line.
    const std::optional<TraceLine> &last_line() const { return last_line_; }

  private:
    bool fail(long long line, const std::string &what);
    bool check_running(const TraceLine &line, std::string *err);
    bool check_person(const TraceLine &line, std::string *err);
    bool check_truck(const TraceLine &line, std::string *err);
    // Whether the count rules still judge this line, and records their
    // verdict on one of its checks.
    bool counting() const { return counting_ && count_ok_; }
    void count(bool ok);

    Params params_;
    TerminalLedger ledger_;
    PersonRules persons_;
    TruckRules truck_;
    ReportRules report_;
    CountModel model_;
    StateSearch search_;
    bool counting_;         // the count rules are on
    bool count_ok_ = true;  // they accept the line being checked
    std::string count_err_; // and if not, why
    long long overruled_at_ = 0;
    bool truck_ended_ = false;
    long long line_ = 0;
    std::optional<TraceLine> last_line_;
    std::string violation_;
};

} // namespace tracecheck
