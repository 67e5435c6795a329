/*
 * Builds the truck chart and the persons chart as SVG markup in strings, from the column series a
 * finished RunRecorder holds. The two public functions set the vertical layout, ask the recorder
 * for the columns of the axis's checked lines, and append fragments made by the local helpers; the
 * LineAxis supplies the horizontal positions, so columns line up from panel to panel. SVG paints
 * in document order, so the order of the appends decides what covers what: frames first, then
 * data, then the shade over unchecked lines, the axis and the fault mark. The helpers share no
 * state beyond their arguments.
 */
#include "series_svg.h"

#include "html_text.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace tracecheck {

namespace {

// The y of a chart's first panel. The strip above it must hold the title, whose baseline is 8
// units higher (at 26), and in the persons chart also the colour key, which starts 19 units higher
// (at 15).
constexpr double kTop = 34;

// The colours of the truck's moves: street terminals in the heatmap's two
// greys, the depot in ochre; the persons in a blue and an orange that
// every kind of colour vision tells apart (Paul Tol's "vibrant").
constexpr const char *kRemovedColour = "#4D4D4D";
constexpr const char *kAddedColour = "#A6A6A6";
// Serves both directions of depot traffic: a bar above the zero line was got from the depot, one
// below was left there.
constexpr const char *kDepotColour = "#DDAA33";
constexpr const char *kRugColour = "#1B1B1B";
constexpr const char *kTakingColour = "#EE7733";
constexpr const char *kReturningColour = "#0077BB";

// A vertical scale from 0 at the bottom edge to `max` at the top edge. `max` must be at least 1
// because y() divides by it; the callers see to that through the floor they give highest().
struct Panel {
    double top, height;
    long long max; // the value at the panel's top
    // SVG's y grows downward, so larger values get smaller results. The load panel has top 202,
    // height 64 and max 4: 0 bikes lie at 266, 1 bike at 250 and 4 bikes at 202.
    double y(double v) const { return top + height - v / static_cast<double>(max) * height; }
};

// Leaves the svg element open: the caller appends its content and the closing tag. `id` is the
// prefix of the ids that aria-labelledby refers to, so it has to be unique in the page. `title`
// and `desc` go in as markup, so they must come with special characters already escaped.
std::string svg_open(const char *cls, const char *id, double height, const std::string &title,
                     const std::string &desc) {
    // The view box repeats the width and height, so one unit of the coordinates used here is one
    // pixel when the chart is shown at its own size.
    const std::string w = decimal(LineAxis::kWidth), h = decimal(height);
    return std::string("<svg class=\"chart ") + cls +
           "\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
           "\" viewBox=\"0 0 " + w + " " + h + "\" role=\"img\" aria-labelledby=\"" + id +
           "-title " + id + "-desc\"><title id=\"" + id + "-title\">" + title +
           "</title><desc id=\"" + id + "-desc\">" + desc + "</desc>";
}

// `y` is the text's baseline, not its top. `extra` is put right behind the closing quote of the y
// attribute, so it must begin with a space. `body` is inserted as markup, unescaped.
std::string text(double x, double y, const std::string &body, const char *extra = "") {
    return "<text x=\"" + decimal(x) + "\" y=\"" + decimal(y) + "\"" + extra + ">" + body +
           "</text>";
}

// (x, y) is the upper left corner, unlike text(), which takes a baseline; that is why the legends
// give a swatch and its label different y values.
std::string swatch(double x, double y, double w, double h, const char *fill) {
    return "<rect x=\"" + decimal(x) + "\" y=\"" + decimal(y) + "\" width=\"" + decimal(w) +
           "\" height=\"" + decimal(h) + "\" fill=\"" + fill + "\"/>";
}

// Drawn as a path with an absolute H command, so `x2` is a position and not a length.
std::string hline(double x1, double x2, double y, const char *stroke) {
    return "<path stroke=\"" + std::string(stroke) + "\" fill=\"none\" d=\"M" + decimal(x1) + " " +
           decimal(y) + "H" + decimal(x2) + "\"/>";
}

// The floor `at_least` is the result for an empty series or one that stays below it. It keeps a
// panel's scale from being zero, and lets a caller fix a minimum scale that higher values still
// stretch.
long long highest(const std::vector<Bucket> &columns, long long at_least) {
    long long most = at_least;
    for (const Bucket &b : columns)
        most = std::max<long long>(most, b.max);
    return most;
}

// A panel's frame: its title, the y axis with round ticks and a grid.
std::string frame_svg(const Panel &p, const std::string &title) {
    // The title's baseline sits 8 units above the panel, so panels stacked below one another need
    // a gap that leaves room for it.
    std::string out = text(LineAxis::kLeft, p.top - 8, title, " class=\"panel-title\"");
    for (long long t : round_ticks(p.max, 4)) {
        const double y = p.y(static_cast<double>(t));
        out += hline(LineAxis::kLeft, LineAxis::kLeft + LineAxis::kPlot, y, "#e2e2e2");
        // The baseline is moved down 4 units so that the digits are centred on their grid line
        // rather than standing on it.
        out += text(LineAxis::kLeft - 6, y + 4, grouped(t), " text-anchor=\"end\"");
    }
    // The vertical axis comes after the grid lines, so it covers their left ends.
    out += "<path stroke=\"#333\" fill=\"none\" d=\"M" + decimal(LineAxis::kLeft) + " " +
           decimal(p.top) + "V" + decimal(p.top + p.height) + "\"/>";
    return out;
}

// One series in a panel: the band of each column's range and the step line
// of its last values, over the checked lines.
std::string steps_svg(const std::vector<Bucket> &columns, const LineAxis &axis, const Panel &p,
                      const char *colour, const char *band_opacity) {
    // Bands and line are gathered in one pass but written separately, so that the whole line can
    // be painted over the bands.
    RectPath ranges;
    std::string steps;
    // Bounded by both the series and the axis: the part of the axis behind the checked lines gets
    // no line or band, and a short series is not read past its end.
    const std::size_t n =
        std::min(columns.size(), static_cast<std::size_t>(axis.checked_columns()));
    for (std::size_t k = 0; k < n; ++k) {
        const Bucket &b = columns[k];
        const double left = axis.column_left(static_cast<int>(k));
        const double right = axis.column_right(static_cast<int>(k));
        // A column whose value did not change needs no band. The height is y(min) - y(max), in
        // that order, because the lower value has the larger y.
        if (b.max > b.min)
            ranges.add(left, p.y(b.max), right - left, p.y(b.min) - p.y(b.max));
        const std::string y = decimal(p.y(b.last));
        // The first column starts the path with M; later ones move vertically at the previous
        // column's right edge and then run to their own. Two columns ending at 2 and 3 bikes in
        // the load panel give "M left 234 H right V 218 H right", a single connected staircase.
        steps += (k == 0 ? "M" + decimal(left) + " " + y : "V" + y) + "H" + decimal(right);
    }
    std::string out =
        ranges.svg("fill=\"" + std::string(colour) + "\" fill-opacity=\"" + band_opacity + "\"");
    // Without columns there is no path data, so the path element is left out instead of being
    // written empty.
    if (!steps.empty())
        out += "<path fill=\"none\" stroke=\"" + std::string(colour) +
               "\" stroke-width=\"1.5\" d=\"" + steps + "\"/>";
    return out;
}

// What the truck's lines moved in each column, onto the truck above the
// zero line and off it below, to one scale of bikes.
std::string moves_svg(const RunRecorder &run, const LineAxis &axis, double top, double height) {
    const long long checked = axis.checked();
    // The four series are read for the same number of lines, so index k means the same stretch of
    // the trace in each and their values can be stacked.
    const std::vector<std::uint32_t> removed = run.removed().columns(checked),
                                     added = run.added().columns(checked),
                                     got = run.got().columns(checked),
                                     deposited = run.deposited().columns(checked);
    const std::size_t n =
        std::min(removed.size(), static_cast<std::size_t>(axis.checked_columns()));
    // Both maxima start at 1, so the division below has a divisor of at least 2, and a run without
    // moves still gets a zero line with room on either side.
    long long up_max = 1, down_max = 1;
    for (std::size_t k = 0; k < n; ++k) {
        // Counts are 32 bits wide. The leading 0LL makes the sum 64 bits wide before anything is
        // added, so two large counts cannot wrap around.
        up_max = std::max<long long>(up_max, 0LL + removed[k] + got[k]);
        down_max = std::max<long long>(down_max, 0LL + added[k] + deposited[k]);
    }
    // One scale serves both directions, so bars above and below can be compared by length. With at
    // most 6 bikes on and 4 off in a column, a height of 110 gives 11 units per bike, and the zero
    // line lies 66 units below the top.
    const double per_bike = height / static_cast<double>(up_max + down_max);
    const double zero = top + per_bike * static_cast<double>(up_max);

    std::string out = "<g class=\"truck-moves\">";
    out += text(LineAxis::kLeft - 6, zero + 4, "0", " text-anchor=\"end\"");
    // The loop below keeps pointers into this object, so it has to be a named variable that
    // outlives the loop.
    const TwoWayTicks ticks = two_way_ticks(up_max, down_max, 2);
    // `side` turns a tick's value into a direction: -1 goes up the page, +1 goes down, since y
    // grows downward.
    for (const auto &[side, values] : {std::pair{-1, &ticks.up}, std::pair{1, &ticks.down}})
        for (long long t : *values) {
            const double y = zero + side * per_bike * static_cast<double>(t);
            out += hline(LineAxis::kLeft, LineAxis::kLeft + LineAxis::kPlot, y, "#e2e2e2");
            out += text(LineAxis::kLeft - 6, y + 4, grouped(t), " text-anchor=\"end\"");
        }
    // The direction labels end 30 units left of the plot and the numbers 6 units left of it, which
    // keeps a column free for the numbers between the labels and the axis.
    out +=
        text(LineAxis::kLeft - 30, zero - 4, "onto \u2191", " text-anchor=\"end\" class=\"small\"");
    out +=
        text(LineAxis::kLeft - 30, zero + 12, "off \u2193", " text-anchor=\"end\" class=\"small\"");

    // One path for each colour rather than for each series: `depot` collects the bikes got as well
    // as those deposited.
    RectPath rem, add, depot;
    for (std::size_t k = 0; k < n; ++k) {
        const double left = axis.column_left(static_cast<int>(k));
        const double w = axis.column_right(static_cast<int>(k)) - left;
        // Bar lengths in chart units. They are computed for zero counts too, because the stacking
        // below adds the length of the neighbouring bar whether or not that bar is drawn.
        const double r = per_bike * removed[k], g = per_bike * got[k];
        const double a = per_bike * added[k], d = per_bike * deposited[k];
        if (removed[k])
            rem.add(left, zero - r, w, r);
        // Stacked on top of the removed bikes, since a wide column can hold both kinds of line.
        // With 11 units per bike and the zero line at 124, 2 removed and 1 got give a grey bar
        // from 102 to 124 and an ochre one from 91 to 102.
        if (got[k])
            depot.add(left, zero - r - g, w, g);
        if (added[k])
            add.add(left, zero, w, a);
        // The mirror image: deposited bikes start where the added ones end, below the zero line.
        if (deposited[k])
            depot.add(left, zero + a, w, d);
    }
    out += rem.svg("fill=\"" + std::string(kRemovedColour) + "\"") +
           add.svg("fill=\"" + std::string(kAddedColour) + "\"") +
           depot.svg("fill=\"" + std::string(kDepotColour) + "\"");
    // Painted after the bars, so the zero line stays visible along their edges.
    out += hline(LineAxis::kLeft, LineAxis::kLeft + LineAxis::kPlot, zero, "#333");
    out += "<path stroke=\"#333\" fill=\"none\" d=\"M" + decimal(LineAxis::kLeft) + " " +
           decimal(top) + "V" + decimal(top + height) + "\"/>";
    return out + "</g>";
}

// A tick in every column that holds a truck line: where the truck printed.
std::string rug_svg(const RunRecorder &run, const LineAxis &axis, double top, double height) {
    // This series counts the lines themselves and not bikes, so a truck line that moved nothing
    // still leaves a tick here although moves_svg draws no bar for it.
    const std::vector<std::uint32_t> lines = run.truck_lines().columns(axis.checked());
    const std::size_t n = std::min(lines.size(), static_cast<std::size_t>(axis.checked_columns()));
    RectPath ticks;
    for (std::size_t k = 0; k < n; ++k) {
        if (lines[k] == 0)
            continue;
        const double left = axis.column_left(static_cast<int>(k));
        const double w = axis.column_right(static_cast<int>(k)) - left;
        // The tick follows the column's width between 1.5 and 3 units, so it stays visible in
        // narrow columns and remains a thin mark in wide ones. A column 10 wide gets a tick of 3,
        // set in by 3.5; a column 1 wide gets 1.5 and overhangs by 0.25 on both sides.
        const double tw = std::max(1.5, std::min(w, 3.0));
        ticks.add(left + (w - tw) / 2, top, tw, height);
    }
    return "<g class=\"truck-rug\">" +
           text(LineAxis::kLeft - 6, top + height - 2, "lines", " text-anchor=\"end\"") +
           hline(LineAxis::kLeft, LineAxis::kLeft + LineAxis::kPlot, top + height, "#bbb") +
           ticks.svg("fill=\"" + std::string(kRugColour) + "\"") + "</g>";
}

// `y` is the top of the first of two rows. The second ends 36 units below it, and truck_svg
// reserves 48 units from the same point, so another row needs more height there.
std::string truck_legend_svg(double y) {
    std::string out = "<g class=\"legend\">";
    double x = LineAxis::kLeft;
    // Swatch width and height vary so that the sample has the shape of what it explains: a square
    // for bars, a narrow stroke for the rug's ticks.
    struct Item {
        const char *colour;
        double w, h;
        const char *label;
    };
    for (const Item &item :
         {Item{kRemovedColour, 14, 14, "removed from a terminal"},
          Item{kAddedColour, 14, 14, "added to a terminal"},
          Item{kDepotColour, 14, 14, "got from or left at the depot"},
          Item{kRugColour, 3, 14, "a truck line (a tick without a bar: it moved 0 bikes)"}}) {
        out += swatch(x, y, item.w, item.h, item.colour);
        out += text(x + item.w + 5, y + 11, item.label);
        // The text is not measured: the next item's place is estimated at 6.6 units for each byte
        // of the label, plus 22 for the gaps. "added to a terminal" has 19 bytes, so x advances by
        // 14 + 22 + 125.4 = 161.4. Bytes equal characters as long as the labels stay plain ASCII.
        x += item.w + 22 + 6.6 * static_cast<double>(std::string(item.label).size());
    }
    // How the two lower panels draw a column of many lines.
    const double y2 = y + 22;
    // The sample repeats the colour and the band opacity that truck_svg passes to steps_svg for
    // the load panel, so these values have to be changed together. The depot panel is drawn in the
    // same manner in its own colour, and this one sample stands for both.
    out += "<rect x=\"" + decimal(LineAxis::kLeft) + "\" y=\"" + decimal(y2) +
           "\" width=\"14\" height=\"14\" fill=\"#1F4E79\" fill-opacity=\"0.3\"/>";
    out += hline(LineAxis::kLeft, LineAxis::kLeft + 14, y2 + 9, "#1F4E79");
    out += text(LineAxis::kLeft + 19, y2 + 11,
                "bikes on the truck and in the depot: a column's last value as a line, its "
                "lowest to highest as a pale band");
    return out + "</g>";
}

} // namespace

