// One fault at a time in a small valid trace: each must be caught at the
// line where it first becomes visible, for the right reason.
#include "small_trace.h"
#include "trace_fixture.h"

#include <gtest/gtest.h>

using namespace tracecheck;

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
    std::vector<Edit> edits;
    long long line;   // where the checker must stop
    const char *says; // part of the reason it must give
    // Which checks decide: the count rules alone, for the faults they must
    // catch without the exact search (as on a network too large for it).
    Engines engines = Engines::Both;
};

void PrintTo(const Fault &f, std::ostream *os) {
    *os << f.name;
}

class MutatedTrace : public testing::TestWithParam<Fault> {};

// Puts the fault into the trace and expects it caught where and why it says.
void expect_caught(const Params &params, std::vector<std::string> lines, const Fault &fault) {
    for (const Edit &edit : fault.edits)
        edit.apply(lines);
    TraceChecker checker = check_lines(params, lines, fault.engines);
    ASSERT_FALSE(checker.ok());
    std::string prefix = "line " + std::to_string(fault.line) + ": ";
    EXPECT_EQ(checker.violation().rfind(prefix, 0), 0u) << checker.violation();
    EXPECT_NE(checker.violation().find(fault.says), std::string::npos) << checker.violation();
}

TEST_P(MutatedTrace, IsRejectedAtTheFaultyLine) {
    expect_caught(kSmallParams, small_trace(), GetParam());
}

using E = Edit;

