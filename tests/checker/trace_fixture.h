// Feeding text traces to the checker, and editing them, for tests.
#pragma once

#include "trace_checker.h"

#include <string>
#include <vector>

// Feeds every line, then ends the trace; returns the checker for inspection.
inline tracecheck::TraceChecker check_lines(const tracecheck::Params &params,
                                            const std::vector<std::string> &lines,
                                            tracecheck::Engines engines = tracecheck::Engines::Both,
                                            tracecheck::SearchOptions search = {}) {
    tracecheck::TraceChecker checker(params, engines, search);
    for (const std::string &line : lines)
        if (!checker.feed(line))
            break;
    checker.finish();
    return checker;
}

// One fault put into a trace; line numbers count from 1.
struct Edit {
    enum Op { Replace, Erase, Insert, Swap, Move, Truncate } op;
    int line;              // the line replaced, erased, inserted as, swapped, moved, or kept up to
    std::string text = {}; // the new line for Replace and Insert
    int other = 0;         // the second line for Swap; where a moved line ends up

    void apply(std::vector<std::string> &lines) const {
        switch (op) {
        case Replace:
            lines.at(line - 1) = text;
            break;
        case Erase:
            lines.erase(lines.begin() + (line - 1));
            break;
        case Insert:
            lines.insert(lines.begin() + (line - 1), text);
            break;
        case Swap:
            std::swap(lines.at(line - 1), lines.at(other - 1));
            break;
        case Move: {
            std::string moved = lines.at(line - 1);
            lines.erase(lines.begin() + (line - 1));
            lines.insert(lines.begin() + (other - 1), moved);
            break;
        }
        case Truncate:
            lines.resize(line);
            break;
        }
    }
};
