/*
 * Turns the recorded run and the truck's ledger into one SVG string, built by appending elements
 * from top to bottom. A first pass over the rows adds up each row's truck and STUCK counts,
 * because the scale of the bars depends on the largest figure of the whole chart. A second pass
 * draws each row: its cells and STUCK strips in column units under a scaling transform, then its
 * bars in plain pixels. The axis, the fault's mark and the legend follow, placed below or over the
 * rows by the geometry fixed at the start. stock_colour serves cells and legend alike, so the two
 * cannot disagree.
 */
#include "heatmap_svg.h"

#include "html_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace tracecheck {

namespace {

// Paul Tol's "sunset" scale, its two ends for empty and full racks.
constexpr const char *kEmptyColour = "#A50026";
constexpr const char *kFullColour = "#364B9A";
// Its middle, from few bikes to many, with two steps added half way
// between neighbours so that ten slots get a colour per count. The scale's
// own centre (#EAECCC) is all but white on a white page, so a terminal
// half full is a neutral grey instead: as far from the orange of few bikes
// as from the blue of many, for every kind of colour vision.
constexpr std::array<const char *, 9> kMiddle = {"#F67E4B", "#FA9959", "#FDB366",
                                                 "#FEDA8B", "#BBBBBB", "#C2E4EF",
                                                 "#98CAE1", "#83B8D7", "#6EA6CD"};
constexpr const char *kStuckColour = "#1B1B1B";
constexpr const char *kRemovedColour = "#4D4D4D";
constexpr const char *kAddedColour = "#A6A6A6";

constexpr double kTop = 44;      // room for the bars' header and the fault's label
constexpr double kBarArea = 84;  // pixels for the longest truck bar
constexpr double kColumnGap = 8; // between the plot and the bars

// A row from the top: STUCK strip, 1px gap, upper half, lower half, 1px
// gap, STUCK strip, and at least 1px between rows.
struct RowGeometry {
    double height; // the whole row
    double strip;  // each STUCK strip
    double half;   // each half of a cell
    double cells() const { return strip + 1; }
    double lower_strip() const { return cells() + 2 * half + 1; }
};

// Shares about 360 pixels among the rows but keeps each between 16 and 36 high, so a chart of many
// rows grows taller instead of becoming unreadable. Ten rows give height 36, strips of 4 and
// halves of 12: the cells start at 5, the lower strip at 30 and ends at 34, which leaves 2 pixels
// before the next row.
RowGeometry row_geometry(int rows) {
    const double height = std::clamp(std::round(360.0 / rows), 16.0, 36.0);
    const double strip = std::max(2.0, std::floor(height / 8));
    // The 3 stands for the two gaps beside the strips and the one between rows. Rounding down
    // keeps the parts within the height: at 16 with strips of 2, 9 pixels remain, each half gets
    // 4, and the odd pixel joins the space between rows.
    const double half = std::floor((height - 2 * strip - 3) / 2);
    return {height, strip, half};
}

// Runs of equal values in `values`, drawn as rectangles in column units.
template <class Value, class Draw>
void runs(const std::vector<Value> &values, double span, Draw draw) {
    // Merging neighbours keeps the SVG small when a level holds for many columns. With values 2,
    // 2, 5 and a span of 2.5, `draw` is called with (2, 0, 2) and then (5, 2, 0.5). An empty
    // vector draws nothing.
    std::size_t k = 0;
    while (k < values.size()) {
        std::size_t end = k + 1;
        while (end < values.size() && values[end] == values[k])
            ++end;
        // The last column may be covered only in part by checked lines, so its rectangle is cut at
        // `span` instead of running on to the full column's edge.
        const double right = std::min(static_cast<double>(end), span);
        draw(values[k], static_cast<double>(k), right - static_cast<double>(k));
        k = end;
    }
}

// The result goes into the SVG unescaped, which works because it holds only digits and an en dash.
std::string terminals_label(const RunRecorder &run, int row) {
    const int first = run.first_terminal(row), last = run.last_terminal(row);
    return first == last ? std::to_string(first)
                         : std::to_string(first) + "\u2013" + std::to_string(last);
}

// A level may stand for a range of counts, in which case both ends are given. The words for the
// two end levels let a reader match the legend's darkest colours without knowing the number of
// slots.
std::string bikes_label(const StockLevels &levels, int level) {
    const long long low = levels.low(level), high = levels.high(level);
    std::string text = low == high ? grouped(low) : grouped(low) + "\u2013" + grouped(high);
    if (level == levels.empty())
        text += " empty";
    if (level == levels.full())
        text += " full";
    return text;
}

struct RowTotals {
    long long removed = 0, added = 0, stuck_empty = 0, stuck_full = 0;
};

RowTotals row_totals(const RunRecorder &run, const TerminalLedger &ledger, int row) {
    RowTotals t;
    // Both ends are inclusive, so a row of a single terminal still runs the loop once.
    for (int i = run.first_terminal(row); i <= run.last_terminal(row); ++i) {
        const TerminalTally &tally = ledger.at(i);
        t.removed += tally.removed;
        t.added += tally.added;
        t.stuck_empty += tally.stuck_empty;
        t.stuck_full += tally.stuck_full;
    }
    return t;
}

std::string legend_svg(const StockLevels &levels, double y) {
    std::string out = "<g class=\"legend\"><text x=\"" + decimal(LineAxis::kLeft - 8) + "\" y=\"" +
                      decimal(y + 12) + "\" text-anchor=\"end\">bikes</text>";
    double x = LineAxis::kLeft;
    for (int level = 0; level < levels.count(); ++level) {
        const std::string label = bikes_label(levels, level);
        out += "<rect x=\"" + decimal(x) + "\" y=\"" + decimal(y) +
               "\" width=\"26\" height=\"16\" stroke=\"#666\" stroke-width=\"0.5\" fill=\"" +
               stock_colour(levels, level) + "\"/><text x=\"" + decimal(x + 30) + "\" y=\"" +
               decimal(y + 12) + "\">" + html_escape(label) + "</text>";
        // Estimates the room the label takes, since text cannot be measured here. size() counts
        // bytes, and the en dash takes three in UTF-8, so a range gets a little more space than
        // its characters need. A label of 7 bytes moves x on by 40 + 52.5 = 92.5.
        x += 40 + 7.5 * static_cast<double>(label.size());
    }
    // Samples of the STUCK strips: a cell with its strip above or below.
    const double y2 = y + 26;
    out += "<text x=\"" + decimal(LineAxis::kLeft - 8) + "\" y=\"" + decimal(y2 + 12) +
           "\" text-anchor=\"end\">STUCK</text>";
    struct Sample {
        bool above;
        const char *text;
    };
    x = LineAxis::kLeft;
    for (const Sample &s : {Sample{true, "strip above: a rack-full STUCK line"},
                            Sample{false, "strip below: a rack-empty STUCK line"}}) {
        // The sample copies the layout of a row in small: a cell 8 high from y2 + 4, with a strip
        // of 3 that ends one pixel above it or starts one pixel below it. The cell takes the full
        // or the empty colour because those are the states the two kinds of STUCK line report.
        out += "<rect x=\"" + decimal(x) + "\" y=\"" + decimal(y2 + 4) +
               "\" width=\"26\" height=\"8\" fill=\"" +
               stock_colour(levels, s.above ? levels.full() : levels.empty()) + "\"/><rect x=\"" +
               decimal(x) + "\" y=\"" + decimal(s.above ? y2 : y2 + 13) +
               "\" width=\"26\" height=\"3\" fill=\"" + kStuckColour + "\"/><text x=\"" +
               decimal(x + 30) + "\" y=\"" + decimal(y2 + 12) + "\">" + s.text + "</text>";
        x += 300;
    }
    return out + "</g>";
}

} // namespace

