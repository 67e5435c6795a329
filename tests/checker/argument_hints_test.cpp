// A trace checked with arguments unlike its run's gets, with its verdict,
// the arguments its lines fit so far: computed by checking the lines again
// with the values they need, never guessed.
#include "argument_hints.h"
#include "text_file.h"
#include "trace_fixture.h"
#include "trace_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

using namespace tracecheck;

namespace {

const Params kRun{5, 10, 3, 6};

std::vector<std::string> real_run() {
    return read_lines(BIKESHARE_CHECKER_TRACES "/run-5-10-3-6.txt");
}

bool same(const Params &a, const Params &b) {
    return a.terminals == b.terminals && a.persons == b.persons && a.trips == b.trips &&
           a.slots == b.slots;
}

struct WrongArguments {
    const char *name;
    Params given;
    long long line; // where the verdict is
    const char *hint;
};

void PrintTo(const WrongArguments &w, std::ostream *os) {
    *os << w.name;
}

class CheckedWithWrongArguments : public testing::TestWithParam<WrongArguments> {};

TEST_P(CheckedWithWrongArguments, GetsTheArgumentsItFits) {
    const WrongArguments &w = GetParam();
    const TraceChecker checker = check_lines(w.given, real_run());
    ASSERT_TRUE(checker.breach());
    const Breach &b = *checker.breach();
    EXPECT_EQ(b.line, w.line) << checker.violation();
    EXPECT_NE(checker.violation().find(std::string("; hint: ") + w.hint), std::string::npos)
        << checker.violation();
    EXPECT_TRUE(std::any_of(b.fits.begin(), b.fits.end(), [](const Params &p) {
        return same(p, kRun);
    })) << checker.violation();
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckedWithWrongArguments,
    testing::Values(
        WrongArguments{"SlotsTooFew",
                       {5, 10, 3, 5},
                       1,
                       "line 1 breaks no rule with SLOTS 6 instead of 5 (arguments 5 10 3 6)"},
        WrongArguments{"SlotsTooMany",
                       {5, 10, 3, 7},
                       1,
                       "line 1 breaks no rule with SLOTS 6 instead of 7 (arguments 5 10 3 6)"},
        WrongArguments{"TerminalsTooFew",
                       {4, 10, 3, 6},
                       13,
                       "lines 1 to 13 break no rule with TERMINALS 5 instead of 4"},
        // Only the report shows that terminal 6 does not exist.
        WrongArguments{"TerminalsTooMany",
                       {6, 10, 3, 6},
                       171,
                       "lines 1 to 171 break no rule with TERMINALS 5 instead of 6"},
        WrongArguments{"PersonsTooFew",
                       {5, 9, 3, 6},
                       19,
                       "lines 1 to 19 break no rule with PERSONS 10 instead of 9"},
        WrongArguments{"PersonsTooMany",
                       {5, 11, 3, 6},
                       164,
                       "lines 1 to 164 break no rule with PERSONS 10 instead of 11"},
        WrongArguments{"TripsTooFew",
                       {5, 10, 2, 6},
                       104,
                       "lines 1 to 104 break no rule with TRIPS 3 instead of 2"},
        WrongArguments{"TripsTooMany",
                       {5, 10, 4, 6},
                       152,
                       "lines 1 to 152 break no rule with TRIPS 3 instead of 4"}),
    [](const testing::TestParamInfo<WrongArguments> &info) { return info.param.name; });

// A fault of the trace itself, checked with the run's arguments, gets no
// hint: no other argument makes its lines fit.
TEST(ArgumentHint, NoneForAFaultOfTheTraceItself) {
    std::vector<std::string> lines = real_run();
    Edit{Edit::Replace, 19,
         "(GET) person 9 starts from terminal 2 (4 spokz, 0 persons waiting, semslotsFree_val : 3)"}
        .apply(lines);
    const TraceChecker checker = check_lines(kRun, lines);
    ASSERT_TRUE(checker.breach());
    EXPECT_TRUE(checker.breach()->fits.empty());
    EXPECT_EQ(checker.violation().find("hint:"), std::string::npos) << checker.violation();
}

// The lines suggest a value, and checking them again with it refutes it:
// the run cut after line 60 has made at most 2 trips per person, but with
// TRIPS 2 it does not end there either. No hint.
TEST(ArgumentHint, NoneWhereTheLinesRefuteTheValueTheySuggest) {
    std::vector<std::string> lines = real_run();
    lines.resize(60);
    std::vector<TraceLine> parsed;
    for (const std::string &line : lines)
        parsed.push_back(*parse_trace_line(line));
    const std::vector<Params> suggested =
        argument_candidates(Rule::EndsBeforeTruckEnd, kRun, parsed);
    ASSERT_TRUE(std::any_of(suggested.begin(), suggested.end(), [](const Params &p) {
        return same(p, Params{5, 10, 2, 6});
    }));
    const TraceChecker checker = check_lines(kRun, lines);
    ASSERT_TRUE(checker.breach());
    EXPECT_EQ(checker.breach()->rule, Rule::EndsBeforeTruckEnd);
    EXPECT_TRUE(checker.breach()->fits.empty()) << checker.violation();
}

// Only the first lines are kept for hints: a verdict past them has none.
TEST(ArgumentHint, NoneForAVerdictPastTheLinesKept) {
    const Params run{10, 100, 100, 10};
    std::istringstream in(generate_trace(run));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_GT(lines.size(), TraceChecker::kHintLines);
    const TraceChecker checker = check_lines(Params{10, 100, 101, 10}, lines);
    ASSERT_TRUE(checker.breach());
    EXPECT_GT(checker.breach()->line, static_cast<long long>(TraceChecker::kHintLines));
    EXPECT_TRUE(checker.breach()->fits.empty()) << checker.violation();
}

} // namespace
