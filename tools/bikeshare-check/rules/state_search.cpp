#include "state_search.h"

#include "line_words.h"
#include "message.h"
#include "program_steps.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace tracecheck {

std::size_t StateSearch::bytes(const Params &params, std::size_t max_states, SearchOptions options,
                               bool witness) {
    if (!used_for(params))
        return 0;
    const int words = ProgramModel(params, options.model()).words();
    const std::size_t terminals = static_cast<std::size_t>(params.terminals) + 1;
    const std::size_t threads = static_cast<std::size_t>(params.persons) + 1;
    // The frontier, the states explored for a line and the next frontier;
    // the model's trips per person and its footprint tables, the lines
    // remembered.
    const std::size_t search = 3 * StateSet::bytes(words, max_states) + threads * sizeof(int) +
                               2 * (kDone + 1) * terminals * sizeof(Footprint) +
                               terminals * sizeof(std::array<CitedLine, kRecent>) +
                               threads * sizeof(CitedLine);
    // A witness: what is kept per line, a root per state explored and a
    // root per state of the next frontier, and when the run is found
    // again, a parent and a thread per state explored.
    // The run found again: per step its state, its record and its words
    // (at most a line's length).
    const std::size_t run =
        kMaxWitnessSteps * (static_cast<std::size_t>(words) * sizeof(ProgramModel::Word) +
                            sizeof(WitnessStep) + sizeof(int) + 48 + kMaxTraceLineLength);
    return search + (witness ? kWitnessBytes + run + max_states * 4 * sizeof(std::uint32_t) +
                                   max_states * sizeof(std::uint8_t)
                             : 0);
}

StateSearch::StateSearch(const Params &params, std::size_t max_states, SearchOptions options)
    : params_(params), model_(params, options.model()), options_(options),
      active_(max_states > 0 && used_for(params)),
      current_(active_ ? model_.words() : 1, active_ ? max_states : 0),
      explored_(active_ ? model_.words() : 1, active_ ? max_states : 0),
      next_(active_ ? model_.words() : 1, active_ ? max_states : 0) {
    if (!active_)
        return;
    recent_.assign(static_cast<std::size_t>(params.terminals) + 1, {});
    next_steps_.resize(static_cast<std::size_t>(params.persons) + 1);
    futures_.resize(static_cast<std::size_t>(params.persons) + 1);
    thread_line_.assign(static_cast<std::size_t>(params.persons) + 1, CitedLine{});
    std::vector<ProgramModel::Word> start(static_cast<std::size_t>(model_.words()));
    model_.initial(start.data());
    current_.insert(start.data());
    largest_ = current_.size();
}

std::uint64_t StateSearch::demanded(const ProgramModel::Word *s, int thread,
                                    const TraceLine *line) const {
    const int threads = model_.persons() + 1;
    if (!options_.demand)
        return threads == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << threads) - 1;
    const bool thresholds = options_.thresholds;
    // The next step of each thread in the set, and what the others may
    // still do before their next lines; a thread joins the set when what
    // it may do conflicts with the next step of one in it.
    std::vector<Footprint> &next = next_steps_, &future = futures_;
    next[thread] = model_.next_footprint(s, thread, thresholds);
    next[thread] |= model_.print_footprint(s, thread, line);
    std::uint64_t in = std::uint64_t{1} << thread;
    // Only threads with silent steps left before their next lines can join.
    std::uint64_t live = 0;
    for (int u = 0; u < threads; ++u) {
        if (u == thread)
            continue;
        future[u] = model_.future_footprint(s, u, thresholds);
        if (!future[u].reads.empty() || !future[u].writes.empty())
            live |= std::uint64_t{1} << u;
    }
    std::array<int, ProgramModel::kMaxPersons + 1> queue;
    int head = 0, tail = 0;
    queue[tail++] = thread;
    while (head < tail) {
        const Footprint &step = next[queue[head++]];
        for (std::uint64_t rest = live & ~in; rest != 0; rest &= rest - 1) {
            const int u = std::countr_zero(rest);
            if (future[u].conflicts(step)) {
                in |= std::uint64_t{1} << u;
                next[u] = model_.next_footprint(s, u, thresholds);
                queue[tail++] = u;
            }
        }
    }
    return in;
}

