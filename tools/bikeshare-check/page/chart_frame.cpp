/*
 * Turns trace line numbers into pixels and writes the SVG pieces drawn around the charts' data:
 * the axis, the grey band, the fault line and paths of many rectangles. LineAxis holds the one
 * mapping, from positions 0 to domain_ onto the plot width, and everything placed by line goes
 * through its x or line_x, which keeps the charts aligned. The tick functions work on plain values
 * and know nothing of pixels. All the SVG functions return text for the caller to insert.
 */
#include "chart_frame.h"

#include "html_text.h"

#include <algorithm>

namespace tracecheck {

// Members are set in the order the class declares them, so domain_ and width_ are already at least
// 1 when checked_ and columns_ use them. The column count rounds up: 10 lines at width 4 make 3
// columns, the last only partly filled.
LineAxis::LineAxis(long long domain, long long width, long long checked)
    : domain_(std::max(1LL, domain)), width_(std::max(1LL, width)),
      checked_(std::clamp(checked, 0LL, domain_)),
      columns_(static_cast<int>((domain_ + width_ - 1) / width_)) {}

int LineAxis::checked_columns() const {
    return static_cast<int>((checked_ + width_ - 1) / width_);
}

// With 10 lines checked at width 4, column 2 would end at position 12 but is cut at 10, so nothing
// is drawn over unchecked lines.
double LineAxis::column_right(int k) const {
    return x(static_cast<double>(std::min(checked_, (k + 1) * width_)));
}

std::vector<long long> round_ticks(long long max, int target) {
    long long step = 1;
    for (long long scale = 1;; scale *= 10) {
        long long found = 0;
        // Tries steps 1, 2, 5, 10, 20 and so on, and takes the first with at most `target` steps
        // up to max. For max 1000 and target 8, 100 gives 10 steps and is too fine, so 200 is
        // taken, with ticks 0, 200 and so on to 1000. The 0 comes on top of the target.
        for (long long m : {1, 2, 5})
            if (max / (m * scale) <= target) {
                found = m * scale;
                break;
            }
        if (found) {
            step = found;
            break;
        }
        if (scale > max)
            break;
    }
    std::vector<long long> ticks;
    for (long long t = 0; t <= max; t += step)
        ticks.push_back(t);
    return ticks;
}

TwoWayTicks two_way_ticks(long long up, long long down, int target) {
    const std::vector<long long> longer = round_ticks(std::max(up, down), target);
    // The second tick equals the step, since the first is 0. For up 100, down 7 and target 4 the
    // step is 50: up gets 50 and 100, and down, too short for a step, gets just 7.
    const long long step = longer.size() > 1 ? longer[1] : 1;
    auto side = [step](long long max) {
        std::vector<long long> ticks;
        for (long long t = step; t <= max; t += step)
            ticks.push_back(t);
        if (ticks.empty() && max > 0)
            ticks.push_back(max);
        return ticks;
    };
    return {side(up), side(down)};
}

std::string LineAxis::svg(double y) const {
    std::string out = "<g class=\"x-axis\">";
    out += "<path stroke=\"#333\" fill=\"none\" d=\"M" + decimal(kLeft) + " " + decimal(y) + "H" +
           decimal(kLeft + kPlot) + "\"/>";
    // Lines start at 1; the round numbers after it, and the last line
    // unless it would crowd the round number before it.
    std::vector<long long> ticks{1};
    for (long long t : round_ticks(domain_, 8))
        if (t > 1)
            ticks.push_back(t);
    // The labels are centred on their ticks and need the 64 pixels between them. With 1050 lines
    // the last round tick is 1000, about 46 pixels before the end, so 1050 gets no tick.
    if (ticks.back() != domain_ && line_x(domain_) - line_x(ticks.back()) >= 64)
        ticks.push_back(domain_);
    for (long long t : ticks) {
        const std::string px = decimal(line_x(t));
        out += "<path stroke=\"#333\" d=\"M" + px + " " + decimal(y) + "v5\"/>";
        out += "<text x=\"" + px + "\" y=\"" + decimal(y + 18) + "\" text-anchor=\"middle\">" +
               grouped(t) + "</text>";
    }
    out +=
        "<text class=\"axis-title\" x=\"" + decimal(kLeft + kPlot / 2) + "\" y=\"" +
        decimal(y + 36) +
        "\" text-anchor=\"middle\">line of the trace (the order lines were printed in)</text></g>";
    return out;
}

std::string LineAxis::unchecked_svg(double top, double bottom) const {
    if (checked_ >= domain_)
        return std::string();
    const double left = x(static_cast<double>(checked_));
    const double width = kLeft + kPlot - left;
    std::string out = "<g class=\"unchecked\"><rect x=\"" + decimal(left) + "\" y=\"" +
                      decimal(top) + "\" width=\"" + decimal(width) + "\" height=\"" +
                      decimal(bottom - top) + "\" fill=\"#ececec\"/>";
    // A narrower band is drawn without its label, which would stick out over the checked part.
    if (width >= 90)
        out += "<text x=\"" + decimal(kLeft + kPlot - 6) + "\" y=\"" + decimal(bottom - 6) +
               "\" text-anchor=\"end\" class=\"small\" fill=\"#555\">not checked</text>";
    return out + "</g>";
}

std::string fault_mark_svg(const LineAxis &axis, long long line, double top, double bottom) {
    const double x = axis.line_x(line);
    const std::string px = decimal(x);
    // The label goes right of the line, over the lines not checked, where
    // it hides nothing; at the right edge, above the chart on its left.
    const bool right = LineAxis::kLeft + LineAxis::kPlot - x >= 100;
    const std::string label =
        right ? "<text x=\"" + decimal(x + 5) + "\" y=\"" + decimal(top + 14) +
                    "\" class=\"fault-label\">\u2190 line " + grouped(line) + "</text>"
              : "<text x=\"" + px + "\" y=\"" + decimal(top - 4) +
                    "\" text-anchor=\"end\" class=\"fault-label\">line " + grouped(line) +
                    " \u2192</text>";
    return "<g class=\"fault-mark\" data-line=\"" + std::to_string(line) +
           "\"><path stroke=\"#000\" stroke-width=\"2\" stroke-dasharray=\"5 3\" d=\"M" + px + " " +
           decimal(top) + "V" + decimal(bottom) + "\"/>" + label + "</g>";
}

// Only the start is absolute; the sides are relative moves and z draws the last one. Each number
// is rounded to `decimals` on its own, so thin rectangles may need more than the default 1.
void RectPath::add(double x, double y, double w, double h, int decimals) {
    d_ += "M" + decimal(x, decimals) + " " + decimal(y, decimals) + "h" + decimal(w, decimals) +
          "v" + decimal(h, decimals) + "h" + decimal(-w, decimals) + "z";
}

std::string RectPath::svg(const std::string &attributes) const {
    return d_.empty() ? std::string() : "<path " + attributes + " d=\"" + d_ + "\"/>";
}

} // namespace tracecheck
