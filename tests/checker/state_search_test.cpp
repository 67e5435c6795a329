// The exact search over the program's states, and the count rules, on
// traces of random runs of the program model: narrow windows real runs
// seldom reach (a value read just before a claim, a truck test between two
// moves) must never be rejected.
#include "model_walk.h"
#include "run_program.h"
#include "search_variants.h"
#include "state_search.h"
#include "trace_checker.h"
#include "trace_fixture.h"
#include "walk_networks.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

using namespace tracecheck;

namespace {

class ModelWalk : public testing::TestWithParam<Walks> {};

TEST_P(ModelWalk, IsAcceptedByEachCheckAlone) {
    const Walks &w = GetParam();
    for (int seed = 1; seed <= w.count; ++seed) {
        const std::string trace = model_walk_trace(w.params, seed);
        ASSERT_FALSE(trace.empty()) << "seed " << seed << ": the walk did not end";
        const std::vector<std::string> lines = split_lines(trace);
        for (Engines engines : {Engines::CountOnly, Engines::ExactOnly}) {
            TraceChecker checker = check_lines(w.params, lines, engines);
            ASSERT_TRUE(checker.ok()) << "seed " << seed << ", "
                                      << (engines == Engines::CountOnly ? "count rules" : "exact")
                                      << ": " << checker.violation() << "\n"
                                      << trace;
            if (engines == Engines::ExactOnly) {
                EXPECT_TRUE(checker.search().active()) << "seed " << seed;
            }
        }
    }
}

// The exact search accepts them with each of its reductions off too: a
// reduction that lost runs would reject some.
TEST_P(ModelWalk, IsAcceptedWithEachReductionOff) {
    const Walks &w = GetParam();
    for (int seed = 1; seed <= w.count; seed += 3) {
        const std::vector<std::string> lines = split_lines(model_walk_trace(w.params, seed));
        ASSERT_FALSE(lines.empty());
        for (const SearchVariant &v : reductions_off()) {
            TraceChecker checker = check_lines(w.params, lines, Engines::ExactOnly, v.options);
            ASSERT_TRUE(checker.ok())
                << "seed " << seed << ", " << v.name << " off: " << checker.violation();
        }
    }
}

// One well-formed change to a trace: a number off by one, two neighbouring
// lines exchanged, a line left out, or a STUCK line put in; the running
// lines only, so that the exact search judges the change.
std::vector<std::string> mutant(const std::vector<std::string> &lines, std::mt19937 &rng) {
    std::vector<std::string> out = lines;
    std::size_t running = 0;
    while (running < out.size() && parse_trace_line(out[running])->kind != LineKind::TruckEnd)
        ++running;
    if (running < 2)
        return out;
    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, running - 2)(rng);
    TraceLine l = *parse_trace_line(out[at]);
    switch (std::uniform_int_distribution<int>(0, 3)(rng)) {
    case 0: {
        const int field = std::uniform_int_distribution<int>(2, 4)(rng);
        l.v[field] += l.v[field] > 0 && rng() % 2 ? -1 : 1;
        out[at] = line_text(l);
        break;
    }
    case 1:
        std::swap(out[at], out[at + 1]);
        break;
    case 2:
        out.erase(out.begin() + static_cast<long>(at));
        break;
    default:
        if (l.kind == LineKind::Get || l.kind == LineKind::Put) {
            const bool empty = l.kind == LineKind::Get;
            const TraceLine stuck{empty ? LineKind::StuckEmpty : LineKind::StuckFull,
                                  {l.person(), l.terminal(), l.bikes()}};
            out.insert(out.begin() + static_cast<long>(at) + 1, line_text(stuck));
        }
        break;
    }
    return out;
}

// Mutants of model walks get the same verdict, word for word, with each
// reduction off as with all of them on.
TEST_P(ModelWalk, MutantsGetTheSameVerdictWithEachReductionOff) {
    const Walks &w = GetParam();
    std::mt19937 rng(static_cast<unsigned>(w.params.persons * 31 + w.params.slots));
    int compared = 0, rejected = 0;
    for (int seed = 1; seed <= w.count; seed += 2) {
        const std::vector<std::string> lines = split_lines(model_walk_trace(w.params, seed));
        for (int round = 0; round < 4; ++round) {
            const std::vector<std::string> m = mutant(lines, rng);
            const TraceChecker all = check_lines(w.params, m);
            rejected += !all.ok();
            for (const SearchVariant &v : reductions_off()) {
                const TraceChecker one = check_lines(w.params, m, Engines::Both, v.options);
                ASSERT_TRUE(one.decided_exactly() && all.decided_exactly()) << v.name;
                EXPECT_EQ(one.violation(), all.violation())
                    << "seed " << seed << ", " << v.name << " off";
                ++compared;
            }
        }
    }
    // Not a comparison of valid traces alone.
    EXPECT_GT(rejected, 0);
    EXPECT_GT(compared, 0);
}

INSTANTIATE_TEST_SUITE_P(Networks, ModelWalk,
                         testing::Values(Walks{{2, 1, 3, 2}, 60}, Walks{{2, 2, 3, 2}, 60},
                                         Walks{{2, 3, 2, 3}, 40}, Walks{{3, 2, 2, 4}, 40},
                                         Walks{{3, 3, 2, 2}, 30}, Walks{{4, 3, 2, 3}, 20}),
                         walks_name);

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
    Breach breach;
    long long gave_up = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        ASSERT_TRUE(roomy.feed(lines[k], static_cast<long long>(k + 1), &breach)) << k + 1;
        // A search that gave up accepts everything and holds nothing.
        ASSERT_TRUE(cramped.feed(lines[k], static_cast<long long>(k + 1), &breach)) << k + 1;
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
