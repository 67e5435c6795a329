// The box of counts itself: what the reported moves leave at a terminal,
// the moves pending there that lines printed under the lock force done, the
// band 0..S, the persons waiting a line may show, what the truck's visit in
// progress can have moved and when its tests could have acted, and what a
// verdict says the model knew. The unlocked reads are in unlocked_reads.cpp,
// the checks of the truck's lines in truck_thresholds.cpp.
#include "count_model.h"

#include <algorithm>

namespace tracecheck {

namespace {

// How many of the pending persons a verdict names by their lines.
constexpr int kPersonsNamed = 3;

} // namespace

CountModel::CountModel(const Params &params, const TerminalLedger &ledger, const TruckRules &truck)
    : params_(params), ledger_(ledger), truck_(truck),
      terminals_(static_cast<std::size_t>(params.terminals) + 1),
      people_(static_cast<std::size_t>(params.persons)),
      // Every terminal starts with S-2 bikes, which is 1 or less for S <= 3.
      full_(params.terminals, false), bare_(params.terminals, params.slots <= 3) {}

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
    if ((p.may_remove == 0 && p.may_add == 0) || !truck_may_reach(i))
        return {0, 0};
    // The visit in progress moves nothing at i unless its test there read a
    // count past the threshold of that move, at a moment since the truck's
    // previous line and before its first move.
    return {threshold_since_last_line(i, false) ? -p.may_remove : 0,
            threshold_since_last_line(i, true) ? p.may_add : 0};
}

bool CountModel::passable(int j) const {
    // The flags silent_pass() reads, as touch_epoch() would start them for
    // a terminal not touched since the truck's last line.
    const Terminal &s = terminals_[j];
    bool removal = s.removal_missable, addition = s.addition_missable, both = s.both_missable;
    if (s.epoch != epoch_) {
        const Range r = raw(j);
        const long long lo = std::max(0LL, r.lo), hi = std::min<long long>(params_.slots, r.hi);
        removal = lo <= hi && lo <= params_.slots - 2;
        addition = lo <= hi && hi >= 2;
        both = removal && addition;
    }
    const int load = truck_.load();
    return load == 0 ? removal : load >= 4 ? addition : both;
}

int CountModel::tour_terminal(int position) const {
    const int start = truck_.tour_open() ? truck_.last_terminal() + 1 : 1;
    return (start - 1 + position - 1) % params_.terminals + 1;
}

