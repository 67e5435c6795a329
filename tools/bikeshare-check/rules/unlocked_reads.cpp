// The unlocked reads persons make: the semaphore value a (GET) or (PUT) line
// shows, and the counts behind a STUCK line, each read at some moment of a
// window that ends at the line, against the counts the terminal could hold
// over that window.
#include "count_model.h"

#include <algorithm>

namespace tracecheck {

CountModel::Range CountModel::window(int i, long long from, Range own,
                                     const Range *truck_at_end) const {
    const Terminal &s = terminals_[i];
    const Range cur = raw(i);
    const Range r{std::min(cur.lo, -s.lowest.since(from, -cur.lo)),
                  std::max(cur.hi, s.highest.since(from, cur.hi))};
    // The visits the truck has reported are in the kept ranges already
    // (visit_reported); what is left is the visit in progress since its last
    // line, which can only have grown up to the line ending the window.
    Range t = truck_at_end ? Range{std::min(0LL, truck_at_end->lo), std::max(0LL, truck_at_end->hi)}
                           : truck_since_last_line(i);
    return {std::max(0LL, r.lo + own.lo + t.lo),
            std::min<long long>(params_.slots, r.hi + own.hi + t.hi)};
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
    const Person &who = people_[p];
    const Range counts = window(i, who.previous_at, Range{0, 0}, &truck_at_line);
    // Free slots are at most S minus the bikes parked, and fall short of it
    // only by the claims in flight: returns claimed but not yet parked,
    // takes done but not yet posted, and one by the truck. So S minus the
    // free slots is the count, plus the returns claimed and not done, plus
    // the takes done and not posted, plus the truck's one. A take done is
    // one the count lost already, a return claimed one it has not gained
    // yet: at any moment that sum is at most the settled count with every
    // pending return done and no take, plus the truck's moves and its one
    // claim. Unclaimed bikes likewise, the other way round: at least the
    // settled count less every pending take, and the truck's. The truck
    // claims and posts only in a visit of the terminal (see
    // truck_in_flight_since).
    const long long truck_claim = truck_in_flight_since(i, who.previous_at, truck) ? 1 : 0;
    const Range t{std::min(0LL, truck_at_line.lo), std::max(0LL, truck_at_line.hi)};
    const long long base = ledger_.settled(i);
    const long long used =
        std::max(base + tally.putting, s.most_used.since(who.previous_at, 0)) + t.hi + truck_claim;
    const long long unclaimed =
        std::min(base - tally.getting,
                 -s.fewest_unclaimed.since(who.previous_at, tally.getting - base)) +
        t.lo - truck_claim;
    const Range possible = get ? Range{std::max(0LL, slots - used), slots - counts.lo}
                               : Range{std::max(0LL, unclaimed), counts.hi};
    if (val >= possible.lo && val <= possible.hi)
        return true;
    Breach b(get ? Rule::SemaphoreFreeSlots : Rule::SemaphoreUnclaimed);
    b.terminal = i;
    b.least = possible.lo;
    b.most = possible.hi;
    b.counts_least = counts.lo;
    b.counts_most = counts.hi;
    b.claims = truck_claim;
    b.expected = get ? used : unclaimed;
    // The person's previous line left the terminal of its previous (GET)
    // or (PUT) line: by bike before a (PUT), by foot before a (GET).
    if (who.previous_at > 0) {
        TraceLine left{get ? LineKind::LeaveByFoot : LineKind::LeaveByBike, {}};
        left.v[0] = p;
        left.v[1] = who.announced.line.terminal();
        b.cited.push_back({who.previous_at, left, Cause::PersonPrevious});
    }
    return broken(out, b);
}

bool CountModel::stuck(const TraceLine &line, long long at, Breach *out) {
    (void)at; // the window ends with this line, whatever its number
    const int p = line.person(), i = line.terminal();
    const Person &who = people_[p];
    const Terminal &s = terminals_[i];
    const bool empty = line.kind == LineKind::StuckEmpty;
    // No saturated line counted the person while it was unchecked: if it
    // still is, none since its line did; if it was freed, none before the
    // latest time its terminal's persons were freed (at or after its own).
    unsigned mark = who.saturated_mark;
    if (still_unchecked(who, i))
        mark = s.saturated;
    else if (who.unchecked >= 0)
        mark = s.saturated_when_freed;
    checked(p);
    if (s.saturated != mark) {
        Breach b(Rule::StuckAfterSaturated);
        b.terminal = i;
        b.cited = {s.last_saturated.as(Cause::Saturated), who.announced.as(Cause::Announced)};
        b.cited.front().blamed = true;
        return broken(out, b);
    }
    // The person's own move comes after this line, so it was not done at
    // any moment of the window: one take (return) fewer among those pending.
    const Range own = empty ? Range{1, 0} : Range{0, -1};
    const Range counts = window(i, who.announced.number, own);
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
    b.cited = {who.announced.as(Cause::Announced)};
    // A rack-empty line claims fewer bikes than the terminal held, a
    // rack-full one more; a count printed says which itself.
    blame(b, i,
          rule == Rule::StuckNotFull || (rule == Rule::StuckCount && line.bikes() > counts.hi));
    return broken(out, b);
}

} // namespace tracecheck
