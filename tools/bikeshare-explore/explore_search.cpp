#include "explore_search.h"

#include "trace_checker.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace {

// Two traces are the same when their 128-bit hashes are: FNV-1a twice, with
// two offsets, and the length.
struct trace_key {
    std::uint64_t a, b;
    bool operator==(const trace_key &o) const { return a == o.a && b == o.b; }
};
struct trace_key_hash {
    std::size_t operator()(const trace_key &k) const { return k.a; }
};

trace_key key_of(const std::string &text) {
    std::uint64_t a = 0xcbf29ce484222325ULL, b = 0x84222325cbf29ce4ULL ^ text.size();
    for (unsigned char c : text) {
        a = (a ^ c) * 0x100000001b3ULL;
        b = (b ^ c) * 0x100000001b3ULL;
        b ^= b >> 29;
    }
    return {a, b};
}

struct trace_set {
    std::unordered_set<trace_key, trace_key_hash> seen;
    // Adds `trace`; true when it was new.
    bool add(const std::string &trace) { return seen.insert(key_of(trace)).second; }
};

// One run's result, judged and counted. Returns false, with *fault filled,
// on a fault. A trace seen before was judged valid then, and is not judged
// again: most schedules print a trace some other one printed.
bool account(const run_setup &setup, const run_request &request, const run_result &r,
             search_counts *counts, trace_set *traces, search_fault *fault,
             const new_trace_fn &on_new_trace) {
    ++counts->schedules;
    if (r.decisions.size() > counts->longest)
        counts->longest = r.decisions.size();
    const bool ended_well = r.end == run_end::completed && r.status == 0;
    if (ended_well && traces->seen.count(key_of(r.trace)) != 0)
        return true;
    const run_verdict v = judge_run(setup.run, r);
    if (v.fault) {
        fault->result = r;
        fault->request = request;
        fault->what = v.what;
        fault->schedule = counts->schedules;
        return false;
    }
    traces->add(r.trace);
    ++counts->distinct_traces;
    if (on_new_trace)
        on_new_trace(counts->distinct_traces, r);
    return true;
}

std::string first_line(const std::string &text) {
    const std::size_t nl = text.find('\n');
    return text.substr(0, nl);
}

} // namespace

run_verdict judge_run(const params &run, const run_result &result) {
    switch (result.end) {
    case run_end::completed:
        break;
    case run_end::crashed:
        return {true, "the program was killed by signal " + std::to_string(result.signal) +
                          (result.signal != 0 ? std::string(" (") + strsignal(result.signal) + ")"
                                              : std::string())};
    case run_end::timed_out:
        return {true, "the run went past its time limit"};
    default:
        return {true,
                first_line(result.err).empty() ? end_words(result.end) : first_line(result.err)};
    }
    if (result.status != 0)
        return {true, "the program exited with status " + std::to_string(result.status) + ": " +
                          first_line(result.err)};

    tracecheck::TraceChecker checker(
        tracecheck::Params{run.nbterminals, run.nbpersons, run.nbtravels, run.nbslots});
    const std::string &t = result.trace;
    std::size_t pos = 0;
    std::string_view last;
    while (pos < t.size()) {
        std::size_t nl = t.find('\n', pos);
        const bool whole = nl != std::string::npos;
        if (!whole)
            nl = t.size();
        last = std::string_view(t).substr(pos, nl - pos);
        if (!checker.feed(last, whole))
            break;
        pos = nl + 1;
    }
    checker.finish();
    if (!checker.ok())
        return {true, "bikeshare-check rejects the trace: " + checker.violation()};
    // The report's total, once more on its own: every bike of the network.
    const long long bikes = 1LL * run.nbterminals * (run.nbslots - 2) + 2;
    const std::string_view tail = "total: ";
    const std::size_t at = last.rfind(tail);
    if (at == std::string_view::npos ||
        last.substr(at + tail.size()) != std::string_view(std::to_string(bikes)))
        return {true, "the report's total is not the network's " + std::to_string(bikes) +
                          " bikes: " + std::string(last)};
    return {};
}

