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
//     That visit is at i only once the truck has passed every terminal
//     before i in its tour since its previous line, each without a line,
//     which it does only at a moment when both its tests there miss; where
//     the box allows no such moment so far, it has not passed, and its
//     visit moves nothing at i or after (truck_may_reach).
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
// Persons waiting. A person counts itself waiting (announce_waiting) only
// after its STUCK check, an unlocked read of the count after its (GET)
// ((PUT)) line: a taker that reads 0 bikes (a returner that reads S) prints
// its STUCK line first. So a line shows at most the pending persons whose
// move is not done, less those who cannot have passed the check yet: the
// "unchecked" ones, who printed no STUCK line in this wait and at whose
// terminal the box allowed no bike (no free slot) at any moment since their
// (GET) ((PUT)) line. Why no run counts an unchecked person: its check read
// the count at a moment of that window, before its own move; every count the
// box allows there was 0 (S), so it read 0 (S), so its next line is its
// STUCK line, and it announces itself only after printing it, which it has
// not. The box holds every count of every run at every moment (the ranges
// of the stretches between changes at the terminal, and the truck's visit
// in progress, which moves bikes there only before its own line there), so
// the window is checked at each change there: at the first one after which
// a bike (a free slot) may have been there, every unchecked taker (returner)
// there is freed at once, for good. A STUCK line from a person that was
// still unchecked is one no saturated line (below) counted, and one freed
// later only by the lines after the time it was freed.
//
// Unlocked reads (the truck's threshold tests, STUCK checks, semaphore
// values) happen at an unknown moment of a window that ends at the line they
// explain. The model remembers, per terminal, the last moment at which each
// of the truck's thresholds was possible, which thresholds a silent truck
// visit could have missed since the truck's last line, and the range of
// counts over recent lines. All state is per terminal and per person; of
// the lines only those a verdict would cite are kept, one or two per
// terminal and per person.
//
// The model is in three files: count_model.cpp (the box, and what every
// line updates in it), unlocked_reads.cpp (semaphore values and STUCK lines)
// and truck_thresholds.cpp (the checks of the truck's lines: its tests, its
// silent passes, its obligations). What a breach says is worded in
// verdict_words.cpp.
#pragma once

#include "breach.h"
#include "check_params.h"
#include "suffix_extremes.h"
#include "terminal_ledger.h"
#include "terminal_marks.h"
#include "trace_line.h"
#include "truck_rules.h"

#include <algorithm>
#include <vector>

namespace tracecheck {

// Every check below returns true when the trace can still come from a
// correct run; otherwise it sets *out to the rule broken and returns false.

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
    bool after_change(int i, long long line, const TraceLine &cause, Breach *out);

    // A (GET) or (PUT) line, before anything about it is recorded (before
    // before_change, which starts a new stretch of counts): its semaphore
    // value, read at some moment since the person's previous line.
    bool semaphore_read(const TraceLine &line, long long at, Breach *out);
    // The same line after before_change: its counts, printed under the lock.
    bool person_snapshot(const TraceLine &line, long long at, Breach *out);
    // After the (GET) or (PUT) line is recorded: the person waits at i now.
    void announced(const TraceLine &line, long long at);
    // A STUCK line: its unlocked reads since the person's (GET)/(PUT) line,
    // and that no line counted the person waiting before it.
    bool stuck(const TraceLine &line, long long at, Breach *out);
    // The person is no longer unchecked (after its STUCK line, or leaving).
    void checked(int person);
    // A "leaves" line, before it is recorded: the person's move is done.
    // Breaks no rule of its own.
    void person_leaves(const TraceLine &line, long long at);
    // After any person line: the person's next unlocked read starts here.
    void person_line_done(int person, long long at) { people_[person].previous_at = at; }

