// What the bikes at each street terminal can have been at every moment of
// the run, given the lines read so far.
//
// DESIGN. A terminal's true count changes only under its lock, by moves whose
// time is bounded by the trace:
//   - a person's take (return) at i happens after its (GET) ((PUT)) line and
//     before its "leaves by bike" ("leaves by foot") line;
//   - the truck's moves at i happen after its previous line and before its
//     own line about that visit, which it prints whenever it took a branch,
//     so moves not yet reported can only be one visit in progress, at one
//     terminal, in one direction: the one the truck's next line reports.
// So at any moment the count is
//     c = base + du - dg + t
// with base the count after every move reported so far, du (dg) how many of
// the returns (takes) announced and not yet reported are done, and t the
// truck's unreported moves (positive for adds). For each terminal the model
// keeps a lower bound on du and dg ("forced done": a move once done stays
// done), and for the truck a forced minimum on t, an obligation on its next
// line. Every constraint narrows these bounds:
//   - a line printed under the terminal's lock ((GET), (PUT), truck line)
//     shows c exactly at that moment;
//   - a "leaves" line says that person's move is done;
//   - 0 <= c <= S holds at every moment (the semaphores guarantee it).
// The set of states kept is a box that contains every state a correct run
// can be in, so a line the box cannot explain is impossible; the box may
// hold states no run can reach, so some impossible traces still pass.
//
// Unlocked reads (the truck's threshold tests, STUCK checks, semaphore
// values) happen at an unknown moment of a window that ends at the line they
// explain. The model remembers, per terminal, the last moment at which each
// of the truck's thresholds was possible, which thresholds a silent truck
// visit could have missed since the truck's last line, and the range of
// counts over recent lines. All state is per terminal and per person; no
// line is kept.
#pragma once

#include "check_params.h"
#include "suffix_extremes.h"
#include "terminal_ledger.h"
#include "terminal_marks.h"
#include "trace_line.h"
#include "truck_rules.h"

#include <string>
#include <vector>

namespace tracecheck {

// Every check below returns true when the trace can still come from a
// correct run; otherwise it sets *err to the rule broken (one line, no
// newline) and returns false.

class CountModel {
  public:
    CountModel(const Params &params, const TerminalLedger &ledger, const TruckRules &truck);

    // What the model allocates per terminal (the depot's slot included) and
    // per person, for the memory check made before a trace is read.
    static std::size_t bytes_per_terminal() {
        return sizeof(Terminal) + 2 * TerminalMarks::bytes_per_terminal();
    }
    static std::size_t bytes_per_person() { return sizeof(Person); }

    // Around every change of the ledger or the truck's replay at terminal i
    // made by the line numbered `line`: before_change first, then the
    // change, then after_change.
    void before_change(int i, long long line);
    bool after_change(int i, long long line, const TraceLine &cause, std::string *err);

    // A (GET) or (PUT) line, before anything about it is recorded (before
    // before_change, which starts a new stretch of counts): its semaphore
    // value, read at some moment since the person's previous line.
    bool semaphore_read(const TraceLine &line, long long at, std::string *err);
    // The same line after before_change: its counts, printed under the lock.
    bool person_snapshot(const TraceLine &line, long long at, std::string *err);
    // After the (GET) or (PUT) line is recorded: the person waits at i now.
    void announced(const TraceLine &line, long long at);
    // A STUCK line: its unlocked reads since the person's (GET)/(PUT) line,
    // and that no line counted the person waiting before it.
    bool stuck(const TraceLine &line, long long at, std::string *err);
    // A "leaves" line, before it is recorded: the person's move is done.
    // Breaks no rule of its own.
    void person_leaves(const TraceLine &line, long long at);
    // After any person line: the person's next unlocked read starts here.
    void person_line_done(int person, long long at) { people_[person].window_start = at; }

    // A truck terminal line, before it is recorded: it reports the visit in
    // progress, whose tests had to choose its branch, and every terminal it
    // passed since its previous line had to let both tests miss.
    bool truck_visit(const TraceLine &line, long long at, std::string *err);
    // The same line, before it is recorded: its loop stopped, so its last
    // check failed, and with the line's count and load still past the
    // threshold only a person at that terminal can have made it fail.
    bool truck_stopped(const TraceLine &line, long long at, std::string *err);
    // The same line, after before_change and before it is recorded: the
    // counts kept for the moments since the truck's previous line may have
    // had any part of its moves done.
    void visit_reported(int i, bool adds, int moved);
    // The same line once recorded: its counts, printed under the lock.
    bool truck_snapshot(const TraceLine &line, long long at, std::string *err);
    // A (DEPOT) line or TRUCK end loop: no visit can be left unreported, and
    // the terminals passed since the previous truck line had to be silent.
    bool truck_elsewhere(const TraceLine &line, long long at, std::string *err);
    // After every truck line: a new window for the truck's tests begins.
    void truck_line_done(long long at);

