// Turns what the checker has just accepted into the events of a
// RunRecorder: the new bike count of the terminal a line is about, STUCK
// lines, the truck's lines, and the persons taking and returning bikes.
//
// It reads the checker's own replay (the ledger and the truck) rather than
// the numbers printed in the line, so the page shows the state the checker
// proved, and each line costs O(1). It also keeps the last few lines, so
// that an invalid trace's page can show the lines before its fault, and
// after the fault it reads on, within limits, to show the lines after it
// and how far the trace went on. It keeps the lines too (TraceSteps), for
// the page to step through.
#pragma once

#include "line_observer.h"
#include "run_recorder.h"
#include "trace_excerpt.h"
#include "trace_steps.h"

#include <array>
#include <chrono>
#include <string>

namespace tracecheck {

// How far reading goes after the faulty line: the trace's length is only
// shown, never checked, so neither an endless input nor one that stays open
// and silent may keep the checker for longer than this.
struct ReadOnLimits {
    long long lines = 10'000'000;
    std::chrono::milliseconds time{2000};
};

class RunObserver : public LineObserver {
  public:
    // Lines shown on each side of the faulty one.
    static constexpr int kContext = 4;

    explicit RunObserver(RunRecorder &recorder, ReadOnLimits limits = {});

    void line_fed(long long number, std::string_view text, const TraceChecker &checker) override;
    // Keeps the first kContext lines after the fault and counts the rest,
    // until the input ends or a limit is reached.
    void after_fault(LineReader &reader) override;

    // The lines around the faulty one and how far the trace went on. When
    // no line it saw broke a rule (the trace is valid, or broke a rule only
    // once it ended), the last lines it saw.
    TraceExcerpt excerpt() const;
    // The lines kept for stepping through on the page.
    const TraceSteps &steps() const { return steps_; }

  private:
    struct Seen {
        long long number = 0;
        std::string text;
    };

    RunRecorder &run_;
    ReadOnLimits limits_;
    int taking_ = 0, returning_ = 0;      // persons between announcement and "leaves" line
    std::array<Seen, kContext + 1> seen_; // the last lines, line n at n % size
    bool faulted_ = false;
    TraceExcerpt excerpt_; // once faulted_
    TraceSteps steps_;
};

} // namespace tracecheck
