// count-rules-check TERMINALS PERSONS TRIPS SLOTS FILE
// exact-check TERMINALS PERSONS TRIPS SLOTS FILE
//
// bikeshare-check with one of its two checks of the running lines changed,
// with its output and status ("valid trace" and 0, "line L: why" and 1, 2
// for a usage error), so that model/mutants.py and tools/compare-checkers.py
// can run it in the checker's place (--checker). Tools for tests only; they
// are never installed.
//
// count-rules-check leaves the exact search off: the count rules alone
// judge the running lines, as they do for every network too large for the
// search, and can be measured against the exact judge on small networks.
//
// exact-check is the checker with the exact search's reductions that
// BIKESHARE_SEARCH_OFF names switched off (any of lazy_reads,
// merge_finished, demand, thresholds and prune, separated by spaces or commas;
// docs/exact-search.md), and a second line that says how far the search
// went: "exact search: decided every line", "exact search: gave up after
// line L" or "exact search: not used".
#include "check_params.h"
#include "check_stream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// The reductions BIKESHARE_SEARCH_OFF switches off; false on a name it does
// not know.
bool search_options(tracecheck::SearchOptions *out) {
    const char *off = std::getenv("BIKESHARE_SEARCH_OFF");
    std::string names = off ? off : "";
    for (char &c : names)
        if (c == ',')
            c = ' ';
    std::size_t at = 0;
    while ((at = names.find_first_not_of(' ', at)) != std::string::npos) {
        const std::size_t end = std::min(names.find(' ', at), names.size());
        const std::string name = names.substr(at, end - at);
        at = end;
        if (name == "lazy_reads")
            out->lazy_reads = false;
        else if (name == "merge_finished")
            out->merge_finished = false;
        else if (name == "demand")
            out->demand = false;
        else if (name == "thresholds")
            out->thresholds = false;
        else if (name == "prune")
            out->prune = false;
        else
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv) {
    using namespace tracecheck;
#ifdef EXACT_CHECK
    const char *const tool = "exact-check";
    const Engines engines = Engines::Both;
#else
    const char *const tool = "count-rules-check";
    const Engines engines = Engines::CountOnly;
#endif
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s TERMINALS PERSONS TRIPS SLOTS FILE\n", tool);
        return 2;
    }
    SearchOptions search;
    if (!search_options(&search)) {
        std::fprintf(stderr, "%s: BIKESHARE_SEARCH_OFF names a reduction it does not know\n", tool);
        return 2;
    }
    Params params;
    std::string error;
    if (!parse_params(argv + 1, &params, &error)) {
        std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
        return 2;
    }
    const int fd = open(argv[5], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(argv[5]);
        return 2;
    }
    StreamVerdict verdict = check_stream(params, fd, nullptr, engines, search);
    close(fd);
    int status = 0;
    switch (verdict.result) {
    case StreamVerdict::Result::ReadError:
        std::fprintf(stderr, "%s: cannot read %s\n", tool, argv[5]);
        return 2;
    case StreamVerdict::Result::Invalid:
        std::printf("%s\n", verdict.checker.violation().c_str());
        status = 1;
        break;
    case StreamVerdict::Result::Valid:
        std::printf("valid trace: %lld lines\n", verdict.checker.lines());
        break;
    }
#ifdef EXACT_CHECK
    const StateSearch &s = verdict.checker.search();
    if (!StateSearch::used_for(params))
        std::printf("exact search: not used\n");
    else if (s.active())
        std::printf("exact search: decided every line\n");
    else
        std::printf("exact search: gave up after line %lld\n", s.gave_up_after());
#endif
    return status;
}
