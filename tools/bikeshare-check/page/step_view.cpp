/*
 * Builds the HTML section in which a trace line is opened, and the JSON object that goes with it.
 * step_view_html writes the style, the explanations and a set of empty elements with ids, then has
 * steps_data turn the checker's verdict, the stored lines and the chart axis into one object
 * inside a data element. Line texts and line forms pass through json_string on the way, while
 * numbers and the joined line codes are appended directly. The functions only read the state of
 * their arguments, so the trace must be fully fed before the call.
 */
#include "step_view.h"

#include "html_text.h"
#include "step_script.h"

#include <algorithm>
#include <set>

namespace tracecheck {

// Works byte by byte and adds the surrounding quotes itself, so callers must not add their own.
// Bytes from 0x80 up are copied unchanged, which leaves UTF-8 sequences whole.
std::string json_string(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (std::size_t k = 0; k < text.size(); ++k) {
        const unsigned char c = static_cast<unsigned char>(text[k]);
        // JSON's short escape is enough for these two; without it a quote would end the string
        // early and a backslash would alter the character after it.
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f || (c == '/' && k > 0 && text[k - 1] == '<') || c == '<' ||
                   c == '>' || c == '&') {
            // "<", ">" and "&" too, so that no text closes the script element
            // or reads as markup wherever the string lands.
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

namespace {

std::string number_list(const std::vector<long long> &values) {
    std::string out = "[";
    for (std::size_t k = 0; k < values.size(); ++k)
        out += (k ? "," : "") + std::to_string(values[k]);
    return out + "]";
}

// A snapshot as the script reads it: settled, getting, putting, load,
// depot, the truck's terminal.
std::string snapshot_json(const TraceSteps::Snapshot &s) {
    return "[" + std::to_string(s.settled) + "," + std::to_string(s.getting) + "," +
           std::to_string(s.putting) + "," + std::to_string(s.load) + "," +
           std::to_string(s.depot) + "," + std::to_string(s.truck_terminal) + "]";
}

// The page's data for the script: the network, the line forms, the lines
// kept, where the checker stopped, the lines the verdict cites and the
// charts' axis.
std::string steps_data(const TraceChecker &checker, const TraceSteps &steps,
                       const TraceExcerpt &excerpt, const LineAxis &axis) {
    // Assembled by hand as one object, so each section below writes its own leading comma and
    // closing bracket; moving a section means moving these with it.
    const Params &p = checker.params();
    // Zero stands for "no fault", which works because line numbers start at 1; breach() is
    // dereferenced only when the checker is not ok.
    const long long fault = checker.ok() ? 0 : checker.breach()->line;
    std::string out = "{\"n\":" + std::to_string(p.terminals) +
                      ",\"p\":" + std::to_string(p.persons) + ",\"s\":" + std::to_string(p.slots) +
                      ",\"allLines\":" + std::to_string(TraceSteps::kAllLines) + ",\"forms\":[";
    // The position in this array is the kind's number, and append_code writes the same number as a
    // letter from 'a': code "c3,1" belongs to the form at index 2. Total is included, hence the
    // <=.
    for (int k = 0; k <= static_cast<int>(LineKind::Total); ++k)
        out += (k ? "," : "") + json_string(line_form(static_cast<LineKind>(k)));
    out += "],\"all\":" + std::string(steps.all() ? "true" : "false");
    // The codes need no escaping (trace_steps.h).
    out += ",\"codes\":\"";
    steps.append_codes(out);
    out += "\"";
    // Entry k of "kept", entry k of "snaps" and the k-th code in "codes" describe the same line.
    // With every line kept, the position in "codes" gives the line number and neither array is
    // written.
    if (!steps.all()) {
        out += ",\"kept\":" + number_list(steps.kept()) + ",\"snaps\":[";
        const auto &snaps = steps.snapshots();
        for (std::size_t k = 0; k < snaps.size(); ++k)
            out += (k ? "," : "") + snapshot_json(snaps[k]);
        out += "]";
    }
    // The lines the checker accepted: an invalid trace's are those before
    // its fault.
    const long long checked = fault ? std::min(checker.lines(), fault - 1) : checker.lines();
    out += ",\"checked\":" + std::to_string(checked) + ",\"fault\":" + std::to_string(fault);
    // Reading may go on past the fault for the excerpt, so the excerpt's last line can lie beyond
    // the checker's count; the larger one is the length shown.
    out += ",\"lines\":" + std::to_string(std::max(checker.lines(), excerpt.last));
    // An odd line may be empty text, so the text alone cannot tell whether there is one. Only when
    // the line number is 0 as well does -1 go out.
    out +=
        ",\"oddLine\":" +
        std::to_string(steps.odd_text().empty() && steps.odd_line() == 0 ? -1 : steps.odd_line()) +
        ",\"odd\":" + json_string(steps.odd_text());
    out += ",\"after\":[";
    bool first = true;
    // Strictly after the fault: the excerpt's earlier lines and the faulty line itself are left
    // out here. A valid trace has fault 0 and yields an empty array.
    for (const ExcerptLine &line : excerpt.lines)
        if (fault && line.number > fault) {
            out += (first ? "[" : ",[") + std::to_string(line.number) + "," +
                   json_string(line.text) + "]";
            first = false;
        }
    out += "],\"cited\":[";
    if (const Breach *b = checker.breach()) {
        std::set<long long> done;
        first = true;
        for (const CitedLine &c : b->cited) {
            if (c.number <= 0 || !done.insert(c.number).second)
                continue;
            std::string code;
            TraceSteps::append_code(code, c.line);
            // An entry has two elements, number and code, or three when a snapshot follows. The
            // third is absent if every line is kept, or if the line has already dropped out of the
            // recent ones.
            out += (first ? "[" : ",[") + std::to_string(c.number) + "," + json_string(code);
            // Past the lines kept whole, what was known after it.
            if (const TraceSteps::Snapshot *s =
                    steps.all() ? nullptr : steps.recent(c.number, c.line))
                out += "," + snapshot_json(*s);
            out += "]";
            first = false;
        }
    }
    out += "],\"axis\":{\"left\":" + decimal(LineAxis::kLeft) +
           ",\"plot\":" + decimal(LineAxis::kPlot) + ",\"width\":" + std::to_string(axis.width()) +
           ",\"domain\":" + std::to_string(axis.domain()) + "}}";
    return out;
}

} // namespace

std::string step_view_html(const TraceChecker &checker, const TraceSteps &steps,
                           const TraceExcerpt &excerpt, const LineAxis &axis,
                           const Witness *witness) {
    std::string out =
        "<style>" + std::string(kStepStyle) +
        "</style><section id=\"step\"><h2>Step through the trace</h2><p class=\"how\">Click a "
        "column of any chart below, or a line of a table, to open that line here. "
        "<kbd>\u2190</kbd> and <kbd>\u2192</kbd> step one line, <kbd>Page Up</kbd> and "
        "<kbd>Page Down</kbd> one column (" +
        grouped(axis.width()) + (axis.width() == 1 ? " line" : " lines") +
        "). The state is what the checker knows after the line: each terminal's bikes "
        "(a range while persons are between their announcement and their leaving, or the "
        "truck's visit in progress may have moved some), what its latest line printed under "
        "its lock, the values its semaphores can have, and the persons pending there; then "
        "the truck and the persons.</p>";
    if (!steps.all())
        out += "<p class=\"how\">This trace is longer than " + grouped(TraceSteps::kAllLines) +
               " lines: the page keeps the first line of each column and the lines the verdict "
               "cites, and only those open.</p>";
    // The view starts hidden and its elements empty, so without scripting a reader sees the note
    // and not blank tables.
    out += "<noscript><p>Stepping through the lines needs the page's script.</p></noscript>"
           "<div id=\"step-view\" hidden><p id=\"step-line\">line <strong "
           "id=\"step-number\"></strong> of <span id=\"step-of\"></span>: <code "
           "id=\"step-text\"></code></p><p id=\"step-status\"></p>"
           "<table class=\"around\" aria-label=\"the lines around the line opened\"><tbody "
           "id=\"step-around\"></tbody></table><p id=\"step-basis\"></p>"
           "<table class=\"state\" aria-label=\"each terminal after the line\"><thead><tr>"
           "<th>terminal</th><th>bikes</th><th>latest line under its lock</th>"
           "<th>sem_BikeFree</th><th>sem_FreeSlot</th><th>pending there</th></tr></thead>"
           "<tbody id=\"step-terminals\"></tbody></table><p id=\"step-terminals-note\" "
           "class=\"how\"></p><p id=\"step-truck\"></p><p id=\"step-persons\"></p>";
    // The exact search's run: the steps that led to this line.
    if (witness != nullptr && !witness->steps.empty())
        out += "<div id=\"step-run\"></div>";
    out += "</div></section>\n<script type=\"application/json\" id=\"steps-data\">";
    out += steps_data(checker, steps, excerpt, axis);
    out += "</script>\n";
    return out;
}

} // namespace tracecheck
