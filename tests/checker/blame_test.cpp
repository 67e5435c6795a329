// A verdict reported at a later line names the earlier line it contradicts,
// with its person and what it did: a real run of 5 10 3 6, edited the ways a
// student's program might print it, gets a verdict that names the edited
// line, whichever line the fault shows at.
#include "text_file.h"
#include "trace_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace tracecheck;

namespace {

const Params kParams{5, 10, 3, 6};

std::vector<std::string> real_run() {
    return read_lines(BIKESHARE_CHECKER_TRACES "/run-5-10-3-6.txt");
}

struct StudentEdit {
    const char *name;
    std::vector<Edit> edits;
    long long reported; // the line the verdict is about
    long long edited;   // the line the edit made wrong, which it must name
    int person;         // the edited line's person, -1 for the truck's or the report's
    const char *says;   // part of the verdict
};

void PrintTo(const StudentEdit &e, std::ostream *os) {
    *os << e.name;
}

using E = Edit;

const StudentEdit kEdits[] = {
    // The example: person 5 takes a bike at terminal 3, where the
    // rack was empty, before the truck's line that brings it (its STUCK line
    // removed). The truck's line shows the count the take contradicts.
    {"TakeBeforeTheTruckBroughtTheBike",
     {{E::Erase, 12}, {E::Move, 15, "", 14}},
     15,
     14,
     5,
     "either line 14 (person 5 leaves terminal 3 by bike, where only the truck could have "
     "brought a bike) or this line is wrong"},
    // A count one too high, after a take nobody else's line shows.
    {"CountOffByOneAfterATake",
     {{E::Replace, 19,
       "(GET) person 9 starts from terminal 2 (4 spokz, 0 persons waiting, semslotsFree_val : 3)"}},
     19,
     19,
     9,
     "either line 4 (person 0 leaves terminal 2 by bike) or this line is wrong"},
    // A count one too high that only the truck's next visit could explain,
    // and the truck's next line is elsewhere: reported there.
    {"CountOffByOneOnlyTheTruckExplains",
     {{E::Replace, 26,
       "(PUT) person 1 arrives at terminal 2 (2 spokz, 0 persons waiting, semBikeFree_val : 1)"}},
     28,
     26,
     1,
     "either this line or line 26 is not what a run prints"},
    {"LeavesByFootWhereItRode",
     {{E::Replace, 14, "person 6 leaves terminal 5 by foot"}},
     14,
     14,
     6,
     "but expected \"person 6 leaves terminal 5 by bike\""},
    {"StuckWhereTheRackHeldBikes",
     {{E::Insert, 18, "person 7 is STUCK at terminal 1: rack empty : 0 bikes"}},
     18,
     18,
     7,
     "terminal 1 held only 4 bikes; either line 17 (person 7 starts from terminal 1 with 4 bikes "
     "parked) or this line is wrong"},
    // The truck's line moves 2 bikes, not 1, with figures that agree with
    // each other: its next line shows the load the edit changed.
    {"TruckLineMovesAnotherCount",
     {{E::Replace, 25,
       "truck removes 2 bikes at terminal 4 (3 bikes, 0 persons waiting, 2 left in truck)"}},
     28,
     25,
     -1,
     "either line 25 (the truck removes 2 bikes at terminal 4, leaving 3 there and 2 in the "
     "truck) or this line is wrong"},
    {"WrongTotal",
     {{E::Replace, 171, "total number of bikes in town: 18, in depot: 2, in truck: 2, total: 23"}},
     171,
     171,
     -1,
     "a total of 23, expected 22"},
};

class StudentEditOfARealRun : public testing::TestWithParam<StudentEdit> {};

TEST_P(StudentEditOfARealRun, NamesTheEditedLine) {
    const StudentEdit &e = GetParam();
    std::vector<std::string> lines = real_run();
    ASSERT_EQ(lines.size(), 171u);
    for (const Edit &edit : e.edits)
        edit.apply(lines);
    // The rules' verdict: the exact search, which follows this network,
    // would name the first line no run prints instead (below).
    const TraceChecker checker = check_lines(kParams, lines, Engines::CountOnly);
    ASSERT_TRUE(checker.breach());
    const Breach &b = *checker.breach();
    EXPECT_EQ(b.line, e.reported) << checker.violation();
    EXPECT_NE(checker.violation().find(e.says), std::string::npos) << checker.violation();
    if (e.reported == e.edited)
        return;
    // Named as data too: a cited line the verdict blames, with its thread.
    const std::vector<const CitedLine *> blamed = b.blamed();
    ASSERT_EQ(blamed.size(), 1u) << checker.violation();
    EXPECT_EQ(blamed[0]->number, e.edited);
    EXPECT_EQ(blamed[0]->line.kind != LineKind::TruckRemove ? blamed[0]->line.person() : -1,
              e.person);
    if (e.person >= 0) {
        const std::vector<int> persons = b.persons();
        EXPECT_NE(std::find(persons.begin(), persons.end(), e.person), persons.end());
    }
}

// With the exact search, the line named is the first line no run prints:
// never before the edit, never after the line the rules name.
TEST_P(StudentEditOfARealRun, ExactSearchNamesTheFirstLineNoRunPrints) {
    const StudentEdit &e = GetParam();
    std::vector<std::string> lines = real_run();
    for (const Edit &edit : e.edits)
        edit.apply(lines);
    const TraceChecker checker = check_lines(kParams, lines);
    ASSERT_TRUE(checker.breach());
    EXPECT_TRUE(checker.decided_exactly()) << checker.violation();
    EXPECT_GE(checker.breach()->line, std::min(e.edited, e.reported)) << checker.violation();
    EXPECT_LE(checker.breach()->line, e.reported) << checker.violation();
    // And the edited line is named: as the line reported, or cited.
    const Breach &b = *checker.breach();
    const std::vector<const CitedLine *> cited = b.blamed();
    EXPECT_TRUE(b.line == e.edited ||
                std::any_of(cited.begin(), cited.end(),
                            [&](const CitedLine *c) { return c->number == e.edited; }))
        << checker.violation();
}

INSTANTIATE_TEST_SUITE_P(Edits, StudentEditOfARealRun, testing::ValuesIn(kEdits),
                         [](const testing::TestParamInfo<StudentEdit> &info) {
                             return std::string(info.param.name);
                         });

// The test reads the count without the lock, so a run may skip a STUCK line
// at an empty rack: a trace that only lacks one stays valid.
TEST(StudentEditOfARealRun, MissingStuckLineAloneIsValid) {
    std::vector<std::string> lines = real_run();
    Edit{Edit::Erase, 12}.apply(lines);
    const TraceChecker checker = check_lines(kParams, lines);
    EXPECT_TRUE(checker.ok()) << checker.violation();
}

// A report count the moves contradict names the terminal's latest count.
TEST(StudentEditOfARealRun, ReportCountNamesTheLatestCount) {
    std::vector<std::string> lines = real_run();
    Edit{Edit::Replace, 166, "Terminal 1 contains 5 bikes"}.apply(lines);
    const TraceChecker checker = check_lines(kParams, lines);
    ASSERT_TRUE(checker.breach());
    const std::vector<const CitedLine *> blamed = checker.breach()->blamed();
    ASSERT_EQ(blamed.size(), 1u) << checker.violation();
    EXPECT_LT(blamed[0]->number, 166);
    EXPECT_EQ(blamed[0]->line.terminal(), 1);
}

} // namespace
