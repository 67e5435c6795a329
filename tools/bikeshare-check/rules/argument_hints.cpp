#include "argument_hints.h"

#include <algorithm>
#include <map>

namespace tracecheck {

namespace {

// The arguments a rule's verdict depends on.
struct Depends {
    bool terminals = false, persons = false, trips = false, slots = false;
};

Depends depends_on(Rule rule) {
    Depends d;
    switch (rule) {
    case Rule::PersonTerminalOutOfRange:
    case Rule::TruckTerminalOutOfRange:
    case Rule::ReportOutOfOrder:
    case Rule::ReportWrongTerminal:
    case Rule::TotalTownMismatch:
    case Rule::EndsInReport:
        d.terminals = true;
        break;
    case Rule::PersonUnknown:
    case Rule::TruckWithoutPersons:
        d.persons = true;
        break;
    case Rule::PersonExtraTrip:
    case Rule::PersonEarlyStop:
    case Rule::PersonUnexpectedLine:
        d.trips = true;
        break;
    case Rule::EndBeforeStop:
    case Rule::EndsBeforeTruckEnd:
        d.persons = d.trips = true;
        break;
    case Rule::SilentPassEmpty:
    case Rule::SilentPassFull:
    case Rule::SilentPass:
    case Rule::TotalSumMismatch:
        d.terminals = d.slots = true;
        break;
    case Rule::PersonBikesOutOfRange:
    case Rule::PersonSemaphoreOutOfRange:
    case Rule::ReportBikesOutOfRange:
    case Rule::ReportCountMismatch:
    case Rule::CountOutOfBand:
    case Rule::CountAboveSlots:
    case Rule::CountShown:
    case Rule::SemaphoreFreeSlots:
    case Rule::SemaphoreUnclaimed:
    case Rule::StuckNotEmpty:
    case Rule::StuckNotFull:
    case Rule::StuckCount:
    case Rule::ObligationUnmet:
    case Rule::ObligationLeftOver:
    case Rule::RemoveThreshold:
    case Rule::AddThreshold:
    case Rule::TruckLoopStops:
    case Rule::ExactFigure:
    case Rule::ExactOtherLine:
    case Rule::ExactNextLine:
    case Rule::ExactNoLineNext:
        d.slots = true;
        break;
    default:
        break;
    }
    return d;
}

// What the lines need of each argument.
struct Needs {
    int terminals = 0; // the highest street terminal named
    int persons = 0;   // one past the highest person named
    int trips = 0;     // the most (GET) lines of one person
    // SLOTS - 2 as the first line about each terminal shows it, when that
    // line is a (GET) or (PUT) line, by how many terminals show it; and the
    // highest count or semaphore value any line shows.
    std::map<int, int> first_counts;
    int highest = 0;
};

Needs needs_of(std::span<const TraceLine> lines) {
    Needs n;
    std::map<int, int> gets;   // per person
    std::map<int, bool> known; // terminals some line was about
    for (const TraceLine &l : lines) {
        if (is_person_line(l.kind)) {
            n.persons = std::max(n.persons, l.person() + 1);
            if (l.kind == LineKind::Stop)
                continue;
            const bool first = !known[l.terminal()];
            known[l.terminal()] = true;
            n.terminals = std::max(n.terminals, l.terminal());
            if (l.kind == LineKind::Get || l.kind == LineKind::Put) {
                n.highest = std::max({n.highest, l.bikes(), l.sem_value()});
                if (first)
                    ++n.first_counts[l.bikes()];
                if (l.kind == LineKind::Get)
                    n.trips = std::max(n.trips, ++gets[l.person()]);
            } else if (l.kind == LineKind::StuckEmpty || l.kind == LineKind::StuckFull) {
                n.highest = std::max(n.highest, l.bikes());
            }
        } else if (l.kind == LineKind::TruckRemove || l.kind == LineKind::TruckAdd) {
            known[l.terminal()] = true;
            n.terminals = std::max(n.terminals, l.terminal());
            n.highest = std::max(n.highest, l.bikes());
        } else if (l.kind == LineKind::TerminalReport) {
            n.terminals = std::max(n.terminals, l.terminal());
            n.highest = std::max(n.highest, l.bikes());
        }
    }
    return n;
}

} // namespace

std::vector<Params> argument_candidates(Rule rule, const Params &given,
                                        std::span<const TraceLine> lines) {
    const Depends d = depends_on(rule);
    const Needs n = needs_of(lines);
    Params each = given; // every needed value at once
    std::vector<Params> out;
    auto add = [&](const Params &p) {
        const bool same = p.terminals == given.terminals && p.persons == given.persons &&
                          p.trip_quota() == given.trip_quota() && p.slots == given.slots;
        const bool seen = std::any_of(out.begin(), out.end(), [&](const Params &q) {
            return q.terminals == p.terminals && q.persons == p.persons &&
                   q.trip_quota() == p.trip_quota() && q.slots == p.slots;
        });
        if (!same && !seen && params_within_limits(p))
            out.push_back(p);
    };
    if (d.terminals && n.terminals > 0) {
        Params p = given;
        p.terminals = each.terminals = n.terminals;
        add(p);
    }
    if (d.persons) {
        Params p = given;
        p.persons = each.persons = n.persons;
        add(p);
    }
    if (d.trips) {
        Params p = given;
        p.trips = each.trips = n.trips;
        add(p);
    }
    if (d.slots && !n.first_counts.empty()) {
        // The count most terminals start from, if no line shows more bikes
        // or a higher value than a terminal of that many slots can.
        const auto most =
            std::max_element(n.first_counts.begin(), n.first_counts.end(),
                             [](const auto &a, const auto &b) { return a.second < b.second; });
        if (most->first + 2 >= n.highest) {
            Params p = given;
            p.slots = each.slots = most->first + 2;
            add(p);
        }
    }
    add(each);
    return out;
}

} // namespace tracecheck
