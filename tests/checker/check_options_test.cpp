// How the checker sorts its command line: options anywhere, "--" ending
// them, and every other argument an operand, numbers that start with "-"
// included.
#include "check_options.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using tracecheck::CheckOptions;
using tracecheck::parse_check_options;
using Action = CheckOptions::Action;

// One row of the table: a command line and what the parser must make of it. `explain` comes last
// and defaults to false, so only the rows that pass --explain as an option need to set it.
struct Line {
    const char *name;
    std::vector<const char *> args; // after the program's name
    Action action;
    std::optional<std::string> html;
    // Compared only when the action is Check; the Help and Version rows leave it empty, which says
    // nothing about what the parser collected.
    std::vector<std::string> operands;
    bool explain = false;
};

// GoogleTest picks this up by the argument's type, so a failing row is shown by its name and not
// as raw bytes.
void PrintTo(const Line &l, std::ostream *os) {
    *os << l.name;
}

class CommandLineSorting : public testing::TestWithParam<Line> {};

TEST_P(CommandLineSorting, GivesTheOptionsAndTheOperandsInOrder) {
    const Line &l = GetParam();
    // The parser expects main's layout, with the program's name at index 0. Unlike main's argv,
    // this vector has no null pointer after the last argument, so the parser has to stop at the
    // count it is given.
    std::vector<const char *> argv{"bikeshare-check"};
    argv.insert(argv.end(), l.args.begin(), l.args.end());
    CheckOptions got;
    std::string err;
    // ASSERT ends the test here if the line is refused, with the parser's message, since the
    // fields of `got` would then mean nothing for this row.
    ASSERT_TRUE(parse_check_options(static_cast<int>(argv.size()), argv.data(), &got, &err)) << err;
    EXPECT_EQ(got.action, l.action);
    // Checked for every action: in VersionAfterHtml the path read before --version must still be
    // there.
    EXPECT_EQ(got.html, l.html);
    EXPECT_EQ(got.explain, l.explain);
    if (l.action == Action::Check) {
        // The operands are copied into strings so that their text and order are compared, not any
        // pointers.
        EXPECT_EQ(std::vector<std::string>(got.operands.begin(), got.operands.end()), l.operands);
    }
}

// Shared by the rows that differ only in where the options stand: wherever those are taken out,
// the same five operands must remain in the same order.
const std::vector<std::string> kFive{"5", "10", "3", "6", "t.txt"};