  private:
    struct Range {
        long long lo, hi;
    };
    struct Terminal {
        int fu = 0, fg = 0; // returns and takes forced done among those pending

        // Last moment (2 * line, or 2 * line - 1 for "just before it") at
        // which the truck's tests could read at least S-1, at most 1, at
        // most S-2 bikes.
        long long high_seen = -1, le1_seen = -1, le_s2_seen = -1;

        // Since the truck's last line (epoch): could the count be S-2 or
        // less, 2 or more, and 2 or more at or after a moment of S-2 or less.
        long long epoch = -1;
        bool low = false, two = false, two_after_low = false;

        // The counts and the persons pending over the stretches between
        // changes, each kept by the line that ended it: lowest counts
        // (negated), highest counts and most persons since any line.
        SuffixMax<3> lowest, highest;
        SuffixMax<2> most_busy;

        // Lines showing as many persons waiting as could be; each one counts
        // every person there whose move is not done.
        long long saturated = 0, last_saturated = 0;

        // The latest line that changed the terminal's counts, for messages.
        long long changed_at = 0;
    };
    struct Person {
        long long window_start = 0; // its previous line
        long long announced_at = 0; // its (GET)/(PUT) line
        long long saturated_mark = 0;
        int waits_at = 0;   // the terminal it takes or returns a bike at, 0 if none; for messages
        bool takes = false; // at waits_at: a take, else a return
    };
    // The truck's visit in progress must have moved at least `min` bikes at
    // `terminal` (added if `adds`), as line `since` showed.
    struct Obligation {
        bool active = false;
        int terminal = 0;
        bool adds = false;
        int min = 0;
        long long since = 0;
        TraceLine shown{}; // line `since`, quoted in verdicts
    };

    // Counts at i with the truck's unreported moves left out (t = 0), before
    // clipping to 0..S.
    Range raw(int i) const;
    int busy(int i) const; // persons pending at i
    // What the truck's visit in progress can have moved at i by now.
    Range truck_now(int i) const;
    // The same for any moment since the truck's last line.
    Range truck_since_last_line(int i) const;
    // Whether the truck's test for adding (removing) at i could have read a
    // count that makes it act, at some moment since its last line.
    bool threshold_since_last_line(int i, bool adds) const;
    // The range of true counts at i over the moments since line `from`,
    // and the most persons pending there meanwhile (a range that holds
    // them, exactly them while few changes at i came since). `own` shifts the counts for a
    // pending move known not to be done in the whole window.
    // `truck_at_end`, when given, bounds the truck's unreported moves at the
    // line ending the window; they only grow within a visit.
    void window(int i, long long from, Range &counts, int &most_busy, Range own = {0, 0},
                const Range *truck_at_end = nullptr);

    bool normalize(int i, long long at, const TraceLine &cause, std::string *err);
    void oblige(int i, bool adds, long long min, long long at, const TraceLine &shown);
    bool snapshot(const TraceLine &line, Range t, long long at, std::string *err);
    bool silent_passes(int from, int to, const TraceLine &cause, std::string *err);
    bool silent_pass(int j, const TraceLine &cause, std::string *err);
    // Marks i in full_ and bare_ as its counts stand now.
    void refresh_marks(int i);
    void touch_epoch(int j);
    // Records that the counts `r` were possible at `moment` (none if
    // negative) and, if `in_window`, in the window since the truck's last
    // line.
    void note_range(Terminal &s, Range r, long long moment, bool in_window) const;
    // What the trace knows at i, for messages, in the trace's terms: the
    // count the reported moves leave, the persons whose moves may or may
    // not be done (with their lines), and, if `with_truck`, what the
    // truck's visit in progress may have moved there.
    // `moves` names the moves the count comes from.
    std::string explain(int i, bool with_truck = true,
                        const char *moves = "the moves reported so far") const;
    // "persons 1 and 3 (lines 20 and 24)": those between their (GET) line
    // (`takes`) or (PUT) line and leaving terminal i; empty if none.
    std::string pending(int i, bool takes) const;
    std::string truck_words(int i) const;
    // "its previous line (line 12)", or "the start" before the truck's first.
    std::string truck_previous() const;
    // What the standing obligation asks of the truck's next line, and the
    // line that set it, quoted.
    std::string owed() const;

    Params params_;
    const TerminalLedger &ledger_;
    const TruckRules &truck_;
    std::vector<Terminal> terminals_; // index 0 unused
    std::vector<Person> people_;
    Obligation obligation_;
    long long last_truck_line_ = 0;
    long long epoch_ = 0;
    // Terminals whose every count possible now is S-1 or more (full_), or 1
    // or less (bare_). A terminal no line has touched since the truck's
    // last line holds the same counts it held then; a silent pass of it
    // with a load that tests that threshold is then impossible, and one
    // that is not marked passes. So the passes worth checking are the
    // marked terminals, found without visiting the others.
    TerminalMarks full_, bare_;
};

} // namespace tracecheck
