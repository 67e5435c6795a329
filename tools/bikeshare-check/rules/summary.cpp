/*
 * Turns a checker's tallies into the closing report: a table with a row per terminal and an "all"
 * row, then a block of totals for the whole run. The report comes in two forms, as rows of cells
 * in which neighbouring terminals can be grouped, or as text handed piece by piece to a sink. Both
 * sum the terminals first, because the totals block is computed from the "all" sums. The text form
 * walks the ledger twice, once for column widths and once to write, so it never holds the whole
 * table.
 */
#include "summary.h"

#include "line_words.h"
#include "message.h"
#include "verdict_words.h"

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
            // Rows may differ in length, as only some totals carry a note, so the widths grow to
            // the longest row seen.
            width.resize(std::max(width.size(), row.size()));
            width[c] = std::max(width[c], row[c].size());
        }
    std::string out;
    for (const Row &row : rows) {
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                out += "  ";
            // In the totals the widest label, "bikes moved by the truck", has 24 characters, so
            // "trips made" gets 14 spaces after it.
            std::string pad(width[c] - row[c].size(), ' ');
            bool left_aligned = std::find(left.begin(), left.end(), c) != left.end();
            out += left_aligned ? row[c] + pad : pad + row[c];
        }
        // Drops the padding of a left-aligned last cell. The newline ending the row before stops
        // the loop from reaching back into it.
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        out += '\n';
    }
    return out;
}

// The run's totals, below the per-terminal table; `all` sums its rows.
SummaryTables summary_totals(const TraceChecker &checker, const TerminalTally &all) {
    const TruckRules &truck = checker.truck();
    // The truck's bikes are counted at both ends: 3 removed at one terminal and 3 added at another
    // show as 6.
    std::vector<Row> totals{
        {"trips made", std::to_string(checker.persons().trips_made())},
        {"truck tours seen", std::to_string(truck.tours())},
        {"bikes moved by the truck", std::to_string(all.removed + all.added)},
        {"depot gets", std::to_string(truck.depot_gets()),
         message("(", bikes(truck.bikes_got()), ")")},
        {"depot deposits", std::to_string(truck.depot_deposits()),
         message("(", bikes(truck.bikes_deposited()), ")")},
        {"final depot", std::to_string(truck.depot())},
        {"final truck load", std::to_string(truck.load())},
    };
    // The terminal table is left empty here; summary_tables() fills it in afterwards, and
    // write_summary() uses only the totals.
    return {{}, std::move(totals)};
}

// Adds t's counts to sum: a group's row, or the "all" row.
void add(TerminalTally &sum, const TerminalTally &t) {
    sum.taken += t.taken;
    sum.returned += t.returned;
    sum.stuck_empty += t.stuck_empty;
    sum.stuck_full += t.stuck_full;
    sum.removed += t.removed;
    sum.added += t.added;
}

} // namespace

SummaryTables summary_tables(const TraceChecker &checker, int group) {
    const Params &p = checker.params();
    const TerminalLedger &ledger = checker.ledger();
    // A group of zero or less would keep the loop below from advancing, so it becomes 1, which
    // gives one row per terminal.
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
    TerminalTally all;
    long long all_final = 0;
    for (int first = 1; first <= p.terminals; first += group) {
        // The last group may be shorter: 10 terminals in groups of 4 give the rows 1-4, 5-8 and
        // 9-10.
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
        // Each terminal falls in exactly one group, so the "all" row is the same whatever the
        // group size.
        add(all, sum);
        all_final += final_sum;
    }
    table.push_back(cells("all", all, all_final));

    SummaryTables out = summary_totals(checker, all);
    out.terminals = std::move(table);
    return out;
}

namespace {

// Digits of a count, as std::to_string writes it.
std::size_t width_of(long long v) {
    return std::to_string(v).size();
}

// The per-terminal table's rows as numbers.
struct Counts {
    // In the order of the header's columns after the name: v[c] belongs under header[c + 1] and is
    // padded to width[c + 1].
    long long v[7];
};

Counts counts_of(const TerminalTally &t, long long final_count) {
    return {{t.taken, t.returned, t.stuck_empty, t.stuck_full, t.removed, t.added, final_count}};
}

// Appends `text` padded on the left to `width`.
void right_aligned(std::string &out, std::string_view text, std::size_t width) {
    // The comparison comes first because the subtraction is unsigned and would wrap for a text
    // wider than its column; such a text is written whole, without padding.
    out.append(width > text.size() ? width - text.size() : 0, ' ');
    out.append(text);
}

} // namespace

