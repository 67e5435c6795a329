// The running program as a state machine: every state the threads of
// src/ can be in between two of their steps, and the steps that lead from
// one to the next, for networks small enough to hold each state in a few
// hundred bytes.
//
// DESIGN. One state holds everything the threads share and every thread's
// place in its code, as in model/bikeshare.pml:
//   - per street terminal: nb_bikesParked, sem_BikeFree, sem_FreeSlot
//     (nb_P_waiting is the number of persons between their
//     announce_waiting and their complete_take or complete_put there, so
//     it is counted from the persons, not stored);
//   - the truck: where it is in trucks(), the terminal it visits, n_bike
//     and the bikes moved so far in this visit;
//   - per person: where it is in Persons(), the terminal it stands or acts
//     at, the one value it has read and not printed yet, and, while a
//     semaphore read of its is pending (see below), the range of values
//     that read could still return.
// What every state agrees on, because the trace says it, is kept once
// outside the states (the Context): the trips each person has completed and
// the depot's count.
//
// A step is one indivisible action of the program: an atomic load of a
// count, a semaphore wait, try or post, the changes made under one terminal
// lock, or the taking of a line's place in the output. A section under a
// lock is one step: the lock only makes its changes indivisible. A step that
// takes a line's place is a printing step; every other step is silent. Each
// step below names the function of src/ it stands for. Choices the program
// draws at random (a person's first terminal, each destination) are free.
// Sleeps have no step: in a model without time any thread can already be
// delayed for any number of the others' steps.
//
// Two steps the program makes separately are made as one here, because
// nothing can tell them apart: a load whose value the code then ignores (the
// truck's remove test with 4 on board, its add test with none), and a
// person's destination draw, which is its own and is taken together with
// its next step, the read of the destination's bike semaphore.
//
// Pending reads (Options::lazy_reads). The sem_getvalue before a (GET) or
// (PUT) line reads a semaphore whose value only that line shows. Instead of
// a step that happens at one moment, the person then keeps the range of
// values the semaphore has held since its previous line (for a rider, one
// range per terminal it may ride to; before a first trip, one per
// terminal), widened at every step that changes the semaphore; its line may
// show any value of the range. A semaphore moves by one at a step, so the
// range is exactly the set of values the read could have returned, and the
// person has no silent step before its line at all. docs/exact-search.md
// proves that the model prints the same traces either way.
#pragma once

#include "check_params.h"
#include "trace_line.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tracecheck {

// The shared things one step can read or write: per street terminal i its
// count, its two semaphores and its waiting count, and personsFinished.
class Resources {
  public:
    static constexpr int kMaxTerminals = 31;
    enum Kind { kParked, kBikeSem, kSlotSem, kWaiting };

    void add(Kind kind, int terminal) { set(4 * (terminal - 1) + kind); }
    void add_finished() { set(4 * kMaxTerminals); }
    Resources &operator|=(const Resources &o) {
        bits_[0] |= o.bits_[0];
        bits_[1] |= o.bits_[1];
        return *this;
    }
    bool meets(const Resources &o) const {
        return (bits_[0] & o.bits_[0]) != 0 || (bits_[1] & o.bits_[1]) != 0;
    }
    bool empty() const { return bits_[0] == 0 && bits_[1] == 0; }

  private:
    void set(int bit) { bits_[bit >> 6] |= std::uint64_t{1} << (bit & 63); }
    std::uint64_t bits_[2] = {0, 0};
};

// What a step, or a run of steps, may read and write.
struct Footprint {
    Resources reads, writes;
    Footprint &operator|=(const Footprint &o) {
        reads |= o.reads;
        writes |= o.writes;
        return *this;
    }
    // Whether the order of the two can matter: one writes what the other
    // reads or writes.
    bool conflicts(const Footprint &o) const {
        return writes.meets(o.reads) || writes.meets(o.writes) || reads.meets(o.writes);
    }
};