const Fault kFaults[] = {
    // The faults every checker of these traces must catch.
    {"WrongTotal",
     {{E::Replace, 46, "total number of bikes in town: 7, in depot: 0, in truck: 1, total: 9"}},
     46,
     "total of 9, expected 8"},
    {"MissingStopLine", {{E::Erase, 36}}, 40, "TRUCK end loop before person 1 stops"},
    {"TruckLoadAboveFour",
     {{E::Replace, 13,
       "truck removes 3 bikes at terminal 3 (1 bikes, 1 persons waiting, 5 left in truck)"}},
     13,
     "never holds more than 4"},
    {"RideBackToTheTerminalJustLeft",
     {{E::Replace, 29,
       "(PUT) person 0 arrives at terminal 3 (0 spokz, 0 persons waiting, semBikeFree_val : 0)"}},
     29,
     "the terminal it just left by bike"},
    {"CountAboveSlots",
     {{E::Replace, 19,
       "(GET) person 0 starts from terminal 3 (5 spokz, 0 persons waiting, semslotsFree_val : 2)"}},
     19,
     "shows 5 bikes, but a terminal has only 4 slots"},
    {"NotALineForm",
     {{E::Replace, 22, "person 1 leaves terminal 3 by  bike"}},
     22,
     "not a trace line"},
    {"ReportLinesOutOfOrder", {{E::Swap, 43, "", 44}}, 43, "report line for terminal 2"},
    {"FinalCountOffByOne",
     {{E::Replace, 45, "Terminal 3 contains 3 bikes"}},
     45,
     "contains 3 bikes, expected 2"},
    {"DepotLineWithPersonsWaiting",
     {{E::Replace, 15,
       "(DEPOT) truck deposit 2 bikes at terminal 0 (2 bikes, 1 persons waiting, 2 left in "
       "truck)"}},
     15,
     "persons never use the depot"},
    {"LineAfterTheTotal", {{E::Insert, 47, "person 0 stops"}}, 47, "after the total line"},
    {"ExtraTrip",
     {{E::Insert, 31,
       "(GET) person 0 starts from terminal 1 (3 spokz, 0 persons waiting, semslotsFree_val : 1)"}},
     31,
     "starts trip 3 but makes exactly 2"},

    // A person's own sequence.
    {"UnknownPerson",
     {{E::Replace, 1,
       "(GET) person 3 starts from terminal 1 (2 spokz, 0 persons waiting, semslotsFree_val : 2)"}},
     1,
     "person 3 does not exist"},
    {"TerminalOutsideTheNetwork",
     {{E::Replace, 5,
       "(PUT) person 0 arrives at terminal 4 (2 spokz, 0 persons waiting, semBikeFree_val : 2)"}},
     5,
     "street terminals are numbered 1 to 3"},
    {"LeavesAnotherTerminalByBike",
     {{E::Replace, 3, "person 0 leaves terminal 2 by bike"}},
     3,
     "expected \"person 0 leaves terminal 1 by bike\""},
    {"StartsWhereItDidNotArrive",
     {{E::Replace, 23,
       "(GET) person 2 starts from terminal 2 (1 spokz, 0 persons waiting, semslotsFree_val : 3)"}},
     23,
     "its last trip ended at terminal 3"},
    {"SecondStuckLineInOneWait",
     {{E::Insert, 13, "person 2 is STUCK at terminal 3: rack full : 4 bikes"}},
     13,
     "a second STUCK line"},
    {"StuckEmptyWhileArriving",
     {{E::Replace, 12, "person 2 is STUCK at terminal 3: rack empty : 4 bikes"}},
     12,
     "expected \"person 2 leaves terminal 3 by foot\""},
    {"StopsTooEarly", {{E::Insert, 15, "person 2 stops"}}, 15, "stops after 1 of 2 trips"},
    {"LineAfterItsStop",
     {{E::Insert, 32,
       "(GET) person 0 starts from terminal 1 (3 spokz, 0 persons waiting, semslotsFree_val : 1)"}},
     32,
     "after its stop line"},
    {"TraceEndsBeforeTruckEnds", {{E::Truncate, 40}}, 41, "ends before TRUCK end loop"},
    {"TraceEndsMidTrip", {{E::Truncate, 38}}, 39, "person 2 has made 1 of 2 trips"},

    // The truck's and the depot's replay, and its tours.
    {"TruckAddsMoreThanItHolds",
     {{E::Replace, 16,
       "truck adds 3 bikes at terminal 1 (3 bikes, 0 persons waiting, -1 left in truck)"}},
     16,
     "adds 3 bikes holding only 2"},
    {"TruckVisitOutsideTheNetwork",
     {{E::Replace, 16,
       "truck adds 2 bikes at terminal 4 (2 bikes, 0 persons waiting, 0 left in truck)"}},
     16,
     "its tours visit street terminals 1 to 3"},
    {"TruckLoadNotReplayed",
     {{E::Replace, 17,
       "truck removes 1 bikes at terminal 3 (2 bikes, 0 persons waiting, 2 left in truck)"}},
     17,
     "2 left in truck, expected 1"},
    {"NegativeMove",
     {{E::Replace, 17,
       "truck removes -1 bikes at terminal 3 (4 bikes, 0 persons waiting, -1 left in truck)"}},
     17,
     "never negative"},
    {"NewTourWithoutItsDeposit", {{E::Erase, 15}}, 15, "would have deposited"},
    {"NewTourWithoutItsGet", {{E::Erase, 18}}, 24, "would have got"},
    // Terminal 2 holds 3 bikes: the removal stops once it shows 2.
    {"RemovesMoreThanItsLoopCan",
     {{E::Replace, 37,
       "truck removes 3 bikes at terminal 2 (0 bikes, 0 persons waiting, 3 left in truck)"}},
     37,
     "it could print instead \"truck removes 1 bikes at terminal 2 (2 bikes, 0 persons waiting, 1 "
     "left in truck)\""},
    {"TruckEndsWithoutItsDeposit",
     {{E::Replace, 37,
       "truck removes 3 bikes at terminal 2 (0 bikes, 0 persons waiting, 3 left in truck)"}},
     41,
     "would have deposited",
     Engines::CountOnly},
    {"DepotLineAtAStreetTerminal",
     {{E::Replace, 18,
       "(DEPOT) truck gets 1 bikes at terminal 1 (1 bikes, 0 persons waiting, 2 left in truck)"}},
     18,
     "the depot is terminal 0"},
    {"DepotCountNotReplayed",
     {{E::Replace, 18,
       "(DEPOT) truck gets 1 bikes at terminal 0 (2 bikes, 0 persons waiting, 2 left in truck)"}},
     18,
     "depot shows 2 bikes, expected 1"},
    {"DepositLeavesThree",
     {{E::Replace, 15,
       "(DEPOT) truck deposit 1 bikes at terminal 0 (1 bikes, 0 persons waiting, 3 left in "
       "truck)"}},
     15,
     "a deposit leaves exactly 2"},
    {"GetWithTwoOnBoard",
     {{E::Insert, 16,
       "(DEPOT) truck gets 1 bikes at terminal 0 (1 bikes, 0 persons waiting, 3 left in truck)"}},
     16,
     "it gets only with at most 1 on board"},
    {"DepotLineMovingNothing",
     {{E::Replace, 28,
       "(DEPOT) truck gets 0 bikes at terminal 0 (1 bikes, 0 persons waiting, 0 left in truck)"}},
     28,
     "moves at least 1"},

    // Counts printed under a terminal's lock.
    {"MoreWaitingThanAnnounced",
     {{E::Replace, 6,
       "(PUT) person 1 arrives at terminal 3 (2 spokz, 2 persons waiting, semBikeFree_val : 2)"}},
     6,
     "a run could show at most 1 there: only person 0 (line 5)"},
    {"TruckLineCountDisagreesWithMoves",
     {{E::Replace, 17,
       "truck removes 1 bikes at terminal 3 (3 bikes, 0 persons waiting, 1 left in truck)"}},
     17,
     "a run could show only 2 bikes there"},
    {"PersonSeesBikesNobodyBrought",
     {{E::Insert, 14,
       "(GET) person 0 starts from terminal 3 (4 spokz, 0 persons waiting, semslotsFree_val : 0)"}},
     14,
     "a run could show from 2 to 3 bikes there"},
    {"PersonMissesBikesStillThere",
     {{E::Insert, 14,
       "(GET) person 0 starts from terminal 3 (1 spokz, 0 persons waiting, semslotsFree_val : 3)"}},
     14,
     "a run could show from 2 to 3 bikes there"},
    {"SemaphoreAboveSlots",
     {{E::Replace, 9,
       "(GET) person 2 starts from terminal 1 (1 spokz, 0 persons waiting, semslotsFree_val : 5)"}},
     9,
     "semaphore value 5"},

    // The end of the run and the report.
    {"ReportBeforeTruckEnds",
     {{E::Insert, 41, "***************** CYCLING TERMINATED ***************"}},
     41,
     "before TRUCK end loop"},
    {"SecondTruckEnd", {{E::Insert, 42, "TRUCK end loop"}}, 42, "a second TRUCK end loop"},
    {"TruckLineAfterItsEnd",
     {{E::Insert, 42,
       "truck adds 1 bikes at terminal 1 (4 bikes, 0 persons waiting, 0 left in truck)"}},
     42,
     "truck line after TRUCK end loop"},
    {"TotalBeforeTheLastTerminal", {{E::Erase, 45}}, 45, "out of order"},
    {"TerminalLinesDoNotAddUp",
     {{E::Replace, 46, "total number of bikes in town: 6, in depot: 0, in truck: 1, total: 7"}},
     46,
     "terminal lines add up to 7"},
    {"DepotAndTruckSwapped",
     {{E::Replace, 46, "total number of bikes in town: 7, in depot: 1, in truck: 0, total: 8"}},
     46,
     "1 bikes in the depot, expected 0"},
    {"ReportCutShort", {{E::Erase, 46}}, 46, "ends before the total line"},

    // True counts stay in 0..S, and a move not yet reported can only be the
    // truck's visit in progress, which its next line must report.
    // (The rules reject it at the same line, in their words; these are the
    // search's.)
    {"TakeNoTruckVisitCanExplainYet",
     {{E::Move, 27, "", 25}},
     25,
     "waits for a bike at terminal 3, where none is free",
     Engines::ExactOnly},
    // The truck's visit in progress cannot be at terminal 3 yet: it would
    // have passed terminal 2, where its add test acted all along.
    {"TakeTheTruckCannotReachYet",
     {{E::Move, 27, "", 25}},
     25,
     "the truck cannot have moved bikes there since its previous line (line 18): it comes "
     "there only past terminal 2, where its tests would have acted at every moment since",
     Engines::CountOnly},
    {"ReportCountBelowZero",
     {{E::Replace, 45, "Terminal 3 contains -1 bikes"}},
     45,
     "contains -1 bikes, but a count of bikes is never below 0"},

    // The truck's tests.
    {"RemovesWhereTheCountNeverReachedSlotsLessOne",
     {{E::Move, 37, "", 34}},
     34,
     "only after reading at least 3 bikes there, and since its previous line (line 33) terminal 2 "
     "never held as many"},
    {"RemovesNothingBelowTheThreshold",
     {{E::Insert, 34,
       "truck removes 0 bikes at terminal 3 (2 bikes, 0 persons waiting, 0 left in truck)"}},
     34,
     "since its previous line (line 33) terminal 3 never held as many"},
    {"AddsNothingAboveTheThreshold",
     {{E::Insert, 38,
       "truck adds 0 bikes at terminal 3 (2 bikes, 0 persons waiting, 1 left in truck)"}},
     38,
     "only after reading at most 1 bike there, and since its previous line (line 37) terminal 3 "
     "never held as few"},

    // Persons waiting.
    {"WaitingAfterTheCountShowsItsTakeDone",
     {{E::Replace, 26,
       "truck adds 1 bikes at terminal 3 (0 bikes, 1 persons waiting, 0 left in truck)"}},
     26,
     "a run could show at most 0 there: of person 2 (line 23)"},
    {"StuckAfterALineCountedItWaiting",
     {{E::Move, 24, "", 26}},
     26,
     "but line 25, after the person's (GET) line (line 23), counted as waiting every person there"},
};

