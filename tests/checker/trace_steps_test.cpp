// The lines the report page keeps for stepping through (trace_steps.h):
// every line, exactly, up to TraceSteps::kAllLines; past that the first
// line of each of the axis's columns, with the checker's state there.
#include "check_stream.h"
#include "html_report.h"
#include "run_observer.h"
#include "run_recorder.h"
#include "trace_generator.h"
#include "trace_line.h"
#include "trace_steps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace tracecheck;

std::vector<std::string> split(const std::string &text, char at) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, at))
        parts.push_back(part);
    return parts;
}

// A code back into the line's text, as the page's script does.
std::string decoded(const std::string &code) {
    if (code.empty())
        return "";
    const std::string_view form = line_form(static_cast<LineKind>(code[0] - 'a'));
    const std::vector<std::string> numbers = split(code.substr(1), ',');
    std::string out;
    std::size_t n = 0;
    for (std::size_t k = 0; k < form.size(); ++k)
        if (form[k] == '%' && k + 1 < form.size() && form[k + 1] == 'd') {
            out += n < numbers.size() ? numbers[n++] : "?";
            ++k;
        } else {
            out += form[k];
        }
    return n == numbers.size() ? out : "(wrong count of numbers) " + out;
}

struct Checked {
    std::vector<std::string> lines;
    RunRecorder run;
    RunObserver observer;
    StreamVerdict verdict;
    explicit Checked(const Params &params, const std::string &text)
        : lines(split(text, '\n')), run(params), observer(run),
          verdict(check(params, text, observer)) {}
    static StreamVerdict check(const Params &params, const std::string &text,
                               RunObserver &observer) {
        std::FILE *file = std::tmpfile();
        std::fwrite(text.data(), 1, text.size(), file);
        std::fflush(file);
        std::rewind(file);
        StreamVerdict v = check_stream(params, fileno(file), &observer);
        std::fclose(file);
        return v;
    }
};

TEST(TraceSteps, KeepsEveryLineOfATraceUpToTheLimitExactly) {
    const Params params{3, 6, 4, 5};
    Checked c(params, generate_trace(params));
    ASSERT_EQ(c.verdict.result, StreamVerdict::Result::Valid) << c.verdict.checker.violation();
    const TraceSteps &steps = c.observer.steps();
    ASSERT_TRUE(steps.all());
    const std::vector<std::string> codes = split(steps.codes(), ';');
    ASSERT_EQ(codes.size(), c.lines.size());
    for (std::size_t k = 0; k < codes.size(); ++k)
        ASSERT_EQ(decoded(codes[k]), c.lines[k]) << "line " << k + 1 << ": " << codes[k];
    // Nothing in the codes needs escaping in JSON or HTML.
    EXPECT_EQ(steps.codes().find_first_not_of("abcdefghijklmno0123456789,;-"), std::string::npos);
}

TEST(TraceSteps, KeepsTheFaultyLineAsTextWhenItIsNoTraceLine) {
    const Params params{2, 2, 1, 4};
    std::string text = generate_trace(params);
    const std::size_t third = text.find('\n', text.find('\n') + 1);
    text.insert(third + 1, "<b>not a line</b>\n");
    Checked c(params, text);
    ASSERT_EQ(c.verdict.result, StreamVerdict::Result::Invalid);
    EXPECT_EQ(c.observer.steps().odd_line(), 3);
    EXPECT_EQ(c.observer.steps().odd_text(), "<b>not a line</b>");
    const std::string page =
        html_report(c.verdict.checker, c.run, c.observer.excerpt(), &c.observer.steps());
    // The page's data holds it escaped, and no element of it.
    EXPECT_EQ(page.find("<b>not a line"), std::string::npos);
    EXPECT_NE(page.find("\"odd\":\"\\u003cb\\u003enot a line\\u003c\\u002fb\\u003e\""),
              std::string::npos)
        << page.substr(page.find("\"odd\""), 80);
}