bool StateSearch::explore(int thread, const TraceLine *line) {
    const std::size_t words = static_cast<std::size_t>(model_.words());
    explored_.clear();
    roots_.clear();
    parents_.clear();
    movers_.clear();
    for (std::size_t k = 0; k < current_.size(); ++k) {
        explored_.insert(current_.at(k));
        if (keep_ || tracking_)
            roots_.push_back(static_cast<std::uint32_t>(k));
        if (tracking_) {
            parents_.push_back(~std::uint32_t{0});
            movers_.push_back(0);
        }
    }
    std::vector<ProgramModel::Word> here(words);
    const int threads = model_.persons() + 1;
    for (std::size_t k = 0; k < explored_.size(); ++k) {
        std::copy(explored_.at(k), explored_.at(k) + words, here.begin());
        // No run goes on from here to print the line next.
        if (options_.demand && line && !model_.may_print_next(here.data(), *line))
            continue;
        const std::uint64_t steps = demanded(here.data(), thread, line);
        for (int u = 0; u < threads; ++u) {
            if (!(steps >> u & 1))
                continue;
            scratch_.clear();
            model_.thread_steps(here.data(), u, scratch_);
            for (std::size_t n = 0; n < scratch_.size(); n += words) {
                const std::size_t before = explored_.size();
                if (!explored_.insert(&scratch_[n])) {
                    explored_count_ = largest_explored_ = explored_.size();
                    return false;
                }
                if (explored_.size() == before)
                    continue;
                // A state found now: where it came from.
                if (keep_ || tracking_)
                    roots_.push_back(roots_[k]);
                if (tracking_) {
                    parents_.push_back(static_cast<std::uint32_t>(k));
                    movers_.push_back(static_cast<std::uint8_t>(u));
                }
            }
        }
    }
    explored_count_ = explored_.size();
    largest_explored_ = std::max(largest_explored_, explored_count_);
    return true;
}

void StateSearch::prune_next() {
    const std::size_t words = static_cast<std::size_t>(model_.words());
    const int threads = model_.persons() + 1;
    std::vector<char> dominated(next_.size(), 0);
    std::vector<ProgramModel::Word> here(words), step;
    for (std::size_t k = 0; k < next_.size(); ++k)
        for (int u = 0; u < threads; ++u) {
            // The thread's silent steps from this state, as long as each
            // has one successor; the truck's end at its next check, so that
            // no walk comes back to where it began.
            const Footprint ahead = model_.future_footprint(next_.at(k), u, false);
            if (ahead.reads.empty() && ahead.writes.empty() && u < model_.persons())
                continue;
            std::copy(next_.at(k), next_.at(k) + words, here.begin());
            for (;;) {
                step.clear();
                model_.thread_steps(here.data(), u, step);
                if (step.size() != words ||
                    (u == model_.persons() && model_.truck_at_check(step.data())))
                    break;
                here.swap(step);
                if (const std::size_t at = next_.find(here.data()); at != StateSet::npos && at != k)
                    dominated[at] = 1;
            }
        }
    // The states left, in the order they came, with their roots.
    explored_.clear();
    std::size_t kept = 0;
    for (std::size_t k = 0; k < next_.size(); ++k)
        if (!dominated[k]) {
            explored_.insert(next_.at(k));
            if (keep_)
                next_roots_[kept++] = next_roots_[k];
        }
    if (keep_)
        next_roots_.resize(kept);
    std::swap(next_, explored_);
}

bool StateSearch::feed(const TraceLine &line, long long at, Breach *out) {
    if (!active_)
        return true;
    const int thread = is_person_line(line.kind) ? line.person() : model_.persons();
    if (thread < 0 || thread > model_.persons())
        return broken(out, Breach(Rule::PersonUnknown));
    // Too many states to follow: the rules go on alone.
    auto give_up = [&] {
        active_ = false;
        current_.clear();
        explored_.clear();
        next_.clear();
        if (keep_)
            witness_lost_ = message("the exact search gave up at line ", at,
                                    ", where the states to follow outgrew its bound");
        return true;
    };
    if (!explore(thread, &line))
        return give_up();
    next_.clear();
    next_roots_.clear();
    std::vector<ProgramModel::Word> after(static_cast<std::size_t>(model_.words()));
    for (std::size_t k = 0; k < explored_.size(); ++k) {
        if (!model_.print(explored_.at(k), line, after.data()))
            continue;
        const std::size_t before = next_.size();
        if (!next_.insert(after.data()))
            return give_up();
        if (keep_ && next_.size() > before)
            next_roots_.push_back(roots_[k]);
    }
    if (next_.size() == 0) {
        Breach b = explain(line);
        context(line, b);
        return broken(out, b);
    }
    if (options_.prune)
        prune_next();
    model_.commit(line);
    remember(line, at);
    decided_ = at;
    std::swap(current_, next_);
    largest_ = std::max(largest_, current_.size());
    if (keep_)
        record_witness(line);
    return true;
}