    // A truck terminal line, before it is recorded: it reports the visit in
    // progress, whose tests had to choose its branch, and every terminal it
    // passed since its previous line had to let both tests miss.
    bool truck_visit(const TraceLine &line, long long at, Breach *out);
    // The same line, before it is recorded: its loop stopped, so its last
    // check failed, and with the line's count and load still past the
    // threshold only a person at that terminal can have made it fail.
    bool truck_stopped(const TraceLine &line, long long at, Breach *out);
    // The same line, after before_change and before it is recorded: the
    // counts kept for the moments since the truck's previous line may have
    // had any part of its moves done.
    void visit_reported(int i, bool adds, int moved);
    // The same line once recorded: its counts, printed under the lock.
    bool truck_snapshot(const TraceLine &line, long long at, Breach *out);
    // A (DEPOT) line or TRUCK end loop: no visit can be left unreported, and
    // the terminals passed since the previous truck line had to be silent.
    bool truck_elsewhere(const TraceLine &line, long long at, Breach *out);
    // After every truck line: a new window for the truck's tests begins.
    void truck_line_done(long long at, const TraceLine &line);

    // Blames, in `b`, the line at terminal i that a line claiming more
    // bikes there than a run could have (`claims_more`), or fewer,
    // contradicts: the latest move there, if it came after the latest line
    // that showed its count and went the other way, or else that line.
    // Nothing when no line has touched the terminal: then only the start
    // contradicts.
    void blame(Breach &b, int i, bool claims_more) const;

  private:
    struct Range {
        long long lo, hi;
    };
    // A line as the trace has it, kept for a verdict that would cite it.
    struct Seen {
        long long number = 0; // 0 for none
        TraceLine line{};
        CitedLine as(Cause cause) const { return {number, line, cause}; }
    };
    // Moments: 2L is the moment line L is printed, 2L - 1 any moment between
    // line L - 1 and line L.
    static long long at_line(long long line) { return 2 * line; }
    static long long before_line(long long line) { return 2 * line - 1; }
    struct Terminal {
        // Of the persons pending there, how many returns and takes the
        // counts shown make done already.
        int returns_done = 0, takes_done = 0;

        // The last moment (2 * line, or 2 * line - 1 for "just before it")
        // at which the truck's tests could read a count that makes it
        // remove (S-1 or more), add (1 or less), or not remove (S-2 or less).
        long long removal_readable = -1, addition_readable = -1, no_removal_readable = -1;

        // Since the truck's last line (epoch): could the count be S-2 or
        // less (its removal test misses), 2 or more (its addition test
        // misses), and 2 or more at or after a moment of S-2 or less (both
        // miss, in the order the truck tests them).
        long long epoch = -1;
        bool removal_missable = false, addition_missable = false, both_missable = false;
        // Whether the unchecked persons there (below) are returners.
        bool unchecked_return = false;

        // The counts over the stretches between changes, each kept by the
        // line that ended it: lowest counts (negated) and highest counts
        // since any line.
        SuffixMax<3> lowest, highest;
        // For the semaphores, over the same stretches: the most bikes and
        // slots claimed (the settled count and every pending return, with
        // no take), and the fewest bikes not claimed (negated: the settled
        // count less every pending take).
        SuffixMax<2> most_used;
        SuffixMax<3> fewest_unclaimed;

        // Lines showing as many persons waiting as could be; each one counts
        // every person there whose move is not done and who is not
        // unchecked. The number is only ever compared for equality with
        // its value at an earlier line, so it may wrap: a wrap can only
        // hide a saturated line, never make one up.
        unsigned saturated = 0;
        // `saturated` when the unchecked persons there were last freed.
        unsigned saturated_when_freed = 0;
        Seen last_saturated;

        // The unchecked persons pending there, all takers or all returners
        // (a terminal cannot be both empty and full), and how many times
        // they were freed since the start.
        int unchecked = 0, unchecked_freed = 0;

