/*
 * Gathers a run's events into series of bounded width for drawing. Terminals are grouped into
 * rows, and a row keeps how many of its terminals stand at each level, from which its emptiest and
 * fullest levels follow. Truck lines also cut the trace into stretches without truck activity, of
 * which the longest and the stranded total are kept. Events arrive in line order, and finish()
 * then closes the last stretch and brings the series to one common length.
 */
#include "run_recorder.h"

#include <algorithm>
#include <cstdint>

namespace tracecheck {

namespace {

// Rounds up, so that the rows never exceed max_rows: 100 terminals in at most 48 rows give groups
// of 3, hence 34 rows.
int group_for(int terminals, int max_rows) {
    const long long n = std::max(1, terminals), r = std::max(1, max_rows);
    return static_cast<int>((n + r - 1) / r);
}

} // namespace

RunRecorder::RunRecorder(const Params &params, int columns, int max_rows)
    : params_(params), levels_(params.slots), group_(group_for(params.terminals, max_rows)),
      rows_((std::max(1, params.terminals) + group_ - 1) / group_), removed_(columns),
      added_(columns), got_(columns), deposited_(columns), truck_lines_(columns), load_(columns, 2),
      depot_(columns, 0), taking_(columns, 0), returning_(columns, 0) {
    // The state before the first line: slots - 2 bikes at each terminal, 2 on the truck and none
    // in the depot.
    const int start = levels_.of(params.slots - 2);
    rows_data_.reserve(static_cast<std::size_t>(rows_));
    for (int r = 0; r < rows_; ++r) {
        Row row{BucketSeries(columns, start),
                BucketSeries(columns, start),
                CountSeries(columns),
                CountSeries(columns),
                std::vector<int>(static_cast<std::size_t>(levels_.count()), 0),
                start,
                start};
        // The last row may hold fewer terminals than group_; the counts in at_level must add up to
        // the row's real number.
        row.at_level[static_cast<std::size_t>(start)] = last_terminal(r) - first_terminal(r) + 1;
        rows_data_.push_back(std::move(row));
    }
}

int RunRecorder::last_terminal(int row) const {
    return static_cast<int>(
        std::min<long long>(params_.terminals, static_cast<long long>(row + 1) * group_));
}

void RunRecorder::terminal_bikes(long long line, int terminal, long long before, long long after) {
    lines_ = std::max(lines_, line);
    const int from = levels_.of(before), to = levels_.of(after);
    // A change within one level is not visible in the chart and is dropped, though the line was
    // counted above.
    if (from == to || terminal < 1 || terminal > params_.terminals)
        return;
    Row &row = rows_data_[static_cast<std::size_t>(row_of(terminal))];
    // With one terminal per row the emptiest and the fullest are the same, so only emptiest is
    // recorded and at_level is left alone.
    if (group_ == 1) {
        row.low = row.high = to;
        row.emptiest.add(line, to);
        return;
    }
    std::vector<int> &at = row.at_level;
    if (at[static_cast<std::size_t>(from)] == 0)
        return; // not where the row's counts put it; nothing consistent to move
    --at[static_cast<std::size_t>(from)];
    ++at[static_cast<std::size_t>(to)];
    // The extremes move at most across the few levels between from and to.
    int low = std::min(row.low, to), high = std::max(row.high, to);
    // Both searches end at `to` at the latest, since its count was just raised. If the only
    // terminal at level 2 moves to 4, low starts at 2, finds it empty and climbs.
    while (at[static_cast<std::size_t>(low)] == 0)
        ++low;
    while (at[static_cast<std::size_t>(high)] == 0)
        --high;
    if (low != row.low) {
        row.low = low;
        row.emptiest.add(line, low);
    }
    if (high != row.high) {
        row.high = high;
        row.fullest.add(line, high);
    }
}

void RunRecorder::stuck(long long line, int terminal, bool empty_rack) {
    lines_ = std::max(lines_, line);
    if (terminal < 1 || terminal > params_.terminals)
        return;
    Row &row = rows_data_[static_cast<std::size_t>(row_of(terminal))];
    (empty_rack ? row.stuck_empty : row.stuck_full).add(line);
}

void RunRecorder::truck_line(long long line, LineKind kind, long long moved, int load, int depot) {
    lines_ = std::max(lines_, line);
    const auto bikes = static_cast<std::uint32_t>(std::clamp<long long>(moved, 0, UINT32_MAX));
    switch (kind) {
    case LineKind::TruckRemove:
        removed_.add(line, bikes);
        break;
    case LineKind::TruckAdd:
        added_.add(line, bikes);
        break;
    case LineKind::DepotGet:
        got_.add(line, bikes);
        break;
    case LineKind::DepotDeposit:
        deposited_.add(line, bikes);
        break;
    default:
        break;
    }
    truck_lines_.add(line);

    close_stretch(line - 1);
    // Its last line lies before its first, so the new stretch is empty until close_stretch() sets
    // the end.
    open_ = Silence{line + 1, line, load, depot};
    if (kind == LineKind::TruckEnd)
        truck_end_ = line;
    if (load != load_.current())
        load_.add(line, load);
    if (depot != depot_.current())
        depot_.add(line, depot);
}

void RunRecorder::close_stretch(long long last) {
    open_.last = last;
    // Strictly greater, so the earliest of equally long stretches is kept.
    if (open_.lines() > silence_.lines())
        silence_ = open_;
    // With no bikes on the truck or in the depot, the stretch counts as stranded.
    if (open_.load == 0 && open_.depot == 0)
        stranded_ += open_.lines();
}

void RunRecorder::persons(long long line, int taking, int returning) {
    lines_ = std::max(lines_, line);
    if (taking != taking_.current())
        taking_.add(line, taking);
    if (returning != returning_.current())
        returning_.add(line, returning);
}

void RunRecorder::finish(long long lines, long long domain) {
    // A second pass would add the last stretch to stranded_ again.
    if (finished_)
        return;
    finished_ = true;
    lines_ = std::max(lines_, lines);
    // After a TruckEnd line the stretch left open is not counted, as the truck is no longer
    // running.
    if (truck_end_ == 0)
        close_stretch(lines_); // the truck was still running when the recording ended
    // The series are padded to the same extent, even past the last recorded line when domain is
    // larger, so that the charts share one axis.
    const long long extent = std::max(lines_, domain);
    for (Row &row : rows_data_) {
        row.emptiest.extend_to(extent);
        row.fullest.extend_to(extent);
        row.stuck_empty.extend_to(extent);
        row.stuck_full.extend_to(extent);
    }
    for (CountSeries *s : {&removed_, &added_, &got_, &deposited_, &truck_lines_})
        s->extend_to(extent);
    for (BucketSeries *s : {&load_, &depot_, &taking_, &returning_})
        s->extend_to(extent);
}

} // namespace tracecheck
