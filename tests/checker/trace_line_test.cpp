// The parser must accept exactly what printf writes for each line form and
// nothing else, since the checker's verdict on everything else rests on it.
#include "trace_line.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using namespace tracecheck;

namespace {

// Tests parse_trace_line from both sides: sample lines must give the right kind and numbers, and
// lines that differ slightly from a real form must give no value. Both sets are parameter lists
// run through one small test body each, so a new case needs only a new entry. Two separate tests
// then cover the longest numbers and the text that line_form returns.
struct Parsed {
    const char *text;
    LineKind kind;
    // The numbers in the order they stand in the text, with the unused places at the end zero. A
    // removal of 2 bikes at terminal 3 therefore starts with 2, 3, while a person's line starts
    // with the person.
    std::array<int, 5> v;
};

// GoogleTest finds this by argument lookup and shows the line itself for a failing case instead of
// the bytes of the struct.
void PrintTo(const Parsed &p, std::ostream *os) {
    *os << p.text;
}

class EveryForm : public testing::TestWithParam<Parsed> {};

TEST_P(EveryForm, ParsesItsKindAndNumbers) {
    auto line = parse_trace_line(GetParam().text);
    // Must stop the test here, since reading kind or v through an empty optional is undefined.
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->kind, GetParam().kind);
    EXPECT_EQ(line->v, GetParam().v);
}

// Where a form has several numbers they mostly differ, as 12, 3, 4, 5, 6 do in the first sample,
// so two places exchanged by the parser would show. The samples also reach INT_MAX and a negative
// count, and the forms without numbers expect five zeros.
INSTANTIATE_TEST_SUITE_P(
    Forms, EveryForm,
    testing::Values(
        Parsed{"(GET) person 12 starts from terminal 3 (4 spokz, 5 persons waiting, "
               "semslotsFree_val : 6)",
               LineKind::Get,
               {12, 3, 4, 5, 6}},
        Parsed{"person 1 is STUCK at terminal 2: rack empty : 0 bikes",
               LineKind::StuckEmpty,
               {1, 2, 0, 0, 0}},
        Parsed{"person 7 leaves terminal 8 by bike", LineKind::LeaveByBike, {7, 8, 0, 0, 0}},
        Parsed{"(PUT) person 0 arrives at terminal 10 (9 spokz, 0 persons waiting, "
               "semBikeFree_val : 8)",
               LineKind::Put,
               {0, 10, 9, 0, 8}},
        Parsed{"person 3 is STUCK at terminal 4: rack full : 5 bikes",
               LineKind::StuckFull,
               {3, 4, 5, 0, 0}},
        Parsed{"person 7 leaves terminal 8 by foot", LineKind::LeaveByFoot, {7, 8, 0, 0, 0}},
        Parsed{"person 2147483647 stops", LineKind::Stop, {INT_MAX, 0, 0, 0, 0}},
        Parsed{"truck removes 2 bikes at terminal 3 (4 bikes, 5 persons waiting, 6 left in truck)",
               LineKind::TruckRemove,
               {2, 3, 4, 5, 6}},
        Parsed{"truck adds 0 bikes at terminal 1 (2 bikes, 0 persons waiting, 3 left in truck)",
               LineKind::TruckAdd,
               {0, 1, 2, 0, 3}},
        Parsed{"(DEPOT) truck gets 1 bikes at terminal 0 (0 bikes, 0 persons waiting, 2 left in "
               "truck)",
               LineKind::DepotGet,
               {1, 0, 0, 0, 2}},
        Parsed{"(DEPOT) truck deposit 2 bikes at terminal 0 (7 bikes, 0 persons waiting, 2 left "
               "in truck)",
               LineKind::DepotDeposit,
               {2, 0, 7, 0, 2}},
        Parsed{"TRUCK end loop", LineKind::TruckEnd, {}},
        Parsed{"***************** CYCLING TERMINATED ***************", LineKind::Banner, {}},
        Parsed{"Terminal 5 contains -1 bikes", LineKind::TerminalReport, {5, -1, 0, 0, 0}},
        Parsed{"total number of bikes in town: 7, in depot: 0, in truck: 1, total: 8",
               LineKind::Total,
               {7, 0, 1, 8, 0}}));

// Near misses: a checker that accepted these would vouch for output the
// simulator cannot print.
class NotAForm : public testing::TestWithParam<const char *> {};

TEST_P(NotAForm, IsRejected) {
    EXPECT_FALSE(parse_trace_line(GetParam()).has_value());
}

// Each entry breaks one detail: a stray space, tab or carriage return, a changed word, a missing
// bracket, or the label of the other form, as with semBikeFree_val on a (GET) line. Printing an
// int with %d never gives 01, +1 or -0, so these are refused although their value is clear.
// 2147483648 and -2147483649 lie just one step outside the range of a 32-bit int.
INSTANTIATE_TEST_SUITE_P(
    NearMisses, NotAForm,
    testing::Values("", "person 1 stops ", " person 1 stops", "person 1 stops\r", "person  stops",
                    "person 01 stops", "person +1 stops", "person -0 stops",
                    "person 2147483648 stops", "person -2147483649 stops", "person 1x stops",
                    "person\t1 stops", "person 1 stop", "Person 1 stops",
                    "(GET) person 0 starts from terminal 1 (2 spokz, 0 persons waiting, "
                    "semslotsFree_val : 2",
                    "(GET) person 0 starts from terminal 1 (2 spokz, 0 persons waiting, "
                    "semBikeFree_val : 2)",
                    "(PUT) person 0 arrives at terminal 1 (2 spokz, 0 persons waiting, "
                    "semslotsFree_val : 2)",
                    "truck removes 1 bike at terminal 3 (2 bikes, 0 persons waiting, 3 left in "
                    "truck)",
                    "(DEPOT) truck deposits 1 bikes at terminal 0 (1 bikes, 0 persons waiting, 2 "
                    "left in truck)",
                    "TRUCK end loop.", "**************** CYCLING TERMINATED ***************",
                    "Terminal 1 contains 3 bikes, 0 persons",
                    "total number of bikes in town: 7, in depot: 0, in truck: 1, total: 8 "));

// INT_MIN takes eleven characters, the most an int can need, and this form has five numbers. Its
// 84 characters of fixed text and 55 of digits and signs make 139, which kMaxTraceLineLength must
// not fall below. The last number is checked too, to show that the line was read to its end.
TEST(TraceLine, WidestNumbersFitTheLengthLimit) {
    const std::string m = std::to_string(INT_MIN);
    std::string text = "(DEPOT) truck deposit " + m + " bikes at terminal " + m + " (" + m +
                       " bikes, " + m + " persons waiting, " + m + " left in truck)";
    auto line = parse_trace_line(text);
    ASSERT_TRUE(line.has_value());
    EXPECT_EQ(line->v[4], INT_MIN);
    EXPECT_LE(text.size(), kMaxTraceLineLength);
}

TEST(TraceLine, FormTextIsTheLineWithPlaceholders) {
    EXPECT_EQ(line_form(LineKind::Stop), "person %d stops");
    EXPECT_EQ(line_form(LineKind::Total),
              "total number of bikes in town: %d, in depot: %d, in truck: %d, total: %d");
}

} // namespace
