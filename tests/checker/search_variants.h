// The exact search with each of its reductions switched off in turn, for
// the tests that compare its verdicts with and without them
// (docs/exact-search.md).
#pragma once

#include "state_search.h"

#include <string>
#include <vector>

struct SearchVariant {
    std::string name;
    tracecheck::SearchOptions options;
};

inline std::vector<SearchVariant> reductions_off() {
    using tracecheck::SearchOptions;
    std::vector<SearchVariant> out;
    auto off = [&](const char *name, bool SearchOptions::*field) {
        SearchOptions o;
        o.*field = false;
        out.push_back({name, o});
    };
    off("lazy_reads", &SearchOptions::lazy_reads);
    off("merge_finished", &SearchOptions::merge_finished);
    off("demand", &SearchOptions::demand);
    off("thresholds", &SearchOptions::thresholds);
    off("prune", &SearchOptions::prune);
    out.push_back({"every reduction", SearchOptions::none()});
    return out;
}
