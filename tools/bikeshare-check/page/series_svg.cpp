#include "series_svg.h"

#include "html_text.h"

#include <algorithm>
#include <vector>

namespace tracecheck {

namespace {

constexpr double kTop = 30;

struct Panel {
    double top, height;
    long long max; // the value at the panel's top
    double y(double v) const { return top + height - v / static_cast<double>(max) * height; }
};

std::string svg_open(const char *cls, const char *id, double height, const std::string &title,
                     const std::string &desc) {
    const std::string w = decimal(LineAxis::kWidth), h = decimal(height);
    return std::string("<svg class=\"chart ") + cls +
           "\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
           "\" viewBox=\"0 0 " + w + " " + h + "\" role=\"img\" aria-labelledby=\"" + id +
           "-title " + id + "-desc\"><title id=\"" + id + "-title\">" + title +
           "</title><desc id=\"" + id + "-desc\">" + desc + "</desc>";
}

std::string text(double x, double y, const std::string &body, const char *extra = "") {
    return "<text x=\"" + decimal(x) + "\" y=\"" + decimal(y) + "\"" + extra + ">" + body +
           "</text>";
}

long long highest(const std::vector<Bucket> &columns, long long at_least) {
    long long most = at_least;
    for (const Bucket &b : columns)
        most = std::max<long long>(most, b.max);
    return most;
}

// A panel of one series: its title, y ticks and grid, the band of each
// column's range and the step line of its last values.
std::string panel_svg(const std::vector<Bucket> &columns, const LineAxis &axis, const Panel &p,
                      const std::string &title, const char *band, const char *line) {
    std::string out = "<g class=\"panel\">";
    out += text(LineAxis::kLeft, p.top - 6, title, " class=\"panel-title\"");
    for (long long t : round_ticks(p.max, 4)) {
        const std::string y = decimal(p.y(static_cast<double>(t)));
        out += "<path stroke=\"#ddd\" d=\"M" + decimal(LineAxis::kLeft) + " " + y + "H" +
               decimal(LineAxis::kLeft + LineAxis::kPlot) + "\"/>";
        out += text(LineAxis::kLeft - 6, p.y(static_cast<double>(t)) + 4, grouped(t),
                    " text-anchor=\"end\"");
    }
    RectPath ranges;
    std::string steps;
    for (std::size_t k = 0; k < columns.size(); ++k) {
        const Bucket &b = columns[k];
        const double left = axis.column_left(static_cast<int>(k));
        const double right = axis.column_right(static_cast<int>(k));
        if (b.max > b.min)
            ranges.add(left, p.y(b.max), right - left, p.y(b.min) - p.y(b.max));
        const std::string y = decimal(p.y(b.last));
        steps += (k == 0 ? "M" + decimal(left) + " " + y : "V" + y) + "H" + decimal(right);
    }
    out += ranges.svg("fill=\"" + std::string(band) + "\"");
    out += "<path fill=\"none\" stroke=\"" + std::string(line) + "\" stroke-width=\"1.5\" d=\"" +
           steps + "\"/>";
    out += "<path stroke=\"#333\" fill=\"none\" d=\"M" + decimal(LineAxis::kLeft) + " " +
           decimal(p.top) + "V" + decimal(p.top + p.height) + "\"/>";
    return out + "</g>";
}

// The tours each column touches: the odd tour states it spans.
struct ColumnTours {
    long long first, count;
};

ColumnTours tours_in(const Bucket &b) {
    const long long first = b.min % 2 ? (b.min + 1) / 2 : b.min / 2 + 1;
    const long long last = b.max % 2 ? (b.max + 1) / 2 : b.max / 2;
    return {first, std::max(0LL, last - first + 1)};
}

std::string tours_svg(const std::vector<Bucket> &states, const LineAxis &axis, double top,
                      double height) {
    long long most = 0;
    for (const Bucket &b : states)
        most = std::max(most, tours_in(b).count);
    // Up to two tours a column, each tour is a block of its own shade;
    // with more, the tours are too short to draw one by one.
    const bool blocks = most <= 2;
    std::string title = blocks ? "tours of the truck, in alternating shades"
                               : "tours of the truck per column (up to " + grouped(most) + ")";
    std::string out =
        "<g class=\"tours\">" + text(LineAxis::kLeft, top - 6, title, " class=\"panel-title\"");
    RectPath odd, even, bars;
    for (std::size_t k = 0; k < states.size(); ++k) {
        const ColumnTours t = tours_in(states[k]);
        if (t.count == 0)
            continue;
        const double left = axis.column_left(static_cast<int>(k));
        const double w = axis.column_right(static_cast<int>(k)) - left;
        if (blocks) {
            const long long last = t.first + t.count - 1;
            (last % 2 ? odd : even).add(left, top, w, height);
        } else {
            const double h = height * static_cast<double>(t.count) / static_cast<double>(most);
            bars.add(left, top + height - h, w, h);
        }
    }
    out +=
        odd.svg("fill=\"#7A7A7A\"") + even.svg("fill=\"#C8C8C8\"") + bars.svg("fill=\"#5A5A5A\"");
    out += "<path stroke=\"#bbb\" fill=\"none\" d=\"M" + decimal(LineAxis::kLeft) + " " +
           decimal(top + height) + "H" + decimal(LineAxis::kLeft + LineAxis::kPlot) + "\"/>";
    return out + "</g>";
}

} // namespace

std::string truck_svg(const RunRecorder &run, const LineAxis &axis, const FaultMark *fault) {
    const long long domain = axis.domain();
    const std::vector<Bucket> load = run.load().columns(domain);
    const std::vector<Bucket> depot = run.depot().columns(domain);
    const Panel load_panel{kTop + 24 + 26, 80, highest(load, 4)};
    const Panel depot_panel{load_panel.top + load_panel.height + 26, 80, highest(depot, 1)};
    const double bottom = depot_panel.top + depot_panel.height;
    const double height = bottom + 44;

    std::string out = svg_open(
        "truck", "truck", height, "The truck's tours, its load and the depot's stock",
        "Tours as blocks along the trace; below, the bikes on the truck (0 to 4) and in the "
        "depot, each column's range as a band and its last value as a line.");
    out += tours_svg(run.tour_state().columns(domain), axis, kTop, 24);
    out += panel_svg(load, axis, load_panel, "bikes on the truck", "#BCD4E6", "#1F4E79");
    out += panel_svg(depot, axis, depot_panel, "bikes in the depot", "#D9D9D9", "#3A3A3A");
    out += axis.svg(bottom + 2);
    if (fault)
        out += fault_mark_svg(axis, fault->line, kTop - 2, bottom);
    return out + "</svg>";
}

std::string waiting_svg(const RunRecorder &run, const LineAxis &axis, const FaultMark *fault) {
    const std::vector<Bucket> waiting = run.waiting().columns(axis.domain());
    const Panel p{kTop + 20, 120, highest(waiting, 1)};
    const double bottom = p.top + p.height;
    std::string out = svg_open(
        "waiting", "waiting", bottom + 44, "Persons waiting at all street terminals together",
        "Persons who have announced a take or a return and not yet left, summed over the "
        "street terminals: each column's range as a band and its last value as a line.");
    out +=
        panel_svg(waiting, axis, p, "persons waiting for a bike or a slot", "#F9D3A8", "#A34A00");
    out += axis.svg(bottom + 2);
    if (fault)
        out += fault_mark_svg(axis, fault->line, kTop - 2, bottom);
    return out + "</svg>";
}

} // namespace tracecheck