// The axis must belong to the same run, since its checked line count selects the columns read. A
// null `fault` leaves out the fault mark and changes nothing else in the layout.
std::string truck_svg(const RunRecorder &run, const LineAxis &axis, const FaultMark *fault) {
    const long long checked = axis.checked();
    const std::vector<Bucket> load = run.load().columns(checked);
    const std::vector<Bucket> depot = run.depot().columns(checked);
    // Positions are chained from the top down, so changing one height moves everything below it.
    // As written, the rug starts at 34, the moves at 58, the load panel at 202 and the depot panel
    // at 300; the panels end at 364, the legend starts at 414 and the chart is 462 high.
    const double rug_top = kTop, moves_top = kTop + 24, moves_height = 110;
    // The floor of 4 keeps the full scale from 0 to 4 even in a run whose truck carried less, so
    // that charts of different runs can be compared.
    const Panel load_panel{moves_top + moves_height + 34, 64, highest(load, 4)};
    // Here the floor is just 1: the depot's scale follows the run, and a depot that stayed empty
    // still has a scale to divide by.
    const Panel depot_panel{load_panel.top + load_panel.height + 34, 64, highest(depot, 1)};
    const double bottom = depot_panel.top + depot_panel.height;
    // The gap of 50 is for the line axis, which is drawn from 2 units below the last panel.
    const double legend_y = bottom + 50;
    const double height = legend_y + 48;

    std::string out =
        svg_open("truck", "truck", height, "The truck: what its lines moved, its load, the depot",
                 "Top: a tick for each column of trace lines that holds a truck line; under it, "
                 "the bikes those lines moved, onto the truck (removed from a street terminal, "
                 "or got from the depot) above the zero line and off it (added to a street "
                 "terminal, or left at the depot) below. Tours that printed no line leave no "
                 "mark. Below: the bikes on the truck (0 to 4) and the bikes in the depot, each "
                 "column's range as a band and its last value as a line.");
    out += text(LineAxis::kLeft, rug_top - 8,
                "the truck's lines, and the bikes they moved in each column: onto the truck "
                "above the line, off it below",
                " class=\"panel-title\"");
    // The rug's 12 units end at 46, leaving a gap of 12 before the bars begin.
    out += rug_svg(run, axis, rug_top, 12);
    out += moves_svg(run, axis, moves_top, moves_height);
    out += "<g class=\"panel\">" + frame_svg(load_panel, "bikes on the truck") +
           steps_svg(load, axis, load_panel, "#1F4E79", "0.3") + "</g>";
    out += "<g class=\"panel\">" + frame_svg(depot_panel, "bikes in the depot") +
           steps_svg(depot, axis, depot_panel, "#8A6A00", "0.3") + "</g>";
    // Appended after the panels and reaching from the rug to the bottom of the depot panel, so one
    // shade covers the unchecked stretch in the three panels and the gaps between them.
    out += axis.unchecked_svg(rug_top, bottom);
    out += axis.svg(bottom + 2);
    // Painted over the panels and the shade, and begun 2 units above the rug, so the faulty line
    // can be followed down through the whole chart.
    if (fault)
        out += fault_mark_svg(axis, fault->line, rug_top - 2, bottom);
    out += truck_legend_svg(legend_y);
    return out + "</svg>";
}