        // For verdicts: the latest line that showed the terminal's count
        // under its lock, and the latest move reported there; the later of
        // the two is the latest line that changed its counts.
        Seen shown, moved;
        // How many moves persons had done there at least when `shown` was
        // printed: the moves reported and those its counts forced done.
        long long shown_done = 0;
        // The truck's latest line about a visit there, 0 before its first.
        long long truck_visit = 0;
    };
    struct Person {
        // Its previous line (0 before its first), a "leaves" line at the
        // terminal of `announced` whenever there is one.
        long long previous_at = 0;
        Seen announced; // its latest (GET)/(PUT) line
        unsigned saturated_mark = 0;
        bool pending = false; // between `announced` and leaving
        // While unchecked, its terminal's unchecked_freed at its (GET)
        // ((PUT)) line: it is unchecked until that count moves. -1 once it
        // is not.
        int unchecked = -1;
    };
    // The truck's visit in progress must have moved at least `owed.least`
    // bikes at `owed.terminal`, as line `since` showed.
    struct StandingObligation {
        bool active = false;
        Obligation owed;
        Seen since;
    };

    // Counts at i with the truck's unreported moves left out (t = 0), before
    // clipping to 0..S.
    Range raw(int i) const {
        const TerminalTally &t = ledger_.at(i);
        const Terminal &s = terminals_[i];
        const long long base = ledger_.settled(i);
        return {base + s.returns_done - t.getting, base + t.putting - s.takes_done};
    }
    // Persons pending at i.
    int busy(int i) const { return ledger_.at(i).getting + ledger_.at(i).putting; }
    // What the truck's visit in progress can have moved at i by now.
    Range truck_now(int i) const;
    // Whether the truck can have come to i since its previous line.
    bool truck_may_reach(int i) const;
    // Whether the truck can have passed j without a line since then.
    bool passable(int j) const;
    // The terminal at `position` (1 for the next) of the truck's tour from
    // its previous line on.
    int tour_terminal(int position) const;
    // The same for any moment since the truck's last line.
    Range truck_since_last_line(int i) const;
    // Whether the truck's test for adding (removing) at i could have read a
    // count that makes it act, at some moment since its last line.
    bool threshold_since_last_line(int i, bool adds) const;
    // Whether the truck can have had a bike or slot at i claimed, or a move
    // there not yet posted, at some moment since line `from`, with `truck`
    // what its visit in progress can have moved there by now (truck_now).
    bool truck_in_flight_since(int i, long long from, Range truck) const;
    // The range of true counts at i over the moments since line `from` (a
    // range that holds them, exactly them while few changes at i came
    // since). `own` shifts
    // the counts for a pending move known not to be done in the whole
    // window. `truck_at_end`, when given, bounds the truck's unreported
    // moves at the line ending the window; they only grow within a visit.
    Range window(int i, long long from, Range own = {0, 0},
                 const Range *truck_at_end = nullptr) const;

    bool normalize(int i, long long at, const TraceLine &cause, Breach *out);
    void note_range(Terminal &s, Range r, long long moment, bool in_window) const;
    void touch_epoch(int j);
    void free_unchecked(int i, Range moved = {0, 0});
    void free_all_unchecked(Terminal &s);
    // Whether the person, pending at i, is unchecked, and the counter that
    // frees it.
    bool still_unchecked(const Person &who, int i) const;
    void refresh_marks(int i);
    void oblige(int i, bool adds, long long least, long long at, const TraceLine &shown);
    bool snapshot(const TraceLine &line, Range truck, long long at, Breach *out);
    // The most moves persons can have done at the line's terminal by the
    // line (a (GET), (PUT) or truck line about to be recorded), given its
    // count and the truck's part of it.
    long long most_done(const TraceLine &line, Range truck) const;
    bool silent_passes(int from, int to, Breach *out);
    bool silent_pass(int j, Breach *out);

    // A breach of `rule` at terminal i, with what the trace knows there: the
    // count the reported moves leave, the persons whose moves may or may not
    // be done (with their lines), and, if `with_truck`, what the truck's
    // visit in progress may have moved there, or the line that binds it to
    // another terminal, which the faulty line then contradicts too.
    Breach breach(Rule rule, int i, bool with_truck) const;
    // The truck's previous line joins the lines cited, if there is one.
    void cite_truck_previous(Breach &b) const;