// What one state of the model shows: every street terminal's counts, the
// truck, and what each person is doing.
struct StateView {
    struct Terminal {
        int bikes = 0;      // nb_bikesParked
        int bikes_free = 0; // sem_BikeFree: bikes not yet claimed
        int slots_free = 0; // sem_FreeSlot: free slots not yet claimed
        int waiting = 0;    // nb_P_waiting
    };
    std::vector<Terminal> terminals; // terminal i at i - 1
    int truck_terminal = 0;          // the terminal the truck visits or tests, 0 between tours
    int truck_load = 0;
    // Bikes in the depot: the state does not hold them (the Context does),
    // the witness replays its lines.
    int depot = 0;
    struct Person {
        // Where it stands, acts or rode from; 0 before its first trip and
        // after its last.
        int terminal = 0;
        std::string doing; // as ProgramModel::doing() says
    };
    std::vector<Person> persons;
    std::string truck; // what the truck does, as ProgramModel::doing() says
};

class ProgramModel {
  public:
    // The states of one network are packed in `words()` 64-bit words.
    using Word = std::uint64_t;
    // Networks of more persons are left to the rules: with many persons
    // waiting at one terminal the orders in which they can claim its bikes
    // are too many to follow line by line in good time.
    static constexpr int kMaxPersons = 24;
    static constexpr int kMaxStateBytes = 512;

    struct Options {
        // Pending reads, above.
        bool lazy_reads = true;
        // Persons past their stop line differ only in whether they have
        // counted themselves finished yet, and nothing but the count shows
        // which: a state keeps the count, as the lowest-numbered of them
        // counted, so that the orders of their counting are one state.
        bool merge_finished = true;
    };

    explicit ProgramModel(const Params &params) : ProgramModel(params, Options{}) {}
    ProgramModel(const Params &params, Options options);

    // Whether the network has at most kMaxPersons persons, a state of it
    // fits kMaxStateBytes bytes and its counts a byte each.
    static bool fits(const Params &params);
    int words() const { return words_; }
    const Options &options() const { return options_; }

    // The state before any thread has taken a step.
    void initial(Word *out) const;

    // Appends to `out` every state one silent step leads to from `s`,
    // words() words each: of every thread, or of `thread` alone (a person,
    // or persons() for the truck).
    void silent_steps(const Word *s, std::vector<Word> &out) const;
    void thread_steps(const Word *s, int thread, std::vector<Word> &out) const;

    // The state after the printing step that prints `line`, when the thread
    // of `line` is at a step that prints exactly it in state `s`.
    bool print(const Word *s, const TraceLine &line, Word *out) const;

    // A line `thread` can print next in state `s`: the line, and for a
    // (GET) or (PUT) line whose semaphore read is pending, every value from
    // sem_lo to sem_hi in its place (otherwise both are the value shown).
    struct NextLine {
        TraceLine line;
        int sem_lo = 0, sem_hi = 0;
    };
    // Appends every line `thread` can print next in `s`: none while it is
    // at a silent step; one, or for a pending read one per terminal it may
    // stand or arrive at.
    void next_lines(const Word *s, int thread, std::vector<NextLine> &out) const;

    // What `thread` is doing in state `s`, in words: "waits for a bike at
    // terminal 2", "visits terminal 3".
    std::string doing(const Word *s, int thread) const;

    // Records in the Context a line every state has printed.
    void commit(const TraceLine &line);

    // --- In words and figures, for the witness (program_narration.cpp).
    //
    // The silent step `thread` took from `before` to `after`: "person 0
    // claims a bike at terminal 1 (sem_BikeFree[1] now 1)".
    std::string step_text(const Word *before, const Word *after, int thread) const;
    // The semaphore read that a (GET) or (PUT) line (`kind`) of `person`
    // at `terminal` shows, made at a moment it held `value`; `first` for a
    // person before its first trip, who stands where the driver's draw put
    // it.
    static std::string read_text(int person, LineKind kind, int terminal, int value, bool first);
    // The value of the semaphore that a (GET) (or (PUT)) line at terminal
    // i shows, in state `s`.
    int read_semaphore(const Word *s, LineKind kind, int i) const;
    // Whether `thread` is a person about to count itself finished in `s`.
    bool finishing(const Word *s, int thread) const;
    StateView view(const Word *s) const;

