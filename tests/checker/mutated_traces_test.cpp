// One fault at a time in a small valid trace: each must be caught at the
// line where it first becomes visible, for the right reason.
#include "small_trace.h"
#include "trace_fixture.h"

#include <gtest/gtest.h>

namespace {

TEST(SmallTrace, IsAcceptedWithItsCounts) {
    TraceChecker checker = check_lines(kSmallParams, small_trace());
    ASSERT_TRUE(checker.ok()) << checker.violation();
    EXPECT_EQ(checker.lines(), 46);
    EXPECT_EQ(checker.persons().trips_made(), 6);
    EXPECT_EQ(checker.truck().tours(), 5);
    EXPECT_EQ(checker.truck().load(), 1);
    EXPECT_EQ(checker.truck().depot(), 0);
    EXPECT_EQ(checker.truck().bikes_deposited(), 2);
    EXPECT_EQ(checker.truck().bikes_got(), 2);
    const TerminalTally &t3 = checker.ledger().at(3);
    EXPECT_EQ(t3.taken, 3);
    EXPECT_EQ(t3.returned, 3);
    EXPECT_EQ(t3.stuck_empty, 1);
    EXPECT_EQ(t3.stuck_full, 1);
    EXPECT_EQ(t3.removed, 3);
    EXPECT_EQ(t3.added, 3);
    EXPECT_EQ(checker.ledger().settled(1), 3);
}

struct Fault {
    const char *name;
    Edit edit;
    long long line;   // where the checker must stop
    const char *says; // part of the reason it must give
};

void PrintTo(const Fault &f, std::ostream *os) {
    *os << f.name;
}

class MutatedTrace : public testing::TestWithParam<Fault> {};

TEST_P(MutatedTrace, IsRejectedAtTheFaultyLine) {
    const Fault &fault = GetParam();
    std::vector<std::string> lines = small_trace();
    fault.edit.apply(lines);
    TraceChecker checker = check_lines(kSmallParams, lines);
    ASSERT_FALSE(checker.ok());
    std::string prefix = "line " + std::to_string(fault.line) + ": ";
    EXPECT_EQ(checker.violation().rfind(prefix, 0), 0u) << checker.violation();
    EXPECT_NE(checker.violation().find(fault.says), std::string::npos) << checker.violation();
}

using E = Edit;

const Fault kFaults[] = {
    // The faults every checker of these traces must catch.
    {"WrongTotal",
     {E::Replace, 46, "total number of bikes in town: 7, in depot: 0, in truck: 1, total: 9"},
     46,
     "total of 9, expected 8"},
    {"MissingStopLine", {E::Erase, 36}, 40, "TRUCK end loop before person 1 stops"},
    {"TruckLoadAboveFour",
     {E::Replace, 13,
      "truck removes 3 bikes at terminal 3 (1 bikes, 1 persons waiting, 5 left in truck)"},
     13,
     "never holds more than 4"},
    {"RideBackToTheTerminalJustLeft",
     {E::Replace, 29,
      "(PUT) person 0 arrives at terminal 3 (0 spokz, 0 persons waiting, semBikeFree_val : 0)"},
     29,
     "the terminal it just left by bike"},
    {"CountAboveSlots",
     {E::Replace, 19,
      "(GET) person 0 starts from terminal 3 (5 spokz, 0 persons waiting, semslotsFree_val : 2)"},
     19,
     "5 bikes, outside 0..4"},
    {"NotALineForm",
     {E::Replace, 22, "person 1 leaves terminal 3 by  bike"},
     22,
     "not a trace line"},
    {"ReportLinesOutOfOrder", {E::Swap, 43, "", 44}, 43, "report line for terminal 2"},
    {"FinalCountOffByOne",
     {E::Replace, 45, "Terminal 3 contains 3 bikes"},
     45,
     "contains 3 bikes, expected 2"},
    {"DepotLineWithPersonsWaiting",
     {E::Replace, 15,
      "(DEPOT) truck deposit 2 bikes at terminal 0 (2 bikes, 1 persons waiting, 2 left in truck)"},
     15,
     "persons never use the depot"},
    {"LineAfterTheTotal", {E::Insert, 47, "person 0 stops"}, 47, "after the total line"},
    {"ExtraTrip",
     {E::Insert, 31,
      "(GET) person 0 starts from terminal 1 (3 spokz, 0 persons waiting, semslotsFree_val : 1)"},
     31,
     "starts trip 3 but makes exactly 2"},

    // A person's own sequence.
    {"UnknownPerson",
     {E::Replace, 1,
      "(GET) person 3 starts from terminal 1 (2 spokz, 0 persons waiting, semslotsFree_val : 2)"},
     1,
     "person 3 does not exist"},
    {"TerminalOutsideTheNetwork",
     {E::Replace, 5,
      "(PUT) person 0 arrives at terminal 4 (2 spokz, 0 persons waiting, semBikeFree_val : 2)"},
     5,
     "street terminals are 1..3"},
    {"LeavesAnotherTerminalByBike",
     {E::Replace, 3, "person 0 leaves terminal 2 by bike"},
     3,
     "expected \"person 0 leaves terminal 1 by bike\""},
    {"StartsWhereItDidNotArrive",
     {E::Replace, 23,
      "(GET) person 2 starts from terminal 2 (1 spokz, 0 persons waiting, semslotsFree_val : 3)"},
     23,
     "its last trip ended at terminal 3"},
    {"SecondStuckLineInOneWait",
     {E::Insert, 13, "person 2 is STUCK at terminal 3: rack full : 4 bikes"},
     13,
     "a second STUCK line"},
    {"StuckEmptyWhileArriving",
     {E::Replace, 12, "person 2 is STUCK at terminal 3: rack empty : 4 bikes"},
     12,
     "expected \"person 2 leaves terminal 3 by foot\""},
    {"StopsTooEarly", {E::Insert, 15, "person 2 stops"}, 15, "stops after 1 of 2 trips"},
    {"LineAfterItsStop",
     {E::Insert, 32,
      "(GET) person 0 starts from terminal 1 (3 spokz, 0 persons waiting, semslotsFree_val : 1)"},
     32,
     "after its stop line"},
    {"TraceEndsBeforeTruckEnds", {E::Truncate, 40}, 41, "ends before TRUCK end loop"},
    {"TraceEndsMidTrip", {E::Truncate, 38}, 39, "person 2 has made 1 of 2 trips"},

    // The truck's and the depot's replay, and its tours.
    {"TruckAddsMoreThanItHolds",
     {E::Replace, 16,
      "truck adds 3 bikes at terminal 1 (3 bikes, 0 persons waiting, -1 left in truck)"},
     16,
     "adds 3 bikes holding only 2"},
    {"TruckVisitOutsideTheNetwork",
     {E::Replace, 16,
      "truck adds 2 bikes at terminal 4 (2 bikes, 0 persons waiting, 0 left in truck)"},
     16,
     "its tours visit terminals 1..3"},
    {"TruckLoadNotReplayed",
     {E::Replace, 17,
      "truck removes 1 bikes at terminal 3 (2 bikes, 0 persons waiting, 2 left in truck)"},
     17,
     "2 left in truck, expected 1"},
    {"NegativeMove",
     {E::Replace, 17,
      "truck removes -1 bikes at terminal 3 (4 bikes, 0 persons waiting, -1 left in truck)"},
     17,
     "never negative"},
    {"NewTourWithoutItsDeposit", {E::Erase, 15}, 15, "would have deposited"},
    {"NewTourWithoutItsGet", {E::Erase, 18}, 24, "would have got"},
    {"TruckEndsWithoutItsDeposit",
     {E::Replace, 37,
      "truck removes 3 bikes at terminal 2 (0 bikes, 0 persons waiting, 3 left in truck)"},
     41,
     "would have deposited"},
    {"DepotLineAtAStreetTerminal",
     {E::Replace, 18,
      "(DEPOT) truck gets 1 bikes at terminal 1 (1 bikes, 0 persons waiting, 2 left in truck)"},
     18,
     "the depot is terminal 0"},
    {"DepotCountNotReplayed",
     {E::Replace, 18,
      "(DEPOT) truck gets 1 bikes at terminal 0 (2 bikes, 0 persons waiting, 2 left in truck)"},
     18,
     "depot shows 2 bikes, expected 1"},
    {"DepositLeavesThree",
     {E::Replace, 15,
      "(DEPOT) truck deposit 1 bikes at terminal 0 (1 bikes, 0 persons waiting, 3 left in truck)"},
     15,
     "a deposit leaves exactly 2"},
    {"GetWithTwoOnBoard",
     {E::Insert, 16,
      "(DEPOT) truck gets 1 bikes at terminal 0 (1 bikes, 0 persons waiting, 3 left in truck)"},
     16,
     "it gets only with at most 1 on board"},
    {"DepotLineMovingNothing",
     {E::Replace, 28,
      "(DEPOT) truck gets 0 bikes at terminal 0 (1 bikes, 0 persons waiting, 0 left in truck)"},
     28,
     "moves at least 1"},

    // Counts printed under a terminal's lock.
    {"MoreWaitingThanAnnounced",
     {E::Replace, 6,
      "(PUT) person 1 arrives at terminal 3 (2 spokz, 2 persons waiting, semBikeFree_val : 2)"},
     6,
     "only 1 persons have announced"},
    {"TruckLineCountDisagreesWithMoves",
     {E::Replace, 17,
      "truck removes 1 bikes at terminal 3 (3 bikes, 0 persons waiting, 1 left in truck)"},
     17,
     "allows 2..2"},
    {"PersonSeesBikesNobodyBrought",
     {E::Insert, 14,
      "(GET) person 0 starts from terminal 3 (4 spokz, 0 persons waiting, semslotsFree_val : 0)"},
     14,
     "allows 2..3"},
    {"PersonMissesBikesStillThere",
     {E::Insert, 14,
      "(GET) person 0 starts from terminal 3 (1 spokz, 0 persons waiting, semslotsFree_val : 3)"},
     14,
     "allows 2..3"},
    {"SemaphoreAboveSlots",
     {E::Replace, 9,
      "(GET) person 2 starts from terminal 1 (1 spokz, 0 persons waiting, semslotsFree_val : 5)"},
     9,
     "semaphore value 5"},

    // The end of the run and the report.
    {"ReportBeforeTruckEnds",
     {E::Insert, 41, "***************** CYCLING TERMINATED ***************"},
     41,
     "before TRUCK end loop"},
    {"SecondTruckEnd", {E::Insert, 42, "TRUCK end loop"}, 42, "a second TRUCK end loop"},
    {"TruckLineAfterItsEnd",
     {E::Insert, 42,
      "truck adds 1 bikes at terminal 1 (4 bikes, 0 persons waiting, 0 left in truck)"},
     42,
     "truck line after TRUCK end loop"},
    {"TotalBeforeTheLastTerminal", {E::Erase, 45}, 45, "out of order"},
    {"TerminalLinesDoNotAddUp",
     {E::Replace, 46, "total number of bikes in town: 6, in depot: 0, in truck: 1, total: 7"},
     46,
     "terminal lines add up to 7"},
    {"DepotAndTruckSwapped",
     {E::Replace, 46, "total number of bikes in town: 7, in depot: 1, in truck: 0, total: 8"},
     46,
     "1 bikes in the depot, expected 0"},
    {"ReportCutShort", {E::Erase, 46}, 46, "ends before the total line"},
};

INSTANTIATE_TEST_SUITE_P(OneFault, MutatedTrace, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<Fault> &info) { return info.param.name; });