bool CountModel::truck_may_reach(int i) const {
    // The truck's visit in progress is at i only once it has passed every
    // terminal before i in its tour since its previous line, each without
    // a line, which it does only where its tests there can miss. Whether
    // they can, only grows until its next line, so the terminals found
    // passable stay so: the scan goes on from where it stopped, and only
    // marked terminals can stop it (see silent_passes).
    const int n = params_.terminals;
    const int start = truck_.tour_open() ? truck_.last_terminal() + 1 : 1;
    if (reach_epoch_ != epoch_) {
        reach_epoch_ = epoch_;
        reach_passed_ = 1;
    }
    const int target = ((i - start) % n + n) % n + 1; // i's place in the tour from here
    const int load = truck_.load();
    while (reach_passed_ < target) {
        // The first marked terminal at a place from reach_passed_ to
        // target - 1, which may wrap past terminal n.
        int found = 0;
        const int from = tour_terminal(reach_passed_), span = target - reach_passed_;
        for (const TerminalMarks *marks : {&full_, &bare_}) {
            if ((marks == &full_ && load > 3) || (marks == &bare_ && load < 1))
                continue;
            int j = marks->next(from);
            int place = j <= n ? j - from + reach_passed_ : 0;
            if (j > n || place >= target) {
                j = from + span - 1 > n ? marks->next(1) : n + 1;
                place = j <= n ? j + n - from + reach_passed_ : 0;
            }
            if (j <= n && place < target && (found == 0 || place < found))
                found = place;
        }
        if (found == 0) {
            reach_passed_ = target;
            return true;
        }
        if (!passable(tour_terminal(found))) {
            reach_passed_ = found;
            return false;
        }
        reach_passed_ = found + 1;
    }
    return true;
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

bool CountModel::truck_in_flight_since(int i, long long from, Range truck) const {
    // The truck claims and posts at i only in a visit of i, between its
    // test there and its line about it. A visit reported before `from`
    // posted everything before that line; a later one is in the window, or
    // it is the visit in progress, which does nothing at i while it can
    // move nothing there.
    return terminals_[i].truck_visit > from || truck.lo < 0 || truck.hi > 0;
}

CountModel::Range CountModel::truck_since_last_line(int i) const {
    Range t = truck_now(i);
    // An obligation holds from the line that set it on; before that line
    // the visit may have moved less, down to nothing.
    return {std::min(t.lo, 0LL), std::max(t.hi, 0LL)};
}

Breach CountModel::breach(Rule rule, int i, bool with_truck) const {
    Breach b(rule);
    b.terminal = i;
    const TerminalTally &t = ledger_.at(i);
    const Terminal &s = terminals_[i];
    TerminalView &v = b.view;
    v.settled = ledger_.settled(i);
    v.latest = std::max(s.shown.number, s.moved.number);
    v.takers = t.getting;
    v.returners = t.putting;
    v.takes_done = s.takes_done;
    v.returns_done = s.returns_done;
    (s.unchecked_return ? v.unchecked_returners : v.unchecked_takers) = s.unchecked;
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
        if (!obligation_.active && !truck_may_reach(i)) {
            v.truck_stopped_at = tour_terminal(reach_passed_);
            b.load = truck_.load();
        }
        if (obligation_.active && obligation_.owed.terminal != i) {
            b.obligation = obligation_.owed;
            b.cited.push_back(obligation_.since.as(Cause::Obligation));
            b.cited.back().blamed = b.cited.back().obliged = true;
        } else {
            cite_truck_previous(b);
        }
    }
    return b;
}

void CountModel::before_change(int i, long long line) {
    Terminal &s = terminals_[i];
    touch_epoch(i);
    free_unchecked(i);
    // The range that lasted until now ends with this line.
    const Range r = raw(i);
    s.lowest.push(line, -r.lo);
    s.highest.push(line, r.hi);
    const long long base = ledger_.settled(i);
    s.most_used.push(line, base + ledger_.at(i).putting);
    s.fewest_unclaimed.push(line, ledger_.at(i).getting - base);
    note_range(s, r, before_line(line), false);
}

bool CountModel::after_change(int i, long long line, const TraceLine &cause, Breach *out) {
    if (!normalize(i, line, cause, out))
        return false;
    Terminal &s = terminals_[i];
    touch_epoch(i);
    free_unchecked(i);
    const Range r = raw(i);
    note_range(s, r, at_line(line), true);
    refresh_marks(i);
    if (cause.kind == LineKind::LeaveByBike || cause.kind == LineKind::LeaveByFoot ||
        (!is_person_line(cause.kind) && cause.moved() > 0))
        s.moved = {line, cause};
    if (cause.kind == LineKind::TruckRemove || cause.kind == LineKind::TruckAdd)
        s.truck_visit = line;
    return true;
}