// Returns false as soon as the sink does, and sends nothing more. The view passed to the sink
// points into a buffer that is cleared right after the call, so a sink must copy what it wants to
// keep.
bool write_summary(const TraceChecker &checker, const std::function<bool(std::string_view)> &sink) {
    const Params &p = checker.params();
    const TerminalLedger &ledger = checker.ledger();
    static const char *const header[8] = {"terminal",  "taken",         "returned",    "rack empty",
                                          "rack full", "truck removed", "truck added", "final"};
    // One pass for the sums and the widest cell of each column, so that the
    // rows can be written as they come.
    TerminalTally all;
    long long all_final = 0;
    std::size_t width[8];
    for (int c = 0; c < 8; ++c)
        width[c] = std::string_view(header[c]).size();
    // The first column must hold the largest terminal number and the three letters of "all".
    width[0] = std::max<std::size_t>({width[0], width_of(p.terminals), 3});
    for (int i = 1; i <= p.terminals; ++i) {
        const TerminalTally &t = ledger.at(i);
        const Counts row = counts_of(t, ledger.settled(i));
        for (int c = 0; c < 7; ++c)
            width[c + 1] = std::max(width[c + 1], width_of(row.v[c]));
        add(all, t);
        all_final += ledger.settled(i);
    }
    // The sums can be wider than any single row: 60 and 50 have two digits, their sum 110 has
    // three.
    const Counts all_row = counts_of(all, all_final);
    for (int c = 0; c < 7; ++c)
        width[c + 1] = std::max(width[c + 1], width_of(all_row.v[c]));

    // A piece is sent once it reaches kPiece; no row or the totals' block
    // is longer than the 512 bytes left, so the piece is never reallocated.
    constexpr std::size_t kPiece = summary_piece_bytes - 512;
    std::string out;
    out.reserve(summary_piece_bytes);
    // Sends the buffer only when it has reached kPiece or `last` is set; otherwise it reports
    // success and lets the text gather. An empty buffer is never sent.
    auto flush = [&](bool last) {
        if (out.size() < kPiece && !last)
            return true;
        const bool good = out.empty() || sink(out);
        out.clear();
        return good;
    };
    // A row takes at most 175 bytes: eight columns of up to 20 characters, the longest a long long
    // gets, seven gaps of two spaces and the newline.
    auto row = [&](std::string_view name, const Counts &counts) {
        right_aligned(out, name, width[0]);
        for (int c = 0; c < 7; ++c) {
            out += "  ";
            right_aligned(out, std::to_string(counts.v[c]), width[c + 1]);
        }
        out += '\n';
        return flush(false);
    };

    out += message("valid trace: ", checker.lines(), " lines, ", p.terminals, " terminals, ",
                   p.persons, " persons, ", p.trips, " trips each, ", p.slots,
                   " slots: ", valid_decision(checker.reach()), "\n\n");
    for (int c = 0; c < 8; ++c) {
        if (c > 0)
            out += "  ";
        right_aligned(out, header[c], width[c]);
    }
    out += '\n';
    for (int i = 1; i <= p.terminals; ++i)
        if (!row(std::to_string(i), counts_of(ledger.at(i), ledger.settled(i))))
            return false;
    if (!row("all", all_row))
        return false;
    // Empties the buffer before the totals, so that their block starts a piece of its own.
    if (!flush(true))
        return false;
    SummaryTables totals_only = summary_totals(checker, all);
    // Labels (column 0) and notes (column 2) are aligned left, the numbers between them right.
    out += "\n" + align(totals_only.totals, {0, 2});
    return flush(true);
}

std::string format_summary(const TraceChecker &checker) {
    std::string text;
    // This sink never refuses a piece, so the result needs no check and the text is complete.
    write_summary(checker, [&](std::string_view piece) {
        text.append(piece);
        return true;
    });
    return text;
}

} // namespace tracecheck
