// The exact search's witness is a run of the program: replayed step by step
// on the model with every reduction off (each read a step of its own, every
// person's count of itself its own), each silent step is one the thread
// named can take there, saying what the witness says, and each line is the
// trace's. For a rejected trace, the run prints the lines before the faulty
// one, and each line it offers instead is one the checker accepts there.
#include "model_walk.h"
#include "program_model.h"
#include "run_program.h"
#include "search_variants.h"
#include "trace_fixture.h"
#include "walk_networks.h"

#include <gtest/gtest.h>

#include <random>

using namespace tracecheck;

namespace {

TraceChecker checked(const Params &params, const std::vector<std::string> &lines,
                     SearchOptions options = {}) {
    TraceChecker checker(params, Engines::Both, options);
    checker.keep_witness();
    for (const std::string &line : lines)
        if (!checker.feed(line))
            break;
    checker.finish();
    return checker;
}

// Replays the witness on the plain model; returns what went wrong, or
// nothing. `lines` are the trace's.
std::string replay(const Params &params, const Witness &w, const std::vector<std::string> &lines) {
    ProgramModel plain(params, ProgramModel::Options{false, false});
    const std::size_t words = static_cast<std::size_t>(plain.words());
    std::vector<ProgramModel::Word> state(words), next(words), steps;
    plain.initial(state.data());
    long long printed = 0;
    for (std::size_t k = 0; k < w.steps.size(); ++k) {
        const WitnessStep &s = w.steps[k];
        if (s.line > 0) {
            ++printed;
            if (s.line != printed || s.text != lines.at(static_cast<std::size_t>(s.line - 1)))
                return "step " + std::to_string(k) + " prints \"" + s.text + "\" as line " +
                       std::to_string(s.line) + ", not the trace's";
            const std::optional<TraceLine> line = parse_trace_line(s.text);
            if (!line || !plain.print(state.data(), *line, next.data()))
                return "no run prints line " + std::to_string(s.line) + " at step " +
                       std::to_string(k);
            plain.commit(*line);
            state = next;
            continue;
        }
        steps.clear();
        plain.thread_steps(state.data(), s.thread, steps);
        bool found = false;
        for (std::size_t n = 0; n < steps.size() && !found; n += words)
            if (plain.step_text(state.data(), &steps[n], s.thread) == s.text) {
                std::copy(steps.begin() + static_cast<long>(n),
                          steps.begin() + static_cast<long>(n + words), state.begin());
                found = true;
            }
        if (!found)
            return "step " + std::to_string(k) + " (\"" + s.text +
                   "\") is no step the thread can take";
    }
    if (printed != w.last)
        return "the steps print " + std::to_string(printed) + " lines, not " +
               std::to_string(w.last);
    return "";
}

class Witnessed : public testing::TestWithParam<Walks> {};

// The witness of a search with a reduction off is one of the program too:
// each finds other runs. With demanded steps and pruning off, persons count
// themselves finished before the others have stopped, and the merged count
// must still name each person once.
std::vector<SearchVariant> all_variants() {
    std::vector<SearchVariant> out{{"no", {}}};
    for (const SearchVariant &v : reductions_off())
        out.push_back(v);
    SearchOptions early;
    early.demand = early.prune = false;
    out.push_back({"demand and prune", early});
    return out;
}

TEST_P(Witnessed, ValidTracesGetARunOfTheProgram) {
    const Walks &w = GetParam();
    for (int seed = 1; seed <= w.count; ++seed) {
        const std::vector<std::string> lines = split_lines(model_walk_trace(w.params, seed));
        for (const SearchVariant &v : all_variants()) {
            TraceChecker checker = checked(w.params, lines, v.options);
            ASSERT_TRUE(checker.ok()) << checker.violation();
            const Witness witness = checker.witness();
            ASSERT_EQ(witness.outcome, Witness::Outcome::Run) << witness.none_why;
            EXPECT_EQ(replay(w.params, witness, lines), "")
                << "seed " << seed << ", " << v.name << " reduction off";
        }
        TraceChecker checker = checked(w.params, lines);
        const Witness witness = checker.witness();
        // The report it ends with is the trace's.
        ASSERT_FALSE(witness.report.empty());
        for (std::size_t k = 0; k < witness.report.size(); ++k)
            EXPECT_EQ(line_text(witness.report[k]),
                      lines.at(lines.size() - witness.report.size() + k));
        // What the last state shows: every terminal's count as the report
        // says, every person stopped.
        const StateView last = witness.view(witness.steps.size() - 1);
        ASSERT_EQ(last.terminals.size(), static_cast<std::size_t>(w.params.terminals));
        for (int i = 1; i <= w.params.terminals; ++i)
            EXPECT_EQ(last.terminals[static_cast<std::size_t>(i - 1)].bikes,
                      witness.report[static_cast<std::size_t>(i)].bikes());
        EXPECT_EQ(last.depot, witness.report.back().in_depot());
        EXPECT_EQ(last.truck_load, witness.report.back().in_truck());
        for (const StateView::Person &p : last.persons)
            EXPECT_EQ(p.doing, "has stopped");
    }
}

TEST_P(Witnessed, RejectedTracesGetARunOfTheLinesBeforeAndWhatCouldComeInstead) {
    const Walks &w = GetParam();
    std::mt19937 rng(static_cast<unsigned>(w.params.persons * 7 + w.params.terminals));
    int rejected = 0;
    for (int seed = 1; seed <= w.count; ++seed) {
        std::vector<std::string> lines = split_lines(model_walk_trace(w.params, seed));
        // A count off by one on a (GET), (PUT) or truck terminal line.
        std::vector<std::size_t> at;
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const LineKind kind = parse_trace_line(lines[k])->kind;
            if (kind == LineKind::Get || kind == LineKind::Put || kind == LineKind::TruckAdd ||
                kind == LineKind::TruckRemove)
                at.push_back(k);
        }
        if (at.empty())
            continue;
        const std::size_t k = at[rng() % at.size()];
        TraceLine changed = *parse_trace_line(lines[k]);
        changed.v[2] += changed.v[2] > 0 ? -1 : 1;
        lines[k] = line_text(changed);
        TraceChecker checker = checked(w.params, lines);
        if (checker.ok())
            continue;
        ++rejected;
        const long long faulty = std::stoll(checker.violation().substr(5));
        const Witness witness = checker.witness();
        ASSERT_EQ(witness.outcome, Witness::Outcome::Prefix) << witness.none_why;
        EXPECT_EQ(witness.last, faulty - 1);
        EXPECT_EQ(replay(w.params, witness, lines), "") << "seed " << seed;
        ASSERT_FALSE(witness.instead.empty());
        for (const Witness::Next &next : witness.instead) {
            // The line offered is not the faulty one, and a run prints it
            // after the lines before: the checker, fed them and it, has
            // nothing against it there.
            EXPECT_NE(line_text(next.line), lines[static_cast<std::size_t>(faulty - 1)]);
            std::vector<std::string> prefix(lines.begin(), lines.begin() + (faulty - 1));
            prefix.push_back(line_text(next.line));
            TraceChecker again(w.params, Engines::ExactOnly);
            for (const std::string &line : prefix)
                ASSERT_TRUE(again.feed(line)) << again.violation();
        }
    }
    EXPECT_GT(rejected, 0);
}

INSTANTIATE_TEST_SUITE_P(Networks, Witnessed,
                         testing::Values(Walks{{2, 2, 1, 4}, 20}, Walks{{2, 2, 3, 2}, 20},
                                         Walks{{2, 3, 2, 3}, 12}, Walks{{3, 3, 2, 2}, 10},
                                         Walks{{4, 3, 2, 3}, 6}),
                         walks_name);

// Where the exact search is not made for the network, or gives up, the
// witness says so rather than show a run.
TEST(Witness, SaysWhyThereIsNone) {
    TraceChecker large(Params{40, 500, 2, 4});
    large.keep_witness();
    EXPECT_EQ(large.witness().none_why, "the exact search is not made for this network");
    TraceChecker kept(Params{2, 2, 1, 4});
    EXPECT_EQ(kept.witness().none_why, "no run was kept for this check");
}

} // namespace
