// The exact search over the program's states, and the count rules, on
// traces of random runs of the program model: narrow windows real runs
// seldom reach (a value read just before a claim, a truck test between two
// moves) must never be rejected.
#include "model_walk.h"
#include "state_search.h"
#include "trace_checker.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tracecheck;

namespace {

TraceChecker check_text(const Params &params, const std::string &text, Engines engines) {
    TraceChecker checker(params, engines);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line) && checker.feed(line)) {
    }
    checker.finish();
    return checker;
}

struct Walks {
    Params params;
    int count;
};

void PrintTo(const Walks &w, std::ostream *os) {
    *os << w.params.terminals << "_" << w.params.persons << "_" << w.params.trips << "_"
        << w.params.slots;
}

class ModelWalk : public testing::TestWithParam<Walks> {};

TEST_P(ModelWalk, IsAcceptedByEachCheckAlone) {
    const Walks &w = GetParam();
    for (int seed = 1; seed <= w.count; ++seed) {
        const std::string trace = model_walk_trace(w.params, seed);
        ASSERT_FALSE(trace.empty()) << "seed " << seed << ": the walk did not end";
        for (Engines engines : {Engines::CountOnly, Engines::ExactOnly}) {
            TraceChecker checker = check_text(w.params, trace, engines);
            ASSERT_TRUE(checker.ok()) << "seed " << seed << ", "
                                      << (engines == Engines::CountOnly ? "count rules" : "exact")
                                      << ": " << checker.violation() << "\n"
                                      << trace;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Networks, ModelWalk,
                         testing::Values(Walks{{2, 1, 3, 2}, 60}, Walks{{2, 2, 3, 2}, 60},
                                         Walks{{2, 3, 2, 3}, 40}, Walks{{3, 2, 2, 4}, 40},
                                         Walks{{3, 3, 2, 2}, 30}, Walks{{4, 3, 2, 3}, 20}),
                         [](const testing::TestParamInfo<Walks> &info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });

// Lines of a valid trace of `bikeshare 3 3 2 4`, fed one at a time.
std::vector<TraceLine> parsed(const std::string &text) {
    std::vector<TraceLine> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        if (std::optional<TraceLine> l = parse_trace_line(line);
            l && l->kind != LineKind::Banner && l->kind != LineKind::TerminalReport &&
            l->kind != LineKind::Total)
            out.push_back(*l);
    return out;
}

// With every reduction off the search follows every interleaving, as many
// states as there are; a bound too small for them ends it.
TEST(StateSearch, GivesUpWhenTheStatesOutgrowItsBound) {
    const Params params{3, 3, 2, 4};
    const std::vector<TraceLine> lines = parsed(model_walk_trace(params, 7));
    StateSearch roomy(params, StateSearch::kMaxStates, SearchOptions::none()),
        cramped(params, 40, SearchOptions::none());
    std::string err;
    long long gave_up = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        ASSERT_TRUE(roomy.feed(lines[k], static_cast<long long>(k + 1), &err)) << err;
        // A search that gave up accepts everything and holds nothing.
        ASSERT_TRUE(cramped.feed(lines[k], static_cast<long long>(k + 1), &err)) << err;
        if (!cramped.active() && gave_up == 0)
            gave_up = static_cast<long long>(k + 1);
    }
    EXPECT_TRUE(roomy.active());
    EXPECT_LE(roomy.largest_explored(), StateSearch::kMaxStates);
    EXPECT_GT(roomy.largest_explored(), 40u);
    EXPECT_FALSE(cramped.active());
    EXPECT_EQ(cramped.gave_up_after(), gave_up - 1);
    EXPECT_EQ(cramped.frontier(), 0u);
}

TEST(StateSearch, IsUsedForClassSizesAndNotForLargeNetworks) {
    for (Params p : {Params{4, 4, 3, 4}, Params{5, 10, 3, 6}, Params{3, 10, 5, 2},
                     Params{4, 8, 6, 3}, Params{10, 20, 5, 6}})
        EXPECT_TRUE(StateSearch::used_for(p)) << p.terminals << " " << p.persons;
    EXPECT_FALSE(StateSearch::used_for(Params{20, 500, 5, 4}));
    EXPECT_FALSE(StateSearch::used_for(Params{2, 50, 5, 2}));
    EXPECT_FALSE(StateSearch::used_for(Params{10, 200, 20, 10}));
    EXPECT_EQ(StateSearch::bytes(Params{20, 500, 5, 4}), 0u);
}

} // namespace
