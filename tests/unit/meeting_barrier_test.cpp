// The persons' barrier: nobody leaves before everybody has come, and
// whatever each party did before arriving is seen by every party after it
// leaves. Party counts around the group size of 64 reach the last group
// alone, full groups and the tree of openings.
#include "meeting_barrier.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

class MeetingBarrier : public ::testing::TestWithParam<unsigned> {};

TEST_P(MeetingBarrier, ReturnsOnlyOnceAllHaveArrivedAndShowsTheirWork) {
    const unsigned parties = GetParam();
    meeting_barrier bar{};
    ASSERT_EQ(meeting_barrier_init(&bar, parties), 0);
    // Plain writes before the wait; read by everyone after it. A party
    // leaving early, or a missing ordering, shows as a 0 here (and as a
    // data race under the thread sanitizer).
    std::vector<int> work(parties, 0);
    std::atomic<unsigned> arrived{0};
    std::atomic<unsigned> left_early{0};
    std::atomic<unsigned> incomplete{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < parties; ++t)
        threads.emplace_back([&, t] {
            work[t] = 1;
            arrived.fetch_add(1);
            meeting_barrier_wait(&bar);
            if (arrived.load() != parties)
                left_early.fetch_add(1);
            for (unsigned u = 0; u < parties; ++u)
                if (work[u] != 1) {
                    incomplete.fetch_add(1);
                    break;
                }
        });
    for (auto &th : threads)
        th.join();
    meeting_barrier_destroy(&bar);
    EXPECT_EQ(left_early.load(), 0u);
    EXPECT_EQ(incomplete.load(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Parties, MeetingBarrier,
                         ::testing::Values(1u, 2u, 63u, 64u, 65u, 129u, 321u, 1000u));

} // namespace
