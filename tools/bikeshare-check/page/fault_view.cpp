/*
 * Builds the verdict block of an invalid trace: the reason, the lines around the fault, how far
 * the trace goes on, and a strip showing where the fault lies in it. fault_view_html puts these
 * together from the breach, the excerpt read around the fault and the axis the charts use.
 * charts_domain chooses how many lines a chart should span. The fault may lie one line past the
 * end of the trace, when the trace stopped too early, and the helpers allow for a fault that has
 * no line of its own.
 */
#include "fault_view.h"

#include "html_text.h"
#include "verdict_words.h"

#include <algorithm>
#include <cstring>

namespace tracecheck {

namespace {

std::string lines_word(long long n) {
    return grouped(n) + (n == 1 ? " line" : " lines");
}

// How far the trace went on after the fault, in one or two sentences.
std::string length_text(long long fault, long long lines, const TraceExcerpt &e) {
    // Zero or less when nothing was read past the fault.
    const long long after = e.last - fault;
    // This must come before the switch: a fault beyond the last line has no text and nothing after
    // it, so the sentences below would speak of a line that does not exist.
    if (fault > lines)
        return lines == 0 ? "The trace is empty."
                          : "The trace ends after line " + grouped(lines) + ".";
    switch (e.end) {
    case TraceExcerpt::End::Input:
        if (after <= 0)
            return "Line " + grouped(fault) + " is the trace's last line.";
        return "The trace has " + lines_word(e.last) + ": " + lines_word(after) +
               " come after the faulty one. They were read only to count them and to show the "
               "first few; the checker stops at the first broken rule, so they are not checked.";
    case TraceExcerpt::End::LongLine:
        // Here the faulty line is itself the overlong one, so there is no later line to name.
        if (after <= 0)
            return "Line " + grouped(fault) +
                   " is longer than any trace line, so the checker read no further: how long "
                   "the trace goes on is not known.";
        return "The trace goes on to line " + grouped(e.last) +
               ", which is longer than any trace line; reading stopped there. The lines after "
               "the faulty one are not checked.";
    case TraceExcerpt::End::LineLimit:
        return "The trace goes on past line " + grouped(e.last) +
               ": after the faulty line, "
               "the page reads at most " +
               lines_word(after) + ", only to count them, and stopped there. They are not checked.";
    // The last line read is only a lower bound here, hence the "at least"; the same holds after a
    // read error.
    case TraceExcerpt::End::TimeLimit:
        return "The trace goes on at least to line " + grouped(e.last) +
               ": after the faulty line the page reads on only for a short time, to count the "
               "lines, and the input had not ended by then. They are not checked.";
    case TraceExcerpt::End::ReadError:
        return "The trace goes on at least to line " + grouped(e.last) +
               "; reading further failed: " + std::string(std::strerror(e.read_errno)) + ".";
    }
    // Reached only if `end` holds none of the values above. The switch has no default, so that a
    // compiler can warn when a new value is left out.
    return std::string();
}

// The lines around the fault, the faulty one marked; a fault after the
// last line gets a row of its own saying so.
std::string excerpt_html(long long fault, const TraceExcerpt &e) {
    std::string out = "<table class=\"excerpt\" id=\"fault-lines\" aria-label=\"the lines "
                      "around line " +
                      grouped(fault) +
                      "\"><thead><tr><th scope=\"col\">line</th><th "
                      "scope=\"col\">text</th></tr></thead><tbody>";
    bool fault_shown = false;
    for (const ExcerptLine &line : e.lines) {
        // The id fault-text goes on the faulty line's code element, or on the extra row below when
        // the excerpt lacks that line, so the page has it in either case.
        const bool is_fault = line.number == fault;
        fault_shown |= is_fault;
        // The text comes straight from the trace and may hold characters such as < or &, which
        // would otherwise be taken as markup.
        out += std::string(is_fault ? "<tr class=\"fault\">" : "<tr>") + "<th scope=\"row\">" +
               grouped(line.number) + "</th><td><code" + (is_fault ? " id=\"fault-text\"" : "") +
               ">" + html_escape(line.text) + "</code></td></tr>";
    }
    if (!fault_shown)
        out += "<tr class=\"fault\"><th scope=\"row\">" + grouped(fault) +
               "</th><td id=\"fault-text\"><em>no line: the trace ends before it</em></td></tr>";
    return out + "</tbody></table>";
}

// Where the fault and the charts lie within all the lines read.
std::string strip_svg(long long fault, const TraceExcerpt &e, const LineAxis &axis) {
    // The largest of the three keeps every mark inside the bar: the fault can lie one past the
    // last line read, and the charts can reach that far too.
    const long long whole = std::max({e.last, fault, axis.domain()});
    const bool known = e.end == TraceExcerpt::End::Input || e.end == TraceExcerpt::End::LongLine;
    const double left = LineAxis::kLeft, plot = LineAxis::kPlot;
    auto xs = [&](double position) { return left + position / static_cast<double>(whole) * plot; };
    const double bar_y = 30, bar_h = 14;
    std::string out =
        "<svg class=\"chart strip\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
        decimal(LineAxis::kWidth) + "\" height=\"70\" viewBox=\"0 0 " + decimal(LineAxis::kWidth) +
        " 70\" role=\"img\" aria-labelledby=\"strip-title strip-desc\">"
        "<title id=\"strip-title\">Where line " +
        grouped(fault) + " lies in the trace</title><desc id=\"strip-desc\">Lines 1 to " +
        grouped(fault - 1) + " checked, line " + grouped(fault) +
        " breaks a rule, the rest not checked; the charts below cover lines 1 to " +
        grouped(axis.domain()) + " of " + (known ? "" : "at least ") + grouped(whole) + ".</desc>";
    out += "<text x=\"" + decimal(left - 8) + "\" y=\"" + decimal(bar_y + 11) +
           "\" text-anchor=\"end\">the trace</text>";
    out += "<rect x=\"" + decimal(left) + "\" y=\"" + decimal(bar_y) + "\" width=\"" +
           decimal(plot) + "\" height=\"" + decimal(bar_h) + "\" fill=\"#dddddd\"/>";
    out += "<rect x=\"" + decimal(left) + "\" y=\"" + decimal(bar_y) + "\" width=\"" +
           decimal(xs(static_cast<double>(fault - 1)) - left) + "\" height=\"" + decimal(bar_h) +
           "\" fill=\"#6f8faf\"/>";
    // The middle of the faulty line, as in LineAxis::line_x. The stroke has a fixed width, so the
    // mark stays visible even where one line is far less than a pixel.
    const double fx = xs(static_cast<double>(fault) - 0.5);
    out += "<path stroke=\"#000\" stroke-width=\"3\" d=\"M" + decimal(fx) + " " +
           decimal(bar_y - 4) + "V" + decimal(bar_y + bar_h + 4) + "\"/>";
    // The part the charts show, bracketed above the bar.
    const double cx = xs(static_cast<double>(axis.domain()));
    out += "<path stroke=\"#333\" fill=\"none\" d=\"M" + decimal(left) + " " + decimal(bar_y - 4) +
           "V" + decimal(bar_y - 10) + "H" + decimal(cx) + "V" + decimal(bar_y - 4) + "\"/>";
    out += "<text x=\"" + decimal(left) + "\" y=\"" + decimal(bar_y - 14) +
           "\" class=\"small\">drawn below: lines 1\u2013" + grouped(axis.domain()) + "</text>";
    out += "<text x=\"" + decimal(left) + "\" y=\"" + decimal(bar_y + bar_h + 16) +
           "\" class=\"small\">1</text>";
    out += "<text x=\"" + decimal(std::clamp(fx, left + 40, left + plot - 40)) + "\" y=\"" +
           decimal(bar_y + bar_h + 16) +
           "\" text-anchor=\"middle\" class=\"small fault-label\">line " + grouped(fault) +
           "</text>";
    // Left out when the fault is the last position, as its own label already gives that number.
    if (whole > fault)
        out += "<text x=\"" + decimal(left + plot) + "\" y=\"" + decimal(bar_y + bar_h + 16) +
               "\" text-anchor=\"end\" class=\"small\">" + (known ? "" : "at least ") +
               grouped(whole) + "</text>";
    // What the two shades are.
    const double ly = bar_y + 2;
    const double lx = left + plot + 12;
    out += "<rect x=\"" + decimal(lx) + "\" y=\"" + decimal(ly - 12) +
           "\" width=\"12\" height=\"10\" fill=\"#6f8faf\"/><text x=\"" + decimal(lx + 16) +
           "\" y=\"" + decimal(ly - 3) + "\" class=\"small\">checked</text>";
    out += "<rect x=\"" + decimal(lx) + "\" y=\"" + decimal(ly + 4) +
           "\" width=\"12\" height=\"10\" fill=\"#dddddd\"/><text x=\"" + decimal(lx + 16) +
           "\" y=\"" + decimal(ly + 13) + "\" class=\"small\">not checked</text>";
    return out + "</svg>";
}

} // namespace

long long charts_domain(long long fault, long long last) {
    const long long margin = std::max(8LL, (fault + 3) / 4);
    return std::max(fault, std::min(last, fault + margin));
}

std::string fault_view_html(const Breach &breach, long long lines, const TraceExcerpt &excerpt,
                            const LineAxis &axis) {
    const long long fault = breach.line;
    std::string reason;
    for (const VerdictPiece &piece : reason_pieces(breach))
        reason += piece.line == 0 ? html_escape(piece.text)
                                  : "<a class=\"cited-line\" data-line=\"" +
                                        std::to_string(piece.line) + "\" href=\"#line-" +
                                        std::to_string(piece.line) + "\">" + piece.text + "</a>";
    std::string out = "<div class=\"verdict invalid\" id=\"verdict\"><p><strong>invalid "
                      "trace</strong> at line " +
                      grouped(fault) + ": " + reason + "</p>";
    // Only the exact search knows that no earlier line is one no run prints.
    out += "<p>Line " + grouped(fault) +
           (breach.decided_by == DecidedBy::ExactSearch
                ? " is the first that no correct run could have printed."
                : " is the first that the rules reject; no correct run could have printed the "
                  "lines up to it, but an earlier line may already be one no run prints.") +
           " Here it is with the lines around it:</p>";
    // The excerpt has to follow directly, as the sentence before it ends by announcing it.
    out += excerpt_html(fault, excerpt);
    out += "<p id=\"trace-length\">" + length_text(fault, lines, excerpt) + "</p>";
    // The strip takes the charts' own axis, so its bracket matches the span they are drawn over.
    out += strip_svg(fault, excerpt, axis);
    out += "<p>The charts show what the checker accepted, up to line " + grouped(fault - 1) +
           ". The dashed line marks line " + grouped(fault) +
           " on each of them, and the grey area after it is not checked.</p></div>";
    return out;
}

} // namespace tracecheck
