/*
 * Cuts down the forced decisions of a faulty run by rerunning it with chunks of them left out,
 * keeping a shorter list when the run still fails in the same way. Everything kept comes from one
 * run, so result, message and forced list belong together.
 */
#include "fault_shrink.h"

namespace {

// Whether two faulty runs show the same kind of fault.
bool same_kind(const run_result &a, const run_result &b) {
    // Messages are not compared, so the fault's wording may change while shrinking; best.what
    // follows it.
    if (a.end != b.end)
        return false;
    if (a.end == run_end::crashed)
        return a.signal == b.signal;
    return true;
}

constexpr int kMaxTries = 5000;

} // namespace

shrunk_fault shrink_fault(const run_setup &setup, const search_fault &fault) {
    shrunk_fault best{fault.result, fault.request, fault.what, 0};
    if (fault.result.end == run_end::timed_out)
        return best;
    std::vector<forced_choice> forced = deviations(best.result.decisions);
    // Whatever policy found the fault, its departures from the round robin are now all forced, so
    // no random choice is left in the request.
    best.request.forced = forced;
    best.request.then.type = schedule_policy::kind::round_robin;
    std::size_t chunks = 2;
    while (!forced.empty() && best.tries < kMaxTries) {
        // Rounded up, so the chunks cover the list: 7 decisions in 2 chunks are tried as 4 and 3.
        const std::size_t size = (forced.size() + chunks - 1) / chunks;
        bool removed = false;
        for (std::size_t start = 0; start < forced.size() && best.tries < kMaxTries;
             start += size) {
            run_request next = best.request;
            next.forced.clear();
            for (std::size_t k = 0; k < forced.size(); ++k)
                if (k < start || k >= start + size)
                    next.forced.push_back(forced[k]);
            const run_result r = run_schedule(setup, next);
            ++best.tries;
            const run_verdict v = judge_run(setup.run, r);
            if (!v.fault || !same_kind(r, fault.result))
                continue;
            best.result = r;
            best.what = v.what;
            // Taken from the run itself rather than from next.forced, so the list matches the
            // decisions actually made.
            forced = deviations(r.decisions);
            best.request.forced = forced;
            // One chunk fewer keeps the size about the same: 8 decisions in 4 chunks become 6 in
            // 3, still 2 each.
            chunks = chunks > 2 ? chunks - 1 : 2;
            removed = true;
            break;
        }
        if (removed)
            continue;
        // No single decision could be left out, so a finer split does not exist.
        if (size == 1)
            break;
        chunks = std::min(chunks * 2, forced.size());
    }
    return best;
}