TEST(TraceEnd, LastLineWithoutNewlineIsCutShort) {
    TraceChecker checker(kSmallParams);
    for (const std::string &line : small_trace())
        ASSERT_TRUE(checker.feed(line)) << checker.violation();
    EXPECT_FALSE(checker.finish(false));
    EXPECT_EQ(checker.violation(),
              "line 46: the last line has no newline; the trace was cut short");
}

TEST(TraceEnd, StopsAtTheFirstViolation) {
    std::vector<std::string> lines = small_trace();
    lines[2] = "garbage";
    lines[4] = "more garbage";
    TraceChecker checker = check_lines(kSmallParams, lines);
    EXPECT_EQ(checker.violation(), "line 3: not a trace line: \"garbage\"");
    EXPECT_EQ(checker.lines(), 3);
}

// A run without persons: the truck ends before any tour.
const Params kNoPersons{2, 0, 5, 5};
const std::vector<std::string> kNoPersonsTrace{
    "TRUCK end loop",
    "***************** CYCLING TERMINATED ***************",
    "Terminal 1 contains 3 bikes",
    "Terminal 2 contains 3 bikes",
    "total number of bikes in town: 6, in depot: 0, in truck: 2, total: 8",
};

TEST(NoPersons, EndLoopAndReportAreValid) {
    TraceChecker checker = check_lines(kNoPersons, kNoPersonsTrace);
    EXPECT_TRUE(checker.ok()) << checker.violation();
}