bool search_bounded(const run_setup &setup, int max_cost, search_counts *counts,
                    search_fault *fault, const new_trace_fn &on_new_trace) {
    trace_set traces;
    counts->by_cost.assign(static_cast<std::size_t>(max_cost) + 1, 0);
    // The schedules still to run, by their cost; each level is run as a
    // stack (depth first), and all of one level before the next. Up to
    // setup.jobs runs are under way at once; each result is taken as it
    // comes.
    std::vector<std::vector<run_request>> pending(static_cast<std::size_t>(max_cost) + 1);
    run_request first;
    first.then.type = schedule_policy::kind::round_robin;
    pending[0].push_back(first);
    std::vector<run_request> running(static_cast<std::size_t>(setup.jobs < 1 ? 1 : setup.jobs));
    std::size_t under_way = 0;
    for (int level = 0; level <= max_cost; ++level) {
        auto &stack = pending[static_cast<std::size_t>(level)];
        while (!stack.empty() || under_way > 0) {
            std::size_t job = 0;
            while (!stack.empty() && start_run(setup, stack.back(), &job)) {
                running[job] = std::move(stack.back());
                stack.pop_back();
                ++under_way;
            }
            run_result r;
            job = next_result(setup, &r);
            --under_way;
            const run_request request = std::move(running[job]);
            if (!account(setup, request, r, counts, &traces, fault, on_new_trace)) {
                for (; under_way > 0; --under_way)
                    next_result(setup, &r);
                return false;
            }
            ++counts->by_cost[static_cast<std::size_t>(level)];
            // Every other choice past the last forced one.
            const std::size_t from = request.forced.empty() ? 0 : request.forced.back().decision;
            for (std::size_t k = from; k < r.decisions.size(); ++k) {
                const decision_record &d = r.decisions[k];
                for (int alt : d.runnable) {
                    if (alt == d.chosen)
                        continue;
                    const int cost = level + choice_cost(r.decisions, k, alt);
                    if (cost > max_cost)
                        continue;
                    run_request next = request;
                    next.forced.push_back({k + 1, alt});
                    pending[static_cast<std::size_t>(cost)].push_back(std::move(next));
                }
            }
        }
    }
    return true;
}

bool search_pct(const run_setup &setup, std::uint64_t runs, std::uint64_t seed, int depth,
                search_counts *counts, search_fault *fault, const new_trace_fn &on_new_trace) {
    trace_set traces;
    // The round-robin run first: twice its length is the number of steps
    // over which each run spreads its change points. Fixed before the
    // first random run, so that the runs do not depend on which of them
    // ended first when several are under way.
    run_request round_robin;
    round_robin.then.type = schedule_policy::kind::round_robin;
    if (!account(setup, round_robin, run_schedule(setup, round_robin), counts, &traces, fault,
                 on_new_trace))
        return false;
    const std::uint64_t steps = 2 * std::max<std::uint64_t>(counts->longest, 1);
    std::vector<run_request> running(static_cast<std::size_t>(setup.jobs < 1 ? 1 : setup.jobs));
    std::size_t under_way = 0;
    std::uint64_t state = seed;
    for (std::uint64_t started = 0; started < runs || under_way > 0;) {
        std::size_t job = 0;
        for (; started < runs; ++started) {
            // SplitMix64 of the run's number: seeds far apart for close runs.
            std::uint64_t z = state + 0x9e3779b97f4a7c15ULL;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            run_request q;
            q.then.type = schedule_policy::kind::pct;
            q.then.seed = z ^ (z >> 31);
            q.then.depth = depth;
            q.then.steps = steps;
            if (!start_run(setup, q, &job))
                break;
            state += 0x9e3779b97f4a7c15ULL;
            running[job] = q;
            ++under_way;
        }
        run_result r;
        job = next_result(setup, &r);
        --under_way;
        if (!account(setup, running[job], r, counts, &traces, fault, on_new_trace)) {
            for (; under_way > 0; --under_way)
                next_result(setup, &r);
            return false;
        }
    }
    return true;
}