    int persons() const { return params_.persons; }
    const Params &params() const { return params_; }
    // Bikes parked at street terminal i, and on the truck, in state `s`;
    // bikes in the depot.
    int parked(const Word *s, int i) const;
    int truck_load(const Word *s) const;
    // Whether the truck is at its check between two tours.
    bool truck_at_check(const Word *s) const;
    int depot() const { return depot_; }

    // --- What steps touch (program_footprint.cpp), for the search's
    // demand rule (docs/exact-search.md).
    //
    // The next step of `thread` in `s`, when it is silent; empty when its
    // next step prints or it has none.
    Footprint next_footprint(const Word *s, int thread, bool thresholds) const;
    // Every silent step `thread` may take from `s` before it prints its
    // next line, or more. With `thresholds`, a truck test whose outcome no
    // person's pending move can change reads nothing, and a terminal where
    // no test can start a visit is not written.
    Footprint future_footprint(const Word *s, int thread, bool thresholds) const;
    // The printing step of `line` by its thread from `s` (0 for a line
    // whose figures come from the thread alone); with no `line`, of any
    // line the thread may print next.
    Footprint print_footprint(const Word *s, int thread, const TraceLine *line) const;
    // Whether `thread`'s next line in `s`, after its silent steps, can be
    // of the kind of `line` and about its terminal: if not, no run goes on
    // from `s` to print `line` next.
    bool may_print_next(const Word *s, const TraceLine &line) const;

  private:
    // Byte offsets into a state.
    int parked_at(int i) const { return 3 * (i - 1); }
    int bike_sem_at(int i) const { return 3 * (i - 1) + 1; }
    int slot_sem_at(int i) const { return 3 * (i - 1) + 2; }
    int truck_at() const { return 3 * params_.terminals; }
    int person_at(int p) const { return truck_at() + 4 + person_bytes_ * p; }
    // Where person p's range of a pending read of terminal i's semaphore
    // is kept: range_bytes_ bytes, lo then hi (a nibble each when one byte).
    int range_at(int p, int i) const { return person_at(p) + 3 + range_bytes_ * (i - 1); }

    int waiting(const std::uint8_t *b, int i) const;
    int finished(const std::uint8_t *b) const;
    // The truck's move on from terminal i, its visit done: the next
    // terminal, or the depot stop.
    void visit_done(std::uint8_t *b) const;
    void person_steps(const Word *s, int p, std::vector<Word> &out) const;
    void truck_steps(const Word *s, std::vector<Word> &out) const;
    // The depot stop's line, if it moves bikes.
    std::optional<TraceLine> depot_line(int load) const;
    bool print_person(std::uint8_t *b, const TraceLine &line) const;
    bool print_truck(std::uint8_t *b, const TraceLine &line) const;

    // Pending reads: the range kept, set anew, and widened by a step that
    // changed terminal i's semaphores.
    void range(const std::uint8_t *b, int p, int i, int *lo, int *hi) const;
    void set_range(std::uint8_t *b, int p, int i, int lo, int hi) const;
    void clear_ranges(std::uint8_t *b, int p) const;
    void semaphores_changed(std::uint8_t *b, int i) const;
    // With merge_finished: of the persons past their stop line, as many as
    // have counted themselves, the lowest-numbered, are the ones counted.
    void order_finished(std::uint8_t *b) const;
    // A person's next step and its steps until its next line, from where
    // it is and its terminal; kept in tables for every pair.
    Footprint person_next(int step, int at) const;
    Footprint person_future(int step, int at) const;
    void person_footprints();
    std::vector<Footprint> person_next_, person_future_;

    // The pending moves at each terminal, for the truck's thresholds: takes
    // and puts still to come before their persons' next lines; and the
    // counts terminal i can have until the next line, given them.
    void pending_moves(const std::uint8_t *b, std::vector<int> &takes,
                       std::vector<int> &puts) const;
    void count_band(const std::uint8_t *b, int i, const std::vector<int> &takes,
                    const std::vector<int> &puts, int *lo, int *hi) const;
    // Whether the truck's check could find every person finished before
    // the next line: all are about to count themselves or have.
    bool end_decidable(const std::uint8_t *b) const;

    Params params_;
    Options options_;
    int range_bytes_;
    int person_bytes_;
    int words_;
    // The Context.
    std::vector<int> trips_;
    int depot_ = 0;
};

} // namespace tracecheck