INSTANTIATE_TEST_SUITE_P(OneFault, MutatedTrace, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<Fault> &info) { return info.param.name; });

// The same over the two-slot run, where the truck's every pass is forced.
class MutatedTwoSlotTrace : public testing::TestWithParam<Fault> {};

TEST_P(MutatedTwoSlotTrace, IsRejectedAtTheFaultyLine) {
    expect_caught(kTwoSlotParams, two_slot_trace(), GetParam());
}

const Fault kTwoSlotFaults[] = {
    // No truck line ever brings a bike to terminal 1: the person's take
    // has nothing to take.
    {"TakeFromARackNoTruckFills",
     {{E::Erase, 3},
      {E::Erase, 4},
      {E::Erase, 4},
      {E::Replace, 4,
       "(PUT) person 0 arrives at terminal 2 (0 spokz, 0 persons waiting, semBikeFree_val : 0)"},
      {E::Replace, 9, "Terminal 1 contains -1 bikes"},
      {E::Replace, 10, "Terminal 2 contains 1 bikes"},
      {E::Replace, 11, "total number of bikes in town: 0, in depot: 0, in truck: 2, total: 2"}},
     7,
     "TRUCK end loop"},
    // The truck's add at terminal 2 printed after the person's return there:
    // its line would show the returned bike too.
    {"TruckLineMissesAReturnBeforeIt",
     {{E::Move, 6, "", 8}},
     8,
     "the truck's line at terminal 2 shows 1 bike parked, but a run could show only 2 bikes there"},
    // Without its line at terminal 2 the truck passed it holding 1 bike: it
    // would have added there, or removed the returned bike.
    {"SilentPassWhereTheTruckWouldAdd",
     {{E::Erase, 6},
      {E::Replace, 6,
       "(PUT) person 0 arrives at terminal 2 (0 spokz, 0 persons waiting, semBikeFree_val : 0)"},
      {E::Replace, 12, "Terminal 2 contains 1 bikes"},
      {E::Replace, 13, "total number of bikes in town: 1, in depot: 0, in truck: 1, total: 2"}},
     9,
     "the truck passed terminal 2 without a line since its previous line (line 5), holding 1 bike"},
    {"StuckAfterTheTruckCountedItWaiting", {{E::Move, 2, "", 3}}, 3, "line 2"},
    {"StuckAtARackNeverFull",
     {{E::Insert, 8, "person 0 is STUCK at terminal 2: rack full : 2 bikes"}},
     8,
     "person 0 is STUCK at terminal 2: rack full"},
    {"FreeSlotsNoClaimExplains",
     {{E::Replace, 1,
       "(GET) person 0 starts from terminal 1 (0 spokz, 0 persons waiting, semslotsFree_val : 0)"}},
     1,
     "person 0's (GET) line at terminal 1 shows 0 free slots (semslotsFree_val), but a run could "
     "show from 1 to 2 free slots there"},
    {"MoreUnclaimedBikesThanParked",
     {{E::Replace, 7,
       "(PUT) person 0 arrives at terminal 2 (1 spokz, 0 persons waiting, semBikeFree_val : 2)"}},
     7,
     "2 unclaimed bikes"},
};

