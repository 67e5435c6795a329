// The two delays drawn from the shared generator: a person's ride or walk
// and the truck's pause between tours. Over many draws each must reach both
// ends of its range and never pass them, so an end moved by one either way
// is caught.
#include "persons.h"
#include "shared_random.h"
#include "trucks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

struct DelayCase {
    const char *name;
    int (*draw)();
    int shortest; // microseconds
    int longest;
};

void PrintTo(const DelayCase &c, std::ostream *os) {
    *os << c.name;
}

class DelayRange : public ::testing::TestWithParam<DelayCase> {};

TEST_P(DelayRange, ReachesBothEndsAndNeverPassesThem) {
    const DelayCase &c = GetParam();
    // Thirty draws per value in the range: the chance that a uniform draw
    // misses one end is then about e^-30. Seeded, so every run draws the
    // same sequence.
    const int draws = 30 * (c.longest - c.shortest + 1);
    shared_srand(0);
    int lo = INT_MAX, hi = INT_MIN;
    for (int k = 0; k < draws; ++k) {
        const int d = c.draw();
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    EXPECT_EQ(lo, c.shortest);
    EXPECT_EQ(hi, c.longest);
}

INSTANTIATE_TEST_SUITE_P(Delays, DelayRange,
                         ::testing::Values(DelayCase{"PersonRideOrWalk", rand_D, 1000, 1998},
                                           DelayCase{"TruckPause", rand_Dc, 100, 198}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
