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

#include "breach.h"
#include "check_params.h"
#include "count_model.h"
#include "person_rules.h"
#include "report_rules.h"
#include "state_search.h"
#include "terminal_ledger.h"
#include "trace_line.h"
#include "truck_rules.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    // Lines kept from the start of a trace, parsed, so that a verdict on
    // one of them can say which other arguments they fit (argument_hints.h).
    static constexpr std::size_t kHintLines = std::size_t{1} << 15;
    // The most the records of one check of those lines with other
    // arguments may take (the exact search's states aside, which take the
    // place of the checker's own); checks that need more are not made.
    static constexpr std::size_t kHintRecordBytes = std::size_t{1} << 20;

    // A checker whose verdicts give `hints` of other arguments (kHintLines
    // kept for them), or none; `search` switches the exact search's
    // reductions (tests compare the verdicts with each off).
    explicit TraceChecker(const Params &params, Engines engines = Engines::Both,
                          SearchOptions search = {}, bool hints = true);

    // Bytes a checker of `params` allocates when it is made, all of it:
    // its records per terminal and per person, the exact search's states
    // for a small network, the lines kept for hints and the block its
    // breach records live in; with `witness`, what the exact search keeps
    // for its witness too. A record kept per terminal or per person
    // anywhere in the rules must be counted here.
    static unsigned long long record_bytes(const Params &params, bool witness = false);

    // Checks the next line (its text without the newline). Returns false
    // once the trace has broken a rule; later calls then change nothing.
    // A line that did not end with a newline (`newline` false) is the end
    // of a trace cut short: the program ends every line it prints, so
    // whatever the text, the trace stops in the middle of a line there.
    bool feed(std::string_view text, bool newline = true);
    // The same for a line already parsed.
    bool feed_line(const TraceLine &line);
    // Checks that the trace may end after the lines fed so far.
    bool finish();

    bool ok() const { return !breach_; }
    // Whether the verdict so far is exact: for a valid trace, the exact
    // search has followed every run through all its lines; for an invalid
    // one, the line named is the first line no run prints. Otherwise the
    // rules alone judged.
    bool decided_exactly() const {
        return breach_ ? breach_->decided_by == DecidedBy::ExactSearch : search_.active();
    }
    // How far the exact search has followed the trace, for a valid trace's
    // summary (an invalid one's breach holds it as it was at its line).
    SearchReach reach() const;
    // The rule the trace broke, and where; null while the trace is valid.
    const Breach *breach() const { return breach_.get(); }
    // The same in words, "line L: what went wrong" (verdict_words.h);
    // empty while the trace is valid.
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
    // Records the breach `what` of line `line` (whose parsed form is
    // last_line_, if any) and returns false.
    bool fail(long long line, Breach what);
    // Adds to `b` the other arguments the lines kept up to its line fit,
    // when its rule depends on arguments those lines suggest.
    void add_hint(Breach &b);
    // Bytes of the records per terminal and per person.
    static unsigned long long rule_bytes(const Params &params);
    // Checks last_line_, the next line.
    bool check_line();
    bool check_running(const TraceLine &line, Breach *out);
    bool check_person(const TraceLine &line, Breach *out);
    bool check_truck(const TraceLine &line, Breach *out);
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
    SearchOptions search_options_;
    Engines engines_;
    bool hints_;
    bool counting_;        // the count rules are on
    bool count_ok_ = true; // they accept the line being checked
    bool truck_ended_ = false;
    // Whether the exact search followed the run up to the line being fed.
    bool exact_before_line_ = false;
    long long overruled_at_ = 0;
    long long line_ = 0;
    std::optional<TraceLine> last_line_;
    std::vector<TraceLine> kept_; // the first kHintLines lines, when hints_

    // Where the checks of a line put the rule they find broken: the rules
    // write a breach only then, so one of each serves every line (a Breach
    // is too large to make for each). They live apart from the fields every
    // line reads, which stay together in a small object.
    struct Scratch {
        Breach count; // why the count rules reject the line, if they do
        Breach line, exact, stopped;
    };
    std::unique_ptr<Scratch> scratch_;
    std::unique_ptr<Breach> breach_; // the verdict
    std::string violation_;
};

} // namespace tracecheck
