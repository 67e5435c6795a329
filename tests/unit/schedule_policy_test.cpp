// The scheduler's policies (src/schedule/schedule_policy.h) and the form
// of its files (src/schedule/schedule_file.h), as plain functions: which
// thread each policy gives the step to, and what a file may hold. Whether
// the program's runs follow them is for e2e/schedule_test.cpp.
#include "schedule_file.h"
#include "schedule_policy.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

constexpr int kThreads = 5; // main, truck, p0, p1, p2

int choose(policy_state *s, std::uint64_t n, int current, const std::vector<int> &ready,
           bool sleeping = false) {
    bool in = false;
    for (int t : ready)
        in = in || t == current;
    return policy_choose(s, decision_view{n, current, in, in && sleeping, &ready});
}

policy_state started(schedule_policy::kind kind, std::uint64_t seed = 1, int depth = 3,
                     std::uint64_t steps = 100) {
    schedule_policy given;
    given.type = kind;
    given.seed = seed;
    given.depth = depth;
    given.steps = steps;
    policy_state s;
    policy_start(&s, given, kThreads);
    return s;
}

struct RoundRobinCase {
    int current;
    std::vector<int> ready;
    bool sleeping;
    int chosen;
};

class RoundRobin : public testing::TestWithParam<RoundRobinCase> {};

// The thread that ran goes on while it can and is not at a sleep; otherwise
// the next runnable one after it, round again past the last.
TEST_P(RoundRobin, GoesOnOrGivesTheStepToTheNextRunnableThread) {
    const RoundRobinCase &c = GetParam();
    policy_state s = started(schedule_policy::kind::round_robin);
    EXPECT_EQ(choose(&s, 1, c.current, c.ready, c.sleeping), c.chosen);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RoundRobin,
    testing::Values(RoundRobinCase{2, {0, 1, 2, 3}, false, 2},
                    RoundRobinCase{2, {0, 1, 3}, false, 3}, RoundRobinCase{3, {0, 1, 2}, false, 0},
                    RoundRobinCase{4, {1, 2}, false, 1}, RoundRobinCase{2, {0, 2, 3}, true, 3},
                    RoundRobinCase{3, {1, 3}, true, 1}, RoundRobinCase{3, {3}, true, 3},
                    RoundRobinCase{0, {0}, false, 0}));

// A sleeper lets another thread go first; any thread may be drawn
// otherwise, and the same seed draws the same ones.
TEST(RandomPolicy, NeverKeepsASleeperGoingWhileAnotherCanGo) {
    policy_state s = started(schedule_policy::kind::random, 9);
    policy_state again = started(schedule_policy::kind::random, 9);
    std::set<int> drawn;
    for (std::uint64_t n = 1; n <= 400; ++n) {
        const int c = choose(&s, n, 2, {0, 2, 4}, true);
        EXPECT_NE(c, 2);
        EXPECT_EQ(choose(&again, n, 2, {0, 2, 4}, true), c);
        drawn.insert(c);
        drawn.insert(choose(&s, n, 1, {1, 3}, false));
        choose(&again, n, 1, {1, 3}, false);
    }
    EXPECT_EQ(drawn, (std::set<int>{0, 1, 3, 4}));
}

// One change point (depth 2), at a decision after `after`.
policy_state pct_changing_after(std::uint64_t after) {
    for (std::uint64_t seed = 1;; ++seed) {
        policy_state s = started(schedule_policy::kind::pct, seed, 2, 10);
        if (s.change_points.at(0) > after)
            return s;
    }
}

// The highest priority goes on; at a change point the thread that reached
// it goes below every other one.
TEST(PctPolicy, AChangePointSendsTheThreadToTheBottom) {
    policy_state s = pct_changing_after(2);
    const std::uint64_t change = s.change_points[0];
    const std::vector<int> all{0, 1, 2, 3, 4};
    const int top = choose(&s, 1, 0, all);
    for (std::uint64_t n = 2; n < change; ++n)
        EXPECT_EQ(choose(&s, n, top, all), top) << n;
    const int next = choose(&s, change, top, all);
    EXPECT_NE(next, top);
    EXPECT_EQ(choose(&s, change + 1, next, {top, next}), next);
    EXPECT_EQ(choose(&s, change + 2, next, {top}), top);
}

