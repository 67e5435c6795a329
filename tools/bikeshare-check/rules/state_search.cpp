#include "state_search.h"

#include <algorithm>
#include <utility>

namespace tracecheck {

std::size_t StateSearch::bytes(const Params &params, std::size_t max_states) {
    if (!used_for(params))
        return 0;
    const int words = ProgramModel(params).words();
    const std::size_t terminals = static_cast<std::size_t>(params.terminals) + 1;
    const std::size_t threads = static_cast<std::size_t>(params.persons) + 1;
    // Two frontiers, the model's trips per person, the lines remembered.
    return 2 * StateSet::bytes(words, max_states) + threads * sizeof(int) +
           terminals * sizeof(std::array<CitedLine, kRecent>) + threads * sizeof(CitedLine);
}

StateSearch::StateSearch(const Params &params, std::size_t max_states)
    : model_(params), active_(max_states > 0 && used_for(params)),
      current_(active_ ? model_.words() : 1, active_ ? max_states : 0),
      next_(active_ ? model_.words() : 1, active_ ? max_states : 0) {
    if (!active_)
        return;
    recent_.assign(static_cast<std::size_t>(params.terminals) + 1, {});
    thread_line_.assign(static_cast<std::size_t>(params.persons) + 1, CitedLine{});
    std::vector<ProgramModel::Word> start(static_cast<std::size_t>(model_.words()));
    model_.initial(start.data());
    next_.insert(start.data());
    if (!close_next()) {
        active_ = false;
        return;
    }
    std::swap(current_, next_);
    largest_ = current_.size();
}

bool StateSearch::close_next() {
    const std::size_t words = static_cast<std::size_t>(model_.words());
    std::vector<ProgramModel::Word> here(words);
    for (std::size_t k = 0; k < next_.size(); ++k) {
        std::copy(next_.at(k), next_.at(k) + words, here.begin());
        scratch_.clear();
        model_.silent_steps(here.data(), scratch_);
        for (std::size_t n = 0; n < scratch_.size(); n += words)
            if (!next_.insert(&scratch_[n]))
                return false;
    }
    return true;
}

bool StateSearch::feed(const TraceLine &line, long long at, Breach *out) {
    if (!active_)
        return true;
    next_.clear();
    std::vector<ProgramModel::Word> after(static_cast<std::size_t>(model_.words()));
    for (std::size_t k = 0; k < current_.size(); ++k)
        if (model_.print(current_.at(k), line, after.data()))
            next_.insert(after.data());
    if (next_.size() == 0) {
        Breach b = explain(line);
        context(line, b);
        return broken(out, b);
    }
    model_.commit(line);
    remember(line, at);
    if (!close_next()) {
        // Too many states to follow: the rules go on alone.
        active_ = false;
        return true;
    }
    std::swap(current_, next_);
    largest_ = std::max(largest_, current_.size());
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

Breach StateSearch::explain(const TraceLine &line) const {
    const int thread = thread_of(line, model_.persons());
    // Every line the thread could print next, and what it could be doing.
    std::vector<TraceLine> could;
    std::vector<std::string> doing;
    for (std::size_t k = 0; k < current_.size(); ++k) {
        if (std::optional<TraceLine> next = model_.next_line(current_.at(k), thread)) {
            if (std::find_if(could.begin(), could.end(), [&](const TraceLine &c) {
                    return c.kind == next->kind && c.v == next->v;
                }) == could.end())
                could.push_back(*next);
        } else if (doing.size() < 3) {
            std::string d = model_.doing(current_.at(k), thread);
            if (std::find(doing.begin(), doing.end(), d) == doing.end())
                doing.push_back(d);
        }
    }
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
