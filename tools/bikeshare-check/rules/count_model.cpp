#include "count_model.h"

#include "message.h"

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

// The line a rule is checked for, in words; built only for a message.
std::string describe(const TraceLine &l) {
    switch (l.kind) {
    case LineKind::Get:
        return message("person ", l.person(), " starts from terminal ", l.terminal());
    case LineKind::Put:
        return message("person ", l.person(), " arrives at terminal ", l.terminal());
    case LineKind::LeaveByBike:
        return message("person ", l.person(), " leaves terminal ", l.terminal(), " by bike");
    case LineKind::LeaveByFoot:
        return message("person ", l.person(), " leaves terminal ", l.terminal(), " by foot");
    case LineKind::TruckRemove:
        return message("truck removes ", l.moved(), " bikes at terminal ", l.terminal());
    case LineKind::TruckAdd:
        return message("truck adds ", l.moved(), " bikes at terminal ", l.terminal());
    case LineKind::TruckEnd:
        return "TRUCK end loop";
    default:
        return "(DEPOT) line";
    }
}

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
    return {base + s.fu - t.getting, base + t.putting - s.fg};
}

int CountModel::busy(int i) const {
    return ledger_.at(i).getting + ledger_.at(i).putting;
}

CountModel::Range CountModel::truck_now(int i) const {
    const long long load = truck_.load();
    const long long may_remove = load <= 3 ? 4 - load : 0;
    if (obligation_.active) {
        if (obligation_.terminal != i)
            return {0, 0};
        return obligation_.adds ? Range{obligation_.min, load}
                                : Range{-may_remove, -obligation_.min};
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
    const long long from = at_line(last_truck_line_);
    if (adds)
        return s.le1_seen >= from || (lo <= hi && lo <= 1);
    return s.high_seen >= from || (lo <= hi && hi >= params_.slots - 1);
}

CountModel::Range CountModel::truck_since_last_line(int i) const {
    Range t = truck_now(i);
    // An obligation holds from the line that set it on; before that line
    // the visit may have moved less, down to nothing.
    return {std::min(t.lo, 0LL), std::max(t.hi, 0LL)};
}

std::string CountModel::explain(int i, bool with_truck) const {
    const TerminalTally &t = ledger_.at(i);
    const Terminal &s = terminals_[i];
    Range truck = truck_now(i);
    std::string out = message(ledger_.settled(i), " after the moves reported so far, ", t.getting,
                              " takes and ", t.putting, " returns announced");
    if (s.fg > 0 || s.fu > 0)
        out += message(" (at least ", s.fg, " of the takes and ", s.fu, " of the returns done)");
    if (!with_truck)
        return out;
    if (truck.lo == 0 && truck.hi == 0)
        out += ", no truck visit in progress there";
    else
        out += message(", truck visit in progress may have moved ", truck.lo, "..", truck.hi);
    if (obligation_.active && obligation_.terminal != i)
        out += message(" (since line ", obligation_.since, " it must be at terminal ",
                       obligation_.terminal, ")");
    return out;
}

void CountModel::note_range(Terminal &s, Range r, long long moment, bool in_window) const {
    const long long slots = params_.slots;
    const long long lo = std::max(0LL, r.lo), hi = std::min(slots, r.hi);
    if (lo > hi)
        return;
    if (moment >= 0) {
        if (hi >= slots - 1)
            s.high_seen = moment;
        if (lo <= 1)
            s.le1_seen = moment;
        if (lo <= slots - 2)
            s.le_s2_seen = moment;
    }
    if (in_window) {
        const bool two = hi >= 2;
        s.low = s.low || lo <= slots - 2;
        s.two = s.two || two;
        s.two_after_low = s.two_after_low || (s.low && two);
    }
}

void CountModel::touch_epoch(int j) {
    Terminal &s = terminals_[j];
    if (s.epoch == epoch_)
        return;
    // The window since the truck's last line starts with the range that
    // lasted until then.
    s.epoch = epoch_;
    s.low = s.two = s.two_after_low = false;
    note_range(s, raw(j), -1, true);
}

namespace {

struct Clipped {
    long long lo, hi;
    bool empty() const { return lo > hi; }
};

} // namespace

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

bool CountModel::after_change(int i, long long line, const TraceLine &cause, std::string *err) {
    if (!normalize(i, line, cause, err))
        return false;
    Terminal &s = terminals_[i];
    touch_epoch(i);
    const Range r = raw(i);
    note_range(s, r, at_line(line), true);
    refresh_marks(i);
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

void CountModel::oblige(int i, bool adds, long long min, long long at) {
    if (obligation_.active && obligation_.min >= min)
        return;
    // truck_now(i) lets the visit move only where and in the direction an
    // active obligation allows, so a new one can only raise its minimum.
    obligation_ = {true, i, adds, static_cast<int>(min), at};
}

bool CountModel::normalize(int i, long long at, const TraceLine &cause, std::string *err) {
    Terminal &s = terminals_[i];
    const long long base = ledger_.settled(i), slots = params_.slots;
    const Range t = truck_now(i);
    const Range r = raw(i);
    // 0 <= r + t <= S at every moment.
    const long long tl = std::max(t.lo, -r.hi), th = std::min(t.hi, slots - r.lo);
    if (tl > th)
        return broken(err, message(describe(cause), ", but terminal ", i, " cannot then hold 0..",
                                   slots, " bikes: it holds ", std::max(r.lo + t.lo, -999999999LL),
                                   "..", r.hi + t.hi, " with ", explain(i)));
    if (tl >= 1)
        oblige(i, true, tl, at);
    if (th <= -1)
        oblige(i, false, -th, at);
    // A take needs a bike there, a return a free slot: returns (takes) that
    // must be done for the count to stay in range.
    s.fu = static_cast<int>(std::max<long long>(s.fu, s.fg - th - base));
    s.fg = static_cast<int>(std::max<long long>(s.fg, base + s.fu + tl - slots));
    return true;
}

bool CountModel::snapshot(int i, int bikes, int waiting, Range t, long long at, std::string *err) {
    Terminal &s = terminals_[i];
    const TerminalTally &tally = ledger_.at(i);
    const long long base = ledger_.settled(i), up = tally.putting, gp = tally.getting;
    const long long k = bikes - base;
    const long long klo = s.fu - gp + t.lo, khi = up - s.fg + t.hi;
    if (bikes < 0 || bikes > params_.slots)
        return broken(err, message("terminal ", i, " shows ", bikes, " bikes, outside 0..",
                                   params_.slots, " (SLOTS)"));
    if (k < klo || k > khi)
        return broken(err, message("terminal ", i, " shows ", bikes,
                                   " bikes, but the trace allows ", std::max(0LL, base + klo), "..",
                                   std::min<long long>(params_.slots, base + khi),
                                   " here: ", explain(i)));
    const long long fu = std::max<long long>(s.fu, k + s.fg - t.hi);
    const long long fg = std::max<long long>(s.fg, s.fu - k + t.lo);
    const long long tl = std::max(t.lo, k - up + s.fg), th = std::min(t.hi, k - s.fu + gp);
    s.fu = static_cast<int>(fu);
    s.fg = static_cast<int>(fg);
    if (tl >= 1)
        oblige(i, true, tl, at);
    if (th <= -1)
        oblige(i, false, -th, at);
    // Persons are counted waiting from after their STUCK check until their
    // move is done.
    const long long countable = up + gp - fu - fg;
    if (waiting < 0 || waiting > countable) {
        if (fu + fg == 0)
            return broken(
                err, message("terminal ", i, " shows ", waiting, " persons waiting, but only ",
                             up + gp, " persons have announced themselves there and not yet left"));
        return broken(
            err, message("terminal ", i, " shows ", waiting, " persons waiting, but of the ",
                         up + gp, " persons announced there and not yet left at least ", fu + fg,
                         " have already moved their bike, as the count shows, so at most ",
                         countable, " can be waiting"));
    }
    if (waiting == countable) {
        ++s.saturated;
        s.last_saturated = at;
    }
    return true;
}

bool CountModel::semaphore_read(const TraceLine &line, long long at, std::string *err) {
    (void)at; // the window ends with this line, whatever its number
    const int p = line.person(), i = line.terminal();
    const bool get = line.kind == LineKind::Get;
    const long long slots = params_.slots, val = line.sem_value();
    // What the truck's visit in progress can have moved by this line's
    // moment, given the count it shows; at the earlier read it had moved
    // something between nothing and that.
    const TerminalTally &tally = ledger_.at(i);
    const Terminal &s = terminals_[i];
    const long long k = line.bikes() - ledger_.settled(i);
    const Range t = truck_now(i);
    const Range t_at_line{std::max(t.lo, k - tally.putting + s.fg),
                          std::min(t.hi, k - s.fu + tally.getting)};
    Range counts{};
    int most_busy = 0;
    const long long from = people_[p].window_start;
    if (t_at_line.lo <= t_at_line.hi) {
        window(i, from, counts, most_busy, Range{0, 0}, &t_at_line);
        // Free slots are at most S minus the bikes parked, and fall short of
        // it only by the claims in flight: returns claimed but not yet
        // parked, takes done but not yet posted, and one by the truck.
        // Unclaimed bikes likewise, the other way round.
        const long long in_flight = most_busy + 1;
        auto since = [from] {
            return from > 0 ? message("its previous line (line ", from, ")")
                            : std::string("the start");
        };
        if (get && (slots - val < counts.lo || slots - val > counts.hi + in_flight))
            return broken(err, message("person ", p, " shows ", val, " free slots at terminal ", i,
                                       ", but since ", since(), " the terminal held ", counts.lo,
                                       "..", counts.hi, " bikes with at most ", in_flight,
                                       " claims in flight, which allows ",
                                       std::max(0LL, slots - counts.hi - in_flight), "..",
                                       slots - counts.lo));
        if (!get && (val > counts.hi || val < counts.lo - in_flight))
            return broken(err,
                          message("person ", p, " shows ", val, " unclaimed bikes at terminal ", i,
                                  ", but since ", since(), " the terminal held ", counts.lo, "..",
                                  counts.hi, " bikes with at most ", in_flight,
                                  " claims in flight, which allows ",
                                  std::max(0LL, counts.lo - in_flight), "..", counts.hi));
    }
    return true;
}

bool CountModel::person_snapshot(const TraceLine &line, long long at, std::string *err) {
    return snapshot(line.terminal(), line.bikes(), line.waiting(), truck_now(line.terminal()), at,
                    err);
}

void CountModel::announced(int person, int i, long long at) {
    people_[person].announced_at = at;
    people_[person].saturated_mark = terminals_[i].saturated;
}

bool CountModel::stuck(const TraceLine &line, long long at, std::string *err) {
    (void)at; // the window ends with this line, whatever its number
    const int p = line.person(), i = line.terminal();
    const Person &who = people_[p];
    const Terminal &s = terminals_[i];
    const bool empty = line.kind == LineKind::StuckEmpty;
    if (s.saturated != who.saturated_mark)
        return broken(
            err, message("person ", p, " is STUCK at terminal ", i, ", but line ", s.last_saturated,
                         " (after its line ", who.announced_at,
                         ") counted as waiting every person there whose move was not done, this "
                         "one included, and a person counts itself only after its STUCK check"));
    // The person's own move comes after this line, so it was not done at
    // any moment of the window: one take (return) fewer among those pending.
    Range counts{};
    int most_busy = 0;
    const Range own = empty ? Range{1, 0} : Range{0, -1};
    window(i, who.announced_at, counts, most_busy, own);
    if (empty && counts.lo > 0)
        return broken(err, message("person ", p, " is STUCK at terminal ", i,
                                   ": rack empty, but since its line ", who.announced_at,
                                   " the terminal held at least ", counts.lo, " bikes"));
    if (!empty && counts.hi < params_.slots)
        return broken(err, message("person ", p, " is STUCK at terminal ", i,
                                   ": rack full, but since its line ", who.announced_at,
                                   " the terminal held at most ", counts.hi, " bikes of ",
                                   params_.slots));
    if (line.bikes() < counts.lo || line.bikes() > counts.hi)
        return broken(err, message("person ", p, " is STUCK at terminal ", i, " with ",
                                   line.bikes(), " bikes, but since its line ", who.announced_at,
                                   " the terminal held ", counts.lo, "..", counts.hi));
    return true;
}

void CountModel::person_leaves(const TraceLine &line, long long at) {
    const int i = line.terminal();
    before_change(i, at);
    Terminal &s = terminals_[i];
    // The leaving person's move is done; once it is recorded it no longer
    // counts among the pending ones.
    if (line.kind == LineKind::LeaveByBike)
        s.fg = std::max(s.fg, 1) - 1;
    else
        s.fu = std::max(s.fu, 1) - 1;
}

bool CountModel::silent_pass(int j, const TraceLine &cause, std::string *err) {
    touch_epoch(j);
    const Terminal &s = terminals_[j];
    const int load = truck_.load();
    const long long slots = params_.slots;
    auto passes = [&] {
        return message(describe(cause), ", so the truck passed terminal ", j,
                       " with no line since line ", last_truck_line_, ", holding ", load,
                       " bikes, but ");
    };
    if (load == 0) {
        if (!s.low)
            return broken(err,
                          passes() + message("terminal ", j, " held at least ", slots - 1,
                                             " bikes throughout, so it would have removed some (",
                                             explain(j, false), ")"));
    } else if (load >= 4) {
        if (!s.two)
            return broken(
                err, passes() + message("terminal ", j,
                                        " held at most 1 bike throughout, so it would have added "
                                        "some (",
                                        explain(j, false), ")"));
    } else if (!s.two_after_low) {
        return broken(
            err, passes() + message("terminal ", j, " never held ", slots - 2,
                                    " bikes or fewer and then 2 or more, so it would have removed "
                                    "or added some (",
                                    explain(j, false), ")"));
    }
    return true;
}

bool CountModel::silent_passes(int from, int to, const TraceLine &cause, std::string *err) {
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
            if (!silent_pass(j, cause, err))
                return false;
    }
    return true;
}

bool CountModel::truck_visit(const TraceLine &line, long long at, std::string *err) {
    const int b = line.terminal(), moved = line.moved();
    const bool adds = line.kind == LineKind::TruckAdd;
    (void)at;
    if (obligation_.active &&
        (obligation_.terminal != b || obligation_.adds != adds || moved < obligation_.min))
        return broken(err,
                      message(describe(line), ", but since line ", obligation_.since, " terminal ",
                              obligation_.terminal, " needs the truck's visit in progress to have ",
                              obligation_.adds ? "added" : "removed", " at least ", obligation_.min,
                              " bikes there"));
    obligation_.active = false;

    // Terminals between the previous truck line and this one.
    if (!truck_.tour_open()) {
        if (!silent_passes(1, b - 1, line, err))
            return false;
    } else if (b > truck_.last_terminal()) {
        if (!silent_passes(truck_.last_terminal() + 1, b - 1, line, err))
            return false;
    } else {
        if (!silent_passes(truck_.last_terminal() + 1, params_.terminals, line, err))
            return false;
        if (!silent_passes(1, b - 1, line, err))
            return false;
    }

    // The test that chose the branch read the count before any move of
    // this visit, since the truck's previous line.
    const Terminal &s = terminals_[b];
    const Range r = raw(b);
    Clipped c{std::max(0LL, r.lo), std::min<long long>(params_.slots, r.hi)};
    const long long from = at_line(last_truck_line_);
    const int load = truck_.load();
    if (!adds) {
        const bool possible = (!c.empty() && c.hi >= params_.slots - 1) || s.high_seen >= from;
        if (!possible)
            return broken(err, message(describe(line), ", but since line ", last_truck_line_,
                                       " (the truck's previous line) terminal ", b,
                                       " never held as many as ", params_.slots - 1,
                                       " bikes: ", explain(b, false)));
    } else {
        // With S = 2 and at most 3 on board, a count of 1 makes the truck
        // remove; it adds only after reading 0.
        const bool two_slots = params_.slots < 3 && load <= 3;
        const long long most = two_slots ? 0 : 1;
        const long long seen = two_slots ? s.le_s2_seen : s.le1_seen;
        const bool possible = (!c.empty() && c.lo <= most) || seen >= from;
        if (!possible)
            return broken(err,
                          message(describe(line), ", but since line ", last_truck_line_,
                                  " (the truck's previous line) terminal ", b,
                                  " never held as few as ", most, " bikes: ", explain(b, false)));
    }
    return true;
}

bool CountModel::truck_stopped(const TraceLine &line, long long at, std::string *err) {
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
    window(i, last_truck_line_, counts, most_busy);
    if (most_busy > 0)
        return true;
    return broken(err,
                  message(describe(line), " and stops with ", c, c == 1 ? " bike" : " bikes",
                          " there and ", left, " on board, but no person was at terminal ", i,
                          " since the truck's previous line (line ", last_truck_line_,
                          "), so nothing could change its count or claim its ",
                          adds ? "slots" : "bikes", ", and the truck goes on ",
                          adds ? "adding while the terminal holds 1 bike or none and it has one"
                               : message("removing while the terminal holds ", slots - 1,
                                         " bikes or more and it holds 3 or fewer")));
}

bool CountModel::truck_snapshot(const TraceLine &line, long long at, std::string *err) {
    return snapshot(line.terminal(), line.bikes(), line.waiting(), Range{0, 0}, at, err);
}

bool CountModel::truck_elsewhere(const TraceLine &line, long long at, std::string *err) {
    (void)at;
    if (obligation_.active)
        return broken(err,
                      message(describe(line), ", but since line ", obligation_.since, " terminal ",
                              obligation_.terminal, " needs the truck's visit in progress to have ",
                              obligation_.adds ? "added" : "removed", " at least ", obligation_.min,
                              " bikes there, and no truck line reports that visit"));
    if (truck_.tour_open())
        return silent_passes(truck_.last_terminal() + 1, params_.terminals, line, err);
    if (line.kind != LineKind::TruckEnd)
        return silent_passes(1, params_.terminals, line, err);
    return true;
}

void CountModel::truck_line_done(long long at) {
    last_truck_line_ = at;
    ++epoch_;
}

} // namespace tracecheck