// Follows the order of truck_svg with a single panel: frame, key, series, shade, axis, fault mark.
// The key sits beside the title, so there is no legend below.
std::string persons_svg(const RunRecorder &run, const LineAxis &axis, const FaultMark *fault) {
    const long long checked = axis.checked();
    const std::vector<Bucket> taking = run.taking().columns(checked);
    const std::vector<Bucket> returning = run.returning().columns(checked);
    // Both series share one maximum and so one scale: equal heights mean equal numbers of persons.
    // The floor of 1 covers a run in which nobody took or returned a bike.
    const Panel p{kTop, 130, std::max(highest(taking, 1), highest(returning, 1))};
    const double bottom = p.top + p.height;
    // The panel ends at 164 and the chart at 208; the 44 units between are for the line axis
    // alone.
    std::string out = svg_open(
        "persons", "persons", bottom + 44,
        "Persons taking and returning bikes, at all street terminals together",
        "Orange: persons after their (GET) line and before leaving by bike. Blue: persons after "
        "their (PUT) line and before leaving by foot. Each column's range as a band and its "
        "last value as a line.");
    // The group opened here takes in the key and both series, and is closed after the second
    // series.
    out += "<g class=\"panel\">" + frame_svg(p, "persons");
    // The key starts 90 units into the plot to clear the panel's title, which shares its row.
    // These offsets are fixed, so a longer title or first label needs them moved.
    const double lx = LineAxis::kLeft + 90;
    // The swatch is a flat bar 3 units high to look like a line. Its top is at 15 and the label's
    // baseline at 21, which puts the bar about level with the middle of the letters.
    out +=
        swatch(lx, p.top - 19, 16, 3, kTakingColour) +
        text(lx + 22, p.top - 13, "taking a bike: from (GET) to \u201cleaves \u2026 by bike\u201d");
    out += swatch(lx + 330, p.top - 19, 16, 3, kReturningColour) +
           text(lx + 352, p.top - 13,
                "returning a bike: from (PUT) to \u201cleaves \u2026 by foot\u201d");
    // Taking is painted first, so the blue line covers the orange one where they coincide. The
    // bands are translucent, so where they overlap both remain visible.
    out += steps_svg(taking, axis, p, kTakingColour, "0.25");
    out += steps_svg(returning, axis, p, kReturningColour, "0.25") + "</g>";
    out += axis.unchecked_svg(p.top, bottom);
    out += axis.svg(bottom + 2);
    if (fault)
        out += fault_mark_svg(axis, fault->line, kTop - 2, bottom);
    return out + "</svg>";
}

} // namespace tracecheck
