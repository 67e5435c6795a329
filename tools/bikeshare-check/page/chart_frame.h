// What the page's charts share: one horizontal axis of trace lines, in the
// same place on every chart so that they line up, and the mark of a faulty
// line drawn across each of them.
//
// The axis counts lines, not time: lines are in the order the threads
// printed them, and a stretch of lines can have taken any time.
#pragma once

#include <string>
#include <vector>

namespace tracecheck {

class LineAxis {
  public:
    // Left margin for labels, plot width, right margin for the heatmap's
    // truck bars; every chart is kWidth pixels wide.
    static constexpr double kLeft = 104, kPlot = 960, kRight = 180;
    static constexpr double kWidth = kLeft + kPlot + kRight;

    // Lines 1..domain in columns of `width` lines (the recorder's columns).
    // Lines 1..checked are the ones the checker accepted, which the charts
    // draw; after them, on an invalid trace, come the faulty line and the
    // lines the checker did not check.
    LineAxis(long long domain, long long width, long long checked);

    long long domain() const { return domain_; }
    long long width() const { return width_; }
    long long checked() const { return checked_; }
    // Columns over lines 1..domain, and over lines 1..checked.
    int columns() const { return columns_; }
    int checked_columns() const;
    // Pixel of a position in the trace: line L covers positions L-1..L.
    double x(double position) const { return kLeft + position / domain_ * kPlot; }
    // The middle of line L.
    double line_x(long long line) const { return x(static_cast<double>(line) - 0.5); }
    // Edges of column k, the right one cut at the last checked line.
    double column_left(int k) const { return x(static_cast<double>(k) * width_); }
    double column_right(int k) const;
    // Pixels per column, for drawing in column units.
    double column_pixels() const { return kPlot * static_cast<double>(width_) / domain_; }
    // Columns, as a fraction for the last one, that lines 1..checked span.
    double checked_span() const { return static_cast<double>(checked_) / width_; }

    // The axis under a chart whose plot ends at `y`: ticks and labels at
    // line 1, at round line numbers and at the last line, and its title.
    std::string svg(double y) const;
    // Over the lines after the checked ones, from `top` to `bottom`: a
    // grey band saying they were not checked (nothing when all were).
    std::string unchecked_svg(double top, double bottom) const;

  private:
    long long domain_, width_, checked_;
    int columns_;
};

// Up to about `target` round values (1, 2 or 5 times a power of ten apart)
// from 0 to `max`.
std::vector<long long> round_ticks(long long max, int target);

// Ticks above 0 for a chart drawn both ways from zero, up to `up` on one
// side and `down` on the other, at one step so that equal gaps mean equal
// values on both: the step that gives the longer side about `target` ticks.
// A side too short for a step gets its own top value as its only tick.
struct TwoWayTicks {
    std::vector<long long> up, down;
};
TwoWayTicks two_way_ticks(long long up, long long down, int target);

// A dashed vertical line at line `line`, from `top` to `bottom`, with its
// label above it; class "fault-mark" so that a reader (or a test) finds it.
std::string fault_mark_svg(const LineAxis &axis, long long line, double top, double bottom);

// Rectangles collected into one SVG path: one element for many cells.
class RectPath {
  public:
    void add(double x, double y, double w, double h, int decimals = 1);
    bool empty() const { return d_.empty(); }
    // `<path d=".." attributes/>`, or nothing when no rectangle was added.
    std::string svg(const std::string &attributes) const;

  private:
    std::string d_;
};

} // namespace tracecheck