TEST(NoPersons, AnyTruckLineIsAViolation) {
    std::vector<std::string> lines = kNoPersonsTrace;
    lines.insert(
        lines.begin(),
        "truck removes 0 bikes at terminal 1 (3 bikes, 0 persons waiting, 2 left in truck)");
    TraceChecker checker = check_lines(kNoPersons, lines);
    EXPECT_EQ(checker.violation().rfind("line 1: a truck line in a run without persons", 0), 0u)
        << checker.violation();
}

TEST(NoTrips, NegativeTripsMeanOnlyStopLines) {
    const Params params{2, 2, -3, 4};
    std::vector<std::string> lines{
        "person 1 stops",
        "person 0 stops",
        "TRUCK end loop",
        "***************** CYCLING TERMINATED ***************",
        "Terminal 1 contains 2 bikes",
        "Terminal 2 contains 2 bikes",
        "total number of bikes in town: 4, in depot: 0, in truck: 2, total: 6",
    };
    EXPECT_TRUE(check_lines(params, lines).ok());
    lines.insert(lines.begin(),
                 "(GET) person 0 starts from terminal 1 (2 spokz, 0 persons waiting, "
                 "semslotsFree_val : 2)");
    EXPECT_EQ(check_lines(params, lines).violation().rfind("line 1: person 0 starts trip 1", 0),
              0u);
}

} // namespace
