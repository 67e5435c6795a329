#include "run_recorder.h"

#include <algorithm>
#include <climits>

namespace tracecheck {

namespace {

int group_for(int terminals, int max_rows) {
    const long long n = std::max(1, terminals), r = std::max(1, max_rows);
    return static_cast<int>((n + r - 1) / r);
}

} // namespace

RunRecorder::RunRecorder(const Params &params, int columns, int max_rows)
    : params_(params), levels_(params.slots), group_(group_for(params.terminals, max_rows)),
      rows_((std::max(1, params.terminals) + group_ - 1) / group_), load_(columns, 2),
      depot_(columns, 0), tour_state_(columns, 0), waiting_(columns, 0) {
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
    if (from == to || terminal < 1 || terminal > params_.terminals)
        return;
    Row &row = rows_data_[static_cast<std::size_t>(row_of(terminal))];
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

void RunRecorder::truck(long long line, int load, int depot) {
    lines_ = std::max(lines_, line);
    if (load != load_.current())
        load_.add(line, load);
    if (depot != depot_.current())
        depot_.add(line, depot);
}

void RunRecorder::tour(long long line, long long tours, bool touring) {
    lines_ = std::max(lines_, line);
    // Past a billion tours the count stops; no page can tell them apart.
    const long long t = std::min<long long>(tours, INT_MAX / 2 - 1);
    const int state = static_cast<int>(touring ? 2 * t - 1 : 2 * t);
    if (state != tour_state_.current())
        tour_state_.add(line, state);
}

void RunRecorder::waiting(long long line, int persons) {
    lines_ = std::max(lines_, line);
    if (persons != waiting_.current())
        waiting_.add(line, persons);
}

void RunRecorder::finish(long long lines) {
    lines_ = std::max(lines_, lines);
    for (Row &row : rows_data_) {
        row.emptiest.extend_to(lines_);
        row.fullest.extend_to(lines_);
        row.stuck_empty.extend_to(lines_);
        row.stuck_full.extend_to(lines_);
    }
    load_.extend_to(lines_);
    depot_.extend_to(lines_);
    tour_state_.extend_to(lines_);
    waiting_.extend_to(lines_);
}

} // namespace tracecheck
