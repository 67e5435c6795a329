// The exact check for small networks: every state the program can be in
// after printing the lines read so far, advanced line by line.
//
// DESIGN. After each line the search holds the frontier: every state of the
// ProgramModel that some run reaches by printing exactly the lines read so
// far, followed by any number of silent steps. The next line is possible
// if and only if some state of the frontier is at a step that prints it;
// the states after that step, closed again under silent steps, are the next
// frontier. So a line is rejected exactly when no run could print it after
// the lines before it. The frontier is a set, so its size is bounded by the
// network (terminals, persons, slots), never by the trace's length; the
// bound given to the search caps it, and a frontier that outgrows it ends
// the search (active() turns false) and leaves the trace to the rules.
#pragma once

#include "breach.h"
#include "check_params.h"
#include "program_model.h"
#include "state_set.h"
#include "trace_line.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace tracecheck {

class StateSearch {
  public:
    // The most states a frontier may hold.
    static constexpr std::size_t kMaxStates = std::size_t{1} << 17;

    // Whether the search is made for a run of `params` at all: a state must
    // fit the model's few words.
    static bool used_for(const Params &params) { return ProgramModel::fits(params); }
    // Bytes the search allocates for a run of `params` (0 when it is not
    // used), all of it when it is made.
    static std::size_t bytes(const Params &params, std::size_t max_states = kMaxStates);

    // A search that holds at most `max_states` states per frontier; none at
    // all, inactive from the start, when that is 0.
    explicit StateSearch(const Params &params, std::size_t max_states = kMaxStates);

    // Whether the search still follows every state of the run.
    bool active() const { return active_; }

    // Takes the next line of the running trace (a person line, a truck line
    // or TRUCK end loop), numbered `at`. Returns false when no run could
    // print it here; then *out says what the line shows, what a run could
    // have printed there instead, and cites the latest lines about the same
    // terminal and the thread's previous line. A search that is no longer
    // active accepts every line.
    bool feed(const TraceLine &line, long long at, Breach *out);

    // States in the frontier now, and the most it has held.
    std::size_t frontier() const { return current_.size(); }
    std::size_t largest_frontier() const { return largest_; }

  private:
    // Adds every state silent steps lead to from the states of next_;
    // false when next_ fills up.
    bool close_next();
    Breach explain(const TraceLine &line) const;
    // Cites the latest lines about the line's terminal and its thread's
    // previous line, those that are known.
    void context(const TraceLine &line, Breach &b) const;
    void remember(const TraceLine &line, long long at);

    ProgramModel model_;
    bool active_;
    StateSet current_, next_;
    std::vector<ProgramModel::Word> scratch_;
    std::size_t largest_ = 0;
    // The latest lines about each street terminal, newest first, and each
    // thread's latest line: for explanations.
    static constexpr int kRecent = 3;
    std::vector<std::array<CitedLine, kRecent>> recent_;
    std::vector<CitedLine> thread_line_;
};

} // namespace tracecheck
