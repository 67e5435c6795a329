// The exact check for small networks: every state the program can be in
// after printing the lines read so far, advanced line by line.
//
// DESIGN. After each line the search holds the frontier: states of the
// ProgramModel that some run reaches by printing exactly the lines read so
// far. When the next line comes, the search explores from the frontier the
// silent steps that can lead to it, and the states in which the line's
// thread prints it, just after the print, are the next frontier. So a line
// is rejected exactly when no run could print it after the lines before
// it. The frontier is a set, so its size is bounded by the network
// (terminals, persons, slots), never by the trace's length; the bound given
// to the search caps the states explored for one line, and a search that
// outgrows it ends (active() turns false) and leaves the trace to the rules.
//
// Reductions (docs/exact-search.md proves each; each can be switched off,
// and the verdicts stay the same):
//   - pending reads (ProgramModel::Options::lazy_reads): a person's
//     semaphore read before its (GET) or (PUT) line is no step at all; the
//     line may show any value the semaphore held since the person's
//     previous line;
//   - demanded steps: before a line, only the threads whose steps the line
//     can depend on step, the others wait until a later line needs them,
//     and a state from which the line's thread cannot print it next is not
//     explored;
//   - thresholds: a truck test whose outcome no pending move can change
//     does not make those moves demanded;
//   - finished persons merged (ProgramModel::Options::merge_finished):
//     persons past their stop line are told apart only by how many have
//     counted themselves finished;
//   - pruning: a state of the frontier that another one reaches by silent
//     steps of one thread is dropped, since every run on from it is a run
//     on from the other.
// Every state the search keeps is reached by a real run: a reduction only
// leaves out orders of steps that lead to the same lines.
//
// With keep_witness() the search also keeps, per line, enough to find one
// run again afterwards and tell it step by step (witness(),
// search_witness.cpp).
#pragma once

#include "breach.h"
#include "check_params.h"
#include "program_model.h"
#include "search_witness.h"
#include "state_set.h"
#include "trace_line.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace tracecheck {

struct SearchOptions {
    bool lazy_reads = true;
    bool merge_finished = true;
    bool demand = true;
    bool thresholds = true;
    bool prune = true;

    // Every reduction off: the search as plain as it can be.
    static SearchOptions none() { return {false, false, false, false, false}; }
    ProgramModel::Options model() const { return {lazy_reads, merge_finished}; }
};

class StateSearch {
  public:
    // The most states explored for one line.
    static constexpr std::size_t kMaxStates = std::size_t{1} << 17;
    // The most bytes kept for a witness while checking (keep_witness), and
    // the most steps a witness shows.
    static constexpr std::size_t kWitnessBytes = std::size_t{64} << 20;
    static constexpr std::size_t kMaxWitnessSteps = 100000;

    // Whether the search is made for a run of `params` at all: a state must
    // fit the model's bytes.
    static bool used_for(const Params &params) { return ProgramModel::fits(params); }
    // Bytes the search allocates for a run of `params` (0 when it is not
    // used), all of it when it is made, and with `witness` what
    // keep_witness() adds at most.
    static std::size_t bytes(const Params &params, std::size_t max_states = kMaxStates,
                             SearchOptions options = {}, bool witness = false);

    // A search that explores at most `max_states` states per line; none at
    // all, inactive from the start, when that is 0.
    explicit StateSearch(const Params &params, std::size_t max_states = kMaxStates,
                         SearchOptions options = {});

    // Whether the search still follows every state of the run; if not,
    // the last line it decided (0 when it never started).
    bool active() const { return active_; }
    long long gave_up_after() const { return decided_; }

    // Takes the next line of the running trace (a person line, a truck line
    // or TRUCK end loop), numbered `at`. Returns false when no run could
    // print it here; then *out says what the line shows, what a run could
    // have printed there instead, and cites the latest lines about the same
    // terminal and the thread's previous line. A search that is no longer
    // active accepts every line.
    bool feed(const TraceLine &line, long long at, Breach *out);

    // Keeps, from the first line on, what witness() needs: for each line,
    // each state of its frontier's fingerprint and the state of the frontier
    // before it that it was reached from (12 bytes a state). Beyond
    // kWitnessBytes in all, or once the search gives up, it keeps nothing
    // and witness() says why.
    void keep_witness();
    bool keeps_witness() const { return keep_; }
    // The run the search found: the steps from the start that print every
    // line it accepted, found again line by line from the states kept;
    // with `next`, also the lines a run could print after them. To be
    // called once, after the last line: the search is spent afterwards.
    Witness witness(bool next);

    // States in the frontier now, and the most it has held; the most
    // states explored for one line.
    std::size_t frontier() const { return current_.size(); }
    std::size_t largest_frontier() const { return largest_; }
    std::size_t largest_explored() const { return largest_explored_; }
    // States explored for the latest line.
    std::size_t explored() const { return explored_count_; }

  private:
    // Fills explored_ with the states the silent steps that may lead to a
    // line of `thread` (`line`, or any line when null) reach from the
    // frontier; false when explored_ fills up.
    bool explore(int thread, const TraceLine *line);
    // The threads whose next steps the line may depend on in state `s`, as
    // a mask.
    std::uint64_t demanded(const ProgramModel::Word *s, int thread, const TraceLine *line) const;
    // Drops from next_ every state that another state of next_ reaches by
    // silent steps of one thread.
    void prune_next();
    // Every line `thread` can print next from the frontier, in one order;
    // with `doing`, up to three things it can be doing instead.
    std::vector<TraceLine> lines_next(int thread, std::vector<std::string> *doing = nullptr);
    Breach explain(const TraceLine &line);
    // Cites the latest lines about the line's terminal and its thread's
    // previous line, those that are known.
    void context(const TraceLine &line, Breach &b) const;
    void remember(const TraceLine &line, long long at);

    // What witness() needs, as keep_witness() says; each state explored
    // for a line, the frontier state it came from (its root), and, when a
    // run is found again, its parent state and the thread that stepped.
    void record_witness(const TraceLine &line);

    bool keep_ = false, tracking_ = false;
    std::string witness_lost_;
    std::vector<TraceLine> kept_lines_;
    std::vector<std::size_t> kept_first_;
    std::vector<std::uint32_t> kept_root_;
    std::vector<std::uint64_t> kept_print_;
    std::vector<std::uint32_t> roots_, next_roots_, parents_;
    std::vector<std::uint8_t> movers_;

    Params params_;
    ProgramModel model_;
    SearchOptions options_;
    bool active_;
    long long decided_ = 0;
    StateSet current_, explored_, next_;
    std::vector<ProgramModel::Word> scratch_;
    // demanded()'s footprints, one per thread.
    mutable std::vector<Footprint> next_steps_, futures_;
    std::size_t largest_ = 0, largest_explored_ = 0, explored_count_ = 0;
    // The latest lines about each street terminal, newest first, and each
    // thread's latest line: for explanations.
    static constexpr int kRecent = 3;
    std::vector<std::array<CitedLine, kRecent>> recent_;
    std::vector<CitedLine> thread_line_;
};

} // namespace tracecheck