    Params params_;
    const TerminalLedger &ledger_;
    const TruckRules &truck_;
    std::vector<Terminal> terminals_; // index 0 unused
    std::vector<Person> people_;
    StandingObligation obligation_;
    // The line that set the latest obligation, met or not: a verdict that
    // blames it says that only the truck's visit in progress explained it.
    long long obliged_at_ = 0;
    CitedLine truck_previous_{0, {}, Cause::TruckPrevious}; // number 0 before its first
    long long epoch_ = 0;
    // Terminals whose every count possible now is S-1 or more (full_), or 1
    // or less (bare_). A terminal no line has touched since the truck's
    // last line holds the same counts it held then; a silent pass of it
    // with a load that tests that threshold is then impossible, and one
    // that is not marked passes. So the passes worth checking are the
    // marked terminals, found without visiting the others.
    TerminalMarks full_, bare_;
    // truck_may_reach(): in epoch reach_epoch_, the truck can have passed
    // every terminal before place reach_passed_ of its tour.
    mutable long long reach_epoch_ = -1;
    mutable int reach_passed_ = 1;
};

// Called for every line, so defined here, where every file of the model can
// inline them.

// Records that the counts `r` were possible at `moment` (none if negative)
// and, if `in_window`, in the window since the truck's last line.
inline void CountModel::note_range(Terminal &s, Range r, long long moment, bool in_window) const {
    const long long slots = params_.slots;
    const long long lo = std::max(0LL, r.lo), hi = std::min(slots, r.hi);
    if (lo > hi)
        return;
    if (moment >= 0) {
        if (hi >= slots - 1)
            s.removal_readable = moment;
        if (lo <= 1)
            s.addition_readable = moment;
        if (lo <= slots - 2)
            s.no_removal_readable = moment;
    }
    if (in_window) {
        const bool two = hi >= 2;
        s.removal_missable = s.removal_missable || lo <= slots - 2;
        s.addition_missable = s.addition_missable || two;
        s.both_missable = s.both_missable || (s.removal_missable && two);
    }
}

// Starts terminal j's window since the truck's last line, if this is the
// first time it is touched in it.
inline void CountModel::touch_epoch(int j) {
    Terminal &s = terminals_[j];
    if (s.epoch == epoch_)
        return;
    // The window since the truck's last line starts with the range that
    // lasted until then.
    s.epoch = epoch_;
    s.removal_missable = s.addition_missable = s.both_missable = false;
    note_range(s, raw(j), -1, true);
}

// Frees the unchecked persons at i if the counts the box allows there now
// (widened by `moved`, moves of the truck's visit just reported that may
// have been done at any moment since its previous line) or the truck's
// visit in progress give a taker a bike, or a returner a free slot, at a
// moment since the last call. Called at every change at i, before and
// after it: between two changes the box there stays the same, and the
// truck moves bikes there only in its visit in progress.
inline void CountModel::free_unchecked(int i, Range moved) {
    Terminal &s = terminals_[i];
    if (s.unchecked == 0)
        return;
    const Range r = raw(i), t = truck_since_last_line(i);
    if (s.unchecked_return ? r.lo + t.lo + moved.lo <= params_.slots - 1
                           : r.hi + t.hi + moved.hi >= 1)
        free_all_unchecked(s);
}

inline void CountModel::free_all_unchecked(Terminal &s) {
    s.unchecked = 0;
    ++s.unchecked_freed;
    s.saturated_when_freed = s.saturated;
}

inline bool CountModel::still_unchecked(const Person &who, int i) const {
    return who.pending && who.unchecked >= 0 && who.unchecked == terminals_[i].unchecked_freed;
}

// Marks i in full_ and bare_ as its counts stand now.
inline void CountModel::refresh_marks(int i) {
    const Range r = raw(i);
    const long long lo = std::max(0LL, r.lo), hi = std::min<long long>(params_.slots, r.hi);
    full_.set(i, lo <= hi && lo >= params_.slots - 1);
    bare_.set(i, lo <= hi && hi <= 1);
}

} // namespace tracecheck