INSTANTIATE_TEST_SUITE_P(OneFault, MutatedTwoSlotTrace, testing::ValuesIn(kTwoSlotFaults),
                         [](const testing::TestParamInfo<Fault> &info) { return info.param.name; });

// Changes that keep a trace possible, each close to a fault above: a run of
// the program can print them, so they must pass.
struct Variant {
    const char *name;
    bool two_slot; // of two_slot_trace(), else of small_trace()
    std::vector<Edit> edits;
};

void PrintTo(const Variant &v, std::ostream *os) {
    *os << v.name;
}

class PossibleVariant : public testing::TestWithParam<Variant> {};

TEST_P(PossibleVariant, IsAccepted) {
    const Variant &v = GetParam();
    std::vector<std::string> lines = v.two_slot ? two_slot_trace() : small_trace();
    for (const Edit &edit : v.edits)
        edit.apply(lines);
    TraceChecker checker = check_lines(v.two_slot ? kTwoSlotParams : kSmallParams, lines);
    EXPECT_TRUE(checker.ok()) << checker.violation();
}

const Variant kVariants[] = {
    {"TwoSlotRunAsPrinted", true, {}},
    // The truck adds the bike person 2 waits for, the person takes it and
    // prints its line before the truck prints its own.
    {"TakeOfTheTrucksBikeBeforeTheTruckLine",
     false,
     {{E::Swap, 26, "", 27},
      {E::Replace, 27,
       "truck adds 1 bikes at terminal 3 (0 bikes, 0 persons waiting, 0 left in truck)"}}},
    // The same take, its line printed after the truck's.
    {"TakeDoneBeforeTheTruckLinePrinted",
     false,
     {{E::Replace, 26,
       "truck adds 1 bikes at terminal 3 (0 bikes, 0 persons waiting, 0 left in truck)"}}},
    // Person 1 parks at terminal 2, the truck reads 3 there and takes one,
    // then the person prints that it leaves.
    {"RemovesRightAfterAReturnNotYetPrinted", false, {{E::Move, 37, "", 35}}},
    {"StuckPrintedWhileTheTruckIsElsewhere", false, {{E::Move, 24, "", 25}}},
    // The truck's first bike came before the person's STUCK test, which then
    // read 1 and printed nothing.
    {"NoStuckLineOnceTheTruckBroughtABike", true, {{E::Erase, 2}}},
    // The truck had claimed a slot for the bike it brings when the person
    // read the free slots.
    {"FreeSlotClaimedByTheTruck",
     true,
     {{E::Replace, 1,
       "(GET) person 0 starts from terminal 1 (0 spokz, 0 persons waiting, semslotsFree_val : "
       "1)"}}},
    // The person's (PUT) line sees the truck's bike at terminal 2 before the
    // truck prints its line; the person has not yet counted itself waiting.
    {"PutSeesTheTrucksBikeBeforeItsLine", true, {{E::Swap, 6, "", 7}}},
};

