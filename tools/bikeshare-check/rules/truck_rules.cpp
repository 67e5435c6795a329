#include "truck_rules.h"

#include "message.h"

namespace tracecheck {

TruckRules::TruckRules(const Params &params) : params_(params) {}

bool TruckRules::check(const TraceLine &line, std::string *err) const {
    if (params_.persons == 0)
        return broken(
            err, "a truck line in a run without persons; the truck ends before its first tour");
    if (line.moved() < 0)
        return broken(
            err, message("the truck moves ", line.moved(), " bikes; a move is never negative"));
    if (line.kind == LineKind::TruckRemove || line.kind == LineKind::TruckAdd)
        return check_terminal_move(line, err);
    return check_depot(line, err);
}

bool TruckRules::check_terminal_move(const TraceLine &line, std::string *err) const {
    const long long moved = line.moved(), left = line.left();
    const int at = line.terminal();
    const bool removes = line.kind == LineKind::TruckRemove;
    const char *verb = removes ? "removes" : "adds";
    if (at < 1 || at > params_.terminals)
        return broken(err,
                      message("truck ", verb, " bikes at terminal ", at,
                              ", but its tours visit street terminals 1 to ", params_.terminals));
    if (tour_open_ && at <= last_terminal_ && !silent_depot_stop())
        return broken(
            err, message("truck at terminal ", at, " after terminal ", last_terminal_,
                         " with no (DEPOT) line between, holding ", load_, " bikes with ", depot_,
                         " in the depot: a tour visits terminals in increasing order, and the "
                         "depot stop ending it would have ",
                         load_ > 2 ? "deposited" : "got", " bikes"));
    if (removes) {
        if (load_ > 3)
            return broken(err, message("truck removes bikes holding ", load_,
                                       "; it removes only with at most 3 on board"));
        if (load_ + moved > 4)
            return broken(err,
                          message("truck removes ", moved, " bikes holding ", load_,
                                  ", which makes ", load_ + moved, "; it never holds more than 4"));
    } else {
        if (load_ < 1)
            return broken(err,
                          "truck adds bikes holding none; it adds only with at least 1 on board");
        if (moved > load_)
            return broken(err, message("truck adds ", moved, " bikes holding only ", load_));
    }
    const long long expected = removes ? load_ + moved : load_ - moved;
    if (left != expected)
        return broken(err, message("truck shows ", left, " left in truck, expected ", expected,
                                   " (held ", load_, ", ", verb, " ", moved, ")"));
    return true;
}

bool TruckRules::check_depot(const TraceLine &line, std::string *err) const {
    const long long moved = line.moved(), shown = line.bikes(), left = line.left();
    const bool gets = line.kind == LineKind::DepotGet;
    if (line.terminal() != 0)
        return broken(err, message("(DEPOT) line at terminal ", line.terminal(),
                                   "; the depot is terminal 0"));
    if (line.waiting() != 0)
        return broken(err, message("(DEPOT) line shows ", line.waiting(),
                                   " persons waiting; persons never use the depot, expected 0"));
    if (moved < 1)
        return broken(
            err, message("(DEPOT) line moves ", moved, " bikes; a depot line moves at least 1"));
    long long now_load, now_depot;
    if (gets) {
        if (load_ > 1)
            return broken(err, message("truck gets bikes at the depot holding ", load_,
                                       "; it gets only with at most 1 on board"));
        if (moved > depot_)
            return broken(err,
                          message("truck gets ", moved, " bikes from a depot holding ", depot_));
        now_load = load_ + moved;
        now_depot = depot_ - moved;
        if (now_load > 2)
            return broken(err, message("truck gets ", moved, " bikes holding ", load_,
                                       ", which makes ", now_load, "; a get stops at 2"));
        if (now_load != 2 && now_depot != 0)
            return broken(err,
                          message("truck gets ", moved, " bikes holding ", load_,
                                  " and stops with ", now_load, " on board and ", now_depot,
                                  " in the depot; a get goes on until the truck holds 2 or the "
                                  "depot is empty"));
    } else {
        if (load_ <= 2)
            return broken(err, message("truck deposits bikes holding ", load_,
                                       "; it deposits only with more than 2 on board"));
        now_load = load_ - moved;
        now_depot = depot_ + moved;
        if (now_load != 2)
            return broken(err, message("truck deposits ", moved, " bikes holding ", load_,
                                       ", leaving ", now_load, "; a deposit leaves exactly 2"));
    }
    if (shown != now_depot)
        return broken(err, message("depot shows ", shown, " bikes, expected ", now_depot, " (held ",
                                   depot_, ", truck ", gets ? "got " : "deposited ", moved, ")"));
    if (left != now_load)
        return broken(err, message("truck shows ", left, " left in truck, expected ", now_load));
    return true;
}

void TruckRules::commit(const TraceLine &line, TerminalLedger &ledger) {
    const int moved = line.moved(), at = line.terminal();
    switch (line.kind) {
    case LineKind::TruckRemove:
    case LineKind::TruckAdd:
        if (!tour_open_ || at <= last_terminal_)
            ++tours_;
        tour_open_ = true;
        last_terminal_ = at;
        if (line.kind == LineKind::TruckRemove) {
            load_ += moved;
            ledger.at(at).removed += moved;
        } else {
            load_ -= moved;
            ledger.at(at).added += moved;
        }
        break;
    case LineKind::DepotGet:
        load_ += moved;
        depot_ -= moved;
        ++gets_;
        bikes_got_ += moved;
        tour_open_ = false;
        break;
    default: // DepotDeposit
        load_ -= moved;
        depot_ += moved;
        ++deposits_;
        bikes_deposited_ += moved;
        tour_open_ = false;
        break;
    }
}

bool TruckRules::check_end(std::string *err) const {
    if (tour_open_ && !silent_depot_stop())
        return broken(err, message("TRUCK end loop, but its last tour ended holding ", load_,
                                   " bikes with ", depot_,
                                   " in the depot and no (DEPOT) line; its depot stop would have ",
                                   load_ > 2 ? "deposited" : "got", " bikes"));
    return true;
}

TruckPending TruckRules::pending_at(int terminal) const {
    // A visit in progress belongs to the truck's next line. If the open tour
    // is already past this terminal and must end with a depot line, the next
    // visit of this terminal comes only after that line.
    if (params_.persons == 0 || (tour_open_ && terminal <= last_terminal_ && !silent_depot_stop()))
        return {};
    return {load_ <= 3 ? 4 - load_ : 0, load_};
}

} // namespace tracecheck