void CountModel::blame(Breach &b, int i, bool claims_more) const {
    const Terminal &s = terminals_[i];
    const LineKind k = s.moved.line.kind;
    const bool lowered = k == LineKind::LeaveByBike || k == LineKind::TruckRemove;
    CitedLine c = s.moved.number > s.shown.number && lowered == claims_more
                      ? s.moved.as(Cause::Moved)
                      : s.shown.as(Cause::Shown);
    if (c.number == 0)
        return;
    c.blamed = true;
    c.obliged = c.number == obliged_at_;
    b.cited.push_back(c);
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
        // A take there claims a bike, a return a free slot.
        blame(b, i, b.below);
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

long long CountModel::most_done(const TraceLine &line, Range truck) const {
    // Of the pending moves, x returns and y takes done, with x - y what the
    // count shown adds to the settled count less the truck's part: the most
    // x + y can be, as an upper bound (clipping where that has no solution).
    const TerminalTally &tally = ledger_.at(line.terminal());
    const long long p = tally.putting, g = tally.getting;
    const long long offset = line.bikes() - ledger_.settled(line.terminal());
    const long long k1 = offset - truck.hi, k2 = offset - truck.lo;
    long long pending = p + g;
    if (p - g > k2)
        pending = g + std::max(0LL, std::min(p, g + k2));
    else if (p - g < k1)
        pending = p + std::max(0LL, std::min(g, p - k1));
    return tally.taken + tally.returned + pending;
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
        blame(b, i, offset > most_offset);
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
    // move is done, and the unchecked ones have not passed it. The moves
    // done are those of persons who have: the unchecked have not moved.
    const long long countable = putting + getting - returns_done - takes_done;
    const long long unchecked_takers = s.unchecked_return ? 0 : s.unchecked;
    const long long checked = std::min(
        countable, std::max(0LL, getting - unchecked_takers - takes_done) +
                       std::max(0LL, putting - (s.unchecked - unchecked_takers) - returns_done));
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
    if (waiting > checked) {
        Breach b = breach(Rule::WaitingBeforeCheck, i, false);
        b.most = checked;
        int named = 0;
        for (const Person &who : people_)
            if (who.pending && who.announced.line.terminal() == i && still_unchecked(who, i) &&
                named++ < kPersonsNamed)
                b.cited.push_back(who.announced.as(Cause::Unchecked));
        return broken(out, b);
    }
    // A person counted waiting stays counted until its move is done. Since
    // the latest line here that showed the figure, it can only have fallen
    // by the moves persons did there since: at most those reported since
    // and those pending now that the count shown allows done, less those
    // done already then.
    const long long moved_since = most_done(line, truck) - s.shown_done;
    const long long least = s.shown.number > 0 ? s.shown.line.waiting() - moved_since : 0;
    if (waiting < least) {
        Breach b = breach(Rule::WaitingTooFew, i, false);
        b.least = least;
        b.most = moved_since;
        b.cited.push_back(s.shown.as(Cause::Shown));
        b.cited.back().blamed = true;
        return broken(out, b);
    }
    if (waiting == checked) {
        ++s.saturated;
        s.last_saturated = {at, line};
    }
    s.shown = {at, line};
    s.shown_done = tally.taken + tally.returned + returns_done + takes_done;
    return true;
}

bool CountModel::person_snapshot(const TraceLine &line, long long at, Breach *out) {
    return snapshot(line, truck_now(line.terminal()), at, out);
}

void CountModel::announced(const TraceLine &line, long long at) {
    Person &who = people_[line.person()];
    who.announced = {at, line};
    Terminal &s = terminals_[line.terminal()];
    who.saturated_mark = s.saturated;
    who.pending = true;
    // Shown 0 bikes (S) under the lock, the person reads its count only
    // after the line: unchecked until the box lets a bike (slot) be there.
    who.unchecked = -1;
    const bool returns = line.kind == LineKind::Put;
    if (returns ? line.bikes() < params_.slots : line.bikes() > 0)
        return;
    // Others there of the other kind would have been freed by this line's
    // counts already, unless they are out of range, which its snapshot says.
    if (s.unchecked > 0 && s.unchecked_return != returns)
        free_all_unchecked(s);
    s.unchecked_return = returns;
    who.unchecked = s.unchecked_freed;
    ++s.unchecked;
}

void CountModel::checked(int person) {
    Person &who = people_[person];
    if (who.unchecked < 0)
        return;
    const int i = who.announced.line.terminal();
    Terminal &s = terminals_[i];
    if (still_unchecked(who, i))
        --s.unchecked;
    who.unchecked = -1;
}

void CountModel::person_leaves(const TraceLine &line, long long at) {
    const int i = line.terminal();
    before_change(i, at);
    Terminal &s = terminals_[i];
    checked(line.person());
    people_[line.person()].pending = false;
    // The leaving person's move is done; once it is recorded it no longer
    // counts among the pending ones.
    if (line.kind == LineKind::LeaveByBike)
        s.takes_done = std::max(s.takes_done, 1) - 1;
    else
        s.returns_done = std::max(s.returns_done, 1) - 1;
}

} // namespace tracecheck
