// The report page as text: what its header says, that trace text is
// escaped, what an invalid trace's page shows around its fault and of the
// trace's length, what the truck's captions tell, how the summary folds,
// and that the page stays small whatever the run.
#include "check_stream.h"
#include "html_report.h"
#include "html_text.h"
#include "run_observer.h"
#include "run_program.h"
#include "run_recorder.h"
#include "small_trace.h"
#include "trace_generator.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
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

std::string joined(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines)
        text += line + "\n";
    return text;
}

// Checks `text` as the program does, from a file with the page's observer,
// and renders the page.
std::string page_of_text(const Params &params, const std::string &text, ReadOnLimits limits = {}) {
    std::FILE *file = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
    std::rewind(file);
    RunRecorder run(params);
    RunObserver observer(run, limits);
    StreamVerdict verdict = check_stream(params, fileno(file), &observer);
    std::fclose(file);
    return html_report(verdict.checker, run, observer.excerpt());
}

std::string page_of(const Params &params, const std::vector<std::string> &lines) {
    return page_of_text(params, joined(lines));
}

// The line numbers shown in the excerpt table, in order.
std::vector<long long> excerpt_numbers(const std::string &page) {
    std::vector<long long> numbers;
    const std::size_t begin = page.find("<table class=\"excerpt\""),
                      end = page.find("</table>", begin);
    if (begin == std::string::npos)
        return numbers;
    const std::string table = page.substr(begin, end - begin);
    const std::string tag = "<th scope=\"row\">";
    for (std::size_t at = table.find(tag); at != std::string::npos; at = table.find(tag, at + 1))
        numbers.push_back(std::stoll(table.substr(at + tag.size())));
    return numbers;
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

// As the faulty line and as a line shown after it.
TEST_P(HostileText, ShowsAsTextOnThePageOfTheTraceItBreaks) {
    std::vector<std::string> lines = small_trace();
    lines[9] = GetParam().text;
    lines[11] = GetParam().text;
    const std::string page = page_of(kSmallParams, lines);
    EXPECT_NE(page.find("<code id=\"fault-text\">" + GetParam().escaped + "</code>"),
              std::string::npos);
    EXPECT_NE(page.find("<th scope=\"row\">12</th><td><code>" + GetParam().escaped + "</code>"),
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
    EXPECT_NE(page.find("from line 1 to line 46"), std::string::npos);
    EXPECT_EQ(count(page, "class=\"heat-row\""), 3u);
    EXPECT_EQ(count(page, "class=\"fault-mark\""), 0u);
    EXPECT_EQ(count(page, "class=\"unchecked\""), 0u);
    EXPECT_EQ(page.find("id=\"fault-lines\""), std::string::npos);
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

// The page says how its verdict was decided, as the text verdict does: a
// small network exactly, a large one by the rules, whose first rejected
// line is not proven to be the first line no run prints.
TEST(HtmlReport, VerdictSaysHowItWasDecided) {
    EXPECT_NE(page_of(kSmallParams, small_trace())
                  .find("valid trace: 46 lines: a run prints it (decided exactly, over every "
                        "interleaving)."),
              std::string::npos);
    std::vector<std::string> lines = small_trace();
    lines[10] = "(PUT) person 2 arrives at terminal 3 (0 spokz, 0 persons waiting, "
                "semBikeFree_val : 4)";
    const std::string small = page_of(kSmallParams, lines);
    EXPECT_NE(small.find("decided exactly: this is the first line no run prints"),
              std::string::npos);
    EXPECT_NE(small.find("Line 11 is the first that no correct run could have printed."),
              std::string::npos);

    const Params large{10, 200, 2, 10};
    std::vector<std::string> big = split_lines(generate_trace(large));
    const std::string valid = page_of(large, big);
    EXPECT_NE(valid.find("no rule is broken; this network is too large for the exact search, so "
                         "it is not proven that a run prints it."),
              std::string::npos);
    for (std::string &l : big)
        if (l.rfind("truck ", 0) == 0) {
            l = l.substr(0, l.find('(') + 1) + "11" + l.substr(l.find(" bikes,"));
            break;
        }
    const std::string invalid = page_of(large, big);
    EXPECT_NE(invalid.find("not proven to be the first line no run prints"), std::string::npos);
    EXPECT_NE(invalid.find("is the first that the rules reject"), std::string::npos);
    EXPECT_EQ(invalid.find("is the first that no correct run could have printed"),
              std::string::npos);
}

// The x axis counts lines from 1, and ends at the last line when there is
// room to say so; line 0 is not a line.
TEST(HtmlReport, AxisStartsAtLineOne) {
    const std::string page = page_of(kSmallParams, small_trace());
    EXPECT_EQ(count(page, "text-anchor=\"middle\">1</text>"), 3u);
    EXPECT_EQ(count(page, "text-anchor=\"middle\">0</text>"), 0u);
    EXPECT_EQ(count(page, "text-anchor=\"middle\">46</text>"), 3u);
}

// What the truck's chart says and shows: that tours printing no line leave
// no mark, a tick per column holding a truck line, and the heading of the
// heatmap's truck figures.
TEST(HtmlReport, TruckChartShowsItsLinesAndSaysSilentToursLeaveNoMark) {
    const std::string page = page_of(kSmallParams, small_trace());
    EXPECT_NE(page.find("A tour that finds nothing to do prints no line and leaves no mark"),
              std::string::npos);
    EXPECT_NE(page.find("counts 5 tours that printed a line"), std::string::npos);
    // 46 lines, a column each: one tick per truck line (12 of them).
    const std::size_t rug = page.find("<g class=\"truck-rug\">");
    ASSERT_NE(rug, std::string::npos);
    const std::string ticks = page.substr(rug, page.find("</g>", rug) - rug);
    EXPECT_EQ(count(ticks, "z"), 12u);
    EXPECT_NE(page.find("class=\"panel-title\">bikes the truck</text>"), std::string::npos);
    EXPECT_EQ(page.find("tours of the truck"), std::string::npos);
    // The persons chart is named for what it counts.
    EXPECT_NE(page.find("<h2>Persons taking and returning bikes</h2>"), std::string::npos);
    EXPECT_EQ(page.find("<h2>Persons waiting</h2>"), std::string::npos);
}

// Two persons empty terminal 1, the truck gives it its 2 bikes and is then
// empty, with an empty depot, for the rest of the run: trip after trip,
// each person takes at a terminal holding 3 and returns to one holding 2,
// so no pass of the truck has to act.
std::vector<std::string> stranded_truck_trace(int trips) {
    std::vector<std::string> t = {
        "(GET) person 0 starts from terminal 1 (2 spokz, 0 persons waiting, semslotsFree_val : 2)",
        "person 0 leaves terminal 1 by bike",
        "(GET) person 1 starts from terminal 1 (1 spokz, 0 persons waiting, semslotsFree_val : 3)",
        "person 1 leaves terminal 1 by bike",
        "truck adds 2 bikes at terminal 1 (2 bikes, 0 persons waiting, 0 left in truck)",
        "(PUT) person 0 arrives at terminal 2 (2 spokz, 0 persons waiting, semBikeFree_val : 2)",
        "person 0 leaves terminal 2 by foot",
        "(PUT) person 1 arrives at terminal 3 (2 spokz, 0 persons waiting, semBikeFree_val : 2)",
        "person 1 leaves terminal 3 by foot",
    };
    int count[4] = {0, 2, 3, 3}, at[2] = {2, 3};
    for (int trip = 1; trip < trips; ++trip)
        for (int p = 0; p < 2; ++p) {
            const std::string who = "person " + std::to_string(p);
            const int a = at[p];
            t.push_back("(GET) " + who + " starts from terminal " + std::to_string(a) + " (" +
                        std::to_string(count[a]) +
                        " spokz, 0 persons waiting, semslotsFree_val : " +
                        std::to_string(4 - count[a]) + ")");
            t.push_back(who + " leaves terminal " + std::to_string(a) + " by bike");
            --count[a];
            int b = 1;
            while (b == a || count[b] != 2)
                ++b;
            t.push_back("(PUT) " + who + " arrives at terminal " + std::to_string(b) + " (" +
                        std::to_string(count[b]) + " spokz, 0 persons waiting, semBikeFree_val : " +
                        std::to_string(count[b]) + ")");
            t.push_back(who + " leaves terminal " + std::to_string(b) + " by foot");
            ++count[b];
            at[p] = b;
        }
    t.push_back("person 0 stops");
    t.push_back("person 1 stops");
    t.push_back("TRUCK end loop");
    t.push_back("***************** CYCLING TERMINATED ***************");
    for (int i = 1; i <= 3; ++i)
        t.push_back("Terminal " + std::to_string(i) + " contains " + std::to_string(count[i]) +
                    " bikes");
    t.push_back("total number of bikes in town: 8, in depot: 0, in truck: 0, total: 8");
    return t;
}

TEST(HtmlReport, TruckCaptionNamesTheLongestStretchWithoutATruckLine) {
    const std::vector<std::string> lines = stranded_truck_trace(30);
    ASSERT_EQ(lines.size(), 9u + 29 * 8 + 3 + 5);
    const std::string page = page_of({3, 2, 30, 4}, lines);
    ASSERT_NE(page.find("valid trace: 249 lines"), std::string::npos) << page.substr(0, 3000);
    // From the line after the truck's add to the line before TRUCK end loop.
    EXPECT_NE(page.find("The longest stretch without a truck line runs from line 6 to line "
                        "243 (238 lines, 95% of the trace), with 0 bikes on the truck and 0 in "
                        "the depot"),
              std::string::npos);
    EXPECT_NE(page.find("For 238 lines (95% of the trace) the truck carried no bike and the "
                        "depot had none to give it"),
              std::string::npos);
    // No deposit was made, so nothing is said about the depot.
    EXPECT_EQ(page.find("id=\"truck-depot\""), std::string::npos);
}

TEST(HtmlReport, ShortSilencesAreNotSingledOut) {
    const std::string page = page_of(kSmallParams, small_trace());
    EXPECT_EQ(page.find("id=\"truck-silence\""), std::string::npos);
    EXPECT_EQ(page.find("id=\"truck-empty\""), std::string::npos);
    EXPECT_NE(page.find("The truck left 2 bikes at the depot and took back 2"), std::string::npos);
}

TEST(HtmlReport, InvalidTraceShowsTheLinesAroundItsFaultAndTheTracesLength) {
    std::vector<std::string> lines = small_trace();
    // Terminal 3 holds 4 bikes there, not 3.
    lines[10] = "(PUT) person 2 arrives at terminal 3 (0 spokz, 0 persons waiting, "
                "semBikeFree_val : 4)";
    const std::string page = page_of(kSmallParams, lines);
    EXPECT_NE(page.find("<title>bikeshare-check 3 3 2 4: invalid trace</title>"),
              std::string::npos);
    EXPECT_NE(
        page.find("invalid trace</strong> at line 11: person 2&#39;s (PUT) line at terminal 3 "
                  "shows 0 bikes parked"),
        std::string::npos);
    EXPECT_EQ(excerpt_numbers(page), (std::vector<long long>{7, 8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_NE(page.find("<tr class=\"fault\"><th scope=\"row\">11</th><td><code "
                        "id=\"fault-text\">" +
                        lines[10] + "</code>"),
              std::string::npos);
    EXPECT_NE(page.find("<th scope=\"row\">15</th><td><code>" + lines[14] + "</code>"),
              std::string::npos);
    EXPECT_NE(page.find("The trace has 46 lines: 35 lines come after the faulty one."),
              std::string::npos);
    EXPECT_NE(page.find("<th>lines read</th><td>46</td>"), std::string::npos);
    // The charts run past the fault, to line 19, greyed after line 10.
    EXPECT_NE(page.find("from line 1 to line 19,"), std::string::npos);
    EXPECT_EQ(count(page, "<g class=\"fault-mark\" data-line=\"11\">"), 3u);
    EXPECT_EQ(count(page, "<g class=\"unchecked\">"), 3u);
    EXPECT_NE(page.find("<title id=\"strip-title\">Where line 11 lies in the trace</title>"),
              std::string::npos);
    // The line is about terminal 3: its row is outlined.
    EXPECT_EQ(count(page, "class=\"fault-row\""), 1u);
    EXPECT_EQ(count(page, "class=\"heat-row\""), 3u);
}

// The page's verdict is the checker's, word for word, and every line it
// cites is marked as such, with its number as data.
TEST(HtmlReport, VerdictReadsAsPrintedWithItsCitedLinesMarked) {
    const Params params{2, 12, 1, 2};
    const std::vector<std::string> lines = {
        "(GET) person 0 starts from terminal 1 (0 spokz, 0 persons waiting, semslotsFree_val : 2)",
        "person 0 leaves terminal 1 by bike",
        "truck adds 1 bikes at terminal 2 (1 bikes, 0 persons waiting, 1 left in truck)"};
    std::FILE *file = std::tmpfile();
    const std::string text = joined(lines);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fflush(file);
    std::rewind(file);
    RunRecorder run(params);
    RunObserver observer(run);
    StreamVerdict verdict = check_stream(params, fileno(file), &observer);
    std::fclose(file);
    ASSERT_TRUE(verdict.checker.breach());
    const std::string page = html_report(verdict.checker, run, observer.excerpt());
    const std::size_t begin = page.find("<strong>invalid trace</strong> at line 3: ");
    ASSERT_NE(begin, std::string::npos);
    const std::size_t end = page.find("</p>", begin);
    std::string shown = page.substr(begin, end - begin), plain;
    // The text without its tags, its entities read back.
    const std::pair<const char *, char> entities[] = {
        {"&quot;", '"'}, {"&#39;", '\''}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}};
    for (std::size_t k = 0; k < shown.size(); ++k) {
        if (shown[k] == '<') {
            k = shown.find('>', k);
            continue;
        }
        bool entity = false;
        for (const auto &[name, c] : entities)
            if (shown.compare(k, std::strlen(name), name) == 0) {
                plain += c;
                k += std::strlen(name) - 1;
                entity = true;
                break;
            }
        if (!entity)
            plain += shown[k];
    }
    EXPECT_EQ(plain, "invalid trace at line 3: " + verdict.checker.violation().substr(8));
    EXPECT_EQ(count(shown, "<a class=\"cited-line\" data-line=\"2\" href=\"#line-2\">2</a>"), 2u)
        << shown;
    EXPECT_EQ(count(shown, "class=\"cited-line\""), 2u) << shown;
}

// Where the fault falls decides which lines there are around it and what
// can be said of the trace's length.
struct FaultCase {
    const char *name;
    std::vector<std::string> lines;
    long long fault;
    std::vector<long long> shown; // line numbers in the excerpt
    std::string says;
};

void PrintTo(const FaultCase &c, std::ostream *os) {
    *os << c.name;
}

std::vector<std::string> with_line(int number, const std::string &text) {
    std::vector<std::string> lines = small_trace();
    lines[static_cast<std::size_t>(number - 1)] = text;
    return lines;
}

std::vector<std::string> first_lines(std::size_t n) {
    std::vector<std::string> lines = small_trace();
    lines.resize(n);
    return lines;
}

class FaultPlace : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultPlace, ShowsTheLinesThereAreAndWhatIsKnownOfTheLength) {
    const FaultCase &c = GetParam();
    const std::string page = page_of(kSmallParams, c.lines);
    EXPECT_EQ(excerpt_numbers(page), c.shown);
    EXPECT_NE(page.find(c.says), std::string::npos)
        << page.substr(page.find("id=\"verdict\""), 3000);
    EXPECT_EQ(count(page, "<g class=\"fault-mark\" data-line=\"" + std::to_string(c.fault) + "\">"),
              3u);
    EXPECT_EQ(count(page, "id=\"fault-text\""), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FaultPlace,
    testing::Values(
        FaultCase{"FirstLine",
                  with_line(1, "person 9 stops"),
                  1,
                  {1, 2, 3, 4, 5},
                  "The trace has 46 lines: 45 lines come after the faulty one."},
        FaultCase{"LastLine",
                  with_line(46, "total number of bikes in town: 7, in depot: 0, in truck: 1, "
                                "total: 9"),
                  46,
                  {42, 43, 44, 45, 46},
                  "Line 46 is the trace's last line."},
        FaultCase{"EndsTooEarly",
                  first_lines(20),
                  21,
                  {16, 17, 18, 19, 20, 21},
                  "The trace ends after line 20."},
        FaultCase{"Empty", {}, 1, {1}, "The trace is empty."},
        FaultCase{"LineTooLong",
                  with_line(3, std::string(300, 'x')),
                  3,
                  {1, 2, 3},
                  "Line 3 is longer than any trace line, so the checker read no further"}),
    [](const testing::TestParamInfo<FaultCase> &info) { return info.param.name; });

// Reading on after the fault stops at its limits, and says how far it got.
TEST(HtmlReport, ReadingOnStopsAtTheLineLimit) {
    std::vector<std::string> lines = with_line(5, "person 9 stops");
    for (int k = 0; k < 1000; ++k)
        lines.push_back("person 0 stops");
    const std::string page = page_of_text(kSmallParams, joined(lines), ReadOnLimits{100, {}});
    EXPECT_NE(page.find("The trace goes on past line 105"), std::string::npos);
    EXPECT_NE(page.find("<th>lines read</th><td>at least 105</td>"), std::string::npos);
    EXPECT_EQ(excerpt_numbers(page), (std::vector<long long>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

// A pipe whose writer keeps it open and writes nothing more: reading on
// gives up at the deadline and the page says the trace went on at least
// that far.
TEST(HtmlReport, ReadingOnStopsWhenTheInputStaysSilent) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string text = joined(with_line(5, "person 9 stops"));
    ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    RunRecorder run(kSmallParams);
    RunObserver observer(run, ReadOnLimits{1000, std::chrono::milliseconds(50)});
    StreamVerdict verdict = check_stream(kSmallParams, fds[0], &observer);
    EXPECT_EQ(verdict.result, StreamVerdict::Result::Invalid);
    EXPECT_EQ(verdict.checker.violation().rfind("line 5: ", 0), 0u);
    const TraceExcerpt excerpt = observer.excerpt();
    EXPECT_EQ(excerpt.end, TraceExcerpt::End::TimeLimit);
    EXPECT_EQ(excerpt.last, 46);
    const std::string page = html_report(verdict.checker, run, excerpt);
    EXPECT_NE(page.find("The trace goes on at least to line 46"), std::string::npos);
    close(fds[0]);
    close(fds[1]);
}

// The summary table folds terminals into the heatmap's groups.
TEST(HtmlReport, SummaryTableFoldsTerminalsLikeTheHeatmap) {
    // A run without persons: the truck ends at once, every terminal keeps
    // its 3 bikes.
    std::vector<std::string> lines = {"TRUCK end loop",
                                      "***************** CYCLING TERMINATED ***************"};
    for (int i = 1; i <= 200; ++i)
        lines.push_back("Terminal " + std::to_string(i) + " contains 3 bikes");
    lines.push_back("total number of bikes in town: 600, in depot: 0, in truck: 2, total: 602");
    const std::string page = page_of({200, 0, 1, 5}, lines);
    ASSERT_NE(page.find("valid trace: 203 lines"), std::string::npos);
    EXPECT_EQ(count(page, "class=\"heat-row\""), 50u);
    const std::size_t table = page.find("<table class=\"summary\">");
    ASSERT_NE(table, std::string::npos);
    const std::string summary = page.substr(table, page.find("</table>", table) - table);
    EXPECT_EQ(count(summary, "<tr>"), 1u + 50 + 1); // header, groups, all
    EXPECT_NE(summary.find("<tr><td>1-4</td><td>0</td><td>0</td><td>0</td><td>0</td><td>0</td>"
                           "<td>0</td><td>12</td></tr>"),
              std::string::npos);
    EXPECT_NE(summary.find("<td>197-200</td>"), std::string::npos);
    EXPECT_NE(summary.find("<tfoot><tr><td>all</td>"), std::string::npos);
    EXPECT_NE(page.find("Each row adds up a group of 4 neighbouring terminals"), std::string::npos);
}

// The worst a run can do to the page's size: every row and every series
// changing in every column, STUCK lines and truck lines everywhere, many
// terminals, and the longest lines of hostile text around a fault.
class PageSize : public testing::TestWithParam<int> {};

TEST_P(PageSize, StaysUnderTwoMegabytes) {
    const Params params{GetParam(), 1, 1, 1000};
    RunRecorder run(params);
    const long long width = 64, lines = RunRecorder::kColumns * width;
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
        static constexpr LineKind kinds[] = {LineKind::TruckRemove, LineKind::TruckAdd,
                                             LineKind::DepotGet, LineKind::DepotDeposit};
        run.truck_line(line, kinds[line % 4], line % 3, static_cast<int>(line % 5),
                       static_cast<int>((line * 7919) % 100000));
        run.persons(line, static_cast<int>((line * 104729) % 1000),
                    static_cast<int>((line * 7) % 1000));
    }
    // The checker saw none of it: an invalid trace, whose page also shows
    // the longest lines there can be, all of them hostile.
    TraceChecker checker(params);
    checker.finish();
    TraceExcerpt excerpt;
    for (long long n = 1; n <= 2 * RunObserver::kContext + 1; ++n)
        excerpt.lines.push_back({n, std::string(LineReader::max_length + 1, '<')});
    excerpt.last = lines;
    const std::string page = html_report(checker, run, excerpt);
    RecordProperty("page_bytes", std::to_string(page.size()));
    EXPECT_LE(page.size(), 2u * 1024 * 1024);
    EXPECT_EQ(count(page, "class=\"heat-row\""), static_cast<std::size_t>(run.rows()));
    EXPECT_EQ(page.find("<<"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Terminals, PageSize, testing::Values(64, 1000, 200000));

} // namespace
