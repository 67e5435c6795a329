// How far the exact search follows real traces, and at what cost.
//
//   search_reach [OPTIONS] TERMINALS PERSONS TRIPS SLOTS FILE...
//
// Feeds each FILE's running lines (every line before the report) to the
// exact search alone and prints one line per file: the lines it decided,
// whether it decided the trace to the end ("to the end", "rejected at line
// L" or "gave up at line L"), the largest frontier and the most states
// explored for one line, and the seconds it took. A last line sums them
// up: how many files were decided to the end, the slowest and the largest.
//
//   --max-states N   the bound on the states explored for one line
//                    (the checker's by default)
//   --no-lazy-reads, --no-merge-finished, --no-demand, --no-thresholds,
//   --no-prune
//                    switch one reduction off (docs/exact-search.md)
//   --lines          also print, per line, the frontier and the states
//                    explored
#include "state_search.h"
#include "trace_line.h"
#include "verdict_words.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

using namespace tracecheck;

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: search_reach [--max-states N] [--no-lazy-reads] [--no-merge-finished] "
                 "[--no-demand] [--no-thresholds] [--no-prune] [--lines] TERMINALS PERSONS TRIPS "
                 "SLOTS FILE...\n");
    return 2;
}

} // namespace

int main(int argc, char **argv) {
    SearchOptions options;
    std::size_t max_states = StateSearch::kMaxStates;
    bool per_line = false;
    int k = 1;
    for (; k < argc && std::strncmp(argv[k], "--", 2) == 0; ++k) {
        if (std::strcmp(argv[k], "--max-states") == 0 && k + 1 < argc)
            max_states = std::strtoull(argv[++k], nullptr, 10);
        else if (std::strcmp(argv[k], "--no-lazy-reads") == 0)
            options.lazy_reads = false;
        else if (std::strcmp(argv[k], "--no-merge-finished") == 0)
            options.merge_finished = false;
        else if (std::strcmp(argv[k], "--no-demand") == 0)
            options.demand = false;
        else if (std::strcmp(argv[k], "--no-thresholds") == 0)
            options.thresholds = false;
        else if (std::strcmp(argv[k], "--no-prune") == 0)
            options.prune = false;
        else if (std::strcmp(argv[k], "--lines") == 0)
            per_line = true;
        else
            return usage();
    }
    if (argc - k < 5)
        return usage();
    Params params;
    std::string error;
    const char *numbers[4] = {argv[k], argv[k + 1], argv[k + 2], argv[k + 3]};
    if (!parse_params(numbers, &params, &error)) {
        std::fprintf(stderr, "search_reach: %s\n", error.c_str());
        return 2;
    }
    if (!StateSearch::used_for(params)) {
        std::fprintf(stderr, "search_reach: the exact search is not made for this network\n");
        return 2;
    }
    int files = 0, to_the_end = 0;
    double slowest = 0;
    std::size_t largest = 0;
    for (k += 4; k < argc; ++k) {
        std::ifstream in(argv[k]);
        if (!in) {
            std::fprintf(stderr, "search_reach: cannot read %s\n", argv[k]);
            return 2;
        }
        const auto start = std::chrono::steady_clock::now();
        StateSearch search(params, max_states, options);
        std::string text, outcome = "to the end";
        long long at = 0;
        while (std::getline(in, text)) {
            const std::optional<TraceLine> line = parse_trace_line(text);
            if (line && is_report_line(line->kind))
                break;
            ++at;
            Breach breach;
            if (!line) {
                outcome = "not a trace line at line " + std::to_string(at);
                break;
            }
            if (!search.feed(*line, at, &breach)) {
                breach.line = at;
                breach.params = params;
                breach.faulty = line;
                outcome = "rejected: " + verdict_text(breach);
                break;
            }
            if (!search.active()) {
                outcome = "gave up at line " + std::to_string(at);
                break;
            }
            if (per_line)
                std::printf("  line %lld: frontier %zu, explored %zu\n", at, search.frontier(),
                            search.explored());
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: %s, largest frontier %zu, most explored %zu, %.3f s\n", argv[k],
                    outcome.c_str(), search.largest_frontier(), search.largest_explored(), seconds);
        ++files;
        to_the_end += outcome == "to the end";
        slowest = std::max(slowest, seconds);
        largest = std::max(largest, search.largest_explored());
    }
    std::printf("%d of %d decided to the end; slowest %.3f s; most explored %zu\n", to_the_end,
                files, slowest, largest);
    return 0;
}
