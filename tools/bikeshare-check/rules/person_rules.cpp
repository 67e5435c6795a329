/*
 * Follows each person through the cycle Standing, Getting, Riding, Putting and back to Standing,
 * with Stopped at the end, and decides whether a trace line fits it. check() tests a line against
 * the person's record and changes nothing; commit() then moves the record on and adds the line's
 * effect to the terminal ledger. commit() repeats none of the tests, so it must get only lines
 * that check() has accepted, once each and in trace order.
 */
#include "person_rules.h"

namespace tracecheck {

PersonRules::PersonRules(const Params &params)
    : params_(params), people_(static_cast<std::size_t>(params.persons)) {}

PersonProgress PersonRules::progress(int person) const {
    const State &s = people_[person];
    return {s.phase, s.stuck, s.terminal, s.trips, params_.trip_quota()};
}

int PersonRules::first_unstopped() const {
    for (std::size_t p = 0; p < people_.size(); ++p)
        if (people_[p].phase != Phase::Stopped)
            return static_cast<int>(p);
    return -1;
}

// Looks at the numbers of the line alone, without the person's record. A stop line names no
// terminal, so that test skips it. Both ends of a range are allowed: with 10 slots, 0 and 10 pass
// and 11 breaks the rule.
bool PersonRules::check_counts(const TraceLine &line, Breach *out) const {
    const int n = params_.terminals, s = params_.slots;
    if (line.kind != LineKind::Stop && (line.terminal() < 1 || line.terminal() > n))
        return broken(out, Breach(Rule::PersonTerminalOutOfRange));
    bool stuck = line.kind == LineKind::StuckEmpty || line.kind == LineKind::StuckFull;
    if ((stuck || line.kind == LineKind::Get || line.kind == LineKind::Put) &&
        (line.bikes() < 0 || line.bikes() > s))
        return broken(out, Breach(Rule::PersonBikesOutOfRange));
    if ((line.kind == LineKind::Get || line.kind == LineKind::Put) &&
        (line.sem_value() < 0 || line.sem_value() > s))
        return broken(out, Breach(Rule::PersonSemaphoreOutOfRange));
    return true;
}

bool PersonRules::check(const TraceLine &line, Breach *out) const {
    const int p = line.person();
    // Has to come first, because the number is an index into people_ below.
    if (p < 0 || p >= params_.persons)
        return broken(out, Breach(Rule::PersonUnknown));
    if (!check_counts(line, out))
        return false;
    const State &s = people_[p];
    const int at = line.terminal();
    // Every verdict below says where the person is in its trips.
    auto fails = [&](Rule rule) {
        Breach b(rule);
        b.person = p;
        b.progress = progress(p);
        return broken(out, b);
    };
    if (s.phase == Phase::Stopped)
        return fails(Rule::PersonAfterStop);
    switch (line.kind) {
    case LineKind::Get:
        if (s.phase != Phase::Standing)
            return fails(Rule::PersonUnexpectedLine);
        // With a quota of 2, a third (GET) finds trips at 2 and fails; with a quota of 0 even the
        // first one does.
        if (s.trips == params_.trip_quota())
            return fails(Rule::PersonExtraTrip);
        if (s.terminal != 0 && at != s.terminal)
            return fails(Rule::PersonWrongStart);
        return true;
    case LineKind::StuckEmpty:
    case LineKind::StuckFull: {
        Phase waiting = line.kind == LineKind::StuckEmpty ? Phase::Getting : Phase::Putting;
        if (s.phase != waiting || at != s.terminal)
            return fails(Rule::PersonUnexpectedLine);
        // The (GET) and (PUT) lines clear the flag, so one trip may have a STUCK line in each of
        // its two waits.
        if (s.stuck)
            return fails(Rule::PersonSecondStuck);
        return true;
    }
    case LineKind::LeaveByBike:
        if (s.phase != Phase::Getting || at != s.terminal)
            return fails(Rule::PersonUnexpectedLine);
        return true;
    case LineKind::Put:
        if (s.phase != Phase::Riding)
            return fails(Rule::PersonUnexpectedLine);
        // During the ride the record still holds the terminal where the bike was taken.
        if (at == s.terminal)
            return fails(Rule::PersonRideBack);
        return true;
    case LineKind::LeaveByFoot:
        if (s.phase != Phase::Putting || at != s.terminal)
            return fails(Rule::PersonUnexpectedLine);
        return true;
    default: // Stop
        if (s.phase != Phase::Standing)
            return fails(Rule::PersonUnexpectedLine);
        if (s.trips != params_.trip_quota())
            return fails(Rule::PersonEarlyStop);
        return true;
    }
}

void PersonRules::commit(const TraceLine &line, TerminalLedger &ledger) {
    State &s = people_[line.person()];
    const int at = line.terminal();
    switch (line.kind) {
    case LineKind::Get:
        s.phase = Phase::Getting;
        s.stuck = false;
        s.terminal = at;
        ++ledger.at(at).getting;
        break;
    case LineKind::StuckEmpty:
        s.stuck = true;
        ++ledger.at(at).stuck_empty;
        break;
    case LineKind::LeaveByBike:
        s.phase = Phase::Riding;
        // Undoes the increment made by the (GET) line at the same terminal, which check() has made
        // sure of.
        --ledger.at(at).getting;
        ++ledger.at(at).taken;
        break;
    case LineKind::Put:
        s.phase = Phase::Putting;
        s.stuck = false;
        s.terminal = at;
        ++ledger.at(at).putting;
        break;
    case LineKind::StuckFull:
        s.stuck = true;
        ++ledger.at(at).stuck_full;
        break;
    case LineKind::LeaveByFoot:
        // The terminal stays as it is, which holds the next (GET) to the place where this trip
        // ended.
        s.phase = Phase::Standing;
        --ledger.at(at).putting;
        ++ledger.at(at).returned;
        ++s.trips;
        ++trips_made_;
        break;
    default: // Stop
        s.phase = Phase::Stopped;
        break;
    }
}

} // namespace tracecheck
