// The checks of the truck's lines in the count model: the tests that chose
// a visit's branch, the terminals it passed without a line, the loop that
// stopped, and the obligations its next line must meet. What its visit in
// progress can have moved, and when its tests could have acted, every line
// updates, in count_model.cpp.
#include "count_model.h"

#include <algorithm>

namespace tracecheck {

namespace {

struct Clipped {
    long long lo, hi;
    bool empty() const { return lo > hi; }
};

} // namespace

void CountModel::oblige(int i, bool adds, long long least, long long at, const TraceLine &shown) {
    if (obligation_.active && obligation_.owed.least >= least)
        return;
    // truck_now(i) lets the visit move only where and in the direction an
    // active obligation allows, so a new one can only raise its minimum.
    obligation_ = {true, {i, adds, static_cast<int>(least)}, {at, shown}};
    obliged_at_ = at;
}

void CountModel::cite_truck_previous(Breach &b) const {
    if (truck_previous_.number > 0)
        b.cited.push_back(truck_previous_);
}

void CountModel::visit_reported(int i, bool adds, int moved) {
    // The visit's moves happened at unknown moments since the truck's
    // previous line, and the counts kept for those moments leave them out:
    // each of them may have been done already, so the ranges kept widen by
    // the visit in its direction. Only ranges at i, and only by what the
    // line reports; a visit elsewhere moved nothing here.
    Terminal &s = terminals_[i];
    if (adds) {
        s.highest.shift(moved);
        s.most_used.shift(moved);
    } else {
        s.lowest.shift(moved);
        s.fewest_unclaimed.shift(moved);
    }
    free_unchecked(i, adds ? Range{0, moved} : Range{-moved, 0});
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
    // The pass claims a count below the removal's threshold (an empty
    // truck's), or above the addition's.
    blame(b, j, rule == Rule::SilentPassFull || (rule == Rule::SilentPass && s.removal_missable));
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
            breach.cited = {obligation_.since.as(Cause::Obligation)};
            breach.cited.back().blamed = true;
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
        blame(breach, b, true);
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
    blame(breach, b, false);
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
    // A person was there at some moment since the truck's previous line if
    // one is there now or one left since (no truck line at i came since).
    if (busy(i) > 0 || terminals_[i].moved.number > truck_previous_.number)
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
        b.cited = {obligation_.since.as(Cause::Obligation)};
        b.cited.back().blamed = true;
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
