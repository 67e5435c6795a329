// What the report page draws, gathered while the trace streams.
//
// DESIGN. Everything is kept in columns of trace lines (BucketSeries), so
// memory is bounded by the page's cells, not by the trace: at most
// kMaxRows heatmap rows of kColumns columns, plus one series each for the
// truck's load, the depot's stock, the truck's tours and the persons
// waiting. With more terminals than rows, each row stands for a group of
// neighbouring terminals and shows the emptiest and the fullest of them;
// a small count of terminals per stock level keeps both up to date in
// O(1) per change, so a line costs O(1) whatever the network's size.
//
// The recorder is told events in trace order by the code that reads the
// checker (RunObserver); it keeps no trace text itself.
#pragma once

#include "bucket_series.h"
#include "check_params.h"
#include "stock_levels.h"

#include <vector>

namespace tracecheck {

class RunRecorder {
  public:
    static constexpr int kColumns = 480;
    static constexpr int kMaxRows = 64;

    explicit RunRecorder(const Params &params, int columns = kColumns, int max_rows = kMaxRows);

    // Street terminal `terminal` went from `before` to `after` bikes at `line`.
    void terminal_bikes(long long line, int terminal, long long before, long long after);
    // A STUCK line at `terminal`: at an empty rack, or else at a full one.
    void stuck(long long line, int terminal, bool empty_rack);
    // The truck's load and the depot's stock after `line`.
    void truck(long long line, int load, int depot);
    // After `line` the truck has begun `tours` tours and is (or is not)
    // inside the last one.
    void tour(long long line, long long tours, bool touring);
    // Persons waiting at all street terminals together after `line`.
    void waiting(long long line, int persons);
    // Brings every series to the columns of a trace of `lines` lines;
    // call it once the trace is over, before reading the series.
    void finish(long long lines);

    const Params &params() const { return params_; }
    const StockLevels &levels() const { return levels_; }
    long long lines() const { return lines_; }

    // Heatmap rows: row r holds terminals first_terminal(r)..last_terminal(r).
    int rows() const { return rows_; }
    int group_size() const { return group_; }
    int row_of(int terminal) const { return (terminal - 1) / group_; }
    int first_terminal(int row) const { return row * group_ + 1; }
    int last_terminal(int row) const;
    // Stock levels of the row's emptiest and fullest terminal.
    const BucketSeries &emptiest(int row) const { return rows_data_[row].emptiest; }
    const BucketSeries &fullest(int row) const {
        // A row of one terminal has one level: its emptiest is its fullest.
        return group_ == 1 ? rows_data_[row].emptiest : rows_data_[row].fullest;
    }
    const CountSeries &stuck_empty(int row) const { return rows_data_[row].stuck_empty; }
    const CountSeries &stuck_full(int row) const { return rows_data_[row].stuck_full; }

    const BucketSeries &load() const { return load_; }
    const BucketSeries &depot() const { return depot_; }
    // 2t - 1 while inside tour t, 2t once it is over: it only grows, and
    // the odd values a column spans are the tours it shows.
    const BucketSeries &tour_state() const { return tour_state_; }
    const BucketSeries &waiting() const { return waiting_; }

  private:
    struct Row {
        BucketSeries emptiest, fullest;
        CountSeries stuck_empty, stuck_full;
        std::vector<int> at_level; // terminals of the row at each stock level
        int low, high;             // the levels of its emptiest and fullest
    };

    Params params_;
    StockLevels levels_;
    int group_, rows_;
    std::vector<Row> rows_data_;
    BucketSeries load_, depot_, tour_state_, waiting_;
    long long lines_ = 0;
};

} // namespace tracecheck