std::string stock_colour(const StockLevels &levels, int level) {
    // The end levels are settled first, so the arithmetic below sees only levels strictly between
    // them. The comparisons also catch a level beyond either end, which would otherwise give an
    // index outside kMiddle.
    if (level <= levels.empty())
        return kEmptyColour;
    if (level >= levels.full())
        return kFullColour;
    const int middle = levels.count() - 2;
    // Spread the middle steps over the whole pale range.
    const int last = static_cast<int>(kMiddle.size()) - 1;
    // Maps the first middle level to index 0 and the last to index 8, rounding down between them.
    // Three middle levels get 0, 4 and 8; four get 0, 2, 5 and 8. A single middle level takes the
    // grey at index 4, and needs its own case because the division would be by zero.
    const int at = middle == 1 ? last / 2 : (level - 1) * last / (middle - 1);
    return kMiddle[static_cast<std::size_t>(at)];
}

std::string heatmap_svg(const RunRecorder &run, const TerminalLedger &ledger, const LineAxis &axis,
                        const FaultMark *fault) {
    const StockLevels &levels = run.levels();
    const RowGeometry g = row_geometry(run.rows());
    const double rows_bottom = kTop + g.height * run.rows();
    const double legend_y = rows_bottom + 52;
    const double height = legend_y + 44;
    const double span = axis.checked_span();
    const long long checked = axis.checked();

    std::vector<RowTotals> totals;
    // Starts at 1 so that the bar widths below never divide by zero when the truck moved nothing.
    // Removed and added bikes of all rows share this maximum, so any two bars in the chart can be
    // compared by length.
    long long most_moved = 1;
    for (int r = 0; r < run.rows(); ++r) {
        totals.push_back(row_totals(run, ledger, r));
        most_moved = std::max({most_moved, totals.back().removed, totals.back().added});
    }

    const bool grouped_rows = run.group_size() > 1;
    std::string out = "<svg class=\"chart heatmap\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
                      decimal(LineAxis::kWidth) + "\" height=\"" + decimal(height) +
                      "\" viewBox=\"0 0 " + decimal(LineAxis::kWidth) + " " + decimal(height) +
                      "\" role=\"img\" aria-labelledby=\"heat-title heat-desc\">";
    // The svg's aria-labelledby names the ids of this title and of the description after it. They
    // are fixed strings, so a page can hold this chart only once without duplicate ids.
    out += "<title id=\"heat-title\">Bikes at each street terminal over the trace</title>";
    out += "<desc id=\"heat-desc\">One row per " +
           std::string(grouped_rows ? "group of " + std::to_string(run.group_size()) +
                                          " neighbouring terminals"
                                    : "terminal") +
           ", one column per " + grouped(axis.width()) +
           " trace lines. The upper half of a cell shows the most bikes during the column, the "
           "lower half the fewest; dark red is an empty rack, dark blue a full one. Black strips "
           "above "
           "and below mark rack-full and rack-empty STUCK lines. Bars on the right: bikes the "
           "truck removed and added.</desc>";

    // Header of the bars column: what the bars and the figures beside
    // them are, with a sample of each bar.
    const double bars_x = LineAxis::kLeft + LineAxis::kPlot + kColumnGap;
    out += "<g class=\"bars-head\"><text x=\"" + decimal(bars_x) + "\" y=\"" + decimal(kTop - 30) +
           "\" class=\"panel-title\">bikes the truck</text>";
    out += "<rect x=\"" + decimal(bars_x) + "\" y=\"" + decimal(kTop - 22) +
           "\" width=\"12\" height=\"12\" fill=\"" + kRemovedColour + "\"/><text x=\"" +
           decimal(bars_x + 16) + "\" y=\"" + decimal(kTop - 12) + "\">removed</text>";
    out += "<rect x=\"" + decimal(bars_x + 84) + "\" y=\"" + decimal(kTop - 22) +
           "\" width=\"12\" height=\"12\" fill=\"" + kAddedColour + "\"/><text x=\"" +
           decimal(bars_x + 100) + "\" y=\"" + decimal(kTop - 12) + "\">added</text></g>";

    for (int r = 0; r < run.rows(); ++r) {
        const double y = kTop + g.height * r;
        const RowTotals &t = totals[static_cast<std::size_t>(r)];
        const std::string label = terminals_label(run, r);
        // Two series are needed for a group of terminals: the lower halves come from the minimum
        // of the emptiest one, the upper halves from the maximum of the fullest. One series could
        // not show that one rack was empty while its neighbour was full.
        std::vector<Bucket> emptiest = run.emptiest(r).columns(checked);
        std::vector<Bucket> fullest = run.fullest(r).columns(checked);
        // Each starts at the opposite end of the scale, so that the first column replaces it. They
        // end as the row's extremes over all its columns, for the tooltip.
        int lowest = levels.full(), highest = levels.empty();
        std::vector<int> low(emptiest.size()), high(fullest.size());
        for (std::size_t k = 0; k < emptiest.size(); ++k) {
            low[k] = emptiest[k].min;
            lowest = std::min(lowest, low[k]);
        }
        for (std::size_t k = 0; k < fullest.size(); ++k) {
            high[k] = fullest[k].max;
            highest = std::max(highest, high[k]);
        }

        // The title comes first inside the group, where browsers show it as a tooltip for the
        // whole row. The terminal numbers are repeated as data attributes, so a script can find a
        // row's range without parsing the label.
        out += "<g class=\"heat-row\" data-first=\"" + std::to_string(run.first_terminal(r)) +
               "\" data-last=\"" + std::to_string(run.last_terminal(r)) + "\"><title>" +
               (grouped_rows ? "terminals " : "terminal ") + label + ": " +
               html_escape(bikes_label(levels, lowest)) + " to " +
               html_escape(bikes_label(levels, highest)) + " bikes; STUCK at an empty rack " +
               grouped(t.stuck_empty) + " times, at a full rack " + grouped(t.stuck_full) +
               " times; the truck removed " + grouped(t.removed) + " and added " +
               grouped(t.added) + " bikes</title>";
        out += "<text x=\"" + decimal(LineAxis::kLeft - 8) + "\" y=\"" +
               decimal(y + g.height / 2 + 4) + "\" text-anchor=\"end\">" + label + "</text>";

        // Cells in column units: x is the column, y the pixel in the row.
        std::vector<RectPath> by_level(static_cast<std::size_t>(levels.count()));
        // Rectangles are gathered by level, not by column, so that a row needs one path per colour
        // for both halves together. Each level also serves as an index into `by_level` and so must
        // be below levels.count().
        runs(high, span, [&](int level, double x, double w) {
            by_level[static_cast<std::size_t>(level)].add(x, g.cells(), w, g.half, 3);
        });
        runs(low, span, [&](int level, double x, double w) {
            by_level[static_cast<std::size_t>(level)].add(x, g.cells() + g.half, w, g.half, 3);
        });
        RectPath full_strip, empty_strip;
        // Runs are split by equal counts, so columns holding 2 and then 1 STUCK lines give two
        // touching rectangles, which look like one strip because only n > 0 matters. The count
        // itself is shown only in the tooltip, as the row's total.
        runs(run.stuck_full(r).columns(checked), span, [&](std::uint32_t n, double x, double w) {
            if (n > 0)
                full_strip.add(x, 0, w, g.strip, 3);
        });
        runs(run.stuck_empty(r).columns(checked), span, [&](std::uint32_t n, double x, double w) {
            if (n > 0)
                empty_strip.add(x, g.lower_strip(), w, g.strip, 3);
        });
        // Only x is scaled, so heights stay in pixels. The factor is written with extra digits
        // because its rounding error grows with the column number: an error of 0.005 would shift
        // column 1000 by 5 pixels.
        out += "<g transform=\"translate(" + decimal(LineAxis::kLeft) + " " + decimal(y) +
               ") scale(" + decimal(axis.column_pixels(), 6) + " 1)\">";
        for (int level = 0; level < levels.count(); ++level)
            out += by_level[static_cast<std::size_t>(level)].svg(
                "fill=\"" + stock_colour(levels, level) + "\"");
        out += full_strip.svg("class=\"stuck-full\" fill=\"" + std::string(kStuckColour) + "\"");
        out += empty_strip.svg("class=\"stuck-empty\" fill=\"" + std::string(kStuckColour) + "\"");
        out += "</g>";

        // The truck's bars: removed on top, added below.
        const double bar_h = std::max(3.0, g.half - 1);
        // The longest bar fills kBarArea: if the most moved is 200, a row with 50 bikes removed
        // gets 84 * 50 / 200 = 21 pixels. The bars lie outside the scaled group, which is closed
        // above, so their widths are not stretched with the columns.
        const double removed_w = kBarArea * static_cast<double>(t.removed) / most_moved;
        const double added_w = kBarArea * static_cast<double>(t.added) / most_moved;
        out += "<rect x=\"" + decimal(bars_x) + "\" y=\"" + decimal(y + g.cells()) + "\" width=\"" +
               decimal(removed_w) + "\" height=\"" + decimal(bar_h) + "\" fill=\"" +
               kRemovedColour + "\"/><rect x=\"" + decimal(bars_x) + "\" y=\"" +
               decimal(y + g.cells() + g.half) + "\" width=\"" + decimal(added_w) + "\" height=\"" +
               decimal(bar_h) + "\" fill=\"" + kAddedColour + "\"/><text x=\"" +
               decimal(bars_x + kBarArea + 4) + "\" y=\"" + decimal(y + g.height / 2 + 4) +
               "\" class=\"small\">" + grouped(t.removed) + " / " + grouped(t.added) +
               "</text></g>";
    }

    // Axis titles.
    out += "<text class=\"axis-title\" transform=\"translate(16 " +
           decimal((kTop + rows_bottom) / 2) + ") rotate(-90)\" text-anchor=\"middle\">" +
           (grouped_rows ? "terminals, " + std::to_string(run.group_size()) + " per row"
                         : std::string("terminal")) +
           "</text>";
    // SVG paints later elements over earlier ones, so what follows the rows lies on top of them.
    // Moving it before the loop would let the cells cover it.
    out += axis.unchecked_svg(kTop, rows_bottom);
    out += axis.svg(rows_bottom + 2);
    if (fault) {
        // A fault that concerns no street terminal carries row -1 and gets no frame, while its
        // line is still marked across all rows.
        if (fault->row >= 0 && fault->row < run.rows())
            out += "<rect class=\"fault-row\" x=\"" + decimal(LineAxis::kLeft - 2) + "\" y=\"" +
                   decimal(kTop + g.height * fault->row - 1) + "\" width=\"" +
                   decimal(LineAxis::kPlot + 4) + "\" height=\"" + decimal(g.height + 1) +
                   "\" fill=\"none\" stroke=\"#000\" stroke-width=\"1.5\"/>";
        out += fault_mark_svg(axis, fault->line, kTop - 2, rows_bottom);
    }
    out += legend_svg(levels, legend_y);
    return out + "</svg>";
}

} // namespace tracecheck
