#include "state_search.h"

#include "line_words.h"
#include "message.h"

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
           terminals * sizeof(std::array<long long, kRecent>) + threads * sizeof(long long);
}

StateSearch::StateSearch(const Params &params, std::size_t max_states)
    : model_(params), active_(max_states > 0 && used_for(params)),
      current_(active_ ? model_.words() : 1, active_ ? max_states : 0),
      next_(active_ ? model_.words() : 1, active_ ? max_states : 0) {
    if (!active_)
        return;
    recent_.assign(static_cast<std::size_t>(params.terminals) + 1, {});
    thread_line_.assign(static_cast<std::size_t>(params.persons) + 1, 0);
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

bool StateSearch::feed(const TraceLine &line, long long at, std::string *err) {
    if (!active_)
        return true;
    next_.clear();
    std::vector<ProgramModel::Word> after(static_cast<std::size_t>(model_.words()));
    for (std::size_t k = 0; k < current_.size(); ++k)
        if (model_.print(current_.at(k), line, after.data()))
            next_.insert(after.data());
    if (next_.size() == 0)
        return broken(err, explain(line) + context(line));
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

// A number a line shows, and how to say it.
struct Figure {
    int index;        // in TraceLine::v
    const char *one;  // unit for 1
    const char *many; // unit for other counts
};

std::vector<Figure> figures_of(LineKind kind) {
    switch (kind) {
    case LineKind::Get:
        return {{2, "bike parked", "bikes parked"},
                {3, "person waiting", "persons waiting"},
                {4, "free slot (semslotsFree_val)", "free slots (semslotsFree_val)"}};
    case LineKind::Put:
        return {{2, "bike parked", "bikes parked"},
                {3, "person waiting", "persons waiting"},
                {4, "unclaimed bike (semBikeFree_val)", "unclaimed bikes (semBikeFree_val)"}};
    case LineKind::StuckEmpty:
    case LineKind::StuckFull:
        return {{2, "bike parked", "bikes parked"}};
    case LineKind::TruckRemove:
        return {{0, "bike removed", "bikes removed"},
                {2, "bike parked", "bikes parked"},
                {3, "person waiting", "persons waiting"},
                {4, "bike left in the truck", "bikes left in the truck"}};
    case LineKind::TruckAdd:
        return {{0, "bike added", "bikes added"},
                {2, "bike parked", "bikes parked"},
                {3, "person waiting", "persons waiting"},
                {4, "bike left in the truck", "bikes left in the truck"}};
    default:
        return {};
    }
}

bool same_place(const TraceLine &a, const TraceLine &b) {
    return a.kind == b.kind && (!about_terminal(a) || a.terminal() == b.terminal());
}

} // namespace

std::string StateSearch::explain(const TraceLine &line) const {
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

    const std::string who =
        thread < model_.persons() ? "person " + std::to_string(thread) : std::string("the truck");
    if (!here.empty()) {
        // The line could come here, with other figures. One figure off is
        // said as such; otherwise the lines a run could print are quoted.
        std::vector<std::string> off;
        for (const Figure &f : figures_of(line.kind)) {
            std::vector<long long> values;
            for (const TraceLine &c : here)
                values.push_back(c.v[f.index]);
            if (std::find(values.begin(), values.end(), line.v[f.index]) != values.end())
                continue;
            std::sort(values.begin(), values.end());
            values.erase(std::unique(values.begin(), values.end()), values.end());
            off.push_back(message(
                subject(line), " shows ", count_of(line.v[f.index], f.one, f.many),
                ", but a run could show only ",
                values.size() == 1 ? count_of(values[0], f.one, f.many) : one_of(values), " here"));
        }
        if (off.size() == 1)
            return off[0];
        return message("no run prints ", quoted(line), " here; it could print instead ",
                       quoted_choices(here));
    }
    if (!could.empty())
        return message("no run prints ", quoted(line), " here: ", who,
                       "'s next line could only be ", quoted_choices(could));
    std::string out = message("no run prints ", quoted(line), " here: ", who,
                              " could print no line at this point, since it ");
    for (std::size_t k = 0; k < doing.size(); ++k)
        out += (k == 0 ? "" : k + 1 == doing.size() ? " or " : ", ") + doing[k];
    return out;
}

std::string StateSearch::context(const TraceLine &line) const {
    std::vector<long long> lines;
    if (about_terminal(line))
        for (long long n : recent_[line.terminal()])
            if (n > 0)
                lines.push_back(n);
    const int thread = thread_of(line, model_.persons());
    if (lines.empty() && thread_line_[thread] == 0)
        return "";
    std::string out;
    if (!lines.empty())
        out = message("; the latest ", lines.size() == 1 ? "line" : "lines", " about terminal ",
                      line.terminal(), lines.size() == 1 ? " is " : " are ", lines_named(lines));
    if (thread_line_[thread] > 0)
        out += message(out.empty() ? "; " : ", and ",
                       thread < model_.persons() ? "the person's" : "the truck's",
                       " previous line is line ", thread_line_[thread]);
    return out;
}

void StateSearch::remember(const TraceLine &line, long long at) {
    thread_line_[thread_of(line, model_.persons())] = at;
    if (!about_terminal(line))
        return;
    std::array<long long, kRecent> &r = recent_[line.terminal()];
    std::copy_backward(r.begin(), r.end() - 1, r.end());
    r[0] = at;
}

} // namespace tracecheck
