// The README and bikeshare(1) list every line the program prints. The
// checker's table of line forms is the one the end-to-end runs prove traces
// against, so each of its forms must appear, exactly, in both documents:
// when a line changes, a document left behind fails here. The README's
// sample of a run is held to the same checker.
#include "check_params.h"
#include "run_program.h"
#include "trace_checker.h"
#include "trace_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string read_file(const std::string &path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The manual page as a reader sees it, in plain text, on lines wide enough
// that no form is broken across two.
const std::vector<std::string> &rendered_man_page() {
    static const std::vector<std::string> lines = [] {
        const RunResult r =
            run_program({"/bin/sh", "-c", "exec groff -man -Tascii -rLL=250n -P-cbou \"$0\"",
                         BIKESHARE_SOURCE_DIR "/man/bikeshare.1"},
                        60s);
        EXPECT_TRUE(r.exited && r.status == 0)
            << "groff could not render the page (tests/install-tools.sh installs it): " << r.err;
        std::vector<std::string> out;
        for (std::string line : split_lines(r.out)) {
            line.erase(0, line.find_first_not_of(' '));
            out.push_back(line);
        }
        return out;
    }();
    return lines;
}

struct Form {
    const char *name;
    LineKind kind;
};

void PrintTo(const Form &f, std::ostream *os) {
    *os << f.name;
}

class DocumentedLineForm : public ::testing::TestWithParam<Form> {};

TEST_P(DocumentedLineForm, IsInTheReadmeAsCode) {
    const std::string form(line_form(GetParam().kind));
    const std::string readme = read_file(BIKESHARE_SOURCE_DIR "/README.md");
    ASSERT_FALSE(readme.empty()) << "cannot read README.md";
    EXPECT_NE(readme.find("`" + form + "`"), std::string::npos) << form;
}

TEST_P(DocumentedLineForm, IsALineOfTheManualPage) {
    const std::string form(line_form(GetParam().kind));
    const std::vector<std::string> &page = rendered_man_page();
    EXPECT_NE(std::find(page.begin(), page.end(), form), page.end()) << form;
}

// Every LineKind, in its order.
INSTANTIATE_TEST_SUITE_P(
    Forms, DocumentedLineForm,
    ::testing::Values(Form{"Get", LineKind::Get}, Form{"StuckEmpty", LineKind::StuckEmpty},
                      Form{"LeaveByBike", LineKind::LeaveByBike}, Form{"Put", LineKind::Put},
                      Form{"StuckFull", LineKind::StuckFull},
                      Form{"LeaveByFoot", LineKind::LeaveByFoot}, Form{"Stop", LineKind::Stop},
                      Form{"TruckRemove", LineKind::TruckRemove},
                      Form{"TruckAdd", LineKind::TruckAdd}, Form{"DepotGet", LineKind::DepotGet},
                      Form{"DepotDeposit", LineKind::DepotDeposit},
                      Form{"TruckEnd", LineKind::TruckEnd}, Form{"Banner", LineKind::Banner},
                      Form{"TerminalReport", LineKind::TerminalReport},
                      Form{"Total", LineKind::Total}),
    [](const auto &info) { return std::string(info.param.name); });

// The README's sample of a run must be the start of a real trace, not a
// hand-made one: the checker must accept each of its lines in turn, for the
// run the README names just before it. A sample edited by hand, or left
// behind when a line changes, fails here.
TEST(ReadmeSample, IsTheStartOfATraceACorrectRunCouldPrint) {
    const std::string readme = read_file(BIKESHARE_SOURCE_DIR "/README.md");
    const std::size_t section = readme.find("\n## What a run prints\n");
    ASSERT_NE(section, std::string::npos) << "README.md has no sample of a run";
    const std::size_t run = readme.find("`bikeshare ", section);
    const std::size_t open = readme.find("\n```\n", section);
    ASSERT_TRUE(run != std::string::npos && open != std::string::npos && run < open)
        << "the sample is not introduced by the run that printed it";
    Params params;
    ASSERT_EQ(std::sscanf(readme.c_str() + run, "`bikeshare %d %d %d %d`", &params.terminals,
                          &params.persons, &params.trips, &params.slots),
              4);
    const std::size_t begin = open + 5;
    const std::size_t end = readme.find("```", begin);
    ASSERT_NE(end, std::string::npos);
    const std::vector<std::string> sample = split_lines(readme.substr(begin, end - begin));
    ASSERT_FALSE(sample.empty());

    TraceChecker checker(params);
    for (const std::string &line : sample)
        ASSERT_TRUE(checker.feed(line)) << checker.violation();
}

} // namespace
