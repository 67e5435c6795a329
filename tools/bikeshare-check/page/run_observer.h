// Turns what the checker has just accepted into the events of a
// RunRecorder: the new bike count of the terminal a line is about, STUCK
// lines, the truck's load, depot and tours, and the persons waiting.
//
// It reads the checker's own replay (the ledger and the truck) rather than
// the numbers printed in the line, so the page shows the state the checker
// proved, and each line costs O(1). It also keeps the text of the line seen
// last, which is the faulty one when the trace breaks a rule.
#pragma once

#include "line_observer.h"
#include "run_recorder.h"

#include <string>

namespace tracecheck {

class RunObserver : public LineObserver {
  public:
    explicit RunObserver(RunRecorder &recorder);

    void line_fed(long long number, std::string_view text, const TraceChecker &checker) override;

    // The text of line `number` if it was the last line seen, else empty.
    std::string text_of(long long number) const;

  private:
    RunRecorder &run_;
    int waiting_ = 0; // persons between their announcement and their "leaves" line
    long long last_number_ = 0;
    std::string last_text_;
};

} // namespace tracecheck
