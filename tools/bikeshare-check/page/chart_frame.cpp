#include "chart_frame.h"

#include "html_text.h"

#include <algorithm>

namespace tracecheck {

LineAxis::LineAxis(long long domain, long long width)
    : domain_(std::max(1LL, domain)), width_(std::max(1LL, width)),
      columns_(static_cast<int>((domain_ + width_ - 1) / width_)) {}

double LineAxis::column_right(int k) const {
    return x(static_cast<double>(std::min(domain_, (k + 1) * width_)));
}

std::vector<long long> round_ticks(long long max, int target) {
    long long step = 1;
    for (long long scale = 1;; scale *= 10) {
        long long found = 0;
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

std::string LineAxis::svg(double y) const {
    std::string out = "<g class=\"x-axis\">";
    out += "<path stroke=\"#333\" fill=\"none\" d=\"M" + decimal(kLeft) + " " + decimal(y) + "H" +
           decimal(kLeft + kPlot) + "\"/>";
    for (long long t : round_ticks(domain_, 8)) {
        const std::string px = decimal(x(static_cast<double>(t)));
        out += "<path stroke=\"#333\" d=\"M" + px + " " + decimal(y) + "v5\"/>";
        out += "<text x=\"" + px + "\" y=\"" + decimal(y + 18) + "\" text-anchor=\"middle\">" +
               grouped(t) + "</text>";
    }
    out += "<text class=\"axis-title\" x=\"" + decimal(kLeft + kPlot / 2) + "\" y=\"" +
           decimal(y + 36) + "\" text-anchor=\"middle\">trace line</text></g>";
    return out;
}

std::string fault_mark_svg(const LineAxis &axis, long long line, double top, double bottom) {
    const std::string px = decimal(axis.x(static_cast<double>(line) - 0.5));
    return "<g class=\"fault-mark\" data-line=\"" + std::to_string(line) +
           "\"><path stroke=\"#000\" stroke-width=\"2\" stroke-dasharray=\"5 3\" d=\"M" + px + " " +
           decimal(top) + "V" + decimal(bottom) + "\"/><text x=\"" + px + "\" y=\"" +
           decimal(top - 4) + "\" text-anchor=\"end\" class=\"fault-label\">line " + grouped(line) +
           " \u2192</text></g>";
}

void RectPath::add(double x, double y, double w, double h, int decimals) {
    d_ += "M" + decimal(x, decimals) + " " + decimal(y, decimals) + "h" + decimal(w, decimals) +
          "v" + decimal(h, decimals) + "h" + decimal(-w, decimals) + "z";
}

std::string RectPath::svg(const std::string &attributes) const {
    return d_.empty() ? std::string() : "<path " + attributes + " d=\"" + d_ + "\"/>";
}

} // namespace tracecheck
