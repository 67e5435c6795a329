#include "person_rules.h"

#include "message.h"

namespace tracecheck {

namespace {

const char *what_line(LineKind kind) {
    switch (kind) {
    case LineKind::Get:
        return "a (GET) line";
    case LineKind::StuckEmpty:
        return "a rack-empty STUCK line";
    case LineKind::LeaveByBike:
        return "a \"leaves by bike\" line";
    case LineKind::Put:
        return "a (PUT) line";
    case LineKind::StuckFull:
        return "a rack-full STUCK line";
    case LineKind::LeaveByFoot:
        return "a \"leaves by foot\" line";
    default:
        return "a stop line";
    }
}

} // namespace

PersonRules::PersonRules(const Params &params)
    : params_(params), people_(static_cast<std::size_t>(params.persons)) {}

std::string PersonRules::expected_next(int person) const {
    const State &s = people_[person];
    switch (s.phase) {
    case Phase::Standing:
        if (s.trips == params_.trip_quota())
            return "its stop line";
        if (s.terminal == 0)
            return "its first (GET) line";
        return message("its (GET) line at terminal ", s.terminal);
    case Phase::Getting:
        return message("\"person ", person, " leaves terminal ", s.terminal, " by bike\"",
                       s.stuck ? "" : " or a rack-empty STUCK line there");
    case Phase::Riding:
        return message("its (PUT) line at a terminal other than ", s.terminal);
    case Phase::Putting:
        return message("\"person ", person, " leaves terminal ", s.terminal, " by foot\"",
                       s.stuck ? "" : " or a rack-full STUCK line there");
    case Phase::Stopped:
        break;
    }
    return "nothing more";
}

std::string PersonRules::progress(int person) const {
    const State &s = people_[person];
    std::string done = message("has made ", s.trips, " of ", params_.trip_quota(), " trips");
    switch (s.phase) {
    case Phase::Standing:
        return done + (s.terminal ? message(" and stands at terminal ", s.terminal) : "");
    case Phase::Getting:
        return done + message(" and waits for a bike at terminal ", s.terminal);
    case Phase::Riding:
        return done + message(" and rides from terminal ", s.terminal);
    case Phase::Putting:
        return done + message(" and waits for a slot at terminal ", s.terminal);
    case Phase::Stopped:
        break;
    }
    return "has stopped";
}

int PersonRules::first_unstopped() const {
    for (std::size_t p = 0; p < people_.size(); ++p)
        if (people_[p].phase != Phase::Stopped)
            return static_cast<int>(p);
    return -1;
}

bool PersonRules::check_counts(const TraceLine &line, std::string *err) const {
    const int n = params_.terminals, s = params_.slots;
    if (line.kind != LineKind::Stop && (line.terminal() < 1 || line.terminal() > n))
        return broken(err, message("person ", line.person(), " at terminal ", line.terminal(),
                                   ", but street terminals are numbered 1 to ", n));
    bool stuck = line.kind == LineKind::StuckEmpty || line.kind == LineKind::StuckFull;
    if ((stuck || line.kind == LineKind::Get || line.kind == LineKind::Put) &&
        (line.bikes() < 0 || line.bikes() > s))
        return broken(err,
                      message("person ", line.person(), "'s line at terminal ", line.terminal(),
                              " shows ", line.bikes(), " bikes, but ",
                              line.bikes() < 0 ? "a count of bikes is never below 0"
                                               : message("a terminal has only ", s, " slots")));
    if (line.kind == LineKind::Get || line.kind == LineKind::Put) {
        if (line.sem_value() < 0 || line.sem_value() > s)
            return broken(err,
                          message("person ", line.person(), "'s line at terminal ", line.terminal(),
                                  " shows semaphore value ", line.sem_value(), ", but ",
                                  line.sem_value() < 0
                                      ? "a semaphore's value is never below 0"
                                      : message("a terminal of ", s, " slots has at most ", s,
                                                line.kind == LineKind::Get ? " free slots"
                                                                           : " unclaimed bikes")));
    }
    return true;
}

bool PersonRules::check(const TraceLine &line, std::string *err) const {
    const int p = line.person();
    if (p < 0 || p >= params_.persons)
        return broken(err, message("person ", p, " does not exist: persons are numbered 0 to ",
                                   params_.persons - 1));
    if (!check_counts(line, err))
        return false;
    const State &s = people_[p];
    const int at = line.terminal();
    if (s.phase == Phase::Stopped)
        return broken(err,
                      message("person ", p, ": ", what_line(line.kind), " after its stop line"));

    auto unexpected = [&] {
        return broken(err, message("person ", p, ": ", what_line(line.kind),
                                   line.kind == LineKind::Stop ? "" : message(" at terminal ", at),
                                   ", but expected ", expected_next(p)));
    };
    switch (line.kind) {
    case LineKind::Get:
        if (s.phase != Phase::Standing)
            return unexpected();
        if (s.trips == params_.trip_quota())
            return broken(err, message("person ", p, " starts trip ", s.trips + 1,
                                       " but makes exactly ", params_.trip_quota(), " (TRIPS)"));
        if (s.terminal != 0 && at != s.terminal)
            return broken(err, message("person ", p, " starts from terminal ", at,
                                       " but its last trip ended at terminal ", s.terminal));
        return true;
    case LineKind::StuckEmpty:
    case LineKind::StuckFull: {
        Phase waiting = line.kind == LineKind::StuckEmpty ? Phase::Getting : Phase::Putting;
        if (s.phase != waiting || at != s.terminal)
            return unexpected();
        if (s.stuck)
            return broken(err, message("person ", p, ": a second STUCK line at terminal ", at,
                                       " in one wait; it prints at most one"));
        return true;
    }
    case LineKind::LeaveByBike:
        if (s.phase != Phase::Getting || at != s.terminal)
            return unexpected();
        return true;
    case LineKind::Put:
        if (s.phase != Phase::Riding)
            return unexpected();
        if (at == s.terminal)
            return broken(
                err, message("person ", p, " arrives at terminal ", at,
                             ", the terminal it just left by bike; a ride ends at another one"));
        return true;
    case LineKind::LeaveByFoot:
        if (s.phase != Phase::Putting || at != s.terminal)
            return unexpected();
        return true;
    default: // Stop
        if (s.phase != Phase::Standing)
            return unexpected();
        if (s.trips != params_.trip_quota())
            return broken(err, message("person ", p, " stops after ", s.trips, " of ",
                                       params_.trip_quota(), " trips (TRIPS)"));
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
