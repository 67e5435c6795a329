#include "schedule_policy.h"

#include <algorithm>

namespace {

// SplitMix64: a policy's own generator, never the simulator's.
std::uint64_t next_random(std::uint64_t *s) {
    std::uint64_t z = (*s += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// The runnable threads a policy picks among: all of them, but for a thread
// at a sleep when another can go.
std::vector<int> candidates(const decision_view &v) {
    std::vector<int> out;
    for (int t : *v.runnable)
        if (!(t == v.current && v.current_sleeping && v.runnable->size() > 1))
            out.push_back(t);
    return out;
}

int round_robin(const decision_view &v) {
    if (v.current_runnable && !(v.current_sleeping && v.runnable->size() > 1))
        return v.current;
    for (int t : *v.runnable)
        if (t > v.current)
            return t;
    return v.runnable->front();
}

} // namespace

void policy_start(policy_state *s, const schedule_policy &given, int threads) {
    *s = policy_state{};
    s->given = given;
    s->rng = given.seed;
    if (given.type != schedule_policy::kind::pct)
        return;
    // Starting priorities 0 .. threads - 1 in a random order; each lowering
    // goes below every priority given so far (see policy_choose).
    for (int t = 0; t < threads; ++t)
        s->priority.push_back(t);
    for (int t = threads - 1; t > 0; --t)
        std::swap(s->priority[static_cast<size_t>(t)],
                  s->priority[next_random(&s->rng) % static_cast<std::uint64_t>(t + 1)]);
    for (int i = 1; i < given.depth; ++i)
        s->change_points.push_back(next_random(&s->rng) % given.steps + 1);
    std::sort(s->change_points.begin(), s->change_points.end());
}

int policy_choose(policy_state *s, const decision_view &v) {
    switch (s->given.type) {
    case schedule_policy::kind::random: {
        const std::vector<int> c = candidates(v);
        return c[next_random(&s->rng) % c.size()];
    }
    case schedule_policy::kind::pct: {
        auto &prio = s->priority;
        const auto at = static_cast<size_t>(v.current);
        // A change point, and a sleep when another thread could go, send
        // the thread to the bottom: below every thread that slept or was
        // changed before it, which itself went below every starting
        // priority.
        bool lower = v.current_runnable && v.current_sleeping && v.runnable->size() > 1;
        while (s->next_change < s->change_points.size() &&
               s->change_points[s->next_change] <= v.number)
            lower = s->change_points[s->next_change++] == v.number || lower;
        if (lower)
            prio[at] = --s->lowest;
        int best = v.runnable->front();
        for (int t : *v.runnable)
            if (prio[static_cast<size_t>(t)] > prio[static_cast<size_t>(best)])
                best = t;
        return best;
    }
    case schedule_policy::kind::round_robin:
    case schedule_policy::kind::none:
        break;
    }
    return round_robin(v);
}
