// How the four arguments are read and which values are refused.
#include "params.h"

#include <gtest/gtest.h>
#include <string>

namespace {

// One command line and its outcome. The arguments stand in the order TERMINALS, PERSONS, TRIPS,
// SLOTS, the same order as the fields of params. The refusal decides which half of the test
// applies, so refused cases leave the expected values as {}.
struct ArgsCase {
    const char *name;
    const char *args[4];
    params expected;     // when accepted
    const char *refusal; // nullptr when accepted, else the error line
};

void PrintTo(const ArgsCase &c, std::ostream *os) {
    *os << c.name;
}

class ParseParams : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(ParseParams, ReadsLikeAtoiWithinLimits) {
    const ArgsCase &c = GetParam();
    // No accepted case expects -9, so a field that parse_params failed to write would show up
    // below.
    params p{-9, -9, -9, -9};
    const std::string error = parse_params(c.args, &p);
    // After a refusal only the message is compared; what is left in p is not checked.
    if (c.refusal != nullptr) {
        EXPECT_EQ(error, c.refusal);
        return;
    }
    // An empty string means accepted. Stopping here on an unexpected refusal avoids four more
    // failures about values that were not read.
    ASSERT_EQ(error, "");
    EXPECT_EQ(p.nbterminals, c.expected.nbterminals);
    EXPECT_EQ(p.nbpersons, c.expected.nbpersons);
    EXPECT_EQ(p.nbtravels, c.expected.nbtravels);
    EXPECT_EQ(p.nbslots, c.expected.nbslots);
}

// TERMINALS stops at 2147483646 so that adding the depot still fits an int. TRIPS has no range of
// its own and may be negative. Reading skips leading blanks, takes a sign and stops at the first
// character that is no digit, so "3.9" gives 3 and "6e2" gives 6. The bike total is a further
// check on values that each pass alone: 2 terminals of 1073741824 slots give 2 * 1073741822 + 2 =
// 2147483646, which fits, and one more slot each adds 2 and passes the limit by one. With 2 slots
// the product is 0, so even the largest TERMINALS gives a total of 2.
INSTANTIATE_TEST_SUITE_P(
    Arguments, ParseParams,
    ::testing::Values(
        ArgsCase{"Plain", {"5", "10", "3", "6"}, {5, 10, 3, 6}, nullptr},
        ArgsCase{"LeadingSpaceAndSign", {"  +5", "\t10", " -3", "+6"}, {5, 10, -3, 6}, nullptr},
        ArgsCase{"TrailingTextIgnored", {"5x", "10 persons", "3.9", "6e2"}, {5, 10, 3, 6}, nullptr},
        ArgsCase{"TextReadsAsZero", {"2", "none", "abc", "2"}, {2, 0, 0, 2}, nullptr},
        ArgsCase{"Smallest", {"2", "0", "-2147483648", "2"}, {2, 0, INT_MIN, 2}, nullptr},
        ArgsCase{"LargestTerminals", {"2147483646", "1", "1", "2"}, {2147483646, 1, 1, 2}, nullptr},
        ArgsCase{"TotalJustFits", {"2", "1", "1", "1073741824"}, {2, 1, 1, 1073741824}, nullptr},
        ArgsCase{"OneTerminal",
                 {"1", "1", "1", "4"},
                 {},
                 "TERMINALS is 1 (read from \"1\"); it must be from 2 to 2147483646"},
        ArgsCase{"NoTerminals",
                 {"0", "1", "1", "4"},
                 {},
                 "TERMINALS is 0 (read from \"0\"); it must be from 2 to 2147483646"},
        ArgsCase{"TextTerminals",
                 {"many", "1", "1", "4"},
                 {},
                 "TERMINALS is 0 (read from \"many\"); it must be from 2 to 2147483646"},
        ArgsCase{"TerminalsWithoutRoomForTheDepot",
                 {"2147483647", "1", "1", "2"},
                 {},
                 "TERMINALS is 2147483647 (read from \"2147483647\"); it must be from 2 to "
                 "2147483646"},
        ArgsCase{"NegativePersons",
                 {"3", "-1", "1", "4"},
                 {},
                 "PERSONS is -1 (read from \"-1\"); it must be from 0 to 2147483647"},
        ArgsCase{"OneSlot",
                 {"3", "1", "1", "1"},
                 {},
                 "SLOTS is 1 (read from \"1\"); it must be from 2 to 2147483647"},
        ArgsCase{"PersonsOverflow",
                 {"3", "2147483648", "1", "4"},
                 {},
                 "PERSONS \"2147483648\" does not fit a 32-bit integer; it must be from 0 to "
                 "2147483647"},
        ArgsCase{"TripsUnderflow",
                 {"3", "1", "-2147483649", "4"},
                 {},
                 "TRIPS \"-2147483649\" does not fit a 32-bit integer; it must be a 32-bit "
                 "integer"},
        // 2^32 reads as 0 if the text is cut to 32 bits before it is checked.
        ArgsCase{"TripsOverflowToZero",
                 {"3", "4", "4294967296", "4"},
                 {},
                 "TRIPS \"4294967296\" does not fit a 32-bit integer; it must be a 32-bit "
                 "integer"},
        ArgsCase{"HugeSlots",
                 {"3", "1", "1", "99999999999999999999999"},
                 {},
                 "SLOTS \"99999999999999999999999\" does not fit a 32-bit integer; it must be "
                 "from 2 to 2147483647"},
        ArgsCase{"TotalTooLarge",
                 {"1000000", "1", "1", "3000"},
                 {},
                 "TERMINALS*(SLOTS-2)+2 = 2998000002 bikes does not fit a 32-bit integer (at "
                 "most 2147483647); use fewer terminals or slots"},
        // Cut to 32 bits, 9999800002 would read as 1409865410 and fit.
        ArgsCase{"TotalWrapsBackIntoRange",
                 {"100000", "1", "1", "100000"},
                 {},
                 "TERMINALS*(SLOTS-2)+2 = 9999800002 bikes does not fit a 32-bit integer (at "
                 "most 2147483647); use fewer terminals or slots"},
        ArgsCase{"TotalOneTooLarge",
                 {"2", "1", "1", "1073741825"},
                 {},
                 "TERMINALS*(SLOTS-2)+2 = 2147483648 bikes does not fit a 32-bit integer (at "
                 "most 2147483647); use fewer terminals or slots"}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
