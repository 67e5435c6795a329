// The two small structures the count rules lean on, against brute force:
// SuffixMax must never answer below the true largest value of a window (a
// rule would then reject a count a run held), and must answer it exactly
// while none of its entries has had to merge; TerminalMarks must find
// exactly the next marked terminal.
#include "suffix_extremes.h"
#include "terminal_marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <random>
#include <vector>

using tracecheck::SuffixMax;
using tracecheck::TerminalMarks;

namespace {

struct Pushed {
    long long end, value;
};

long long true_max(const std::vector<Pushed> &all, long long from, long long none) {
    long long best = LLONG_MIN;
    for (const Pushed &p : all)
        if (p.end > from)
            best = std::max(best, p.value);
    return best == LLONG_MIN ? none : best;
}

template <class Max> void never_below_and_exact_while_unmerged() {
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        Max m;
        std::vector<Pushed> all;
        long long end = 0;
        const int n = 1 + static_cast<int>(rng() % 12);
        for (int k = 0; k < n; ++k) {
            end += 1 + rng() % 3;
            const long long v = static_cast<long long>(rng() % 7) - 1;
            m.push(end, v);
            all.push_back({end, v});
            if (rng() % 4 == 0) {
                const long long d = static_cast<long long>(rng() % 3);
                m.shift(d);
                for (Pushed &p : all)
                    p.value += d;
            }
        }
        for (long long from = 0; from <= end + 1; ++from) {
            const long long got = m.since(from, -100), want = true_max(all, from, -100);
            ASSERT_GE(got, want) << "round " << round << " from " << from;
            // With no more values than entries nothing has merged yet.
            if (n <= Max::kEntries) {
                ASSERT_EQ(got, want) << "round " << round << " from " << from;
            }
        }
    }
}

TEST(SuffixMax, NeverBelowTheWindowsLargestAndExactWhileNothingMerged) {
    never_below_and_exact_while_unmerged<SuffixMax<2>>();
    never_below_and_exact_while_unmerged<SuffixMax<3>>();
    never_below_and_exact_while_unmerged<SuffixMax<4>>();
}

TEST(TerminalMarks, FindsTheNextMarkedTerminal) {
    std::mt19937 rng(11);
    for (int n : {1, 2, 3, 7, 64, 100, 1000}) {
        for (bool all_marked : {false, true}) {
            TerminalMarks marks(n, all_marked);
            std::vector<bool> truth(static_cast<std::size_t>(n) + 1, all_marked);
            truth[0] = false;
            for (int step = 0; step < 300; ++step) {
                const int j = 1 + static_cast<int>(rng() % static_cast<unsigned>(n));
                const bool on = rng() % 3 == 0;
                marks.set(j, on);
                truth[j] = on;
                const int from = static_cast<int>(rng() % static_cast<unsigned>(n + 2));
                int want = std::max(from, 1);
                while (want <= n && !truth[want])
                    ++want;
                ASSERT_EQ(marks.next(from), want) << "n " << n << " from " << from;
            }
        }
    }
}

} // namespace
