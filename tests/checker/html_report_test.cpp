// The report page as text: what its header says, that trace text is
// escaped, that an invalid trace is marked at its fault on every chart, and
// that the page stays small whatever the run.
#include "html_report.h"
#include "html_text.h"
#include "run_observer.h"
#include "run_recorder.h"
#include "small_trace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace tracecheck;

std::size_t count(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Checks `lines` as check_stream does, with the page's observer, and
// renders the page.
std::string page_of(const Params &params, const std::vector<std::string> &lines) {
    TraceChecker checker(params);
    RunRecorder run(params);
    RunObserver observer(run);
    for (const std::string &line : lines) {
        const bool fed = checker.feed(line);
        observer.line_fed(checker.lines(), line, checker);
        if (!fed)
            break;
    }
    checker.finish();
    return tracecheck::html_report(checker, run, observer.text_of(tracecheck::fault_line(checker)));
}

struct Hostile {
    const char *name;
    std::string text;
    std::string escaped;
};

void PrintTo(const Hostile &h, std::ostream *os) {
    *os << h.name;
}

class HostileText : public testing::TestWithParam<Hostile> {};

TEST_P(HostileText, IsEscaped) {
    EXPECT_EQ(html_escape(GetParam().text), GetParam().escaped);
}

TEST_P(HostileText, ShowsAsTextOnThePageOfTheTraceItBreaks) {
    std::vector<std::string> lines = small_trace();
    lines[9] = GetParam().text;
    const std::string page = page_of(kSmallParams, lines);
    EXPECT_NE(page.find("<pre id=\"fault-text\">" + GetParam().escaped + "</pre>"),
              std::string::npos);
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostileText,
    testing::Values(
        Hostile{"Script", "person 2 leaves terminal 1 by bike<script>alert('x')</script>",
                "person 2 leaves terminal 1 by bike&lt;script&gt;alert(&#39;x&#39;)&lt;/"
                "script&gt;"},
        Hostile{"AmpersandAndQuotes", "person 2 & \"co\" <b>leave</b>",
                "person 2 &amp; &quot;co&quot; &lt;b&gt;leave&lt;/b&gt;"},
        Hostile{"EntityLookalike", "&lt;script&gt; &amp;", "&amp;lt;script&amp;gt; &amp;amp;"},
        Hostile{"ControlBytes", std::string("person\x01\x1b[2J 2\x7f", 14),
                "person\\x01\\x1b[2J 2\\x7f"}),
    [](const testing::TestParamInfo<Hostile> &info) { return info.param.name; });

TEST(HtmlReport, ValidTraceHasItsArgumentsLinesVerdictAndARowPerTerminal) {
    const std::string page = page_of(kSmallParams, small_trace());
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(page.find("<title>bikeshare-check 3 3 2 4: valid trace</title>"), std::string::npos);
    EXPECT_NE(page.find("<th>lines read</th><td>46</td>"), std::string::npos);
    EXPECT_NE(page.find("valid trace: 46 lines"), std::string::npos);
    EXPECT_EQ(count(page, "class=\"heat-row\""), 3u);
    EXPECT_EQ(count(page, "class=\"fault-mark\""), 0u);
    // The summary table: terminal 3's row as the text summary has it.
    EXPECT_NE(page.find("<tr><td>3</td><td>3</td><td>3</td><td>1</td><td>1</td><td>3</td><td>"
                        "3</td><td>2</td></tr>"),
              std::string::npos);
    EXPECT_NE(page.find("<tr><td>truck tours seen</td><td>5</td></tr>"), std::string::npos);
    // Nothing the browser would fetch.
    EXPECT_EQ(page.find("src="), std::string::npos);
    EXPECT_EQ(page.find("href="), std::string::npos);
    EXPECT_EQ(page.find("@import"), std::string::npos);
    EXPECT_EQ(page.find("url("), std::string::npos);
}

TEST(HtmlReport, InvalidTraceIsMarkedAtItsFaultOnEveryChart) {
    std::vector<std::string> lines = small_trace();
    // Terminal 3 holds 4 bikes there, not 3.
    lines[10] = "(PUT) person 2 arrives at terminal 3 (0 spokz, 0 persons waiting, "
                "semBikeFree_val : 4)";
    const std::string page = page_of(kSmallParams, lines);
    EXPECT_NE(page.find("<title>bikeshare-check 3 3 2 4: invalid trace</title>"),
              std::string::npos);
    EXPECT_NE(page.find("invalid trace</strong> at line 11: terminal 3 shows 0 bikes"),
              std::string::npos);
    EXPECT_NE(page.find("<pre id=\"fault-text\">" + lines[10] + "</pre>"), std::string::npos);
    // Heatmap, truck and persons waiting.
    EXPECT_EQ(count(page, "<g class=\"fault-mark\" data-line=\"11\">"), 3u);
    // The line is about terminal 3: its row is outlined.
    EXPECT_EQ(count(page, "class=\"fault-row\""), 1u);
    EXPECT_EQ(count(page, "class=\"heat-row\""), 3u);
}

TEST(HtmlReport, TraceEndingTooEarlyIsMarkedAfterItsLastLine) {
    std::vector<std::string> lines = small_trace();
    lines.resize(20);
    const std::string page = page_of(kSmallParams, lines);
    EXPECT_EQ(count(page, "<g class=\"fault-mark\" data-line=\"21\">"), 3u);
    EXPECT_NE(page.find("The trace ends after line 20."), std::string::npos);
}

// The worst a run can do to the page's size: every row and every series
// changing in every column, STUCK lines everywhere, many terminals.
class PageSize : public testing::TestWithParam<int> {};

TEST_P(PageSize, StaysUnderTwoMegabytes) {
    const Params params{GetParam(), 1, 1, 1000};
    RunRecorder run(params);
    const long long width = 64, lines = RunRecorder::kColumns * width;
    std::vector<long long> bikes(3, params.slots - 2);
    for (long long line = 1; line <= lines; ++line) {
        const long long column = (line - 1) / width;
        const int r = static_cast<int>(line % run.rows());
        // Two terminals of the row swing the emptiest and the fullest.
        const int a = run.first_terminal(r), b = run.last_terminal(r);
        // A different colour than the column before, in both halves.
        const long long low = run.levels().low(static_cast<int>((column + r) % 5));
        const long long high = run.levels().low(5 + static_cast<int>((column * 3 + r) % 6));
        if (a == b) {
            run.terminal_bikes(line, a, (column + r) % 2 ? low : high,
                               (column + r) % 2 ? high : low);
        } else {
            run.terminal_bikes(line, a, params.slots - 2, low);
            run.terminal_bikes(line, a, low, params.slots - 2);
            run.terminal_bikes(line, b, params.slots - 2, high);
            run.terminal_bikes(line, b, high, params.slots - 2);
        }
        // Strips that alternate, so that none of them merge.
        run.stuck(line, a, column % 2 == 0);
        run.truck(line, static_cast<int>(line % 5), static_cast<int>((line * 7919) % 100000));
        run.tour(line, line / 3 + 1, line % 3 != 0);
        run.waiting(line, static_cast<int>((line * 104729) % 1000));
    }
    // The checker saw none of it: an invalid trace, whose page also shows a
    // long hostile faulty line.
    TraceChecker checker(params);
    checker.finish();
    const std::string page = tracecheck::html_report(checker, run, std::string(300, '<'));
    RecordProperty("page_bytes", std::to_string(page.size()));
    EXPECT_LE(page.size(), 2u * 1024 * 1024);
    EXPECT_EQ(count(page, "class=\"heat-row\""), static_cast<std::size_t>(run.rows()));
}

INSTANTIATE_TEST_SUITE_P(Terminals, PageSize, testing::Values(64, 1000, 200000));

} // namespace
