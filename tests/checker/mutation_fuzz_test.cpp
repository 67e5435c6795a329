// Locally well-formed changes to real traces: lines moved, counts changed,
// 0-bike truck lines and STUCK lines inserted, truck visits moved to another
// terminal with the report fixed to match. Every line of a mutant is still a
// trace line, so only the rules can tell it from a run. Whatever the change,
// the checker must give a verdict of the right form without crashing; where
// the change itself makes the trace impossible, the verdict must be a
// rejection.
#include "trace_checker.h"
#include "trace_generator.h"

#ifdef BIKESHARE_BIN
#include "run_program.h"
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace tracecheck;

namespace {

struct Source {
    Params params;
    std::vector<std::string> lines;
};

std::vector<std::string> split(const std::string &text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Generated runs, and real ones when the simulator is built.
std::vector<Source> sources() {
    std::vector<Source> out;
    for (Params p :
         {Params{2, 5, 30, 2}, Params{3, 12, 40, 3}, Params{4, 30, 20, 5}, Params{3, 8, 20, 4}})
        out.push_back({p, split(generate_trace(p))});
#ifdef BIKESHARE_BIN
    // A run that fails gives a source without lines, which its test fails
    // on: a source that drops out would pass without a look.
    for (Params p : {Params{2, 10, 10, 2}, Params{3, 30, 4, 3}, Params{4, 20, 5, 3}}) {
        RunResult run =
            run_program({BIKESHARE_BIN, std::to_string(p.terminals), std::to_string(p.persons),
                         std::to_string(p.trips), std::to_string(p.slots)},
                        std::chrono::seconds(120));
        out.push_back(
            {p, run.exited && run.status == 0 ? split(run.out) : std::vector<std::string>{}});
    }
#endif
    return out;
}

// Four generated sources, and three real runs where the simulator is built.
#ifdef BIKESHARE_BIN
constexpr std::size_t kSources = 7;
#else
constexpr std::size_t kSources = 4;
#endif

std::string format(const TraceLine &l) {
    std::string form(line_form(l.kind));
    std::string out;
    int n = 0;
    for (std::size_t k = 0; k < form.size(); ++k) {
        if (form[k] == '%' && k + 1 < form.size() && form[k + 1] == 'd') {
            out += std::to_string(l.v[n++]);
            ++k;
        } else {
            out += form[k];
        }
    }
    return out;
}

struct Mutant {
    std::vector<std::string> lines;
    bool impossible = false; // the change alone rules out every run
    std::string what;
};

class Mutator {
  public:
    Mutator(const Source &s, unsigned seed) : src_(s), rng_(seed) {
        for (const std::string &text : s.lines)
            parsed_.push_back(*parse_trace_line(text));
        running_ = 0;
        while (running_ < parsed_.size() && parsed_[running_].kind != LineKind::TruckEnd)
            ++running_;
    }

    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

    // A line of the run moved a few lines up or down, within the run.
    Mutant move_line() {
        Mutant m{src_.lines, false, ""};
        if (running_ < 2)
            return m;
        int from = pick(0, static_cast<int>(running_) - 1);
        int to = std::clamp(from + pick(-12, 12), 0, static_cast<int>(running_) - 1);
        const TraceLine &l = parsed_[from];
        if (is_person_line(l.kind)) {
            // Two lines of one person never change order.
            for (int k = std::min(from, to); k <= std::max(from, to); ++k)
                if (k != from && is_person_line(parsed_[k].kind) &&
                    parsed_[k].person() == l.person())
                    m.impossible = true;
        }
        std::string text = m.lines[from];
        m.lines.erase(m.lines.begin() + from);
        m.lines.insert(m.lines.begin() + to, text);
        m.what = "line " + std::to_string(from + 1) + " moved to " + std::to_string(to + 1);
        return m;
    }

    // One count of one line changed by a little.
    Mutant change_count() {
        Mutant m{src_.lines, false, ""};
        int at = pick(0, static_cast<int>(parsed_.size()) - 1);
        TraceLine l = parsed_[at];
        int field = 0;
        switch (l.kind) {
        case LineKind::Get:
        case LineKind::Put:
            field = pick(2, 4);
            break;
        case LineKind::StuckEmpty:
        case LineKind::StuckFull:
            field = 2;
            break;
        case LineKind::TruckRemove:
        case LineKind::TruckAdd:
        case LineKind::DepotGet:
        case LineKind::DepotDeposit:
            field = pick(0, 4);
            if (field == 1)
                field = 4;
            break;
        case LineKind::TerminalReport:
            field = 1;
            break;
        case LineKind::Total:
            field = pick(0, 3);
            break;
        default:
            return m;
        }
        int delta = pick(0, 1) ? pick(1, 2) : -pick(1, 2);
        l.v[field] += delta;
        // The report and the truck's load and depot are replayed exactly.
        const bool truck = l.kind >= LineKind::TruckRemove && l.kind <= LineKind::DepotDeposit;
        const bool depot = l.kind == LineKind::DepotGet || l.kind == LineKind::DepotDeposit;
        m.impossible = is_report_line(l.kind) || (truck && (field == 0 || field == 4)) ||
                       (depot && field == 2);
        m.lines[at] = format(l);
        m.what = "line " + std::to_string(at + 1) + " field " + std::to_string(field) + " by " +
                 std::to_string(delta);
        return m;
    }

    // A truck line that moves nothing, with the load the truck holds there.
    Mutant zero_truck_line() {
        Mutant m{src_.lines, false, ""};
        int at = pick(0, static_cast<int>(running_));
        int load = 2;
        std::vector<int> shown(static_cast<std::size_t>(src_.params.terminals) + 1,
                               src_.params.slots - 2);
        for (int k = 0; k < at; ++k) {
            const TraceLine &l = parsed_[k];
            if (l.kind >= LineKind::TruckRemove && l.kind <= LineKind::DepotDeposit)
                load = l.left();
            if (l.kind == LineKind::Get || l.kind == LineKind::Put ||
                l.kind == LineKind::TruckRemove || l.kind == LineKind::TruckAdd)
                shown[l.terminal()] = l.bikes();
        }
        int j = pick(1, src_.params.terminals);
        TraceLine l{pick(0, 1) ? LineKind::TruckRemove : LineKind::TruckAdd,
                    {0, j, shown[j], 0, load}};
        m.lines.insert(m.lines.begin() + at, format(l));
        m.what = "0-bike truck line inserted at " + std::to_string(at + 1);
        return m;
    }

    // A STUCK line in a wait that has none.
    Mutant stuck_line() {
        Mutant m{src_.lines, false, ""};
        for (int tries = 0; tries < 20; ++tries) {
            int at = pick(0, static_cast<int>(running_) - 1);
            const TraceLine &l = parsed_[at];
            if (l.kind != LineKind::Get && l.kind != LineKind::Put)
                continue;
            const int p = l.person();
            int next = at + 1;
            while (next < static_cast<int>(running_) &&
                   !(is_person_line(parsed_[next].kind) && parsed_[next].person() == p))
                ++next;
            if (next >= static_cast<int>(running_) || parsed_[next].kind == LineKind::StuckEmpty ||
                parsed_[next].kind == LineKind::StuckFull)
                continue;
            const bool empty = l.kind == LineKind::Get;
            TraceLine s{empty ? LineKind::StuckEmpty : LineKind::StuckFull,
                        {p, l.terminal(), empty ? 0 : src_.params.slots}};
            int where = pick(at + 1, next);
            m.lines.insert(m.lines.begin() + where, format(s));
            m.what = "STUCK line inserted at " + std::to_string(where + 1);
            return m;
        }
        return m;
    }

    // A truck terminal line moved to another terminal, the report fixed so
    // that the final counts still add up.
    Mutant relocated_visit() {
        Mutant m{src_.lines, false, ""};
        const int n = src_.params.terminals;
        for (int tries = 0; tries < 20; ++tries) {
            int at = pick(0, static_cast<int>(running_) - 1);
            TraceLine l = parsed_[at];
            if ((l.kind != LineKind::TruckRemove && l.kind != LineKind::TruckAdd) || l.moved() == 0)
                continue;
            const int from = l.terminal();
            int to = pick(1, n - 1);
            if (to >= from)
                ++to;
            const int change = l.kind == LineKind::TruckAdd ? l.moved() : -l.moved();
            l.v[1] = to;
            m.lines[at] = format(l);
            for (std::size_t k = running_; k < parsed_.size(); ++k) {
                TraceLine r = parsed_[k];
                if (r.kind != LineKind::TerminalReport)
                    continue;
                if (r.terminal() == from)
                    r.v[1] -= change;
                else if (r.terminal() == to)
                    r.v[1] += change;
                m.lines[k] = format(r);
            }
            m.what =
                "truck line " + std::to_string(at + 1) + " moved to terminal " + std::to_string(to);
            return m;
        }
        return m;
    }

  private:
    const Source &src_;
    std::mt19937 rng_;
    std::vector<TraceLine> parsed_;
    std::size_t running_ = 0; // lines before TRUCK end loop
};

// The verdict is "valid", or "line L: ..." with L a line of the trace or the
// one after its end.
void expect_well_formed(const TraceChecker &checker, std::size_t lines, const std::string &what) {
    if (checker.ok())
        return;
    long long at = 0;
    char colon = 0;
    ASSERT_EQ(std::sscanf(checker.violation().c_str(), "line %lld%c", &at, &colon), 2)
        << what << ": " << checker.violation();
    EXPECT_EQ(colon, ':') << what;
    EXPECT_GE(at, 1) << what;
    EXPECT_LE(at, static_cast<long long>(lines) + 1) << what;
}

#ifndef MUTANT_ROUNDS
#define MUTANT_ROUNDS 80
#endif

// One source per test, so that they run side by side.
class MutatedRealTraces : public testing::TestWithParam<std::size_t> {};

TEST_P(MutatedRealTraces, NeverCrashAndImpossibleOnesAreRejected) {
    static const std::vector<Source> all = sources();
    ASSERT_EQ(all.size(), kSources);
    const Source &src = all[GetParam()];
    ASSERT_FALSE(src.lines.empty())
        << "the simulator gave no trace for " << src.params.terminals << " " << src.params.persons
        << " " << src.params.trips << " " << src.params.slots;
    // The unchanged trace is a run, so it passes.
    TraceChecker original(src.params);
    for (const std::string &line : src.lines)
        original.feed(line);
    ASSERT_TRUE(original.finish()) << original.violation();
    // Where the exact search cannot follow the source to its end, it gives
    // up on most mutants too, after as many states for each: the count
    // rules alone judge them, as they would the rest of such a trace.
    const Engines engines = original.search().active() ? Engines::Both : Engines::CountOnly;

    Mutator mutate(src, 7 + static_cast<unsigned>(GetParam()));
    for (int round = 0; round < MUTANT_ROUNDS; ++round) {
        for (Mutant m : {mutate.move_line(), mutate.change_count(), mutate.zero_truck_line(),
                         mutate.stuck_line(), mutate.relocated_visit()}) {
            TraceChecker checker(src.params, engines);
            for (const std::string &line : m.lines)
                if (!checker.feed(line))
                    break;
            checker.finish();
            expect_well_formed(checker, m.lines.size(), m.what);
            if (m.impossible) {
                EXPECT_FALSE(checker.ok()) << m.what << " was accepted";
            }
        }
    }
}

// Four generated sources and up to three real runs.
INSTANTIATE_TEST_SUITE_P(Sources, MutatedRealTraces, testing::Range<std::size_t>(0, kSources));

} // namespace