// The word after --html is its path whatever it looks like, so "--html --help 5 10 3 6" is a Check
// with path "--help" and four operands. Unknown options and negative numbers are handed on as
// operands, not refused at this stage. Only the first "--" is consumed; a second one, and anything
// that looks like an option after the first, becomes an operand.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLineSorting,
    testing::Values(
        Line{"HtmlFirst", {"--html", "p", "5", "10", "3", "6", "t.txt"}, Action::Check, "p", kFive},
        Line{"HtmlAfterTheNumbers",
             {"5", "10", "3", "6", "--html", "p", "t.txt"},
             Action::Check,
             "p",
             kFive},
        Line{"HtmlLast", {"5", "10", "3", "6", "t.txt", "--html", "p"}, Action::Check, "p", kFive},
        Line{"HtmlBetweenTheNumbers",
             {"5", "10", "--html", "p", "3", "6", "t.txt"},
             Action::Check,
             "p",
             kFive},
        Line{"HtmlWithEquals",
             {"5", "10", "3", "6", "--html=p", "t.txt"},
             Action::Check,
             "p",
             kFive},
        Line{"HtmlPathLooksLikeAnOption",
             {"--html", "--help", "5", "10", "3", "6"},
             Action::Check,
             "--help",
             {"5", "10", "3", "6"}},
        Line{"NegativeNumberIsAnOperand",
             {"3", "5", "-2", "3", "t.txt"},
             Action::Check,
             std::nullopt,
             {"3", "5", "-2", "3", "t.txt"}},
        Line{"DashIsAnOperand",
             {"3", "5", "2", "3", "-"},
             Action::Check,
             std::nullopt,
             {"3", "5", "2", "3", "-"}},
        Line{"UnknownOptionIsAnOperand",
             {"--bogus", "5", "10", "3"},
             Action::Check,
             std::nullopt,
             {"--bogus", "5", "10", "3"}},
        Line{"DoubleDashEndsTheOptions",
             {"--html", "p", "--", "5", "10", "3", "6", "--help"},
             Action::Check,
             "p",
             {"5", "10", "3", "6", "--help"}},
        Line{"OnlyTheFirstDoubleDashIsTaken",
             {"5", "10", "3", "6", "--", "--"},
             Action::Check,
             std::nullopt,
             {"5", "10", "3", "6", "--"}},
        Line{"HelpAnywhere", {"5", "10", "--help", "3"}, Action::Help, std::nullopt, {}},
        Line{"VersionAfterHtml", {"--html", "p", "--version"}, Action::Version, "p", {}},
        Line{"FirstOfHelpAndVersionWins",
             {"--version", "--help"},
             Action::Version,
             std::nullopt,
             {}},
        Line{"HelpAfterDoubleDashIsAFileName",
             {"--", "--help"},
             Action::Check,
             std::nullopt,
             {"--help"}},
        Line{"ExplainBetweenTheNumbers",
             {"5", "10", "--explain", "3", "6", "t.txt"},
             Action::Check,
             std::nullopt,
             kFive,
             true},
        Line{"ExplainWithHtml",
             {"--explain", "--html", "p", "5", "10", "3", "6", "t.txt"},
             Action::Check,
             "p",
             kFive,
             true},
        Line{"ExplainAfterDoubleDashIsAFileName",
             {"5", "10", "3", "6", "--", "--explain"},
             Action::Check,
             std::nullopt,
             {"5", "10", "3", "6", "--explain"}}),
    [](const testing::TestParamInfo<Line> &info) { return info.param.name; });

// A command line that must be refused; `says` is the whole message, since the test compares it for
// equality and not as a part.
struct Refused {
    const char *name;
    std::vector<const char *> args;
    const char *says;
};

void PrintTo(const Refused &r, std::ostream *os) {
    *os << r.name;
}

class CommandLineRefusal : public testing::TestWithParam<Refused> {};

TEST_P(CommandLineRefusal, SaysWhatIsWrong) {
    std::vector<const char *> argv{"bikeshare-check"};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    CheckOptions got;
    std::string err;
    // EXPECT lets the test go on, so a line wrongly accepted also shows what message, if any, was
    // left in `err`. What `got` holds after a refusal is not checked, and callers should not rely
    // on it.
    EXPECT_FALSE(parse_check_options(static_cast<int>(argv.size()), argv.data(), &got, &err));
    EXPECT_EQ(err, GetParam().says);
}

// A missing path and an empty one after "=" give the same message. The repeat is caught across
// both spellings: "--html a" followed later by "--html=b" is refused, with neither path winning.
INSTANTIATE_TEST_SUITE_P(Table, CommandLineRefusal,
                         testing::Values(Refused{"HtmlWithoutPath",
                                                 {"5", "10", "3", "6", "--html"},
                                                 "--html needs the PATH of the page to write"},
                                         Refused{"HtmlWithEmptyEquals",
                                                 {"--html=", "5", "10", "3", "6"},
                                                 "--html needs the PATH of the page to write"},
                                         Refused{"HtmlTwice",
                                                 {"--html", "a", "5", "10", "3", "6", "--html=b"},
                                                 "--html is given twice; a run has one page"}),
                         [](const testing::TestParamInfo<Refused> &info) {
                             // GoogleTest builds the test's name from this, so a row's name must
                             // be unique in its table and made of letters, digits and underscores
                             // only.
                             return info.param.name;
                         });

} // namespace
