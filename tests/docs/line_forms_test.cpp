// bikeshare(1) lists every line the program prints. The checker's table of
// line forms is the one the end-to-end runs prove traces against, so each of
// its forms must appear, exactly, on the page: when a line changes, a page
// left behind fails here. The README shows no table of forms but a sample
// of a run and the checker's verdict on an edit of it; both are held to the
// same checker.
#include "check_params.h"
#include "run_program.h"
#include "trace_checker.h"
#include "trace_line.h"

#include "text_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using tracecheck::line_form;
using tracecheck::LineKind;
using tracecheck::Params;
using tracecheck::TraceChecker;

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

// The README's sample of a run, and the run that printed it.
struct Sample {
    Params params;
    std::vector<std::string> lines;
};

Sample readme_sample(const std::string &readme) {
    Sample sample;
    const std::size_t section = readme.find("\n## What a run prints\n");
    EXPECT_NE(section, std::string::npos) << "README.md has no sample of a run";
    if (section == std::string::npos)
        return sample;
    const std::size_t run = readme.find("`bikeshare ", section);
    const std::size_t open = readme.find("\n```\n", section);
    EXPECT_TRUE(run != std::string::npos && open != std::string::npos && run < open)
        << "the sample is not introduced by the run that printed it";
    if (run == std::string::npos || open == std::string::npos || run > open)
        return sample;
    EXPECT_EQ(std::sscanf(readme.c_str() + run, "`bikeshare %d %d %d %d`", &sample.params.terminals,
                          &sample.params.persons, &sample.params.trips, &sample.params.slots),
              4);
    const std::size_t begin = open + 5;
    const std::size_t end = readme.find("```", begin);
    EXPECT_NE(end, std::string::npos);
    if (end != std::string::npos)
        sample.lines = split_lines(readme.substr(begin, end - begin));
    return sample;
}

// White space runs as one space: Markdown joins a code span's lines so.
std::string one_line(const std::string &text) {
    std::string out;
    for (char c : text) {
        const bool space = c == ' ' || c == '\n';
        if (!(space && !out.empty() && out.back() == ' '))
            out += space ? ' ' : c;
    }
    return out;
}

// The README's sample of a run must be the start of a real trace, not a
// hand-made one: the checker must accept each of its lines in turn, for the
// run the README names just before it. A sample edited by hand, or left
// behind when a line changes, fails here.
TEST(ReadmeSample, IsTheStartOfATraceACorrectRunCouldPrint) {
    const std::string readme = read_file(BIKESHARE_SOURCE_DIR "/README.md");
    const Sample sample = readme_sample(readme);
    ASSERT_FALSE(sample.lines.empty());

    TraceChecker checker(sample.params);
    for (const std::string &line : sample.lines)
        ASSERT_TRUE(checker.feed(line)) << checker.violation();
}

// The README shows a verdict for one edited line of the sample; it must be
// the checker's own, word for word, so that a verdict reworded in the
// checker cannot leave the README quoting an old one.
TEST(ReadmeVerdict, IsWhatTheCheckerSaysOfTheEditedSample) {
    const std::string readme = read_file(BIKESHARE_SOURCE_DIR "/README.md");
    Sample sample = readme_sample(readme);
    ASSERT_FALSE(sample.lines.empty());

    const std::string intro = "Had line ";
    const std::size_t at = readme.find(intro);
    ASSERT_NE(at, std::string::npos) << "README.md shows no verdict on an edited sample line";
    std::size_t line = 0;
    ASSERT_EQ(std::sscanf(readme.c_str() + at + intro.size(), "%zu", &line), 1);
    const std::size_t edit_begin = readme.find('`', at) + 1;
    const std::size_t edit_end = readme.find('`', edit_begin);
    const std::size_t block = readme.find("\n```\n", edit_end);
    ASSERT_TRUE(edit_end != std::string::npos && block != std::string::npos);
    const std::size_t verdict_end = readme.find('\n', block + 5);
    const std::string verdict = readme.substr(block + 5, verdict_end - (block + 5));
    ASSERT_TRUE(line >= 1 && line <= sample.lines.size()) << "line " << line;
    sample.lines[line - 1] = one_line(readme.substr(edit_begin, edit_end - edit_begin));

    TraceChecker checker(sample.params);
    bool rejected = false;
    for (const std::string &l : sample.lines)
        if (!checker.feed(l)) {
            rejected = true;
            break;
        }
    ASSERT_TRUE(rejected) << "the checker accepts the edited sample";
    EXPECT_EQ(checker.violation(), verdict);
}

} // namespace
