// The chaos module's seed reading and its per-thread generator. These are
// plain functions, the same in every build; whether a build pauses at all is
// tested by running the programs (e2e/chaos_build_test.cpp).
#include "chaos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

namespace {

struct SeedCase {
    const char *text;
    bool accepted;
    std::uint64_t seed; // when accepted
};

void PrintTo(const SeedCase &c, std::ostream *os) {
    *os << '"' << c.text << '"';
}

class ChaosSeed : public ::testing::TestWithParam<SeedCase> {};

TEST_P(ChaosSeed, ReadsDecimalNumbersOnly) {
    const SeedCase &c = GetParam();
    std::uint64_t seed = 12345;
    std::string err;
    ASSERT_EQ(chaos_parse_seed(c.text, &seed, &err), c.accepted) << err;
    if (c.accepted) {
        EXPECT_EQ(seed, c.seed);
        EXPECT_EQ(err, "");
    } else {
        EXPECT_EQ(seed, 12345u);
        EXPECT_EQ(err, std::string("BIKESHARE_CHAOS is \"") + c.text +
                           "\", not a seed: it must be a decimal number from 0 to "
                           "18446744073709551615 (unset it for a run without pauses)");
    }
}

INSTANTIATE_TEST_SUITE_P(Values, ChaosSeed,
                         ::testing::Values(SeedCase{"0", true, 0}, SeedCase{"42", true, 42},
                                           SeedCase{"007", true, 7},
                                           SeedCase{"18446744073709551615", true, UINT64_MAX},
                                           SeedCase{"18446744073709551616", false, 0},
                                           SeedCase{"", false, 0}, SeedCase{"abc", false, 0},
                                           SeedCase{"12abc", false, 0}, SeedCase{"-1", false, 0},
                                           SeedCase{"+1", false, 0}, SeedCase{" 1", false, 0},
                                           SeedCase{"1 ", false, 0}, SeedCase{"0x10", false, 0}));

TEST(ChaosSeed, UnprintableCharactersStayOnOneLine) {
    std::uint64_t seed = 0;
    std::string err;
    ASSERT_FALSE(chaos_parse_seed("1\n2", &seed, &err));
    EXPECT_EQ(err.find('\n'), std::string::npos) << err;
    EXPECT_NE(err.find("\"1?2\""), std::string::npos) << err;
}

TEST(ChaosConfigure, UnsetIsOffASeedIsOnAndABadValueLeavesItOff) {
    std::string err;
    EXPECT_TRUE(chaos_configure("5", &err));
    EXPECT_TRUE(chaos_enabled());
    EXPECT_FALSE(chaos_configure("five", &err));
    EXPECT_FALSE(chaos_enabled());
    EXPECT_NE(err, "");
    EXPECT_TRUE(chaos_configure("5", &err));
    EXPECT_TRUE(chaos_configure(nullptr, &err));
    EXPECT_FALSE(chaos_enabled());
}

std::vector<chaos_pause> draws(std::uint64_t seed, int identity, int count) {
    std::uint64_t state = chaos_generator(seed, identity);
    std::vector<chaos_pause> out;
    for (int k = 0; k < count; ++k)
        out.push_back(chaos_draw(&state));
    return out;
}

bool same(const std::vector<chaos_pause> &a, const std::vector<chaos_pause> &b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto &x, const auto &y) {
        return x.action == y.action && x.micros == y.micros;
    });
}

// A failing run is replayed with its seed: each thread must draw the same
// pauses again, and threads or seeds next to each other must not.
TEST(ChaosGenerator, RepeatsForTheSameSeedAndIdentityOnly) {
    const auto person3 = draws(7, 3, 200);
    EXPECT_TRUE(same(person3, draws(7, 3, 200)));
    EXPECT_FALSE(same(person3, draws(7, 4, 200)));
    EXPECT_FALSE(same(person3, draws(8, 3, 200)));
    EXPECT_FALSE(same(draws(0, -1, 200), draws(0, 0, 200)));
    for (int identity : {-1, 0, 1, INT_MAX})
        EXPECT_NE(chaos_generator(0, identity), 0u) << identity;
}

// Half the points go on, a quarter yield, a quarter sleep, and the sleeps
// reach both ends of 1..200 microseconds without passing them. Seeded, so
// every run draws the same sequence.
TEST(ChaosGenerator, GoesOnYieldsOrSleepsOneTo200Microseconds) {
    const int count = 100000;
    int go_on = 0, yield = 0, sleep = 0;
    int shortest = INT_MAX, longest = INT_MIN;
    for (const chaos_pause &p : draws(1, 0, count)) {
        if (p.action == chaos_action::go_on) {
            ++go_on;
            EXPECT_EQ(p.micros, 0);
        } else if (p.action == chaos_action::yield) {
            ++yield;
            EXPECT_EQ(p.micros, 0);
        } else {
            ++sleep;
            shortest = std::min(shortest, p.micros);
            longest = std::max(longest, p.micros);
        }
    }
    EXPECT_NEAR(go_on, count / 2, count / 50);
    EXPECT_NEAR(yield, count / 4, count / 50);
    EXPECT_NEAR(sleep, count / 4, count / 50);
    EXPECT_EQ(shortest, 1);
    EXPECT_EQ(longest, 200);
}

} // namespace
