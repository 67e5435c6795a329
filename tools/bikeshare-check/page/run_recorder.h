// What the report page draws, gathered while the trace streams.
//
// DESIGN. Everything is kept in columns of trace lines (BucketSeries,
// CountSeries), so memory is bounded by the page's cells, not by the
// trace: at most kMaxRows heatmap rows of kColumns columns, plus a series
// each for what the truck's lines moved, its load, the depot's stock and
// the persons taking and returning bikes. With more terminals than rows, each row stands for a
// group of neighbouring terminals and shows the emptiest and the fullest of them; a small count of
// terminals per stock level keeps both up to date in O(1) per change, so a line costs O(1) whatever
// the network's size.
//
// The recorder is told events in trace order by the code that reads the
// checker (RunObserver); it keeps no trace text itself.
#pragma once

#include "bucket_series.h"
#include "check_params.h"
#include "stock_levels.h"
#include "trace_line.h"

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
    // A truck line at `line` of kind `kind` (TruckRemove, TruckAdd,
    // DepotGet, DepotDeposit or TruckEnd) that moved `moved` bikes and left
    // `load` on the truck and `depot` in the depot.
    void truck_line(long long line, LineKind kind, long long moved, int load, int depot);
    // After `line`, `taking` persons at all street terminals together are
    // between their (GET) line and leaving by bike, and `returning` between
    // their (PUT) line and leaving by foot.
    void persons(long long line, int taking, int returning);
    // Ends the recording: lines 1..`lines` were recorded, and the series
    // get the columns of an axis of `domain` lines (at least `lines`).
    // Call it before reading the series; later calls change nothing.
    void finish(long long lines, long long domain);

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

    // The truck's lines per column: bikes removed from and added to street
    // terminals, got from and deposited at the depot, and its lines.
    const CountSeries &removed() const { return removed_; }
    const CountSeries &added() const { return added_; }
    const CountSeries &got() const { return got_; }
    const CountSeries &deposited() const { return deposited_; }
    const CountSeries &truck_lines() const { return truck_lines_; }
    // The line of TRUCK end loop, 0 if none was recorded.
    long long truck_end() const { return truck_end_; }

    // A stretch of lines without a truck line while the truck ran, and
    // what it held meanwhile (which no line changed).
    struct Silence {
        long long first = 0, last = -1;
        int load = 2, depot = 0;
        long long lines() const { return last - first + 1; }
    };
    // The longest such stretch (lines() == 0 if the truck printed a line at
    // every line); after finish(), up to the last line recorded if the truck
    // had not ended.
    const Silence &longest_silence() const { return silence_; }
    // Lines during which the truck carried no bike and the depot held none
    // (after finish(), up to the last line recorded).
    long long stranded_lines() const { return stranded_; }

    const BucketSeries &load() const { return load_; }
    const BucketSeries &depot() const { return depot_; }
    const BucketSeries &taking() const { return taking_; }
    const BucketSeries &returning() const { return returning_; }

  private:
    // Ends the stretch since the truck's last line at line `last`.
    void close_stretch(long long last);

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
    CountSeries removed_, added_, got_, deposited_, truck_lines_;
    BucketSeries load_, depot_, taking_, returning_;
    long long lines_ = 0;
    long long truck_end_ = 0;
    Silence open_{1, 0, 2, 0}; // since the truck's last line
    Silence silence_;
    long long stranded_ = 0;
    bool finished_ = false;
};

} // namespace tracecheck
