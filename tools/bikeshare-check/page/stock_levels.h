// The steps in which the page shows a terminal's bikes.
//
// An empty rack and a full one are what a reader looks for, so 0 and SLOTS
// each have a step of their own; the counts in between share at most
// kMiddleSteps steps of equal ranges (one step per count when SLOTS is 10
// or less). Counts outside 0..SLOTS, which a faulty trace can produce,
// show as empty or full.
#pragma once

namespace tracecheck {

class StockLevels {
  public:
    static constexpr int kMiddleSteps = 9;

    // `slots` is at least 2.
    explicit StockLevels(int slots);

    int count() const { return middle_ + 2; }
    int empty() const { return 0; }
    int full() const { return middle_ + 1; }
    int of(long long bikes) const;
    // The counts that step `level` stands for, low..high.
    long long low(int level) const;
    long long high(int level) const;

  private:
    long long slots_;
    int middle_; // steps between empty and full
    bool exact_; // one step per count
};

} // namespace tracecheck