TEST(TraceSteps, PastTheLimitKeepsTheFirstLineOfEachColumnWithTheStateThere) {
    // About 160,000 lines.
    const Params params{6, 40, 1000, 8};
    Checked c(params, generate_trace(params));
    ASSERT_EQ(c.verdict.result, StreamVerdict::Result::Valid) << c.verdict.checker.violation();
    ASSERT_GT(static_cast<long long>(c.lines.size()), TraceSteps::kAllLines);
    const TraceSteps &steps = c.observer.steps();
    ASSERT_FALSE(steps.all());
    c.run.finish(static_cast<long long>(c.lines.size()), static_cast<long long>(c.lines.size()));
    const long long width = c.run.load().scale().width();
    const std::vector<long long> &kept = steps.kept();
    const std::vector<std::string> codes = split(steps.codes(), ';');
    ASSERT_EQ(codes.size(), kept.size());
    ASSERT_EQ(steps.snapshots().size(), kept.size());
    // Every column's first line, in order, each with its own text.
    std::vector<long long> want;
    for (long long n = 1; n <= static_cast<long long>(c.lines.size()); n += width)
        want.push_back(n);
    ASSERT_EQ(kept, want) << "width " << width;
    // The truck's load and the depot after each, replayed from the text.
    int load = 2, depot = 0;
    std::size_t next = 0;
    for (std::size_t k = 0; k < c.lines.size() && next < kept.size(); ++k) {
        const std::optional<TraceLine> line = parse_trace_line(c.lines[k]);
        ASSERT_TRUE(line);
        if (line->kind >= LineKind::TruckRemove && line->kind <= LineKind::DepotDeposit)
            load = line->left();
        if (line->kind == LineKind::DepotGet)
            depot -= line->moved();
        if (line->kind == LineKind::DepotDeposit)
            depot += line->moved();
        if (static_cast<long long>(k + 1) != kept[next])
            continue;
        EXPECT_EQ(decoded(codes[next]), c.lines[k]) << "line " << k + 1;
        EXPECT_EQ(steps.snapshots()[next].load, load) << "line " << k + 1;
        EXPECT_EQ(steps.snapshots()[next].depot, depot) << "line " << k + 1;
        ++next;
    }
    EXPECT_EQ(next, kept.size());
}

// The README's network: the page of its 19,000 or so lines, every one of
// them kept for stepping, within its budget of 3 MB (about 300 kB).
TEST(TraceSteps, ThePageOfTheReadmesNetworkStaysWithinItsBudget) {
    const Params params{10, 200, 20, 10};
    Checked c(params, generate_trace(params));
    ASSERT_EQ(c.verdict.result, StreamVerdict::Result::Valid) << c.verdict.checker.violation();
    ASSERT_TRUE(c.observer.steps().all());
    const std::string page =
        html_report(c.verdict.checker, c.run, c.observer.excerpt(), &c.observer.steps());
    RecordProperty("page_bytes", std::to_string(page.size()));
    EXPECT_LE(page.size(), 3u * 1000 * 1000) << c.lines.size() << " lines";
}

// Past the limit, the lines a verdict cites still open with the state
// after them: an edited (GET) line far into a long trace, rejected by the
// count rules, cites the latest lines about its terminal and its persons,
// and the page knows what the checker knew after each.
TEST(TraceSteps, PastTheLimitTheLinesAVerdictCitesKeepTheirState) {
    const Params params{6, 40, 1000, 8};
    const std::vector<std::string> lines = split(generate_trace(params), '\n');
    ASSERT_GT(static_cast<long long>(lines.size()), TraceSteps::kAllLines + 20000);
    int tried = 0;
    for (std::size_t at = TraceSteps::kAllLines + 10000; at < lines.size() && tried < 40; ++at) {
        std::optional<TraceLine> line = parse_trace_line(lines[at]);
        if (!line || line->kind != LineKind::Get)
            continue;
        ++tried;
        TraceLine wrong = *line;
        wrong.v[2] = wrong.v[2] + 3 <= params.slots ? wrong.v[2] + 3 : wrong.v[2] - 3;
        std::vector<std::string> edited = lines;
        edited[at] = line_text(wrong);
        std::string text;
        for (const std::string &l : edited)
            text += l + "\n";
        Checked c(params, text);
        const Breach *b = c.verdict.checker.breach();
        if (b == nullptr || b->line != static_cast<long long>(at + 1) || b->cited.empty())
            continue;
        ASSERT_FALSE(c.observer.steps().all());
        int with_state = 0;
        for (const CitedLine &cited : b->cited) {
            const TraceSteps::Snapshot *s = c.observer.steps().recent(cited.number, cited.line);
            if (s == nullptr)
                continue;
            ++with_state;
            // The truck's load after the cited line, replayed from the text.
            int load = 2;
            for (long long k = 0; k < cited.number; ++k) {
                const std::optional<TraceLine> l =
                    parse_trace_line(lines[static_cast<std::size_t>(k)]);
                if (l && l->kind >= LineKind::TruckRemove && l->kind <= LineKind::DepotDeposit)
                    load = l->left();
            }
            EXPECT_EQ(s->load, load) << "cited line " << cited.number;
        }
        RecordProperty("cited_lines", with_state);
        EXPECT_EQ(with_state, static_cast<int>(b->cited.size())) << c.verdict.checker.violation();
        return;
    }
    FAIL() << "no edited (GET) line was rejected at its own line, citing lines";
}

} // namespace