INSTANTIATE_TEST_SUITE_P(CloseToAFault, PossibleVariant, testing::ValuesIn(kVariants),
                         [](const testing::TestParamInfo<Variant> &info) {
                             return info.param.name;
                         });

// The example a user first ran into: a take from an empty rack no truck ever
// filled, and -1 bikes in the report.
TEST(IssueExample, TakeFromAnEmptyRackIsRejected) {
    const std::vector<std::string> lines{
        "(GET) person 0 starts from terminal 1 (0 spokz, 0 persons waiting, semslotsFree_val : 2)",
        "person 0 leaves terminal 1 by bike",
        "(PUT) person 0 arrives at terminal 2 (0 spokz, 0 persons waiting, semBikeFree_val : 0)",
        "person 0 leaves terminal 2 by foot",
        "person 0 stops",
        "TRUCK end loop",
        "***************** CYCLING TERMINATED ***************",
        "Terminal 1 contains -1 bikes",
        "Terminal 2 contains 1 bikes",
        "total number of bikes in town: 0, in depot: 0, in truck: 2, total: 2",
    };
    TraceChecker checker = check_lines(Params{2, 1, 1, 2}, lines);
    EXPECT_EQ(checker.violation(),
              "line 6: TRUCK end loop, but a run prints line 2 (\"person 0 leaves terminal 1 by "
              "bike\") only if the truck's visit in progress at terminal 1 had already added at "
              "least 1 bike there; the truck ends its visit there with a line before any other, "
              "and no truck line reported it: either line 2 or a truck line is missing or "
              "wrong; decided exactly: this is the first line no run prints");
}

// The program ends every line it prints, so a line without its newline is
// where the trace was cut, whether or not what is left of it parses.
TEST(TraceEnd, LineWithoutNewlineEndsInTheMiddleOfALine) {
    const std::vector<std::string> lines = small_trace();
    for (std::size_t cut : {std::size_t{3}, lines.size() - 1}) {
        TraceChecker checker(kSmallParams);
        for (std::size_t k = 0; k < cut; ++k)
            ASSERT_TRUE(checker.feed(lines[k])) << checker.violation();
        EXPECT_FALSE(checker.feed(lines[cut].substr(0, 7), false));
        EXPECT_FALSE(checker.finish());
        EXPECT_EQ(checker.violation(), "line " + std::to_string(cut + 1) +
                                           ": the trace ends in the middle of a line; decided "
                                           "exactly: this is the first line no run prints");
    }
}

TEST(TraceEnd, StopsAtTheFirstViolation) {
    std::vector<std::string> lines = small_trace();
    lines[2] = "garbage";
    lines[4] = "more garbage";
    TraceChecker checker = check_lines(kSmallParams, lines);
    EXPECT_EQ(checker.violation(),
              "line 3: not a trace line: \"garbage\"; decided exactly: this is "
              "the first line no run prints");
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
