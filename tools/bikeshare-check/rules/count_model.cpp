#include "count_model.h"

#include <algorithm>

namespace tracecheck {

namespace {

// Moments: 2L is the moment line L is printed, 2L - 1 any moment between
// line L - 1 and line L.
long long at_line(long long line) {
    return 2 * line;
}
long long before_line(long long line) {
    return 2 * line - 1;
}

struct Clipped {
    long long lo, hi;
    bool empty() const { return lo > hi; }
};

// How many of the pending persons a verdict names by their lines.
constexpr int kPersonsNamed = 3;

} // namespace

CountModel::CountModel(const Params &params, const TerminalLedger &ledger, const TruckRules &truck)
    : params_(params), ledger_(ledger), truck_(truck),
      terminals_(static_cast<std::size_t>(params.terminals) + 1),
      people_(static_cast<std::size_t>(params.persons)),
      // Every terminal starts with S-2 bikes, which is 1 or less for S <= 3.
      full_(params.terminals, false), bare_(params.terminals, params.slots <= 3) {}

void CountModel::refresh_marks(int i) {
    const Range r = raw(i);
    const long long lo = std::max(0LL, r.lo), hi = std::min<long long>(params_.slots, r.hi);
    full_.set(i, lo <= hi && lo >= params_.slots - 1);
    bare_.set(i, lo <= hi && hi <= 1);
}

CountModel::Range CountModel::raw(int i) const {
    const TerminalTally &t = ledger_.at(i);
    const Terminal &s = terminals_[i];
    const long long base = ledger_.settled(i);
    return {base + s.returns_done - t.getting, base + t.putting - s.takes_done};
}

int CountModel::busy(int i) const {
    return ledger_.at(i).getting + ledger_.at(i).putting;
}

CountModel::Range CountModel::truck_now(int i) const {
    const long long load = truck_.load();
    const long long may_remove = load <= 3 ? 4 - load : 0;
    if (obligation_.active) {
        const Obligation &o = obligation_.owed;
        if (o.terminal != i)
            return {0, 0};
        return o.adds ? Range{o.least, load} : Range{-may_remove, -o.least};
    }
    TruckPending p = truck_.pending_at(i);
    // The visit in progress moves nothing at i unless its test there read a
    // count past the threshold of that move, at a moment since the truck's
    // previous line and before its first move.
    return {threshold_since_last_line(i, false) ? -p.may_remove : 0,
            threshold_since_last_line(i, true) ? p.may_add : 0};
}

bool CountModel::threshold_since_last_line(int i, bool adds) const {
    const Terminal &s = terminals_[i];
    const Range r = raw(i);
    const long long lo = std::max(0LL, r.lo), hi = std::min<long long>(params_.slots, r.hi);
    const long long from = at_line(truck_previous_.number);
    if (adds)
        return s.addition_readable >= from || (lo <= hi && lo <= 1);
    return s.removal_readable >= from || (lo <= hi && hi >= params_.slots - 1);
}

CountModel::Range CountModel::truck_since_last_line(int i) const {
    Range t = truck_now(i);
    // An obligation holds from the line that set it on; before that line
    // the visit may have moved less, down to nothing.
    return {std::min(t.lo, 0LL), std::max(t.hi, 0LL)};
}

void CountModel::cite_truck_previous(Breach &b) const {
    if (truck_previous_.number > 0)
        b.cited.push_back(truck_previous_);
}

Breach CountModel::breach(Rule rule, int i, bool with_truck) const {
    Breach b(rule);
    b.terminal = i;
    const TerminalTally &t = ledger_.at(i);
    const Terminal &s = terminals_[i];
    TerminalView &v = b.view;
    v.settled = ledger_.settled(i);
    v.latest = s.changed_at;
    v.takers = t.getting;
    v.returners = t.putting;
    v.takes_done = s.takes_done;
    v.returns_done = s.returns_done;
    // The first few persons pending there, in the order of their numbers.
    int takers = 0, returners = 0;
    for (const Person &who : people_) {
        if (!who.pending || who.announced.line.terminal() != i)
            continue;
        const bool takes = who.announced.line.kind == LineKind::Get;
        int &named = takes ? takers : returners;
        if (named++ < kPersonsNamed)
            b.cited.push_back({who.announced.number, who.announced.line,
                               takes ? Cause::PendingTake : Cause::PendingReturn});
    }
    if (with_truck) {
        v.truck_told = true;
        const Range truck = truck_now(i);
        v.truck_least = truck.lo;
        v.truck_most = truck.hi;
        if (obligation_.active && obligation_.owed.terminal != i) {
            b.obligation = obligation_.owed;
            b.cited.push_back(obligation_.since);
        } else {
            cite_truck_previous(b);
        }
    }
    return b;
}

void CountModel::note_range(Terminal &s, Range r, long long moment, bool in_window) const {
    const long long slots = params_.slots;
    const long long lo = std::max(0LL, r.lo), hi = std::min(slots, r.hi);
    if (lo > hi)
        return;
    if (moment >= 0) {
        if (hi >= slots - 1)
            s.removal_readable = moment;
        if (lo <= 1)
            s.addition_readable = moment;
        if (lo <= slots - 2)
            s.no_removal_readable = moment;
    }
    if (in_window) {
        const bool two = hi >= 2;
        s.removal_missable = s.removal_missable || lo <= slots - 2;
        s.addition_missable = s.addition_missable || two;
        s.both_missable = s.both_missable || (s.removal_missable && two);
    }
}

void CountModel::touch_epoch(int j) {
    Terminal &s = terminals_[j];
    if (s.epoch == epoch_)
        return;
    // The window since the truck's last line starts with the range that
    // lasted until then.
    s.epoch = epoch_;
    s.removal_missable = s.addition_missable = s.both_missable = false;
    note_range(s, raw(j), -1, true);
}

void CountModel::before_change(int i, long long line) {
    Terminal &s = terminals_[i];
    touch_epoch(i);
    // The range that lasted until now ends with this line.
    const Range r = raw(i);
    s.lowest.push(line, -r.lo);
    s.highest.push(line, r.hi);
    s.most_busy.push(line, busy(i));
    note_range(s, r, before_line(line), false);
}

bool CountModel::after_change(int i, long long line, const TraceLine &cause, Breach *out) {
    if (!normalize(i, line, cause, out))
        return false;
    Terminal &s = terminals_[i];
    touch_epoch(i);
    const Range r = raw(i);
    note_range(s, r, at_line(line), true);
    refresh_marks(i);
    s.changed_at = line;
    return true;
}

void CountModel::window(int i, long long from, Range &counts, int &most_busy, Range own,
                        const Range *truck_at_end) {
    const Terminal &s = terminals_[i];
    const Range cur = raw(i);
    const Range r{std::min(cur.lo, -s.lowest.since(from, -cur.lo)),
                  std::max(cur.hi, s.highest.since(from, cur.hi))};
    most_busy = static_cast<int>(std::max<long long>(busy(i), s.most_busy.since(from, 0)));
    // The visits the truck has reported are in the kept ranges already
    // (visit_reported); what is left is the visit in progress since its last
    // line, which can only have grown up to the line ending the window.
    Range t = truck_at_end ? Range{std::min(0LL, truck_at_end->lo), std::max(0LL, truck_at_end->hi)}
                           : truck_since_last_line(i);
    counts = {std::max(0LL, r.lo + own.lo + t.lo),
              std::min<long long>(params_.slots, r.hi + own.hi + t.hi)};
}

void CountModel::visit_reported(int i, bool adds, int moved) {
    // The visit's moves happened at unknown moments since the truck's
    // previous line, and the counts kept for those moments leave them out:
    // each of them may have been done already, so the ranges kept widen by
    // the visit in its direction. Only ranges at i, and only by what the
    // line reports; a visit elsewhere moved nothing here.
    Terminal &s = terminals_[i];
    if (adds)
        s.highest.shift(moved);
    else
        s.lowest.shift(moved);
}

void CountModel::oblige(int i, bool adds, long long least, long long at, const TraceLine &shown) {
    if (obligation_.active && obligation_.owed.least >= least)
        return;
    // truck_now(i) lets the visit move only where and in the direction an
    // active obligation allows, so a new one can only raise its minimum.
    obligation_ = {true, {i, adds, static_cast<int>(least)}, {at, shown, Cause::Obligation}};
}

bool CountModel::normalize(int i, long long at, const TraceLine &cause, Breach *out) {
    Terminal &s = terminals_[i];
    const long long base = ledger_.settled(i), slots = params_.slots;
    const Range truck = truck_now(i);
    const Range r = raw(i);
    // 0 <= r + t <= S at every moment: the truck's moves that keep it so.
    const long long truck_least = std::max(truck.lo, -r.hi);
    const long long truck_most = std::min(truck.hi, slots - r.lo);
    if (truck_least > truck_most) {
        Breach b = breach(Rule::CountOutOfBand, i, true);
        b.below = r.hi + truck.hi < 0;
        b.view.this_included = true;
        return broken(out, b);
    }
    if (truck_least >= 1)
        oblige(i, true, truck_least, at, cause);
    if (truck_most <= -1)
        oblige(i, false, -truck_most, at, cause);
    // A take needs a bike there, a return a free slot: returns (takes) that
    // must be done for the count to stay in range.
    s.returns_done =
        static_cast<int>(std::max<long long>(s.returns_done, s.takes_done - truck_most - base));
    s.takes_done = static_cast<int>(
        std::max<long long>(s.takes_done, base + s.returns_done + truck_least - slots));
    return true;
}

bool CountModel::snapshot(const TraceLine &line, Range truck, long long at, Breach *out) {
    const int i = line.terminal(), shown = line.bikes(), waiting = line.waiting();
    Terminal &s = terminals_[i];
    const TerminalTally &tally = ledger_.at(i);
    const long long base = ledger_.settled(i), putting = tally.putting, getting = tally.getting;
    // The count shown, as an offset from the settled count: what the moves
    // not yet reported add to it. Every pending return done and no take,
    // and the truck's most, give its highest; the reverse its lowest.
    const long long offset = shown - base;
    const long long least_offset = s.returns_done - getting + truck.lo;
    const long long most_offset = putting - s.takes_done + truck.hi;
    if (shown < 0 || shown > params_.slots)
        return broken(out, breach(Rule::CountAboveSlots, i, false));
    if (offset < least_offset || offset > most_offset) {
        Breach b = breach(Rule::CountShown, i, is_person_line(line.kind));
        b.least = std::max(0LL, base + least_offset);
        b.most = std::min<long long>(params_.slots, base + most_offset);
        return broken(out, b);
    }
    // The count shown narrows the moves done: as many returns as it needs
    // beyond the takes done and the truck's most, and the other way round.
    const long long returns_done =
        std::max<long long>(s.returns_done, offset + s.takes_done - truck.hi);
    const long long takes_done =
        std::max<long long>(s.takes_done, s.returns_done - offset + truck.lo);
    const long long truck_least = std::max(truck.lo, offset - putting + s.takes_done);
    const long long truck_most = std::min(truck.hi, offset - s.returns_done + getting);
    s.returns_done = static_cast<int>(returns_done);
    s.takes_done = static_cast<int>(takes_done);
    if (truck_least >= 1)
        oblige(i, true, truck_least, at, line);
    if (truck_most <= -1)
        oblige(i, false, -truck_most, at, line);
    // Persons are counted waiting from after their STUCK check until their
    // move is done.
    const long long countable = putting + getting - returns_done - takes_done;
    if (waiting < 0)
        return broken(out, breach(Rule::WaitingNegative, i, false));
    if (waiting > countable) {
        const Rule rule = putting + getting == 0           ? Rule::WaitingNobody
                          : returns_done + takes_done == 0 ? Rule::WaitingTooMany
                                                           : Rule::WaitingTooManyDone;
        Breach b = breach(rule, i, false);
        b.most = countable;
        return broken(out, b);
    }
    if (waiting == countable) {
        ++s.saturated;
        s.last_saturated = {at, line, Cause::Saturated};
    }
    return true;
}

bool CountModel::semaphore_read(const TraceLine &line, long long at, Breach *out) {
    (void)at; // the window ends with this line, whatever its number
    const int p = line.person(), i = line.terminal();
    const bool get = line.kind == LineKind::Get;
    const long long slots = params_.slots, val = line.sem_value();
    // What the truck's visit in progress can have moved by this line's
    // moment, given the count it shows; at the earlier read it had moved
    // something between nothing and that.
    const TerminalTally &tally = ledger_.at(i);
    const Terminal &s = terminals_[i];
    const long long offset = line.bikes() - ledger_.settled(i);
    const Range truck = truck_now(i);
    const Range truck_at_line{std::max(truck.lo, offset - tally.putting + s.takes_done),
                              std::min(truck.hi, offset - s.returns_done + tally.getting)};
    if (truck_at_line.lo > truck_at_line.hi)
        return true; // the count itself is wrong, which its snapshot says
    Range counts{};
    int most_busy = 0;
    const CitedLine &from = people_[p].previous;
    window(i, from.number, counts, most_busy, Range{0, 0}, &truck_at_line);
    // Free slots are at most S minus the bikes parked, and fall short of it
    // only by the claims in flight: returns claimed but not yet parked,
    // takes done but not yet posted, and one by the truck. Unclaimed bikes
    // likewise, the other way round.
    const long long in_flight = most_busy + 1;
    Range possible{};
    if (get && (slots - val < counts.lo || slots - val > counts.hi + in_flight))
        possible = {std::max(0LL, slots - counts.hi - in_flight), slots - counts.lo};
    else if (!get && (val > counts.hi || val < counts.lo - in_flight))
        possible = {std::max(0LL, counts.lo - in_flight), counts.hi};
    else
        return true;
    Breach b(get ? Rule::SemaphoreFreeSlots : Rule::SemaphoreUnclaimed);
    b.terminal = i;
    b.least = possible.lo;
    b.most = possible.hi;
    b.counts_least = counts.lo;
    b.counts_most = counts.hi;
    b.claims = in_flight;
    b.busy = most_busy;
    if (from.number > 0)
        b.cited.push_back(from);
    return broken(out, b);
}

bool CountModel::person_snapshot(const TraceLine &line, long long at, Breach *out) {
    return snapshot(line, truck_now(line.terminal()), at, out);
}

void CountModel::announced(const TraceLine &line, long long at) {
    Person &who = people_[line.person()];
    who.announced = {at, line, Cause::Announced};
    who.saturated_mark = terminals_[line.terminal()].saturated;
    who.pending = true;
}

bool CountModel::stuck(const TraceLine &line, long long at, Breach *out) {
    (void)at; // the window ends with this line, whatever its number
    const int p = line.person(), i = line.terminal();
    const Person &who = people_[p];
    const Terminal &s = terminals_[i];
    const bool empty = line.kind == LineKind::StuckEmpty;
    if (s.saturated != who.saturated_mark) {
        Breach b(Rule::StuckAfterSaturated);
        b.terminal = i;
        b.cited = {s.last_saturated, who.announced};
        return broken(out, b);
    }
    // The person's own move comes after this line, so it was not done at
    // any moment of the window: one take (return) fewer among those pending.
    Range counts{};
    int most_busy = 0;
    const Range own = empty ? Range{1, 0} : Range{0, -1};
    window(i, who.announced.number, counts, most_busy, own);
    Rule rule;
    if (empty && counts.lo > 0)
        rule = Rule::StuckNotEmpty;
    else if (!empty && counts.hi < params_.slots)
        rule = Rule::StuckNotFull;
    else if (line.bikes() < counts.lo || line.bikes() > counts.hi)
        rule = Rule::StuckCount;
    else
        return true;
    Breach b(rule);
    b.terminal = i;
    b.counts_least = counts.lo;
    b.counts_most = counts.hi;
    b.cited = {who.announced};
    return broken(out, b);
}

void CountModel::person_leaves(const TraceLine &line, long long at) {
    const int i = line.terminal();
    before_change(i, at);
    Terminal &s = terminals_[i];
    people_[line.person()].pending = false;
    // The leaving person's move is done; once it is recorded it no longer
    // counts among the pending ones.
    if (line.kind == LineKind::LeaveByBike)
        s.takes_done = std::max(s.takes_done, 1) - 1;
    else
        s.returns_done = std::max(s.returns_done, 1) - 1;
}

bool CountModel::silent_pass(int j, Breach *out) {
    touch_epoch(j);
    const Terminal &s = terminals_[j];
    const int load = truck_.load();
    Rule rule;
    if (load == 0 && !s.removal_missable)
        rule = Rule::SilentPassEmpty;
    else if (load >= 4 && !s.addition_missable)
        rule = Rule::SilentPassFull;
    else if (load > 0 && load < 4 && !s.both_missable)
        rule = Rule::SilentPass;
    else
        return true;
    Breach b = breach(rule, j, false);
    b.load = load;
    cite_truck_previous(b);
    return broken(out, b);
}

bool CountModel::silent_passes(int from, int to, Breach *out) {
    // Only marked terminals can fail: a pass with 1 to 3 bikes on board
    // tests both thresholds, with none only the removal's (full_), with 4
    // only the addition's (bare_). A marked terminal that passes has been
    // touched since the truck's last line, so the work is paid for by the
    // lines read, whatever the number of terminals passed.
    const int load = truck_.load();
    for (const TerminalMarks *marks : {&full_, &bare_}) {
        if ((marks == &full_ && load > 3) || (marks == &bare_ && load < 1))
            continue;
        for (int j = marks->next(from); j <= to; j = marks->next(j + 1))
            if (!silent_pass(j, out))
                return false;
    }
    return true;
}

bool CountModel::truck_visit(const TraceLine &line, long long at, Breach *out) {
    const int b = line.terminal(), moved = line.moved();
    const bool adds = line.kind == LineKind::TruckAdd;
    (void)at;
    if (obligation_.active) {
        const Obligation &o = obligation_.owed;
        if (o.terminal != b || o.adds != adds || moved < o.least) {
            Breach breach(Rule::ObligationUnmet);
            breach.terminal = b;
            breach.obligation = o;
            breach.cited = {obligation_.since};
            return broken(out, breach);
        }
    }
    obligation_.active = false;

    // Terminals between the previous truck line and this one.
    if (!truck_.tour_open()) {
        if (!silent_passes(1, b - 1, out))
            return false;
    } else if (b > truck_.last_terminal()) {
        if (!silent_passes(truck_.last_terminal() + 1, b - 1, out))
            return false;
    } else {
        if (!silent_passes(truck_.last_terminal() + 1, params_.terminals, out))
            return false;
        if (!silent_passes(1, b - 1, out))
            return false;
    }

    // The test that chose the branch read the count before any move of
    // this visit, since the truck's previous line.
    const Terminal &s = terminals_[b];
    const Range r = raw(b);
    Clipped c{std::max(0LL, r.lo), std::min<long long>(params_.slots, r.hi)};
    const long long from = at_line(truck_previous_.number);
    const int load = truck_.load();
    if (!adds) {
        const bool possible =
            (!c.empty() && c.hi >= params_.slots - 1) || s.removal_readable >= from;
        if (possible)
            return true;
        Breach breach = this->breach(Rule::RemoveThreshold, b, false);
        cite_truck_previous(breach);
        return broken(out, breach);
    }
    // With S = 2 and at most 3 on board, a count of 1 makes the truck
    // remove; it adds only after reading 0.
    const bool two_slots = params_.slots < 3 && load <= 3;
    const long long most = two_slots ? 0 : 1;
    const long long seen = two_slots ? s.no_removal_readable : s.addition_readable;
    if ((!c.empty() && c.lo <= most) || seen >= from)
        return true;
    Breach breach = this->breach(Rule::AddThreshold, b, false);
    breach.two_slots = two_slots;
    cite_truck_previous(breach);
    return broken(out, breach);
}

bool CountModel::truck_stopped(const TraceLine &line, long long at, Breach *out) {
    (void)at; // the window ends with this line, whatever its number
    const int i = line.terminal();
    const bool adds = line.kind == LineKind::TruckAdd;
    const long long c = line.bikes(), left = line.left(), slots = params_.slots;
    // Each loop checks the count and the load before every bike and then
    // tries the semaphore. The line shows both under the lock after the
    // last check. If they still call for another bike, that check read
    // another count or found every bike (slot) claimed: either way a
    // person at the terminal moved or claimed one meanwhile.
    const bool goes_on = adds ? c <= 1 && left > 0 : c >= slots - 1 && left <= 3;
    if (!goes_on)
        return true;
    Range counts{};
    int most_busy = 0;
    window(i, truck_previous_.number, counts, most_busy);
    if (most_busy > 0)
        return true;
    Breach b(Rule::TruckLoopStops);
    b.terminal = i;
    cite_truck_previous(b);
    return broken(out, b);
}

bool CountModel::truck_snapshot(const TraceLine &line, long long at, Breach *out) {
    return snapshot(line, Range{0, 0}, at, out);
}

bool CountModel::truck_elsewhere(const TraceLine &line, long long at, Breach *out) {
    (void)at;
    if (obligation_.active) {
        Breach b(Rule::ObligationLeftOver);
        b.obligation = obligation_.owed;
        b.cited = {obligation_.since};
        return broken(out, b);
    }
    if (truck_.tour_open())
        return silent_passes(truck_.last_terminal() + 1, params_.terminals, out);
    if (line.kind != LineKind::TruckEnd)
        return silent_passes(1, params_.terminals, out);
    return true;
}

void CountModel::truck_line_done(long long at, const TraceLine &line) {
    truck_previous_ = {at, line, Cause::TruckPrevious};
    ++epoch_;
}

} // namespace tracecheck
