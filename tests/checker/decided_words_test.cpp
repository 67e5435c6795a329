// Every verdict's first line says how it was decided, in words a script can
// look for: "decided exactly" where the exact search followed every run, and
// "not proven" where the rules alone judged, with why.
#include "check_stream.h"
#include "run_program.h"
#include "summary.h"
#include "trace_fixture.h"
#include "trace_generator.h"
#include "verdict_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tracecheck;

namespace {

struct DecisionCase {
    const char *name;
    Params params;
    Engines engines;
    bool broken;      // the truck's first line is edited to show a full rack plus one
    const char *says; // in the verdict's first line
    const char *not_there;
};

void PrintTo(const DecisionCase &c, std::ostream *os) {
    *os << c.name;
}

const DecisionCase kCases[] = {
    {"SmallValidIsExact",
     {2, 2, 1, 4},
     Engines::Both,
     false,
     ": a run prints it (decided exactly, over every interleaving)",
     "not proven"},
    {"LargeValidIsByTheRules",
     {10, 200, 20, 10},
     Engines::Both,
     false,
     ": no rule is broken; this network is too large for the exact search, so it is not proven "
     "that a run prints it",
     "decided exactly"},
    {"SmallInvalidIsExact",
     {2, 2, 1, 4},
     Engines::Both,
     true,
     "; decided exactly: this is the first line no run prints",
     "not proven"},
    {"LargeInvalidIsByTheRules",
     {10, 200, 20, 10},
     Engines::Both,
     true,
     "; not proven to be the first line no run prints, since this network is too large for the "
     "exact search: it is the first line the rules reject",
     "decided exactly"},
    {"RulesAloneOnASmallNetwork",
     {2, 2, 1, 4},
     Engines::CountOnly,
     false,
     "; the exact search was not used, so it is not proven",
     "decided exactly"},
};

class VerdictDecision : public testing::TestWithParam<DecisionCase> {};

TEST_P(VerdictDecision, FirstLineSaysHowItWasDecided) {
    const DecisionCase &c = GetParam();
    std::vector<std::string> lines = split_lines(generate_trace(c.params));
    if (c.broken) {
        // A truck line that shows one bike more than a rack holds: every
        // engine rejects it, at that line.
        for (std::string &l : lines)
            if (l.rfind("truck ", 0) == 0) {
                l = l.substr(0, l.find('(') + 1) + std::to_string(c.params.slots + 1) +
                    l.substr(l.find(" bikes,"));
                break;
            }
    }
    const TraceChecker checker = check_lines(c.params, lines, c.engines);
    ASSERT_EQ(checker.ok(), !c.broken) << checker.violation();
    const std::string text = checker.ok() ? format_summary(checker) : checker.violation();
    const std::string first = text.substr(0, text.find('\n'));
    EXPECT_NE(first.find(c.says), std::string::npos) << first;
    EXPECT_EQ(first.find(c.not_there), std::string::npos) << first;
    EXPECT_EQ(checker.decided_exactly(),
              std::string(c.says).find("decided exactly") != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, VerdictDecision, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<DecisionCase> &info) {
                             return std::string(info.param.name);
                         });

// A search that outgrows its bound says where it gave up.
TEST(VerdictDecision, SearchThatGaveUpSaysWhere) {
    SearchReach reach{SearchReach::Kind::GaveUp, 41};
    EXPECT_EQ(valid_decision(reach),
              "no rule is broken; the exact search gave up after line 41, where the states to "
              "follow outgrew its bound, so it is not proven that a run prints it");
}

} // namespace
