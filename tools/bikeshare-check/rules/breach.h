// A broken rule as a value: which line breaks which rule, the terminal and
// persons it is about, the lines it rests on (each with its thread and what
// it did) and the figures it compares.
//
// The rules fill one in and stop; verdict_words.h is the one place that
// says it in words, for standard output and for the report page alike.
// Nothing reads the words back: whoever needs a line, a person or a figure
// of the verdict takes it from here.
#pragma once

#include "check_params.h"
#include "terminal_ledger.h"
#include "trace_line.h"

#include <optional>
#include <string>
#include <vector>

namespace tracecheck {

// Which rule a line breaks. The comment of each says which figures of the
// Breach it fills in; `faulty`, the line itself, is there whenever the line
// is a trace line.
enum class Rule : unsigned char {
    // Reading the trace.
    CutLine,       // the last line has no newline
    NotATraceLine, // text, and `ending`: what it ends with

    // Where the end of the run and its report may come.
    ReportBeforeEnd,    // a report line before TRUCK end loop
    EndBeforeStop,      // TRUCK end loop before `person` stopped; `progress`
    EndsBeforeTruckEnd, // the trace ends first; `person` (-1 if every one stopped), `progress`
    EndsInReport,       // the trace ends first; `report_next`

    // Each person's trips (person_rules.h).
    PersonUnknown,            // no such person; params.persons
    PersonTerminalOutOfRange, // params.terminals
    PersonBikesOutOfRange,    // params.slots
    PersonSemaphoreOutOfRange,
    PersonAfterStop,
    PersonUnexpectedLine, // `progress`: what the person is doing
    PersonExtraTrip,      // `progress`
    PersonWrongStart,     // `progress`: where its last trip ended
    PersonSecondStuck,
    PersonRideBack,
    PersonEarlyStop, // `progress`

    // The truck's replay (truck_rules.h). `load` and `depot` are the
    // truck's and the depot's bikes before the line.
    TruckWithoutPersons,
    TruckNegativeMove,
    TruckTerminalOutOfRange, // params.terminals
    TruckTourOrder,          // previous_terminal, load, depot
    TruckRemovesOverThree,   // load
    TruckHoldsOverFour,      // load
    TruckAddsEmpty,
    TruckAddsMoreThanHeld, // load
    TruckLeftMismatch,     // load, expected
    DepotNotTerminalZero,
    DepotWithPersons,
    DepotMovesNothing,
    DepotGetOverOne,       // load
    DepotGetMoreThanThere, // depot
    DepotGetOverTwo,       // load, load_after
    DepotGetStopsEarly,    // load, load_after, depot_after
    DepositAtTwoOrLess,    // load
    DepositLeavesNotTwo,   // load, load_after
    DepotCountMismatch,    // depot, expected
    DepotLeftMismatch,     // expected
    TruckEndsWithoutDepot, // load, depot

    // The report (report_rules.h).
    ReportAfterTotal,
    ReportRunningLine,     // a person or truck line after TRUCK end loop; `report_next`
    ReportOutOfOrder,      // `report_next`
    ReportWrongTerminal,   // `report_next`
    ReportBikesOutOfRange, // params.slots
    ReportCountMismatch,   // expected, tally
    TotalTownMismatch,     // expected: the terminal lines' sum
    TotalDepotMismatch,    // expected
    TotalTruckMismatch,    // expected
    TotalSumMismatch,      // expected

