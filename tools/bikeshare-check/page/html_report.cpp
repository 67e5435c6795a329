#include "html_report.h"

#include "chart_frame.h"
#include "heatmap_svg.h"
#include "html_text.h"
#include "series_svg.h"
#include "summary.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace tracecheck {

namespace {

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
.invalid pre{background:#fff;border:1px solid #d9b3b3;padding:6px 8px;white-space:pre-wrap;word-break:break-all;margin:4px 0}
svg.chart{display:block;max-width:100%;height:auto}
svg text{font:12px system-ui,-apple-system,"Segoe UI",Roboto,"DejaVu Sans",sans-serif;fill:#1b1b1b}
svg .axis-title,svg .panel-title{font-weight:600}
svg .small{font-size:11px}
svg .fault-label{font-weight:700}
.how{color:#333}
)";

// "line L: why" split into L and why.
struct Violation {
    long long line = 0;
    std::string rule;
};

std::optional<Violation> parse_violation(const std::string &text) {
    const std::string prefix = "line ";
    if (text.rfind(prefix, 0) != 0)
        return std::nullopt;
    Violation v;
    const char *begin = text.data() + prefix.size(), *end = text.data() + text.size();
    auto [at, ec] = std::from_chars(begin, end, v.line);
    if (ec != std::errc() || end - at < 2 || at[0] != ':')
        return std::nullopt;
    v.rule = std::string(at + 2, end);
    return v;
}

// The heatmap row the faulty line is about, if it names a street terminal.
int fault_row(const RunRecorder &run, const std::string &text) {
    const std::optional<TraceLine> line = parse_trace_line(text);
    if (!line || line->kind == LineKind::Stop || line->kind >= LineKind::DepotGet)
        return -1;
    const int terminal = line->v[1];
    if (terminal < 1 || terminal > run.params().terminals)
        return -1;
    return run.row_of(terminal);
}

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

std::string fact(const char *name, const std::string &value) {
    return std::string("<tr><th>") + name + "</th><td>" + value + "</td></tr>";
}

} // namespace

long long fault_line(const TraceChecker &checker) {
    if (checker.ok())
        return 0;
    const std::optional<Violation> v = parse_violation(checker.violation());
    return v ? v->line : checker.lines() + 1;
}

std::string html_report(const TraceChecker &checker, RunRecorder &run,
                        const std::string &fault_text) {
    const Params &p = checker.params();
    const std::optional<Violation> violation =
        checker.ok() ? std::nullopt : parse_violation(checker.violation());
    const long long domain =
        std::max({1LL, checker.lines(), run.lines(), violation ? violation->line : 0});
    run.finish(domain);
    const LineAxis axis(domain, run.waiting().scale().width());

    std::optional<FaultMark> mark;
    if (!checker.ok())
        mark = FaultMark{violation ? violation->line : domain, fault_row(run, fault_text)};
    const FaultMark *fault = mark ? &*mark : nullptr;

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
    out += fact("lines read", grouped(checker.lines()));
    out += fact("verdict", verdict);
    out += "</table>";
    if (checker.ok()) {
        out +=
            "<p class=\"verdict valid\" id=\"verdict\">valid trace: " + grouped(checker.lines()) +
            " lines that a correct run could have printed.</p>";
    } else {
        const long long line = fault->line;
        out += "<div class=\"verdict invalid\" id=\"verdict\"><p><strong>invalid trace</strong> "
               "at line " +
               grouped(line) + ": " +
               html_escape(violation ? violation->rule : checker.violation()) + "</p>";
        if (!fault_text.empty() || line <= checker.lines())
            out += "<p>Line " + grouped(line) + " of the trace:</p><pre id=\"fault-text\">" +
                   html_escape(fault_text) + "</pre>";
        else
            out += "<p id=\"fault-text\">" +
                   (checker.lines() == 0
                        ? std::string("The trace is empty.")
                        : "The trace ends after line " + grouped(checker.lines()) + ".") +
                   "</p>";
        out += "<p>The charts stop there; the dashed line marks it on each of them.</p></div>";
    }
    out += "<p class=\"how\">Every chart shares one horizontal axis: the position in the trace, "
           "the run's own clock. Each column covers " +
           grouped(axis.width()) + (axis.width() == 1 ? " line" : " lines") + " (" +
           grouped(axis.columns()) + (axis.columns() == 1 ? " column" : " columns") +
           ").</p></header>\n";

    out += "<section id=\"stock\"><h2>Bikes at each terminal</h2><p class=\"how\">";
    out += run.group_size() > 1
               ? "Each row is a group of " + std::to_string(run.group_size()) +
                     " neighbouring terminals: the upper half of a cell shows the fullest of "
                     "them during that column, the lower half the emptiest. "
               : std::string("The upper half of a cell shows the most bikes the terminal held "
                             "during that column, the lower half the fewest. ");
    out += "Dark red is an empty rack, dark blue a full one. A black strip above a cell marks a "
           "rack-full STUCK line, a strip below a rack-empty one. The bars on the right are "
           "the bikes the truck removed and added.</p>";
    out += heatmap_svg(run, checker.ledger(), axis, fault) + "</section>\n";

    out += "<section id=\"truck\"><h2>The truck</h2><p class=\"how\">Each tour runs from the "
           "truck's first line at a terminal to its depot line, or, when its depot stop had "
           "nothing to do and printed nothing, to the next tour's first line. Below, its load "
           "and the depot's stock: a band is the range within a column, the line the value "
           "after it.</p>";
    out += truck_svg(run, axis, fault) + "</section>\n";

    out += "<section id=\"waiting\"><h2>Persons waiting</h2><p class=\"how\">Persons at all "
           "street terminals together who have announced a take or a return and not yet left "
           "with it: where this climbs, demand is not met.</p>";
    out += waiting_svg(run, axis, fault) + "</section>\n";

    const int group = p.terminals > kMaxTableRows ? run.group_size() : 1;
    const SummaryTables tables = summary_tables(checker, group);
    out += "<section id=\"summary\"><h2>Summary</h2>";
    if (!checker.ok())
        out += "<p class=\"how\">Counted over the lines before the fault; the trace is invalid, "
               "so they describe no complete run.</p>";
    out += table_html(tables.terminals, true, true, "summary") +
           table_html(tables.totals, false, false, "totals") + "</section>\n";
    return out + "</body></html>\n";
}

} // namespace tracecheck
