/*
 * Replays the truck's lines, holding each to the load, depot count and tour position that the
 * earlier ones left. check only reads this state and commit only advances it, so commit must
 * follow once for a line that check accepted; the checker runs its count rules between the two. A
 * refused line yields a breach with the load and depot before it and the earlier lines its rule
 * rests on. The test at the truck's end and the bounds for its next visit read the same state.
 */
#include "truck_rules.h"

namespace tracecheck {

TruckRules::TruckRules(const Params &params) : params_(params) {}

namespace {

// Whether the rule rests on the load the truck holds, or on the depot's
// count, as the truck's earlier lines left them.
bool rests_on_load(Rule rule) {
    switch (rule) {
    case Rule::TruckTourOrder:
    case Rule::TruckRemovesOverThree:
    case Rule::TruckHoldsOverFour:
    case Rule::TruckAddsEmpty:
    case Rule::TruckAddsMoreThanHeld:
    case Rule::TruckLeftMismatch:
    case Rule::DepotGetOverOne:
    case Rule::DepotGetOverTwo:
    case Rule::DepotGetStopsEarly:
    case Rule::DepositAtTwoOrLess:
    case Rule::DepositLeavesNotTwo:
    case Rule::DepotLeftMismatch:
    case Rule::TruckEndsWithoutDepot:
        return true;
    default:
        return false;
    }
}
bool rests_on_depot(Rule rule) {
    // This rule rests on both: a get may stop short of 2 held only when the depot runs out.
    return rule == Rule::DepotGetMoreThanThere || rule == Rule::DepotCountMismatch ||
           rule == Rule::DepotGetStopsEarly;
}

} // namespace

// Starts from a fresh breach, so callers set extra fields such as expected in *out after this
// call, not before.
bool TruckRules::fails(Rule rule, Breach *out) const {
    Breach b(rule);
    b.load = load_;
    b.depot = depot_;
    for (const CitedLine *c : {&load_line_, &depot_line_}) {
        const bool rests = c == &load_line_ ? rests_on_load(rule) : rests_on_depot(rule);
        if (rests && c->number > 0) {
            b.cited.push_back(*c);
            b.cited.back().blamed = true;
        }
    }
    return broken(out, b);
}

bool TruckRules::check(const TraceLine &line, Breach *out) const {
    if (params_.persons == 0)
        return fails(Rule::TruckWithoutPersons, out);
    // Zero passes here: a terminal line may move nothing, while check_depot asks for at least 1.
    if (line.moved() < 0)
        return fails(Rule::TruckNegativeMove, out);
    if (line.kind == LineKind::TruckRemove || line.kind == LineKind::TruckAdd)
        return check_terminal_move(line, out);
    return check_depot(line, out);
}

bool TruckRules::check_terminal_move(const TraceLine &line, Breach *out) const {
    const long long moved = line.moved(), left = line.left();
    const int at = line.terminal();
    const bool removes = line.kind == LineKind::TruckRemove;
    if (at < 1 || at > params_.terminals)
        return fails(Rule::TruckTerminalOutOfRange, out);
    // Within a tour terminal numbers must rise strictly. The same or a lower number is accepted
    // only when silent_depot_stop() allows a new tour without a depot line between.
    if (tour_open_ && at <= last_terminal_ && !silent_depot_stop()) {
        fails(Rule::TruckTourOrder, out);
        out->previous_terminal = last_terminal_;
        return false;
    }
    if (removes) {
        // A load of 4 is refused even if the line moves nothing. With 3 held, moving 1 gives 4 and
        // passes, moving 2 gives 5 and fails below.
        if (load_ > 3)
            return fails(Rule::TruckRemovesOverThree, out);
        if (load_ + moved > 4)
            return fails(Rule::TruckHoldsOverFour, out);
    } else {
        if (load_ < 1)
            return fails(Rule::TruckAddsEmpty, out);
        if (moved > load_)
            return fails(Rule::TruckAddsMoreThanHeld, out);
    }
    const long long expected = removes ? load_ + moved : load_ - moved;
    if (left != expected) {
        fails(Rule::TruckLeftMismatch, out);
        out->expected = expected;
        return false;
    }
    return true;
}

bool TruckRules::check_depot(const TraceLine &line, Breach *out) const {
    const long long moved = line.moved(), shown = line.bikes(), left = line.left();
    const bool gets = line.kind == LineKind::DepotGet;
    if (line.terminal() != 0)
        return fails(Rule::DepotNotTerminalZero, out);
    if (line.waiting() != 0)
        return fails(Rule::DepotWithPersons, out);
    if (moved < 1)
        return fails(Rule::DepotMovesNothing, out);
    // The lambda captures these by reference, so each branch must set both before calling leaves.
    long long now_load, now_depot;
    // A breach that names the load and depot the line would leave.
    auto leaves = [&](Rule rule) {
        fails(rule, out);
        out->load_after = static_cast<int>(now_load);
        out->depot_after = static_cast<int>(now_depot);
        return false;
    };
    // A get starts with 0 or 1 held and goes on to 2 or until the depot is empty. From load 0 and
    // depot 5, moving 2 passes and moving 1 stops early; from depot 1, moving 1 passes.
    if (gets) {
        if (load_ > 1)
            return fails(Rule::DepotGetOverOne, out);
        if (moved > depot_)
            return fails(Rule::DepotGetMoreThanThere, out);
        now_load = load_ + moved;
        now_depot = depot_ - moved;
        if (now_load > 2)
            return leaves(Rule::DepotGetOverTwo);
        if (now_load != 2 && now_depot != 0)
            return leaves(Rule::DepotGetStopsEarly);
    } else {
        // A deposit starts above 2 and must end at exactly 2, so a load of 4 moves 2.
        if (load_ <= 2)
            return fails(Rule::DepositAtTwoOrLess, out);
        now_load = load_ - moved;
        now_depot = depot_ + moved;
        if (now_load != 2)
            return leaves(Rule::DepositLeavesNotTwo);
    }
    // The line shows the depot after the move: a get of 2 from 5 must show 3.
    if (shown != now_depot) {
        fails(Rule::DepotCountMismatch, out);
        out->expected = now_depot;
        return false;
    }
    if (left != now_load) {
        fails(Rule::DepotLeftMismatch, out);
        out->expected = now_load;
        return false;
    }
    return true;
}

void TruckRules::commit(const TraceLine &line, long long number, TerminalLedger &ledger) {
    const int moved = line.moved(), at = line.terminal();
    // A line that moves nothing leaves the load's cause with the earlier line.
    if (moved > 0)
        load_line_ = {number, line, Cause::Replayed};
    if (line.kind == LineKind::DepotGet || line.kind == LineKind::DepotDeposit)
        depot_line_ = {number, line, Cause::Replayed};
    switch (line.kind) {
    case LineKind::TruckRemove:
    case LineKind::TruckAdd:
        // With a tour still open, a number that does not rise means check let a silent depot stop
        // through, so a new tour is counted.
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
        // last_terminal_ keeps its old value, so it counts only while tour_open_ is set.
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

bool TruckRules::check_end(Breach *out) const {
    if (tour_open_ && !silent_depot_stop())
        return fails(Rule::TruckEndsWithoutDepot, out);
    return true;
}

TruckPending TruckRules::pending_at(int terminal) const {
    // A visit in progress belongs to the truck's next line. If the open tour
    // is already past this terminal and must end with a depot line, the next
    // visit of this terminal comes only after that line.
    if (params_.persons == 0 || (tour_open_ && terminal <= last_terminal_ && !silent_depot_stop()))
        return {};
    // The most the next visit can remove, then add, under the limits in check_terminal_move: load
    // 3 gives 1 and 3, load 4 gives 0 and 4.
    return {load_ <= 3 ? 4 - load_ : 0, load_};
}

} // namespace tracecheck
