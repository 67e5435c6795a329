#include "count_model.h"

#include "line_words.h"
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

// "a and b", or whichever is not empty.
std::string joined_nonempty(const std::string &a, const std::string &b) {
    if (a.empty() || b.empty())
        return a + b;
    return a + " and " + b;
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

std::string CountModel::pending(int i, bool takes) const {
    std::vector<std::string> who;
    std::vector<long long> lines;
    int n = 0;
    for (std::size_t p = 0; p < people_.size(); ++p) {
        const Person &q = people_[p];
        if (q.waits_at != i || q.takes != takes)
            continue;
        if (++n <= 3) {
            who.push_back(std::to_string(p));
            lines.push_back(q.announced_at);
        }
    }
    if (n == 0)
        return "";
    std::string out = (n == 1 ? "person " : "persons ");
    for (std::size_t k = 0; k < who.size(); ++k)
        out += (k == 0 ? "" : k + 1 == who.size() && n <= 3 ? " and " : ", ") + who[k];
    if (n > 3)
        out += message(" and ", n - 3, " more");
    return message(out, " (", lines_named(lines), n > 3 ? ", among others" : "", ")");
}

std::string CountModel::truck_previous() const {
    return last_truck_line_ > 0 ? message("its previous line (line ", last_truck_line_, ")")
                                : std::string("the start");
}

std::string CountModel::truck_words(int i) const {
    const Range truck = truck_now(i);
    const std::string since = "since " + truck_previous();
    if (obligation_.active && obligation_.terminal != i)
        return message("the truck cannot have moved bikes there: line ", obligation_.since,
                       " showed counts that only its visit in progress at terminal ",
                       obligation_.terminal, " can explain");
    if (truck.lo == 0 && truck.hi == 0)
        return "the truck cannot have moved bikes there " + since;
    // "from 1 to 3 bikes", "exactly 2 bikes", "up to 4 bikes".
    auto amount = [](long long least, long long most) {
        if (least == most)
            return "exactly " + bikes(most);
        if (least > 0)
            return message("from ", least, " to ", bikes(most));
        return "up to " + bikes(most);
    };
    std::string out = "the truck " + since + " may have ";
    if (truck.lo < 0)
        out += "removed " + amount(std::max(0LL, -truck.hi), -truck.lo);
    if (truck.lo < 0 && truck.hi > 0)
        out += " or ";
    if (truck.hi > 0)
        out += "added " + amount(std::max(0LL, truck.lo), truck.hi);
    return out + " there";
}

std::string CountModel::explain(int i, bool with_truck, const char *moves) const {
    const TerminalTally &t = ledger_.at(i);
    const Terminal &s = terminals_[i];
    std::string out = message(moves, " leave ", bikes(ledger_.settled(i)), " there");
    if (s.changed_at > 0)
        out += message(" (the latest line about it is line ", s.changed_at, ")");
    if (t.getting > 0)
        out += message("; ", pending(i, true), t.getting == 1 ? " has" : " have",
                       " printed (GET) there and not left by bike yet, so ",
                       t.getting == 1 ? "its take" : "their takes", " may be done or not");
    if (s.fg > 0)
        out += message(" (the counts shown since make at least ", s.fg, " done)");
    if (t.putting > 0)
        out += message("; ", pending(i, false), t.putting == 1 ? " has" : " have",
                       " printed (PUT) there and not left by foot yet, so ",
                       t.putting == 1 ? "its return" : "their returns", " may be done or not");
    if (s.fu > 0)
        out += message(" (the counts shown since make at least ", s.fu, " done)");
    if (t.getting == 0 && t.putting == 0)
        out += "; no person is taking or returning a bike there";
    if (with_truck) {
        out += "; " + truck_words(i);
        const Range truck = truck_now(i);
        if (truck.lo < 0 && truck.hi <= 0)
            out += ", and cannot have added any";
        if (truck.hi > 0 && truck.lo >= 0)
            out += ", and cannot have removed any";
    }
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

void CountModel::oblige(int i, bool adds, long long min, long long at, const TraceLine &shown) {
    if (obligation_.active && obligation_.min >= min)
        return;
    // truck_now(i) lets the visit move only where and in the direction an
    // active obligation allows, so a new one can only raise its minimum.
    obligation_ = {true, i, adds, static_cast<int>(min), at, shown};
}

std::string CountModel::owed() const {
    const Obligation &o = obligation_;
    return message("a run prints line ", o.since, " (", quoted(o.shown), ") only if the truck's ",
                   "visit in progress at terminal ", o.terminal, " had already ",
                   o.adds ? "added" : "removed", " at least ", bikes(o.min), " there");
}

bool CountModel::normalize(int i, long long at, const TraceLine &cause, std::string *err) {
    Terminal &s = terminals_[i];
    const long long base = ledger_.settled(i), slots = params_.slots;
    const Range t = truck_now(i);
    const Range r = raw(i);
    // 0 <= r + t <= S at every moment.
    const long long tl = std::max(t.lo, -r.hi), th = std::min(t.hi, slots - r.lo);
    if (tl > th) {
        const bool below = r.hi + t.hi < 0;
        return broken(err,
                      message(describe(cause), ", but then terminal ", i, " would hold ",
                              below ? "fewer than 0 bikes: a take there found no bike"
                                    : message("more bikes than its ", slots,
                                              " slots: a return there found no free slot"),
                              ", since ",
                              explain(i, true, "the moves reported so far, this one included,")));
    }
    if (tl >= 1)
        oblige(i, true, tl, at, cause);
    if (th <= -1)
        oblige(i, false, -th, at, cause);
    // A take needs a bike there, a return a free slot: returns (takes) that
    // must be done for the count to stay in range.
    s.fu = static_cast<int>(std::max<long long>(s.fu, s.fg - th - base));
    s.fg = static_cast<int>(std::max<long long>(s.fg, base + s.fu + tl - slots));
    return true;
}

bool CountModel::snapshot(const TraceLine &line, Range t, long long at, std::string *err) {
    const int i = line.terminal(), shown = line.bikes(), waiting = line.waiting();
    Terminal &s = terminals_[i];
    const TerminalTally &tally = ledger_.at(i);
    const long long base = ledger_.settled(i), up = tally.putting, gp = tally.getting;
    const long long k = shown - base;
    const long long klo = s.fu - gp + t.lo, khi = up - s.fg + t.hi;
    if (shown < 0 || shown > params_.slots)
        return broken(err, message(subject(line), " shows ", bikes(shown), " parked, but it has ",
                                   params_.slots, " slots"));
    if (k < klo || k > khi)
        return broken(
            err,
            message(subject(line), " shows ", bikes(shown), " parked, but a run could show ",
                    count_range(std::max(0LL, base + klo),
                                std::min<long long>(params_.slots, base + khi), "bike", "bikes"),
                    " there: ", explain(i, is_person_line(line.kind))));
    const long long fu = std::max<long long>(s.fu, k + s.fg - t.hi);
    const long long fg = std::max<long long>(s.fg, s.fu - k + t.lo);
    const long long tl = std::max(t.lo, k - up + s.fg), th = std::min(t.hi, k - s.fu + gp);
    s.fu = static_cast<int>(fu);
    s.fg = static_cast<int>(fg);
    if (tl >= 1)
        oblige(i, true, tl, at, line);
    if (th <= -1)
        oblige(i, false, -th, at, line);
    // Persons are counted waiting from after their STUCK check until their
    // move is done.
    const long long countable = up + gp - fu - fg;
    if (waiting < 0 || waiting > countable) {
        const std::string shows = message(subject(line), " shows ",
                                          count_of(waiting, "person", "persons"), " waiting, but ");
        if (waiting < 0)
            return broken(err, shows + "a count of persons is never below 0");
        std::string who = joined_nonempty(pending(i, true), pending(i, false));
        if (up + gp == 0)
            return broken(err, shows + message("a run could show only 0 there: no person has "
                                               "printed (GET) or (PUT) there and not left yet"));
        if (fu + fg == 0)
            return broken(err, shows + message("a run could show at most ", countable,
                                               " there: only ", who,
                                               " printed (GET) or (PUT) "
                                               "there and did not leave yet"));
        return broken(err,
                      shows + message("a run could show at most ", countable, " there: of ", who,
                                      ", who printed (GET) or (PUT) there and did not "
                                      "leave yet, at least ",
                                      count_of(fu + fg, "has", "have"),
                                      " taken or returned a bike already, as the counts "
                                      "shown since make plain, and a person counts as "
                                      "waiting only until then"));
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
        // The words of both verdicts: when the value was read, what the
        // terminal held then, and how many moves could be under way.
        auto why = [&] {
            const std::string since = from > 0
                                          ? message("after its previous line (line ", from, ")")
                                          : std::string("after the start");
            const std::string by =
                most_busy == 0
                    ? std::string("by the truck alone")
                    : message("by the truck or ", count_of(most_busy, "person", "persons"),
                              " between a (GET) or (PUT) line there and leaving");
            return message("the person read it ", since, ", and meanwhile terminal ", i, " held ",
                           count_range(counts.lo, counts.hi, "bike", "bikes"), ", with at most ",
                           count_of(in_flight, "slot or bike", "slots or bikes"),
                           " there claimed by a move not done yet (", by, ")");
        };
        if (get && (slots - val < counts.lo || slots - val > counts.hi + in_flight))
            return broken(err, message(subject(line), " shows ",
                                       count_of(val, "free slot", "free slots"),
                                       " (semslotsFree_val), but a run could show ",
                                       count_range(std::max(0LL, slots - counts.hi - in_flight),
                                                   slots - counts.lo, "free slot", "free slots"),
                                       " there: ", why()));
        if (!get && (val > counts.hi || val < counts.lo - in_flight))
            return broken(err, message(subject(line), " shows ",
                                       count_of(val, "unclaimed bike", "unclaimed bikes"),
                                       " (semBikeFree_val), but a run could show ",
                                       count_range(std::max(0LL, counts.lo - in_flight), counts.hi,
                                                   "unclaimed bike", "unclaimed bikes"),
                                       " there: ", why()));
    }
    return true;
}

bool CountModel::person_snapshot(const TraceLine &line, long long at, std::string *err) {
    return snapshot(line, truck_now(line.terminal()), at, err);
}

void CountModel::announced(const TraceLine &line, long long at) {
    Person &who = people_[line.person()];
    who.announced_at = at;
    who.saturated_mark = terminals_[line.terminal()].saturated;
    who.waits_at = line.terminal();
    who.takes = line.kind == LineKind::Get;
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
                         ", after the person's ", empty ? "(GET)" : "(PUT)", " line (line ",
                         who.announced_at, "), counted as waiting every person there who had not ",
                         "taken or returned a bike yet, this one included, and a person counts "
                         "itself waiting only after its STUCK check: a run could not print this "
                         "STUCK line after line ",
                         s.last_saturated));
    // The person's own move comes after this line, so it was not done at
    // any moment of the window: one take (return) fewer among those pending.
    Range counts{};
    int most_busy = 0;
    const Range own = empty ? Range{1, 0} : Range{0, -1};
    window(i, who.announced_at, counts, most_busy, own);
    // Built only for a verdict: STUCK lines are common.
    auto since = [&] {
        return message("since the person's ", empty ? "(GET)" : "(PUT)", " line (line ",
                       who.announced_at, ") terminal ", i, " held ",
                       count_range(counts.lo, counts.hi, "bike", "bikes"));
    };
    if (empty && counts.lo > 0)
        return broken(err, message("person ", p, " is STUCK at terminal ", i,
                                   ": rack empty, but a run prints that only after reading 0 bikes "
                                   "there, and ",
                                   since()));
    if (!empty && counts.hi < params_.slots)
        return broken(err,
                      message("person ", p, " is STUCK at terminal ", i,
                              ": rack full, but a run prints that only after reading ",
                              bikes(params_.slots), " there (every slot taken), and ", since()));
    if (line.bikes() < counts.lo || line.bikes() > counts.hi)
        return broken(err, message("person ", p, " is STUCK at terminal ", i, " with ",
                                   bikes(line.bikes()), ", but a run could show ",
                                   count_range(counts.lo, counts.hi, "bike", "bikes"),
                                   " there: ", since()));
    return true;
}

