#include "trace_checker.h"

#include "argument_hints.h"
#include "verdict_words.h"

namespace tracecheck {

namespace {

// How much of a line that is no trace line its verdict quotes.
constexpr std::size_t kShownBytes = 100;

// The white space a line ends with: a carriage return last (a CRLF line
// ending), and the spaces and tabs before it.
LineEnding ending_of(std::string_view text) {
    LineEnding e;
    if (!text.empty() && text.back() == '\r') {
        e.carriage_return = true;
        text.remove_suffix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        ++(text.back() == ' ' ? e.spaces : e.tabs);
        text.remove_suffix(1);
    }
    e.trace_line_without =
        (e.carriage_return || e.spaces + e.tabs > 0) && parse_trace_line(text).has_value();
    return e;
}

// Whether the line is about a street terminal (or names one it should be
// about).
bool names_a_terminal(LineKind kind) {
    switch (kind) {
    case LineKind::Stop:
    case LineKind::DepotGet:
    case LineKind::DepotDeposit:
    case LineKind::TruckEnd:
    case LineKind::Banner:
    case LineKind::Total:
        return false;
    default:
        return true;
    }
}

} // namespace

TraceChecker::TraceChecker(const Params &params, Engines engines, SearchOptions search, bool hints)
    : params_(params), ledger_(params.terminals, params.slots - 2), persons_(params),
      truck_(params), report_(params), model_(params, ledger_, truck_),
      search_(params, engines == Engines::CountOnly ? 0 : StateSearch::kMaxStates, search),
      search_options_(search), engines_(engines), hints_(hints),
      counting_(engines != Engines::ExactOnly), scratch_(std::make_unique<Scratch>()) {
    if (hints_)
        kept_.reserve(kHintLines);
}

unsigned long long TraceChecker::rule_bytes(const Params &params) {
    // The ledger has a slot for the depot too, unused, so that terminal
    // numbers index it directly.
    const unsigned long long terminals = static_cast<unsigned long long>(params.terminals) + 1;
    const unsigned long long persons = static_cast<unsigned long long>(params.persons);
    return terminals * (sizeof(TerminalTally) + CountModel::bytes_per_terminal()) +
           persons * (PersonRules::bytes_per_person() + CountModel::bytes_per_person());
}

unsigned long long TraceChecker::record_bytes(const Params &params, bool witness) {
    return rule_bytes(params) + StateSearch::bytes(params, StateSearch::kMaxStates, {}, witness) +
           kHintLines * sizeof(TraceLine) + sizeof(Scratch);
}

SearchReach TraceChecker::reach() const {
    if (breach_)
        return breach_->reach;
    if (search_.active())
        return {SearchReach::Kind::Followed, line_};
    if (!StateSearch::used_for(params_))
        return {SearchReach::Kind::TooLarge, 0};
    if (engines_ == Engines::CountOnly)
        return {SearchReach::Kind::Off, 0};
    return {SearchReach::Kind::GaveUp, search_.gave_up_after()};
}

bool TraceChecker::fail(long long line, Breach what) {
    what.line = line;
    what.params = params_;
    what.faulty = line == line_ ? last_line_ : std::nullopt;
    what.decided_by = exact_before_line_ ? DecidedBy::ExactSearch : DecidedBy::Rules;
    what.reach = reach();
    if (what.person < 0 && what.faulty && is_person_line(what.faulty->kind))
        what.person = what.faulty->person();
    if (what.terminal == 0 && what.faulty && names_a_terminal(what.faulty->kind))
        what.terminal = what.faulty->terminal();
    if (hints_)
        add_hint(what);
    violation_ = verdict_text(what);
    breach_ = std::make_unique<Breach>(std::move(what));
    return false;
}

void TraceChecker::add_hint(Breach &b) {
    // A trace that ended early is judged on all its lines and its end.
    const bool ended = b.line == line_ + 1;
    const std::size_t through = static_cast<std::size_t>(ended ? line_ : b.line);
    if (through > kept_.size())
        return;
    const std::span<const TraceLine> lines(kept_.data(), through);
    const std::vector<Params> candidates = argument_candidates(b.rule, params_, lines);
    if (candidates.empty())
        return;
    // The verdict is made and the search is fed no more: its states make
    // room for those of the checks below, unless they are kept for the
    // witness of the prefix a run prints; then the checks use the rules
    // alone.
    const bool witness = search_.keeps_witness();
    const std::size_t search_bytes = witness ? 0 : StateSearch::bytes(params_);
    if (!witness)
        search_ = StateSearch(params_, 0);
    for (const Params &other : candidates) {
        if (rule_bytes(other) > kHintRecordBytes)
            continue;
        Engines engines = engines_;
        if (engines != Engines::CountOnly && StateSearch::bytes(other) > search_bytes) {
            if (engines == Engines::ExactOnly)
                continue;
            engines = Engines::CountOnly;
        }
        TraceChecker again(other, engines, search_options_, false);
        bool fits = true;
        for (const TraceLine &line : lines)
            if (!(fits = again.feed_line(line)))
                break;
        if (fits && ended)
            fits = again.finish();
        if (fits)
            b.fits.push_back(other);
    }
    b.fits_whole_trace = ended;
}

// Every line comes through here: inline, for the stream that calls it.
inline bool TraceChecker::check_line() {
    const TraceLine &line = *last_line_;
    ++line_;
    exact_before_line_ = search_.active();
    if (hints_ && kept_.size() < kHintLines)
        kept_.push_back(line);
    Breach &bad = scratch_->line;
    const bool good =
        truck_ended_ ? report_.accept(line, ledger_, truck_, &bad) : check_running(line, &bad);
    if (good)
        return true;
    if (bad.rule == Rule::ReportCountMismatch && counting_)
        model_.blame(bad, bad.terminal, line.bikes() > bad.expected);
    return fail(line_, bad);
}

bool TraceChecker::feed(std::string_view text, bool newline) {
    if (!ok())
        return false;
    if (newline && (last_line_ = parse_trace_line(text)))
        return check_line();
    ++line_;
    exact_before_line_ = search_.active();
    last_line_.reset();
    if (!newline)
        return fail(line_, Breach(Rule::CutLine));
    // The first bytes, as read; the verdict shows them escaped.
    Breach b(Rule::NotATraceLine);
    b.text = std::string(text.substr(0, kShownBytes));
    b.text_cut = text.size() > kShownBytes;
    b.ending = ending_of(text);
    return fail(line_, b);
}

bool TraceChecker::feed_line(const TraceLine &line) {
    if (!ok())
        return false;
    last_line_ = line;
    return check_line();
}

void TraceChecker::count(bool ok) {
    if (!ok)
        count_ok_ = false;
}

bool TraceChecker::check_running(const TraceLine &line, Breach *out) {
    if (is_report_line(line.kind))
        return broken(out, Breach(Rule::ReportBeforeEnd));
    count_ok_ = true;
    bool recorded;
    if (line.kind == LineKind::TruckEnd) {
        if (int p = persons_.first_unstopped(); p >= 0) {
            Breach b(Rule::EndBeforeStop);
            b.person = p;
            b.progress = persons_.progress(p);
            return broken(out, b);
        }
        if (!truck_.check_end(out))
            return false;
        if (counting())
            count(model_.truck_elsewhere(line, line_, &scratch_->count));
        truck_ended_ = recorded = true;
    } else if (is_person_line(line.kind)) {
        recorded = check_person(line, out);
    } else {
        recorded = check_truck(line, out);
    }
    if (!recorded)
        return false;

    // The line keeps the order of its thread and the truck's replay. While
    // the exact search follows the run, it decides whether the line fits
    // the counts; otherwise the count rules do.
    if (search_.active()) {
        if (!search_.feed(line, line_, &scratch_->exact))
            return broken(out, count_ok_ ? scratch_->exact : scratch_->count);
        if (!count_ok_) {
            overruled_at_ = line_;
            counting_ = false;
        }
        return true;
    }
    return count_ok_ || broken(out, scratch_->count);
}

bool TraceChecker::check_person(const TraceLine &line, Breach *out) {
    if (!persons_.check(line, out))
        return false;
    const int p = line.person(), i = line.terminal();
    Breach *why = &scratch_->count;
    switch (line.kind) {
    case LineKind::Get:
    case LineKind::Put:
        // The semaphore value was read before this line, over the stretch
        // of counts that lasted until now, which before_change closes. The
        // counts were printed under the terminal's lock, before the person
        // counts itself there.
        if (counting())
            count(model_.semaphore_read(line, line_, why));
        if (counting()) {
            model_.before_change(i, line_);
            count(model_.person_snapshot(line, line_, why));
        }
        persons_.commit(line, ledger_);
        if (counting()) {
            model_.announced(line, line_);
            count(model_.after_change(i, line_, line, why));
        }
        break;
    case LineKind::StuckEmpty:
    case LineKind::StuckFull:
        if (counting())
            count(model_.stuck(line, line_, why));
        persons_.commit(line, ledger_);
        break;
    case LineKind::LeaveByBike:
    case LineKind::LeaveByFoot:
        if (counting())
            model_.person_leaves(line, line_);
        persons_.commit(line, ledger_);
        if (counting())
            count(model_.after_change(i, line_, line, why));
        break;
    default: // Stop
        persons_.commit(line, ledger_);
        break;
    }
    if (counting())
        model_.person_line_done(p, line_);
    return true;
}

bool TraceChecker::check_truck(const TraceLine &line, Breach *out) {
    if (!truck_.check(line, out))
        return false;
    Breach *why = &scratch_->count;
    if (line.kind != LineKind::TruckRemove && line.kind != LineKind::TruckAdd) {
        if (counting())
            count(model_.truck_elsewhere(line, line_, why));
        truck_.commit(line, line_, ledger_);
        if (counting())
            model_.truck_line_done(line_, line);
        return true;
    }
    const int i = line.terminal();
    if (counting())
        count(model_.truck_visit(line, line_, why));
    const bool stopped = !counting() || model_.truck_stopped(line, line_, &scratch_->stopped);
    // The truck prints a terminal line after its moves there, so they are
    // all in the ledger now; the line shows the counts under the lock.
    if (counting()) {
        model_.before_change(i, line_);
        model_.visit_reported(i, line.kind == LineKind::TruckAdd, line.moved());
    }
    truck_.commit(line, line_, ledger_);
    if (counting())
        count(model_.truck_snapshot(line, line_, why));
    // Judged on the counts before the line, reported after its own counts:
    // a line whose figures are wrong is told so first.
    if (counting() && !stopped) {
        scratch_->count = scratch_->stopped;
        count(false);
    }
    if (counting()) {
        model_.truck_line_done(line_, line);
        count(model_.after_change(i, line_, line, why));
    }
    return true;
}

bool TraceChecker::finish() {
    if (!ok())
        return false;
    exact_before_line_ = search_.active();
    if (!truck_ended_) {
        Breach b(Rule::EndsBeforeTruckEnd);
        if (int p = persons_.first_unstopped(); p >= 0) {
            b.person = p;
            b.progress = persons_.progress(p);
        }
        return fail(line_ + 1, b);
    }
    if (!report_.complete()) {
        Breach b(Rule::EndsInReport);
        b.report_next = report_.next();
        return fail(line_ + 1, b);
    }
    return true;
}

} // namespace tracecheck
