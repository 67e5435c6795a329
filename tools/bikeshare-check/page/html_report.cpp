/*
 * Assembles the whole report page as one string, with its style and script inline. It first works
 * out how many lines the charts draw and how many their axis covers, finishes the recorder with
 * both, and builds the one axis all charts share, so that a line sits at the same place in each.
 * The sections are then appended in reading order: facts and verdict, heatmap, truck, persons, the
 * optional step view and witness, and the summary tables. The small helpers above the main
 * function write tables and the captions that depend on what this trace contains.
 */
#include "html_report.h"

#include "chart_frame.h"
#include "fault_view.h"
#include "heatmap_svg.h"
#include "html_text.h"
#include "series_svg.h"
#include "step_script.h"
#include "step_view.h"
#include "summary.h"
#include "verdict_words.h"
#include "witness_view.h"

#include <algorithm>
#include <optional>

namespace tracecheck {

namespace {

// The class names here are those used by the markup written below and by the chart code, so a
// rename has to be made in both. The borders of the two verdict boxes repeat the heatmap's colours
// for a full and an empty rack. The svg.chart rule lets a chart shrink with a narrow window.
constexpr const char *kStyle = R"(
body{font:14px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,"DejaVu Sans",sans-serif;color:#1b1b1b;background:#fff;margin:24px;max-width:1260px}
h1{font-size:22px;margin:0 0 8px}
h2{font-size:17px;margin:28px 0 4px}
p{margin:4px 0 8px;max-width:1100px}
code,pre{font:13px/1.4 ui-monospace,"DejaVu Sans Mono",monospace}
table{border-collapse:collapse;margin:6px 0}
th,td{padding:2px 10px;text-align:right;border-bottom:1px solid #e3e3e3}
th:first-child,td:first-child{text-align:left}
thead th{border-bottom:2px solid #999}
tfoot td{border-top:2px solid #999;font-weight:600}
.facts th{text-align:left;font-weight:600;color:#444}
.facts td{text-align:left}
.verdict{padding:8px 12px;border-radius:4px;margin:10px 0}
.valid{background:#e8f1fb;border-left:6px solid #364B9A}
.invalid{background:#fbeaea;border-left:6px solid #A50026}
svg.chart{display:block;max-width:100%;height:auto}
svg text{font:12px system-ui,-apple-system,"Segoe UI",Roboto,"DejaVu Sans",sans-serif;fill:#1b1b1b}
svg .axis-title,svg .panel-title{font-weight:600}
svg .small{font-size:11px}
svg .fault-label{font-weight:700}
.how{color:#333}
table.excerpt{margin:6px 0 8px;background:#fff;border:1px solid #d9b3b3}
table.excerpt th,table.excerpt td{text-align:left;vertical-align:top;border-bottom:1px solid #f0dede;padding:1px 8px}
table.excerpt tbody th{text-align:right;font-weight:400;color:#555;font-variant-numeric:tabular-nums}
table.excerpt code{white-space:pre-wrap;word-break:break-all}
table.excerpt tr.fault{background:#f6d3d3}
table.excerpt tr.fault th{font-weight:700;color:#1b1b1b}
)";

// The heatmap row of the street terminal the verdict is about, if any.
int fault_row(const RunRecorder &run, const Breach &breach) {
    // Checked before row_of is asked, so that it sees only numbers from 1 to the terminal count.
    // With -1 the heatmap frames no row but still marks the faulty line.
    if (breach.terminal < 1 || breach.terminal > run.params().terminals)
        return -1;
    return run.row_of(breach.terminal);
}

// Cell texts are escaped here, so callers pass them plain; `cls` is written as it stands. With
// header and footer both set, three rows become one in thead, one in tbody and one in tfoot.
std::string table_html(const std::vector<SummaryTables::Row> &rows, bool header, bool footer,
                       const char *cls) {
    std::string out = std::string("<table class=\"") + cls + "\">";
    auto row_html = [](const SummaryTables::Row &row, const char *cell) {
        std::string r = "<tr>";
        for (const std::string &c : row)
            r += std::string("<") + cell + ">" + html_escape(c) + "</" + cell + ">";
        return r + "</tr>";
    };
    std::size_t body_begin = 0, body_end = rows.size();
    if (header && !rows.empty()) {
        out += "<thead>" + row_html(rows.front(), "th") + "</thead>";
        body_begin = 1;
    }
    // A lone row that already became the header is not used again as the footer: body_end then
    // stays at rows.size(), and the test for tfoot below fails. The same holds for an empty table.
    if (footer && body_end > body_begin)
        --body_end;
    out += "<tbody>";
    for (std::size_t k = body_begin; k < body_end; ++k)
        out += row_html(rows[k], "td");
    out += "</tbody>";
    if (footer && body_end < rows.size())
        out += "<tfoot>" + row_html(rows.back(), "td") + "</tfoot>";
    return out + "</table>";
}

// Neither argument is escaped, so both must already be valid HTML. The callers pass fixed words
// and formatted figures.
std::string fact(const char *name, const std::string &value) {
    return std::string("<tr><th>") + name + "</th><td>" + value + "</td></tr>";
}

} // namespace

// 0 stands for a valid trace. The breach is looked at only when the checker is not ok, since it is
// dereferenced without a further test.
long long fault_line(const TraceChecker &checker) {
    return checker.ok() ? 0 : checker.breach()->line;
}

namespace {

// Only exactly 1 takes the singular, so zero reads as "0 lines".
std::string plural(long long n, const char *one, const char *many) {
    return grouped(n) + " " + (n == 1 ? one : many);
}

// What the truck's chart needs said: what makes it print, that tours which
// print nothing leave no mark, and the longest such stretch of this trace.
std::string truck_caption(const TraceChecker &checker, const RunRecorder &run) {
    // The caption's upper threshold is one below the slot count: with 10 slots it says the truck
    // removes bikes from a terminal holding 9 or more.
    const long long s = checker.params().slots;
    std::string out =
        "<p class=\"how\">The truck prints a line only when it acts. On its tours of terminals 1 "
        "to " +
        grouped(checker.params().terminals) + " it removes bikes from a terminal holding " +
        grouped(s - 1) +
        " or more (if it carries 3 or fewer) and adds bikes to one holding 1 "
        "or none (if it carries any); after each tour it gets bikes from the depot, or leaves "
        "them there, to carry 2 again (getting only what the depot has). <strong>A tour that "
        "finds nothing to do prints no line and leaves no mark here</strong>: a stretch "
        "without marks means the truck had nothing to do, not that it stood still, and how "
        "many tours it made there is not known. The summary counts " +
        plural(checker.truck().tours(), "tour", "tours") + " that printed a line.</p>";
    // At least 1, for two reasons: the percentages below divide by it, and with 0 lines the next
    // test would read 0 >= 0 and print a paragraph about nothing.
    const long long checked = std::max(1LL, run.lines());
    const char *of = checker.ok() ? "the trace" : "the lines checked";
    // Shown from a fifth of the lines on, compared by multiplying so that nothing is lost to
    // integer division. 200 of 1000 lines just qualify and read as 20%; the printed percentage is
    // rounded down, so 299 reads as 29%.
    if (run.stranded_lines() * 5 >= checked)
        out += "<p class=\"how\" id=\"truck-empty\">For " +
               plural(run.stranded_lines(), "line", "lines") + " (" +
               std::to_string(run.stranded_lines() * 100 / checked) + "% of " + of +
               ") the truck carried no bike and the depot had none to give it. An empty truck "
               "can only remove bikes, from a terminal holding " +
               grouped(s - 1) +
               " or more; until it finds one, its tours print nothing and its load stays at "
               "0.</p>";
    const TruckRules &truck = checker.truck();
    if (truck.bikes_deposited() > 0)
        out += "<p class=\"how\" id=\"truck-depot\">The truck left " +
               plural(truck.bikes_deposited(), "bike", "bikes") + " at the depot and took back " +
               grouped(truck.bikes_got()) +
               ": after a tour it leaves there all it carries above 2, and takes bikes back only "
               "when it comes back with 1 or none.</p>";
    const RunRecorder::Silence &q = run.longest_silence();
    // The stretch must have at least 20 lines and make up a tenth of those checked. In a trace of
    // 100 lines a silence of 15 is passed over as too short to explain; in one of 1000, a silence
    // of 150 is reported as 15%.
    if (q.lines() >= 20 && q.lines() * 10 >= checked) {
        out += "<p class=\"how\" id=\"truck-silence\">The longest stretch without a truck line "
               "runs from line " +
               grouped(q.first) + " to line " + grouped(q.last) + " (" +
               plural(q.lines(), "line", "lines") + ", " +
               std::to_string(q.lines() * 100 / checked) + "% of " + of + "), with " +
               plural(q.load, "bike", "bikes") + " on the truck and " + grouped(q.depot) +
               " in the depot";
        // The order settles the reason given. An empty truck counts as stranded only if the depot
        // is empty too; a load of 4 or more rules out removing. Every other load, including 0 with
        // bikes left in the depot, falls to the last sentence, which blames the terminals' stock
        // instead.
        if (q.load == 0 && q.depot == 0)
            out += ": empty, with nothing to load at the depot.";
        else if (q.load >= 4)
            out += ": full, the truck can only add bikes, at a terminal holding 1 or none.";
        else
            out += ": no terminal it passed held " + grouped(s - 1) +
                   " bikes or more, or 1 "
                   "or none, when it looked.";
        out += "</p>";
    }
    return out;
}

} // namespace

std::string html_report(const TraceChecker &checker, RunRecorder &run, const TraceExcerpt &excerpt,
                        const TraceSteps *steps, const Witness *witness) {
    const Params &p = checker.params();
    // Is 0 for a valid trace, so the uses below stand behind a test of ok(). For an invalid one,
    // fault - 1 caps the lines drawn, which keeps the faulty line out of the charts' data even if
    // the checker's own count reaches it.
    const long long fault = fault_line(checker);
    // The lines the checker accepted, which the charts draw; an invalid
    // trace's charts run on a little past its fault.
    const long long checked = checker.ok() ? checker.lines() : std::min(checker.lines(), fault - 1);
    // An empty valid trace still gets an axis of one line, so that the charts have a width to
    // divide. For an invalid one the limit is the last line known to exist, whether the checker or
    // the excerpt read further.
    const long long domain = checker.ok()
                                 ? std::max(1LL, checked)
                                 : charts_domain(fault, std::max(checker.lines(), excerpt.last));
    // Must come before the axis is built, which takes its column width from the finished recorder,
    // and before any chart or caption reads the series. It is the reason `run` is not const.
    run.finish(checked, domain);
    const LineAxis axis(domain, run.load().scale().width(), checked);

    std::optional<FaultMark> mark;
    if (!checker.ok())
        mark = FaultMark{fault, fault_row(run, *checker.breach())};
    // Points into `mark`, which lives until the function returns, so the charts can use it during
    // their calls. It is null for a valid trace, and they then draw no mark.
    const FaultMark *fault_mark = mark ? &*mark : nullptr;

    // The four figures stand ungrouped and in the order terminals, persons, trips, slots; the
    // title and the heading both use this string.
    const std::string args = std::to_string(p.terminals) + " " + std::to_string(p.persons) + " " +
                             std::to_string(p.trips) + " " + std::to_string(p.slots);
    const std::string verdict = checker.ok() ? "valid trace" : "invalid trace";

    std::string out = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                      "<title>bikeshare-check " +
                      args + ": " + verdict + "</title><style>" + kStyle +
                      "</style></head><body>\n";
    out += "<header><h1>bikeshare run <code>" + args + "</code></h1><table class=\"facts\">";
    out += fact("terminals", grouped(p.terminals));
    out += fact("persons", grouped(p.persons));
    out += fact("trips each", grouped(p.trips));
    out += fact("slots per terminal", grouped(p.slots));
    if (checker.ok()) {
        out += fact("lines read", grouped(checker.lines()));
        out += fact("verdict", verdict);
    } else {
        const bool known = excerpt.end == TraceExcerpt::End::Input;
        // An overlong line that stopped the excerpt at or before the fault leaves nothing known
        // beyond it, so only the checker's count is given, followed by "then no further".
        const bool unknown = excerpt.end == TraceExcerpt::End::LongLine && excerpt.last <= fault;
        out += fact("lines read", unknown ? grouped(checker.lines()) + ", then no further"
                                          : (known ? "" : "at least ") +
                                                grouped(std::max(checker.lines(), excerpt.last)));
        out += fact("verdict", "invalid trace: line " + grouped(fault) + " breaks a rule");
    }
    out += "</table>";
    if (checker.ok())
        out +=
            "<p class=\"verdict valid\" id=\"verdict\">valid trace: " + grouped(checker.lines()) +
            " lines: " + html_escape(valid_decision(checker.reach())) + ".</p>";
    else
        out += fault_view_html(*checker.breach(), checker.lines(), excerpt, axis);
    out += "<p class=\"how\">Every chart below has the same horizontal axis: the lines of the "
           "trace, from line 1 to line " +
           grouped(domain) +
           ", in the order the threads printed them. Line order is not time: each thread "
           "prints at its own pace, so a stretch of lines may have taken a millisecond or a "
           "second. Each column covers " +
           plural(axis.width(), "line", "lines") + " (" +
           plural(axis.columns(), "column", "columns") +
           "); where a column holds many lines, it shows the lowest, the highest and the last "
           "value of its lines, so that a state that lasted one line still shows.</p>"
           "</header>\n";

    // The wording follows group_size() because halves mean different things: for a group they
    // compare its fullest and emptiest terminals, for a single one its own highest and lowest
    // stock.
    out += "<section id=\"stock\"><h2>Bikes at each terminal</h2><p class=\"how\">";
    out += run.group_size() > 1
               ? "Each row is a group of " + std::to_string(run.group_size()) +
                     " neighbouring terminals: the upper half of a cell shows the fullest of "
                     "them during that column, the lower half the emptiest. "
               : std::string("The upper half of a cell shows the most bikes the terminal held "
                             "during that column, the lower half the fewest. ");
    out += "Dark red is an empty rack, dark blue a full one, grey half full. A black strip "
           "above a cell marks a rack-full STUCK line, a strip below a rack-empty one. On the "
           "right, the bikes the truck removed and added there, as bars and as figures "
           "(removed / added).</p>";
    out += heatmap_svg(run, checker.ledger(), axis, fault_mark) + "</section>\n";

    out += "<section id=\"truck\"><h2>The truck</h2>" + truck_caption(checker, run);
    out += truck_svg(run, axis, fault_mark) + "</section>\n";

    out += "<section id=\"persons\"><h2>Persons taking and returning bikes</h2><p "
           "class=\"how\">How many persons, at all street terminals together, are between their "
           "(GET) line and leaving by bike (taking), or between their (PUT) line and leaving by "
           "foot (returning). A person waiting for a bike or a free slot stays in this count "
           "until it has one, so where the count climbs, persons are waiting. It is the "
           "checker's count from the order of the lines, not the \u201cpersons waiting\u201d "
           "figure printed in them: that one is each terminal's own and counts a person only "
           "from just after its (GET) or (PUT) line until it has its bike or its slot.</p>";
    out += persons_svg(run, axis, fault_mark) + "</section>\n";
    // Below the charts, so that they come first, as in a page without it.
    if (steps != nullptr)
        out += step_view_html(checker, *steps, excerpt, axis, witness);
    // The witness needs the step view as well: without steps it is left out even if one was passed
    // in.
    if (steps != nullptr && witness != nullptr)
        out += witness_html(*witness);

    // Takes the recorder's group size so that the table's rows cover the same terminals as the
    // heatmap's rows.
    const SummaryTables tables = summary_tables(checker, run.group_size());
    out += "<section id=\"summary\"><h2>Summary</h2>";
    if (run.group_size() > 1)
        out += "<p class=\"how\">Each row adds up a group of " + std::to_string(run.group_size()) +
               " neighbouring terminals, as in the heatmap; the checker's text summary, "
               "without <code>--html</code>, lists every terminal.</p>";
    if (!checker.ok())
        out += "<p class=\"how\">Counted over the lines before the fault; the trace is invalid, "
               "so they describe no complete run.</p>";
    // The first table's first row is its header and its last row its footer, so summary_tables has
    // to deliver them in that order. The totals have neither and go into tbody whole.
    out += table_html(tables.terminals, true, true, "summary") +
           table_html(tables.totals, false, false, "totals") +
           "<p class=\"how\">\u201ctruck tours seen\u201d counts only the tours that printed "
           "at least one line.</p></section>\n";
    // Stands at the end of the body because an inline script runs as soon as it is parsed, and by
    // then all the elements of the page exist. It is tied to the step view: without steps the page
    // carries no script.
    if (steps != nullptr)
        out.append("<script>").append(kStepScript).append("</script>\n");
    return out + "</body></html>\n";
}

} // namespace tracecheck