    // The count rules (count_model.h). `view` is what they knew of the
    // terminal; the lines it names are among `cited`.
    CountOutOfBand,      // below (else above S), view
    CountAboveSlots,     // params.slots
    CountShown,          // least..most, view
    WaitingNegative,     //
    WaitingNobody,       // view.takers + view.returners == 0
    WaitingTooMany,      // most: persons who could be waiting; view
    WaitingTooManyDone,  // most, view (its takes and returns done)
    WaitingBeforeCheck,  // most, view (its unchecked persons); the Unchecked lines
    WaitingTooFew,       // least, most: the moves done since; the Shown line
    SemaphoreFreeSlots,  // least..most, counts_least..counts_most, expected: the most bikes
                         // and claimed slots, claims: 1 if the truck's claim counts, else 0
    SemaphoreUnclaimed,  // the same, expected: the fewest bikes not claimed
    StuckAfterSaturated, // the Saturated and Announced lines
    StuckNotEmpty,       // counts_least..counts_most since the Announced line
    StuckNotFull,        // the same
    StuckCount,          // the same
    SilentPassEmpty,     // terminal: the one passed; load; view
    SilentPassFull,      // the same
    SilentPass,          // the same
    ObligationUnmet,     // the Obligation line; obligation
    ObligationLeftOver,  // the same, at a (DEPOT) line or TRUCK end loop
    RemoveThreshold,     // view
    AddThreshold,        // two_slots, view
    TruckLoopStops,      //

    // The exact search (state_search.h): no run prints the line here.
    ExactFigure,     // figure: the one figure off; values: what a run could show
    ExactOtherLine,  // could: the lines a run could print here instead
    ExactNextLine,   // could: the thread's possible next lines
    ExactNoLineNext, // doing: what the thread could be doing
};

// How the line named was found.
enum class DecidedBy : unsigned char {
    // The exact search followed every run up to the line before: no run
    // prints the lines before it and this one.
    ExactSearch,
    // The rules alone: no run prints the trace up to this line, but an
    // earlier line may already be one no run prints.
    Rules,
};

// How far the exact search followed a trace, for a verdict to say how it
// was decided.
struct SearchReach {
    enum class Kind : unsigned char {
        Followed, // every run, through every line so far
        TooLarge, // the network is too large for the search: it never ran
        GaveUp,   // it gave up after line `after`, its states outgrowing its bound
        Off,      // it was not asked (the rules alone, as tests ask)
    };
    Kind kind = Kind::Off;
    long long after = 0;
};

// Why a verdict cites a line.
enum class Cause : unsigned char {
    PendingTake,    // a (GET) line whose take may be done or not
    PendingReturn,  // a (PUT) line whose return may be done or not
    TruckPrevious,  // the truck's previous line; its visit in progress came after it
    Obligation,     // a line that only the truck's visit in progress explains
    Saturated,      // a line that counted waiting every person there whose move was not done
    Announced,      // the person's own (GET) or (PUT) line, where its wait began
    Unchecked,      // a (GET) ((PUT)) line since which the terminal never held a bike (a free slot)
    PersonPrevious, // the person's previous line, after which it read the semaphore
    Recent,         // one of the latest lines about the terminal
    ThreadPrevious, // the thread's previous line
    Shown,          // the latest line that showed the terminal's count under its lock
    Moved,          // the latest move reported at the terminal since then
    Replayed,       // the truck's latest line that changed its load, or the depot's count
};

// One line a verdict rests on.
struct CitedLine {
    long long number = 0;
    TraceLine line{}; // whose it is and what it did, as the trace has it
    Cause cause = Cause::Shown;
    // The faulty line contradicts this one: either of the two is wrong.
    bool blamed = false;
    // Only the truck's visit in progress explains this line: a take where
    // it must have brought the bike, a return where it must have made room,
    // or a count it must have changed.
    bool obliged = false;
};

// Where a person is in its trips.
enum class PersonPhase : unsigned char { Standing, Getting, Riding, Putting, Stopped };
struct PersonProgress {
    PersonPhase phase = PersonPhase::Standing;
    bool stuck = false; // a STUCK line seen in the current wait
    int terminal = 0;   // where it stands or waits, or rode from; 0 before its first trip
    int trips = 0;      // trips made
    int quota = 0;      // trips it makes in all
};

// What the report needs next.
struct ReportNext {
    enum class Part : unsigned char { Banner, Terminal, Total, End };
    Part part = Part::Banner;
    int terminal = 0; // for Part::Terminal
};

// What the count rules knew of a street terminal when they judged a line:
// the count its reported moves leave, the persons whose moves may or may
// not be done, and what the truck's visit in progress may have moved there.
struct TerminalView {
    long long settled = 0;                // bikes once every move reported so far is counted
    bool this_included = false;           // the faulty line's own move is among them
    long long latest = 0;                 // the latest line that changed its counts, 0 if none
    int takers = 0, returners = 0;        // persons between (GET) ((PUT)) and leaving
    int takes_done = 0, returns_done = 0; // how many of their moves the counts shown make done
    // Of them, those who cannot have passed their STUCK check yet: no bike
    // (no free slot) was there at any moment since their line.
    int unchecked_takers = 0, unchecked_returners = 0;
    // Whether the truck's part is told: what its visit in progress may have
    // moved there (removals negative), or, when an Obligation line is cited
    // with Breach::obligation at another terminal, that it is bound there.
    bool truck_told = false;
    long long truck_least = 0, truck_most = 0;
    // A terminal before this one in the truck's tour that it cannot have
    // passed without a line since its previous line, so that its visit in
    // progress is not here yet; 0 if none.
    int truck_stopped_at = 0;
};

// What a line that is no trace line ends with, when that is what keeps it
// from being one: a carriage return (a trace saved with CRLF line endings)
// and spaces or tabs after the last character.
struct LineEnding {
    bool carriage_return = false;
    int spaces = 0, tabs = 0;
    // Without them, the line is a trace line.
    bool trace_line_without = false;
};

// What the truck's next line owes.
struct Obligation {
    int terminal = 0;
    bool adds = false;
    int least = 0; // bikes at least
};

struct Breach {
    explicit Breach(Rule r = Rule::CutLine) : rule(r) {}

