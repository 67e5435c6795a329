/*
 * Maps a bike count to a display step and back to the range of counts that step covers. The
 * constructor fixes the number of middle steps; of, low and high then share that one formula, so a
 * change to the rounding in one must be matched in the others.
 */
#include "stock_levels.h"

#include <algorithm>

namespace tracecheck {

// The members are initialised in the header's order, and each uses the one before it.
StockLevels::StockLevels(int slots)
    : slots_(std::max(2, slots)),
      middle_(static_cast<int>(std::min<long long>(slots_ - 1, kMiddleSteps))),
      exact_(middle_ == slots_ - 1) {}

int StockLevels::of(long long bikes) const {
    if (bikes <= 0)
        return empty();
    if (bikes >= slots_)
        return full();
    if (exact_)
        return static_cast<int>(bikes);
    // With 21 slots there are 9 middle steps for counts 1..20: count 3 gives 1 + 18 / 20 = 1,
    // count 4 gives 1 + 27 / 20 = 2, and count 20 gives 9.
    return 1 + static_cast<int>((bikes - 1) * middle_ / (slots_ - 1));
}

long long StockLevels::low(int level) const {
    if (level <= empty())
        return 0;
    // Adding middle_ - 1 below rounds the division up. With 21 slots, step 2 starts at 1 + (20 +
    // 8) / 9 = 4, so step 1 covers 1..3.
    if (level >= full())
        return slots_;
    // The smallest count c with (c - 1) * middle / (slots - 1) >= level - 1.
    return 1 + ((level - 1) * (slots_ - 1) + middle_ - 1) / middle_;
}

long long StockLevels::high(int level) const {
    if (level <= empty())
        return 0;
    if (level >= full())
        return slots_;
    return level == middle_ ? slots_ - 1 : low(level + 1) - 1;
}

} // namespace tracecheck
