// The witness: a run the exact search found, found again line by line from
// what the search kept, and told step by step.
//
// While it checks, the search keeps for every line each frontier state's
// fingerprint and the state of the previous frontier it was reached from
// (keep_witness). From the last frontier back to the start these give the
// frontier state of each line that lies on one run. The run's steps are then
// found again forwards: from the start, the search explores the steps that
// lead to line 1 from that one state and keeps the path to the state whose
// fingerprint was kept, and so on for every line, with the Context (trips
// made, the depot's count) replayed line by line as it was. Every step on
// the way is a step of the model, so the run is a run of the program: the
// steps a reduction postponed appear where a later line needed them, a
// person past its stop line is named when it counts itself finished, and
// each pending read is placed at a moment when its semaphore held the
// value its line shows.
#include "state_search.h"

#include "line_words.h"
#include "message.h"

#include <algorithm>

namespace tracecheck {

namespace {

// What a witness keeps per line beyond its states.
constexpr std::size_t kLineBytes = sizeof(TraceLine) + sizeof(std::size_t);
constexpr std::size_t kStateBytes = sizeof(std::uint32_t) + sizeof(std::uint64_t);

int thread_of_line(const TraceLine &line, int persons) {
    return is_person_line(line.kind) ? line.person() : persons;
}

} // namespace

void StateSearch::keep_witness() {
    if (!active_ || decided_ > 0)
        return;
    keep_ = true;
    // A quarter of the budget for the lines, the rest for the states; both
    // are taken once, so what is kept never holds more.
    kept_lines_.reserve(kWitnessBytes / 4 / kLineBytes);
    kept_first_.reserve(kWitnessBytes / 4 / kLineBytes);
    kept_root_.reserve(kWitnessBytes * 3 / 4 / kStateBytes);
    kept_print_.reserve(kWitnessBytes * 3 / 4 / kStateBytes);
}

void StateSearch::record_witness(const TraceLine &line) {
    if (!witness_lost_.empty())
        return;
    if (kept_lines_.size() == kept_lines_.capacity() ||
        kept_root_.size() + current_.size() > kept_root_.capacity()) {
        witness_lost_ = message("the run is too long to keep in ", kWitnessBytes >> 20,
                                " MB: its states outgrew that at line ", decided_);
        std::vector<TraceLine>().swap(kept_lines_);
        std::vector<std::size_t>().swap(kept_first_);
        std::vector<std::uint32_t>().swap(kept_root_);
        std::vector<std::uint64_t>().swap(kept_print_);
        return;
    }
    kept_lines_.push_back(line);
    kept_first_.push_back(kept_root_.size());
    for (std::size_t k = 0; k < current_.size(); ++k) {
        kept_root_.push_back(next_roots_[k]);
        kept_print_.push_back(StateSet::fingerprint(current_.at(k), model_.words()));
    }
}

Witness StateSearch::witness(bool next) {
    using Word = ProgramModel::Word;
    Witness w;
    if (!keep_) {
        w.none_why = active_ || decided_ > 0 ? "no run was kept for this check"
                                             : "the exact search is not made for this network";
        return w;
    }
    if (!witness_lost_.empty()) {
        w.none_why = witness_lost_;
        return w;
    }
    if (next)
        for (int u = 0; u <= model_.persons(); ++u)
            for (const TraceLine &line : lines_next(u))
                w.instead.push_back({u, line});

    // The frontier state of each line on one run, from the last line back:
    // the first state of the last frontier, and each state's root.
    const std::size_t n = kept_lines_.size();
    std::vector<std::uint32_t> on(n + 1, 0);
    for (std::size_t k = n; k >= 1; --k)
        on[k - 1] = kept_root_[kept_first_[k - 1] + on[k]];

    // Found again from the start, with the Context as it was. Each step is
    // kept as the thread that took it, the line it printed (or 0), and the
    // state after it, in `states`: the state before a step is the one
    // after the step before.
    const std::size_t words = static_cast<std::size_t>(model_.words());
    model_ = ProgramModel(params_, options_.model());
    std::vector<Word> start(words), after(words);
    model_.initial(start.data());
    current_.clear();
    current_.insert(start.data());
    tracking_ = true;
    struct Raw {
        int thread;
        long long line;    // the line printed, 0 for a silent step
        TraceLine printed; // the line printed, or for a read the line it is for
        bool read;         // a pending read placed here
    };
    std::vector<Raw> raw;
    std::vector<Word> &states = w.states;
    auto too_long = [&] {
        if (raw.size() < kMaxWitnessSteps)
            return false;
        w.none_why =
            message("the run is longer than ", kMaxWitnessSteps, " steps, too long to show");
        return true;
    };
    for (std::size_t k = 0; k < n; ++k) {
        const TraceLine &line = kept_lines_[k];
        const int thread = thread_of_line(line, model_.persons());
        const std::uint64_t kept = kept_print_[kept_first_[k] + on[k + 1]];
        std::size_t found = StateSet::npos;
        if (explore(thread, &line))
            for (std::size_t j = 0; j < explored_.size() && found == StateSet::npos; ++j)
                if (model_.print(explored_.at(j), line, after.data()) &&
                    StateSet::fingerprint(after.data(), model_.words()) == kept)
                    found = j;
        if (found == StateSet::npos) {
            w.none_why = message("the run could not be found again at line ", k + 1);
            return w;
        }
        std::vector<std::uint32_t> chain;
        for (std::size_t j = found; parents_[j] != ~std::uint32_t{0}; j = parents_[j])
            chain.push_back(static_cast<std::uint32_t>(j));
        std::reverse(chain.begin(), chain.end());
        for (std::uint32_t j : chain) {
            if (too_long())
                return w;
            raw.push_back({movers_[j], 0, {}, false});
            states.insert(states.end(), explored_.at(j), explored_.at(j) + words);
        }
        if (too_long())
            return w;
        raw.push_back({thread, static_cast<long long>(k + 1), line, false});
        states.insert(states.end(), after.begin(), after.end());
        model_.commit(line);
        current_.clear();
        current_.insert(after.data());
    }
    // The state after step k, or before the first (k = -1).
    auto state_after = [&](long long k) {
        return k < 0 ? start.data() : &states[static_cast<std::size_t>(k) * words];
    };

    // Each pending read, at the latest moment since the person's previous
    // line when its semaphore held the value its line shows: after which
    // step (-1: before the first), found on the steps as they are, and then
    // put in, since a read changes no state.
    if (options_.lazy_reads) {
        std::vector<std::pair<long long, std::size_t>> reads; // after which step, for which line
        std::vector<long long> previous(static_cast<std::size_t>(model_.persons()), -1);
        for (std::size_t k = 0; k < raw.size(); ++k) {
            if (raw[k].line == 0 || !is_person_line(raw[k].printed.kind))
                continue;
            const TraceLine &line = raw[k].printed;
            const long long from = previous[static_cast<std::size_t>(line.person())];
            previous[static_cast<std::size_t>(line.person())] = static_cast<long long>(k);
            if (line.kind != LineKind::Get && line.kind != LineKind::Put)
                continue;
            auto held = [&](long long j) {
                return model_.read_semaphore(state_after(j), line.kind, line.terminal()) ==
                       line.sem_value();
            };
            long long at = static_cast<long long>(k) - 1;
            while (at > from && !held(at))
                --at;
            if (!held(at)) {
                w.none_why = message("no moment before line ", raw[k].line,
                                     " held the value its read shows");
                return w;
            }
            reads.push_back({at, k});
        }
        if (raw.size() + reads.size() > kMaxWitnessSteps) {
            w.none_why =
                message("the run is longer than ", kMaxWitnessSteps, " steps, too long to show");
            return w;
        }
        std::stable_sort(reads.begin(), reads.end());
        std::vector<Raw> all;
        std::vector<Word> all_states;
        all.reserve(raw.size() + reads.size());
        all_states.reserve(states.size() + reads.size() * words);
        std::size_t r = 0;
        for (long long k = -1; k < static_cast<long long>(raw.size()); ++k) {
            if (k >= 0) {
                all.push_back(raw[static_cast<std::size_t>(k)]);
                all_states.insert(all_states.end(), state_after(k), state_after(k) + words);
            }
            for (; r < reads.size() && reads[r].first == k; ++r) {
                const TraceLine &line = raw[reads[r].second].printed;
                all.push_back({line.person(), 0, line, true});
                all_states.insert(all_states.end(), state_after(k), state_after(k) + words);
            }
        }
        raw.swap(all);
        states.swap(all_states);
    }

    // In words, naming the persons who count themselves finished.
    const int persons = model_.persons();
    std::vector<char> stopped(static_cast<std::size_t>(persons), 0),
        counted(static_cast<std::size_t>(persons), 0),
        started(static_cast<std::size_t>(persons), 0);
    int depot = 0, finished = 0;
    for (std::size_t k = 0; k < raw.size(); ++k) {
        const Raw &r = raw[k];
        const Word *before = state_after(static_cast<long long>(k) - 1);
        WitnessStep step;
        step.thread = r.thread;
        step.line = r.line;
        if (r.line > 0) {
            step.text = line_text(r.printed);
            if (r.printed.kind == LineKind::Stop)
                stopped[static_cast<std::size_t>(r.thread)] = 1;
            if (r.printed.kind == LineKind::DepotGet)
                depot -= r.printed.moved();
            if (r.printed.kind == LineKind::DepotDeposit)
                depot += r.printed.moved();
            if (is_person_line(r.printed.kind))
                started[static_cast<std::size_t>(r.thread)] = 1;
        } else if (r.read) {
            step.text = ProgramModel::read_text(r.printed.person(), r.printed.kind,
                                                r.printed.terminal(), r.printed.sem_value(),
                                                !started[static_cast<std::size_t>(r.thread)]);
        } else if (model_.finishing(before, r.thread)) {
            // Whoever has printed its stop line and not yet counted itself:
            // the persons merged are alike, so any of them makes a run.
            int who = r.thread;
            if (!stopped[static_cast<std::size_t>(who)] || counted[static_cast<std::size_t>(who)])
                for (who = 0; who < persons; ++who)
                    if (stopped[static_cast<std::size_t>(who)] &&
                        !counted[static_cast<std::size_t>(who)])
                        break;
            counted[static_cast<std::size_t>(who)] = 1;
            step.thread = who;
            step.text = message("person ", who, " counts itself finished (personsFinished now ",
                                ++finished, ")");
        } else {
            step.text = model_.step_text(before, state_after(static_cast<long long>(k)), r.thread);
        }
        w.steps.push_back(std::move(step));
        w.depots.push_back(depot);
    }
    w.last = static_cast<long long>(n);
    w.outcome = next ? Witness::Outcome::Prefix : Witness::Outcome::Run;
    w.model = std::make_shared<const ProgramModel>(model_);

    // The report, once the truck has ended.
    if (n > 0 && kept_lines_.back().kind == LineKind::TruckEnd) {
        const Word *s = current_.at(0);
        w.report.push_back(TraceLine{LineKind::Banner, {}});
        int town = 0;
        for (int i = 1; i <= params_.terminals; ++i) {
            town += model_.parked(s, i);
            w.report.push_back(TraceLine{LineKind::TerminalReport, {i, model_.parked(s, i)}});
        }
        const int load = model_.truck_load(s);
        w.report.push_back(TraceLine{LineKind::Total, {town, depot, load, town + depot + load}});
    }
    tracking_ = false;
    return w;
}

StateView Witness::view(std::size_t k) const {
    StateView v = model->view(&states[k * static_cast<std::size_t>(model->words())]);
    v.depot = depots[k];
    return v;
}

bool write_witness(const Witness &witness, const std::function<bool(std::string_view)> &write) {
    const char *const indented = " (indented, the steps that print nothing):\n";
    const std::string before = message("lines 1 to ", witness.last);
    switch (witness.outcome) {
    case Witness::Outcome::None:
        return write(message("\nno run to show: ", witness.none_why, "\n"));
    case Witness::Outcome::Run:
        if (!write(message("\na run that prints this trace, step by step", indented)))
            return false;
        break;
    case Witness::Outcome::Prefix:
        if (witness.last > 0 &&
            !write(message("\na run that prints ", before, ", step by step", indented)))
            return false;
        break;
    }
    for (const WitnessStep &s : witness.steps)
        if (!write(s.line > 0 ? message("line ", s.line, ": ", s.text, "\n")
                              : message("    ", s.text, "\n")))
            return false;
    if (!witness.report.empty()) {
        if (!write("then, once every thread has ended, the driver prints:\n"))
            return false;
        for (const TraceLine &line : witness.report)
            if (!write(message("    ", line_text(line), "\n")))
                return false;
    }
    // After TRUCK end loop what comes is the report, shown above.
    if (witness.outcome != Witness::Outcome::Prefix || !witness.report.empty())
        return true;
    if (witness.instead.empty())
        return write(message("no run prints a line after ", before,
                             ": every thread has ended or waits for ever\n"));
    if (!write(witness.last == 0 ? std::string("\na run could print as line 1:\n")
                                 : message("a run that prints ", before, " could print as line ",
                                           witness.last + 1, ":\n")))
        return false;
    for (const Witness::Next &next : witness.instead)
        if (!write(message("    ", line_text(next.line), "\n")))
            return false;
    return true;
}

} // namespace tracecheck