    Rule rule;
    long long line = 0; // the line that breaks it (one past the last for a trace cut short)
    DecidedBy decided_by = DecidedBy::Rules;
    SearchReach reach;               // how far the exact search followed the trace before it
    Params params;                   // the arguments the trace was checked with
    std::optional<TraceLine> faulty; // line `line` as parsed, if it is a trace line
    std::string text;                // NotATraceLine: its first bytes, as read
    bool text_cut = false;           // more bytes followed those
    LineEnding ending;               // NotATraceLine

    int terminal = 0; // the street terminal it is about, 0 if none
    int person = -1;  // the person it is about, -1 if none

    // The lines it rests on.
    std::vector<CitedLine> cited;

    // Figures; each rule uses those its comment names.
    long long expected = 0;                      // the one figure a run shows there
    long long least = 0, most = 0;               // the figures a run could show there
    long long counts_least = 0, counts_most = 0; // the terminal's counts over a window
    long long claims = 0;                        // moves in flight
    int load = 0, depot = 0, load_after = 0, depot_after = 0;
    int previous_terminal = 0;
    bool below = false, two_slots = false;
    PersonProgress progress;
    ReportNext report_next;
    TerminalTally tally;
    TerminalView view;
    Obligation obligation;
    int figure = 0;                 // ExactFigure: its index in TraceLine::v
    std::vector<long long> values;  // ExactFigure
    std::vector<TraceLine> could;   // ExactOtherLine, ExactNextLine
    std::vector<std::string> doing; // ExactNoLineNext, in the model's words

    // Other arguments the lines up to this one (the whole trace, if
    // `fits_whole_trace`) were checked again with and break no rule with:
    // the hint that the trace may come from a run of other arguments.
    std::vector<Params> fits;
    bool fits_whole_trace = false;

    // The first line cited for `cause`, if any.
    const CitedLine *cited_for(Cause cause) const;
    // The lines the faulty line contradicts, earliest first.
    std::vector<const CitedLine *> blamed() const;
    // Every person the verdict is about: the faulty line's, `person` and
    // those of the lines it cites, smallest first.
    std::vector<int> persons() const;
};

// A broken rule's return: stores `what` and returns false, so that a rule
// reads `return broken(out, b);`.
inline bool broken(Breach *out, Breach what) {
    *out = std::move(what);
    return false;
}

} // namespace tracecheck