// A thread lowered by a change point goes below one that slept before: in
// a program whose threads all sleep, a change point that stopped short of
// the sleepers would raise the thread it meant to lower.
TEST(PctPolicy, AChangePointGoesBelowEarlierSleepers) {
    policy_state s = pct_changing_after(3);
    const std::uint64_t change = s.change_points[0];
    const std::vector<int> all{0, 1, 2, 3, 4};
    const int top = choose(&s, 1, 0, all);
    const int second = choose(&s, 2, top, all, true); // top sleeps: to the bottom
    EXPECT_NE(second, top);
    for (std::uint64_t n = 3; n < change; ++n)
        EXPECT_EQ(choose(&s, n, second, {top, second}), second) << n;
    EXPECT_EQ(choose(&s, change, second, {top, second}), top);
}

struct FileCase {
    const char *name;
    const char *text;
    const char *error; // empty: the file is read
};

void PrintTo(const FileCase &c, std::ostream *os) {
    *os << c.name;
}

class ScheduleForm : public testing::TestWithParam<FileCase> {};

TEST_P(ScheduleForm, IsReadOrRefusedWithItsLine) {
    const FileCase &c = GetParam();
    schedule_file f;
    std::string err;
    const bool read = parse_schedule(c.text, "F", &f, &err);
    EXPECT_EQ(read, *c.error == '\0') << err;
    EXPECT_EQ(err, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScheduleForm,
    testing::Values(
        FileCase{"whole",
                 "bikeshare-schedule 1\nrun 2 2 1 2\n1 main draw terminal 2 {main}\n"
                 "2 truck load personsFinished\nend completed\n",
                 ""},
        FileCase{"a beginning with decisions left out, threads alone, a draw's value left out",
                 "bikeshare-schedule 1\nrun 2 2 1 2\n# comment\n\n3 p1\n9 truck {main truck}\n"
                 "12 p0 draw delay\nthen pct 5 3 200\n",
                 ""},
        FileCase{"negative trips", "bikeshare-schedule 1\nrun 2 2 -2147483648 2\nthen default\n",
                 ""},
        FileCase{"decisions out of order",
                 "bikeshare-schedule 1\nrun 2 2 1 2\n4 p0\n4 p1\nthen default\n",
                 "F line 4: decision 4 comes after decision 4"},
        FileCase{"a thread beyond the persons",
                 "bikeshare-schedule 1\nrun 2 2 1 2\n1 p2\nthen default\n",
                 "F line 3: \"p2\" is no thread of a run of 2 persons (main, truck, p0 ...)"},
        FileCase{"a thread with a leading zero",
                 "bikeshare-schedule 1\nrun 2 12 1 2\n1 p01\nthen default\n",
                 "F line 3: \"p01\" is no thread of a run of 12 persons (main, truck, p0 ...)"},
        FileCase{"a step on nothing",
                 "bikeshare-schedule 1\nrun 2 2 1 2\n1 p0 sem_wait\nthen default\n",
                 "F line 3: \"sem_wait\" must name what it acts on"},
        FileCase{"a draw of nothing known",
                 "bikeshare-schedule 1\nrun 2 2 1 2\n1 main draw dice 3\nthen default\n",
                 "F line 3: \"dice\" is not drawn: terminal, delay or pause"},
        FileCase{"a draw's value that is no number",
                 "bikeshare-schedule 1\nrun 2 2 1 2\n1 main draw terminal x\nthen default\n",
                 "F line 3: \"x\" is not a value for a draw"},
        FileCase{"words after the step",
                 "bikeshare-schedule 1\nrun 2 2 1 2\n1 p0 usleep now\nthen default\n",
                 "F line 3: \"now\" is not expected here"},
        FileCase{"a policy not known", "bikeshare-schedule 1\nrun 2 2 1 2\nthen fair\n",
                 "F line 3: \"then\" must be followed by default, random SEED or pct SEED DEPTH "
                 "STEPS"},
        FileCase{"an outcome not known", "bikeshare-schedule 1\nrun 2 2 1 2\nend well\n",
                 "F line 3: \"end\" must be followed by one of completed, deadlock, bound, failed, "
                 "crashed, misfit"},
        FileCase{"a line after the end",
                 "bikeshare-schedule 1\nrun 2 2 1 2\nend completed\n1 main\n",
                 "F line 4: nothing may follow the end line"},
        FileCase{"a bound after a decision",
                 "bikeshare-schedule 1\nrun 2 2 1 2\n1 main\nbound 9\nthen default\n",
                 "F line 4: \"bound\" must come before the decisions, with a number above 0"},
        FileCase{"no run line", "bikeshare-schedule 1\n", "F has no run line: the file is cut"},
        FileCase{"a decision before the run line",
                 "bikeshare-schedule 1\n1 main\nrun 2 2 1 2\nthen default\n",
                 "F line 2: the run line must come before anything else"}));

} // namespace