namespace {

int thread_of(const TraceLine &line, int persons) {
    return is_person_line(line.kind) ? line.person() : persons;
}

bool about_terminal(const TraceLine &line) {
    return line.kind != LineKind::Stop && line.kind != LineKind::TruckEnd &&
           line.kind != LineKind::DepotGet && line.kind != LineKind::DepotDeposit;
}

// The indexes in TraceLine::v of the figures a line shows.
std::vector<int> figures_of(LineKind kind) {
    switch (kind) {
    case LineKind::Get:
    case LineKind::Put:
        return {2, 3, 4};
    case LineKind::StuckEmpty:
    case LineKind::StuckFull:
        return {2};
    case LineKind::TruckRemove:
    case LineKind::TruckAdd:
        return {0, 2, 3, 4};
    default:
        return {};
    }
}

bool same_place(const TraceLine &a, const TraceLine &b) {
    return a.kind == b.kind && (!about_terminal(a) || a.terminal() == b.terminal());
}

} // namespace

std::vector<TraceLine> StateSearch::lines_next(int thread, std::vector<std::string> *doing) {
    // From the states the steps that may lead to any line of the thread
    // reach (all of them unless there are too many to hold).
    explore(thread, nullptr);
    std::vector<TraceLine> could;
    std::vector<ProgramModel::NextLine> next;
    for (std::size_t k = 0; k < explored_.size(); ++k) {
        next.clear();
        model_.next_lines(explored_.at(k), thread, next);
        for (const ProgramModel::NextLine &n : next)
            for (int v = n.sem_lo; v <= n.sem_hi; ++v) {
                TraceLine c = n.line;
                c.v[4] = v;
                if (std::find_if(could.begin(), could.end(), [&](const TraceLine &d) {
                        return d.kind == c.kind && d.v == c.v;
                    }) == could.end())
                    could.push_back(c);
            }
        if (doing && next.empty() && doing->size() < 3) {
            std::string d = model_.doing(explored_.at(k), thread);
            if (std::find(doing->begin(), doing->end(), d) == doing->end())
                doing->push_back(d);
        }
    }
    // In one order whatever order the states were found in.
    std::sort(could.begin(), could.end(), [](const TraceLine &a, const TraceLine &b) {
        return a.kind != b.kind ? a.kind < b.kind : a.v < b.v;
    });
    return could;
}

Breach StateSearch::explain(const TraceLine &line) {
    const int thread = thread_of(line, model_.persons());
    // Every line the thread could print next, and what it could be doing.
    std::vector<std::string> doing;
    const std::vector<TraceLine> could = lines_next(thread, &doing);
    std::vector<TraceLine> here;
    for (const TraceLine &c : could)
        if (same_place(c, line))
            here.push_back(c);

    if (!here.empty()) {
        // The line could come here, with other figures. One figure off is
        // said as such; otherwise the lines a run could print are quoted.
        std::vector<Breach> off;
        for (int f : figures_of(line.kind)) {
            std::vector<long long> values;
            for (const TraceLine &c : here)
                values.push_back(c.v[f]);
            if (std::find(values.begin(), values.end(), line.v[f]) != values.end())
                continue;
            std::sort(values.begin(), values.end());
            values.erase(std::unique(values.begin(), values.end()), values.end());
            Breach b(Rule::ExactFigure);
            b.figure = f;
            b.values = values;
            off.push_back(b);
        }
        if (off.size() == 1)
            return off[0];
        Breach b(Rule::ExactOtherLine);
        b.could = here;
        return b;
    }
    if (!could.empty()) {
        Breach b(Rule::ExactNextLine);
        b.could = could;
        return b;
    }
    Breach b(Rule::ExactNoLineNext);
    b.doing = doing;
    return b;
}

void StateSearch::context(const TraceLine &line, Breach &b) const {
    if (about_terminal(line))
        for (const CitedLine &c : recent_[line.terminal()])
            if (c.number > 0)
                b.cited.push_back({c.number, c.line, Cause::Recent});
    const CitedLine &previous = thread_line_[thread_of(line, model_.persons())];
    if (previous.number > 0)
        b.cited.push_back({previous.number, previous.line, Cause::ThreadPrevious});
}

void StateSearch::remember(const TraceLine &line, long long at) {
    thread_line_[thread_of(line, model_.persons())] = {at, line, Cause::ThreadPrevious};
    if (!about_terminal(line))
        return;
    std::array<CitedLine, kRecent> &r = recent_[line.terminal()];
    std::copy_backward(r.begin(), r.end() - 1, r.end());
    r[0] = {at, line, Cause::Recent};
}

} // namespace tracecheck
