// What each step of the ProgramModel reads and writes of the shared state,
// for the exact search's demand rule: a thread's silent steps need to be
// taken before a line only if they touch what that line, or a step it
// depends on, touches (docs/exact-search.md, "Demanded steps").
#include "program_model.h"
#include "program_steps.h"

#include <algorithm>

namespace tracecheck {

namespace {

const std::uint8_t *bytes(const ProgramModel::Word *s) {
    return reinterpret_cast<const std::uint8_t *>(s);
}

using R = Resources;

// Whether a truck test at a terminal whose count stays within lo..hi until
// the next line can come out either way, with `load` on board: the remove
// test asks for slots - 1 or more with at most 3 on board, the add test for
// 1 or less with at least 1.
bool test_may_change(int load, int slots, int lo, int hi) {
    return (load <= 3 && lo < slots - 1 && hi >= slots - 1) || (load >= 1 && lo <= 1 && hi >= 2);
}
// Whether a visit may start there.
bool visit_may_start(int load, int slots, int lo, int hi) {
    return (load <= 3 && hi >= slots - 1) || (load >= 1 && lo <= 1);
}

} // namespace

void ProgramModel::person_footprints() {
    const int at_count = params_.terminals + 1;
    person_next_.resize(static_cast<std::size_t>((kDone + 1) * at_count));
    person_future_.resize(person_next_.size());
    for (int step = 0; step <= kDone; ++step)
        for (int at = 0; at < at_count; ++at) {
            // Terminal 0 stands for none: before a first trip, or after
            // the last.
            if (at == 0 && step != kStart && step < kStopLine)
                continue;
            person_next_[step * at_count + at] = person_next(step, at);
            person_future_[step * at_count + at] = person_future(step, at);
        }
}

bool ProgramModel::end_decidable(const std::uint8_t *b) const {
    for (int p = 0; p < params_.persons; ++p)
        if (b[person_at(p)] != kFinishing && b[person_at(p)] != kDone)
            return false;
    return true;
}

void ProgramModel::count_band(const std::uint8_t *b, int i, const std::vector<int> &takes,
                              const std::vector<int> &puts, int *lo, int *hi) const {
    const int c = b[parked_at(i)];
    *lo = std::max(0, c - takes[i]);
    *hi = std::min(params_.slots, c + puts[i]);
}

void ProgramModel::pending_moves(const std::uint8_t *b, std::vector<int> &takes,
                                 std::vector<int> &puts) const {
    takes.assign(static_cast<std::size_t>(params_.terminals) + 1, 0);
    puts.assign(takes.size(), 0);
    for (int p = 0; p < params_.persons; ++p) {
        const int step = b[person_at(p)], at = b[person_at(p) + 1];
        takes[at] += take_pending(step);
        puts[at] += put_pending(step);
    }
}

Footprint ProgramModel::person_next(int step, int at) const {
    Footprint f;
    switch (step) {
    case kStart:
        if (!options_.lazy_reads)
            for (int i = at ? at : 1; i <= (at ? at : params_.terminals); ++i)
                f.reads.add(R::kSlotSem, i);
        break;
    case kRiding:
        if (!options_.lazy_reads)
            for (int j = 1; j <= params_.terminals; ++j)
                if (j != at)
                    f.reads.add(R::kBikeSem, j);
        break;
    case kGetTest:
    case kGetStuckCount:
    case kPutTest:
    case kPutStuckCount:
        f.reads.add(R::kParked, at);
        break;
    case kGetAnnounce:
    case kPutAnnounce:
        f.writes.add(R::kWaiting, at);
        break;
    case kGetWait:
        f.reads.add(R::kBikeSem, at);
        f.writes.add(R::kBikeSem, at);
        break;
    case kPutWait:
        f.reads.add(R::kSlotSem, at);
        f.writes.add(R::kSlotSem, at);
        break;
    case kGetClaimed:
    case kPutClaimed:
        f.writes.add(R::kParked, at);
        f.writes.add(R::kWaiting, at);
        break;
    case kGetPost:
        f.writes.add(R::kSlotSem, at);
        break;
    case kPutPost:
        f.writes.add(R::kBikeSem, at);
        break;
    case kFinishing:
        f.writes.add_finished();
        break;
    default: // a printing step, or done
        break;
    }
    return f;
}

Footprint ProgramModel::next_footprint(const Word *s, int thread, bool thresholds) const {
    const std::uint8_t *b = bytes(s);
    if (thread < params_.persons) {
        const int me = person_at(thread);
        return person_next_[b[me] * (params_.terminals + 1) + b[me + 1]];
    }
    Footprint f;
    const int me = truck_at(), i = b[me + 1];
    switch (b[me]) {
    case kCheck:
        // Its outcome can change before the next line only if every person
        // is about to count itself finished or has.
        if (!thresholds || end_decidable(b))
            f.reads.add_finished();
        break;
    case kTest1:
    case kTest2: {
        bool matters = true;
        if (thresholds) {
            std::vector<int> takes, puts;
            pending_moves(b, takes, puts);
            int lo, hi;
            count_band(b, i, takes, puts, &lo, &hi);
            matters = test_may_change(b[me + 2], params_.slots, lo, hi);
        }
        if (matters)
            f.reads.add(R::kParked, i);
        break;
    }
    case kRemCheck:
    case kAddCheck:
        f.reads.add(R::kParked, i);
        break;
    case kRemTry:
        f.reads.add(R::kBikeSem, i);
        f.writes.add(R::kBikeSem, i);
        break;
    case kAddTry:
        f.reads.add(R::kSlotSem, i);
        f.writes.add(R::kSlotSem, i);
        break;
    case kRemClaimed:
    case kAddClaimed:
        f.writes.add(R::kParked, i);
        break;
    case kRemPost:
        f.writes.add(R::kSlotSem, i);
        break;
    case kAddPost:
        f.writes.add(R::kBikeSem, i);
        break;
    default: // the depot stop, a printing step, or ended
        break;
    }
    return f;
}

Footprint ProgramModel::person_future(int step, int at) const {
    Footprint f;
    // Each person's steps before its next line stay at its terminal, in
    // this order (a take's, from its test on; a put's likewise, with the
    // semaphores exchanged); a step's footprint includes every later one's.
    auto side = [&](int from, int test, R::Kind claimed, R::Kind posted) {
        if (from <= test)
            f.reads.add(R::kParked, at);
        if (from <= test + kGetAnnounce - kGetTest)
            f.writes.add(R::kWaiting, at);
        if (from <= test + kGetWait - kGetTest) {
            f.reads.add(claimed, at);
            f.writes.add(claimed, at);
        }
        if (from <= test + kGetClaimed - kGetTest) {
            f.writes.add(R::kParked, at);
            f.writes.add(R::kWaiting, at);
        }
        f.writes.add(posted, at);
    };
    switch (step) {
    case kGetTest:
    case kGetAnnounce:
    case kGetWait:
    case kGetClaimed:
    case kGetPost:
        side(step, kGetTest, R::kBikeSem, R::kSlotSem);
        break;
    case kPutTest:
    case kPutAnnounce:
    case kPutWait:
    case kPutClaimed:
    case kPutPost:
        side(step, kPutTest, R::kSlotSem, R::kBikeSem);
        break;
    default:
        // A read, a STUCK line's count, personsFinished: its only silent
        // step, if any.
        f = person_next(step, at);
        break;
    }
    return f;
}

Footprint ProgramModel::future_footprint(const Word *s, int thread, bool thresholds) const {
    const std::uint8_t *b = bytes(s);
    if (thread < params_.persons) {
        const int me = person_at(thread);
        return person_future_[b[me] * (params_.terminals + 1) + b[me + 1]];
    }
    Footprint f;
    const int me = truck_at(), step = b[me], i = b[me + 1], load = b[me + 2];
    if (truck_visiting(step)) {
        // The visit's loop, at terminal i, until its line.
        for (R *r : {&f.reads, &f.writes}) {
            r->add(R::kParked, i);
            r->add(R::kBikeSem, i);
            r->add(R::kSlotSem, i);
        }
        return f;
    }
    if (!truck_touring(step) || (step == kDepot && depot_line(load)))
        return f; // its next step prints, or it has ended
    // Touring: the tests of the terminals ahead in this tour, and, if the
    // depot stop prints nothing, the check and every terminal of the tours
    // after it; a visit may start wherever a test can let it.
    const bool tours_again = !depot_line(load);
    const int first = step == kCheck || step == kDepot ? 1 : i;
    std::vector<int> takes, puts;
    if (thresholds)
        pending_moves(b, takes, puts);
    for (int k = tours_again ? 1 : first; k <= params_.terminals; ++k) {
        bool reads = true, visits = true;
        if (thresholds) {
            int lo, hi;
            count_band(b, k, takes, puts, &lo, &hi);
            reads = test_may_change(load, params_.slots, lo, hi);
            visits = visit_may_start(load, params_.slots, lo, hi);
        }
        if (reads)
            f.reads.add(R::kParked, k);
        if (visits)
            for (R *r : {&f.reads, &f.writes}) {
                r->add(R::kParked, k);
                r->add(R::kBikeSem, k);
                r->add(R::kSlotSem, k);
            }
    }
    if ((step == kCheck || tours_again) && (!thresholds || end_decidable(b)))
        f.reads.add_finished();
    return f;
}

Footprint ProgramModel::print_footprint(const Word *s, int thread, const TraceLine *line) const {
    const std::uint8_t *b = bytes(s);
    Footprint f;
    // A line printed under terminal i's lock shows its count and waiting
    // figure; a pending read's range is widened by its semaphore.
    auto under_lock = [&](int i, bool pending, R::Kind sem) {
        if (i < 1 || i > params_.terminals)
            return;
        f.reads.add(R::kParked, i);
        f.reads.add(R::kWaiting, i);
        if (pending)
            f.reads.add(sem, i);
    };
    if (thread < params_.persons) {
        const int me = person_at(thread), step = b[me], at = b[me + 1];
        const bool lazy = options_.lazy_reads;
        switch (step) {
        case kStart:
        case kGetLine:
            if (line)
                under_lock(line->terminal(), lazy, R::kSlotSem);
            else
                for (int i = at ? at : 1; i <= (at ? at : params_.terminals); ++i)
                    under_lock(i, lazy, R::kSlotSem);
            break;
        case kRiding:
        case kPutLine:
            if (line)
                under_lock(line->terminal(), lazy, R::kBikeSem);
            else if (step == kPutLine)
                under_lock(at, false, R::kBikeSem);
            else
                for (int j = 1; j <= params_.terminals; ++j)
                    if (j != at)
                        under_lock(j, lazy, R::kBikeSem);
            break;
        default: // its other lines show what it alone knows
            break;
        }
        return f;
    }
    const int step = b[truck_at()];
    if (step == kRemLine || step == kAddLine)
        under_lock(b[truck_at() + 1], false, R::kParked);
    return f;
}

bool ProgramModel::may_print_next(const Word *s, const TraceLine &line) const {
    const std::uint8_t *b = bytes(s);
    if (is_person_line(line.kind)) {
        const int me = person_at(line.person()), step = b[me], at = b[me + 1];
        const int i = line.terminal();
        switch (line.kind) {
        case LineKind::Get:
            return (step == kStart || step == kGetLine) && (at == 0 || at == i);
        case LineKind::StuckEmpty:
            return step >= kGetTest && step <= kGetStuckLine && at == i;
        case LineKind::LeaveByBike:
            return step >= kGetTest && step <= kGetLeave && step != kGetStuckCount &&
                   step != kGetStuckLine && at == i;
        case LineKind::Put:
            return (step == kRiding && at != i) || (step == kPutLine && at == i);
        case LineKind::StuckFull:
            return step >= kPutTest && step <= kPutStuckLine && at == i;
        case LineKind::LeaveByFoot:
            return step >= kPutTest && step <= kPutLeave && step != kPutStuckCount &&
                   step != kPutStuckLine && at == i;
        default: // Stop
            return step == kStopLine;
        }
    }
    const int step = b[truck_at()], at = b[truck_at() + 1], load = b[truck_at() + 2];
    const bool silent_depot = !depot_line(load);
    switch (line.kind) {
    case LineKind::TruckRemove:
    case LineKind::TruckAdd: {
        const bool remove = line.kind == LineKind::TruckRemove;
        const int i = line.terminal();
        if (truck_visiting(step) || step == kRemLine || step == kAddLine)
            return at == i && (remove ? step >= kRemCheck && step <= kRemLine
                                      : step >= kAddCheck && step <= kAddLine);
        if (!truck_touring(step))
            return false;
        // The visit of i still ahead in this tour, or in a later one.
        const bool ahead = step == kCheck || (step == kTest1 && i >= at) ||
                           (step == kTest2 && (remove ? i > at : i >= at));
        return ahead || silent_depot;
    }
    case LineKind::DepotGet:
    case LineKind::DepotDeposit:
        return truck_touring(step);
    default: // TruckEnd
        return step == kEndLine || step == kCheck || (truck_touring(step) && silent_depot);
    }
}

} // namespace tracecheck