void CountModel::person_leaves(const TraceLine &line, long long at) {
    const int i = line.terminal();
    before_change(i, at);
    Terminal &s = terminals_[i];
    people_[line.person()].waits_at = 0;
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
    auto passes = [&](const std::string &rule) {
        return message(describe(cause), ", so the truck passed terminal ", j,
                       " without a line since ", truck_previous(), ", holding ", bikes(load),
                       "; but with that load it passes a terminal without a line only if it ", rule,
                       ": ", explain(j, false));
    };
    if (load == 0) {
        if (!s.low)
            return broken(err, passes(message("reads fewer than ", bikes(slots - 1),
                                              " there (else it removes), and all that time "
                                              "terminal ",
                                              j, " held at least ", bikes(slots - 1))));
    } else if (load >= 4) {
        if (!s.two)
            return broken(err, passes(message("reads 2 bikes or more there (else it adds), and "
                                              "all that time terminal ",
                                              j, " held at most 1 bike")));
    } else if (!s.two_after_low) {
        return broken(err, passes(message("reads at most ", bikes(slots - 2),
                                          " there (else it removes) and then 2 or more (else it "
                                          "adds), and terminal ",
                                          j, " never held so few and then so many")));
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
        return broken(err, message(describe(line), ", but ", owed(), "; this is the truck's next ",
                                   "line, and it reports another visit: either this line or line ",
                                   obligation_.since, " is not what a run prints"));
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
            return broken(err, message(describe(line), ", but the truck removes (even 0 bikes) ",
                                       "only after reading at least ", bikes(params_.slots - 1),
                                       " there, and since ", truck_previous(), " terminal ", b,
                                       " never held as many: ", explain(b, false)));
    } else {
        // With S = 2 and at most 3 on board, a count of 1 makes the truck
        // remove; it adds only after reading 0.
        const bool two_slots = params_.slots < 3 && load <= 3;
        const long long most = two_slots ? 0 : 1;
        const long long seen = two_slots ? s.le_s2_seen : s.le1_seen;
        const bool possible = (!c.empty() && c.lo <= most) || seen >= from;
        if (!possible)
            return broken(err, message(describe(line), ", but the truck adds (even 0 bikes) only ",
                                       "after reading ", most == 0 ? "0 bikes" : "at most 1 bike",
                                       " there",
                                       two_slots ? " (with 2 slots, 1 bike makes it remove)" : "",
                                       ", and since ", truck_previous(), " terminal ", b,
                                       " never held as few: ", explain(b, false)));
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
                          " since the truck's ", truck_previous().substr(4),
                          ", so nothing could change its count or claim its ",
                          adds ? "slots" : "bikes", ", and the truck goes on ",
                          adds ? "adding while the terminal holds 1 bike or none and it has one"
                               : message("removing while the terminal holds ", slots - 1,
                                         " bikes or more and it holds 3 or fewer")));
}

bool CountModel::truck_snapshot(const TraceLine &line, long long at, std::string *err) {
    return snapshot(line, Range{0, 0}, at, err);
}

bool CountModel::truck_elsewhere(const TraceLine &line, long long at, std::string *err) {
    (void)at;
    if (obligation_.active)
        return broken(err, message(describe(line), ", but ", owed(), "; the truck ends its visit ",
                                   "there with a line before any other, and no truck line ",
                                   "reported it: either line ", obligation_.since,
                                   " or a truck line is missing or wrong"));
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
