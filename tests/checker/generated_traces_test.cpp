// Long traces of runs played out on one thread by the network's rules (the
// benchmark's generator): many interleavings of waiting persons, STUCK lines
// at empty and full racks, and every kind of truck line. The checker must
// accept them all, and must still catch a fault placed deep inside one.
#include "trace_checker.h"
#include "trace_generator.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tracecheck;

namespace {

TraceChecker check_text(const Params &params, const std::string &text) {
    TraceChecker checker(params);
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line) && checker.feed(line)) {
    }
    checker.finish();
    return checker;
}

class GeneratedTrace : public testing::TestWithParam<Params> {};

TEST_P(GeneratedTrace, IsAccepted) {
    std::string text = generate_trace(GetParam());
    ASSERT_FALSE(text.empty()) << "the generated run made no progress";
    TraceChecker checker = check_text(GetParam(), text);
    EXPECT_TRUE(checker.ok()) << checker.violation();
    EXPECT_EQ(checker.persons().trips_made(), 1LL * GetParam().persons * GetParam().trip_quota());
}

INSTANTIATE_TEST_SUITE_P(Runs, GeneratedTrace,
                         testing::Values(Params{2, 5, 30, 2}, Params{3, 12, 40, 3},
                                         Params{4, 30, 50, 5}, Params{10, 100, 20, 10},
                                         Params{5, 3, -1, 4}, Params{3, 0, 5, 6}));

TEST(GeneratedTrace, OneBikeTooManyInTheTruckIsCaughtWhereItAppears) {
    const Params params{4, 30, 50, 5};
    std::string text = generate_trace(params);
    // The 10th truck terminal line claims one more bike left in the truck.
    std::size_t pos = 0;
    long long line_no = 1, found = 0;
    for (int seen = 0; seen < 10;) {
        std::size_t next = text.find('\n', pos);
        ASSERT_NE(next, std::string::npos) << "fewer than 10 truck lines";
        if (text.compare(pos, 6, "truck ") == 0 && ++seen == 10)
            break;
        pos = next + 1;
        ++line_no;
    }
    found = line_no;
    std::size_t at = text.find(" left in truck)", pos);
    std::size_t digit = text.rfind(' ', at - 1) + 1;
    text.insert(digit, "1"); // 2 becomes 12, 0 becomes 10
    TraceChecker checker = check_text(params, text);
    EXPECT_EQ(checker.violation().rfind("line " + std::to_string(found) + ": truck shows 1", 0), 0u)
        << checker.violation();
}

} // namespace
