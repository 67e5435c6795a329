#include "summary.h"

#include "message.h"

#include <algorithm>
#include <vector>

namespace tracecheck {

namespace {

using Row = SummaryTables::Row;

// Pads every column to its widest cell, two spaces apart: numbers to the
// right, the columns listed in `left` (labels, notes) to the left.
std::string align(const std::vector<Row> &rows, const std::vector<std::size_t> &left = {}) {
    std::vector<std::size_t> width;
    for (const Row &row : rows)
        for (std::size_t c = 0; c < row.size(); ++c) {
            width.resize(std::max(width.size(), row.size()));
            width[c] = std::max(width[c], row[c].size());
        }
    std::string out;
    for (const Row &row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                out += "  ";
            std::string pad(width[c] - row[c].size(), ' ');
            bool left_aligned = std::find(left.begin(), left.end(), c) != left.end();
            out += left_aligned ? row[c] + pad : pad + row[c];
        }
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        out += '\n';
    }
    return out;
}

} // namespace

SummaryTables summary_tables(const TraceChecker &checker, int group) {
    const Params &p = checker.params();
    const TerminalLedger &ledger = checker.ledger();
    const TruckRules &truck = checker.truck();
    group = std::max(1, group);

    std::vector<Row> table{{"terminal", "taken", "returned", "rack empty", "rack full",
                            "truck removed", "truck added", "final"}};
    auto cells = [](const std::string &name, const TerminalTally &t, long long final_count) {
        return Row{name,
                   std::to_string(t.taken),
                   std::to_string(t.returned),
                   std::to_string(t.stuck_empty),
                   std::to_string(t.stuck_full),
                   std::to_string(t.removed),
                   std::to_string(t.added),
                   std::to_string(final_count)};
    };
    auto add = [](TerminalTally &sum, const TerminalTally &t) {
        sum.taken += t.taken;
        sum.returned += t.returned;
        sum.stuck_empty += t.stuck_empty;
        sum.stuck_full += t.stuck_full;
        sum.removed += t.removed;
        sum.added += t.added;
    };
    TerminalTally all;
    long long all_final = 0;
    for (int first = 1; first <= p.terminals; first += group) {
        const int last =
            static_cast<int>(std::min<long long>(p.terminals, 1LL * first + group - 1));
        TerminalTally sum;
        long long final_sum = 0;
        for (int i = first; i <= last; ++i) {
            add(sum, ledger.at(i));
            final_sum += ledger.settled(i);
        }
        std::string name = first == last ? std::to_string(first) : message(first, "-", last);
        table.push_back(cells(name, sum, final_sum));
        add(all, sum);
        all_final += final_sum;
    }
    table.push_back(cells("all", all, all_final));

    std::vector<Row> totals{
        {"trips made", std::to_string(checker.persons().trips_made())},
        {"truck tours seen", std::to_string(truck.tours())},
        {"bikes moved by the truck", std::to_string(all.removed + all.added)},
        {"depot gets", std::to_string(truck.depot_gets()),
         message("(", truck.bikes_got(), " bikes)")},
        {"depot deposits", std::to_string(truck.depot_deposits()),
         message("(", truck.bikes_deposited(), " bikes)")},
        {"final depot", std::to_string(truck.depot())},
        {"final truck load", std::to_string(truck.load())},
    };
    return {std::move(table), std::move(totals)};
}

std::string format_summary(const TraceChecker &checker) {
    const Params &p = checker.params();
    SummaryTables tables = summary_tables(checker);
    return message("valid trace: ", checker.lines(), " lines, ", p.terminals, " terminals, ",
                   p.persons, " persons, ", p.trips, " trips each, ", p.slots, " slots\n\n",
                   align(tables.terminals), "\n", align(tables.totals, {0, 2}));
}

} // namespace tracecheck
