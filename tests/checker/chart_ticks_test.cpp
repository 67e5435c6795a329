// The value ticks of the report page's charts: round steps, and one step
// for both sides of a chart drawn both ways from zero, so that its two
// halves read to the same scale.
#include "chart_frame.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using tracecheck::round_ticks;
using tracecheck::two_way_ticks;
using Ticks = std::vector<long long>;

TEST(ChartTicks, RoundStepsUpToTheTop) {
    EXPECT_EQ(round_ticks(4, 4), (Ticks{0, 1, 2, 3, 4}));
    EXPECT_EQ(round_ticks(12, 4), (Ticks{0, 5, 10}));
    EXPECT_EQ(round_ticks(18689, 8), (Ticks{0, 5000, 10000, 15000}));
}

struct TwoWay {
    long long up, down;
    Ticks want_up, want_down;
};

TEST(ChartTicks, BothSidesShareTheLongerSidesStep) {
    const TwoWay cases[] = {
        {2, 2, {1, 2}, {1, 2}},
        // Each side alone would be ticked at its own step (5, and 2 4).
        {6, 5, {5}, {5}},
        {5, 6, {5}, {5}},
        // A side shorter than the step shows its own top.
        {6, 1, {5}, {1}},
        {1, 12, {1}, {5, 10}},
        {3, 12, {3}, {5, 10}},
        {1, 1, {1}, {1}},
    };
    for (const TwoWay &c : cases) {
        const auto ticks = two_way_ticks(c.up, c.down, 2);
        EXPECT_EQ(ticks.up, c.want_up) << c.up << " up, " << c.down << " down";
        EXPECT_EQ(ticks.down, c.want_down) << c.up << " up, " << c.down << " down";
    }
}

} // namespace
