// The running program as a state machine: every state the threads of
// src/ can be in between two of their steps, and the steps that lead from
// one to the next, for networks small enough to hold each state in a few
// bytes.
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
//     at, and the one value it has read and not printed yet.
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
#pragma once

#include "check_params.h"
#include "trace_line.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tracecheck {

class ProgramModel {
  public:
    // The states of one network are packed in `words()` 64-bit words.
    using Word = std::uint64_t;
    static constexpr int kMaxWords = 8;

    explicit ProgramModel(const Params &params);

    // Whether a state of this network fits kMaxWords words.
    static bool fits(const Params &params);
    int words() const { return words_; }

    // The state before any thread has taken a step.
    void initial(Word *out) const;

    // Appends to `out` every state one silent step leads to from `s`,
    // words() words each.
    void silent_steps(const Word *s, std::vector<Word> &out) const;

    // The state after the printing step that prints `line`, when the thread
    // of `line` is at a step that prints exactly it in state `s`.
    bool print(const Word *s, const TraceLine &line, Word *out) const;

    // The line `thread` (a person, or persons() for the truck) prints next
    // in state `s`, when it is at a printing step.
    std::optional<TraceLine> next_line(const Word *s, int thread) const;

    // What `thread` is doing in state `s`, in words: "waits for a bike at
    // terminal 2", "visits terminal 3".
    std::string doing(const Word *s, int thread) const;

    // Records in the Context a line every state has printed.
    void commit(const TraceLine &line);

    int persons() const { return params_.persons; }
    // Bikes parked at street terminal i, and on the truck, in state `s`;
    // bikes in the depot.
    int parked(const Word *s, int i) const;
    int truck_load(const Word *s) const;
    int depot() const { return depot_; }

  private:
    // Byte offsets into a state.
    int parked_at(int i) const { return 3 * (i - 1); }
    int bike_sem_at(int i) const { return 3 * (i - 1) + 1; }
    int slot_sem_at(int i) const { return 3 * (i - 1) + 2; }
    int truck_at() const { return 3 * params_.terminals; }
    int person_at(int p) const { return truck_at() + 4 + 3 * p; }

    int waiting(const std::uint8_t *b, int i) const;
    int finished(const std::uint8_t *b) const;
    // The truck's move on from terminal i, its visit done: the next
    // terminal, or the depot stop.
    void visit_done(std::uint8_t *b) const;
    void person_steps(const Word *s, int p, std::vector<Word> &out) const;
    void truck_steps(const Word *s, std::vector<Word> &out) const;
    // The depot stop's line, if it moves bikes.
    std::optional<TraceLine> depot_line(int load) const;

    Params params_;
    int words_;
    // The Context.
    std::vector<int> trips_;
    int depot_ = 0;
};

} // namespace tracecheck
