/*
 * Simulates the bike-share program one indivisible step at a time, so that a search can find which
 * states could have produced a trace. A state is packed into bytes: a count and two semaphores per
 * terminal, the truck, and a short record per person. silent_steps() and thread_steps() append the
 * states that follow without printing, while print() takes a state over one trace line or refuses
 * it. The depot's stock and the trips made follow from the trace alone, so they are kept once in
 * the model and updated by commit(), after print() has been tried on the states before the line.
 */
#include "program_model.h"

#include "program_steps.h"

#include <algorithm>
#include <cstring>

namespace tracecheck {

namespace {

// A state is handled as words but its fields are single bytes; a byte type may alias the words, so
// this view needs no copy.
std::uint8_t *bytes(ProgramModel::Word *s) {
    return reinterpret_cast<std::uint8_t *>(s);
}
const std::uint8_t *bytes(const ProgramModel::Word *s) {
    return reinterpret_cast<const std::uint8_t *>(s);
}

// The numbers are, in order: person or bikes moved, terminal, bikes parked or in the depot,
// persons waiting, and semaphore value or truck load. Those that a line lacks stay 0.
TraceLine make_line(LineKind kind, int a = 0, int b = 0, int c = 0, int d = 0, int e = 0) {
    return TraceLine{kind, {a, b, c, d, e}};
}

// A range of semaphore values fits a byte, a nibble each, up to 15 slots.
int range_bytes(const Params &params) {
    // With 15 slots the largest value is 15, the most that four bits hold; from 16 slots on, each
    // end of the range takes a byte of its own.
    return params.slots <= 15 ? 1 : 2;
}

// Step, terminal and a value read earlier take three bytes; lazy reads add one range per terminal.
int person_bytes(const Params &params, bool lazy_reads) {
    return 3 + (lazy_reads ? range_bytes(params) * params.terminals : 0);
}

long long state_bytes(const Params &params, bool lazy_reads) {
    // For 5 terminals, 10 slots and 10 persons with lazy reads this is 15 + 4 + 8 * 10 = 99 bytes,
    // which the constructor rounds up to 13 words. With eager reads it is 49 bytes, or 7 words.
    return 3LL * params.terminals + 4 + 1LL * person_bytes(params, lazy_reads) * params.persons;
}

} // namespace

ProgramModel::ProgramModel(const Params &params, Options options)
    : params_(params), options_(options), range_bytes_(range_bytes(params)),
      person_bytes_(person_bytes(params, options.lazy_reads)),
      words_(static_cast<int>((state_bytes(params, options.lazy_reads) + 7) / 8)),
      trips_(fits(params) ? static_cast<std::size_t>(params.persons) : 0) {
    // Without a fit, trips_ is empty and the footprint tables are not built, so the other methods
    // need fits() to hold.
    if (fits(params))
        person_footprints();
}

// Measures the state with lazy reads whatever the options are, since that layout is the larger one
// and the answer then holds for both.
bool ProgramModel::fits(const Params &params) {
    // Counts, semaphore values and loads are held in a byte each.
    return params.terminals >= 2 && params.terminals <= Resources::kMaxTerminals &&
           params.persons >= 0 && params.persons <= kMaxPersons && params.slots <= 250 &&
           state_bytes(params, true) <= kMaxStateBytes;
}

int ProgramModel::parked(const Word *s, int i) const {
    return bytes(s)[parked_at(i)];
}

int ProgramModel::truck_load(const Word *s) const {
    return bytes(s)[truck_at() + 2];
}

bool ProgramModel::truck_at_check(const Word *s) const {
    return bytes(s)[truck_at()] == kCheck;
}

// The figure is not stored but counted from the persons' steps, so changing a step is all it takes
// to begin or end a counted wait.
int ProgramModel::waiting(const std::uint8_t *b, int i) const {
    int n = 0;
    for (int p = 0; p < params_.persons; ++p)
        if (b[person_at(p) + 1] == i && counted_waiting(b[person_at(p)]))
            ++n;
    return n;
}

int ProgramModel::finished(const std::uint8_t *b) const {
    int n = 0;
    for (int p = 0; p < params_.persons; ++p)
        n += b[person_at(p)] == kDone;
    return n;
}

void ProgramModel::range(const std::uint8_t *b, int p, int i, int *lo, int *hi) const {
    const std::uint8_t *r = b + range_at(p, i);
    if (range_bytes_ == 1) {
        *lo = r[0] & 15;
        *hi = r[0] >> 4;
    } else {
        *lo = r[0];
        *hi = r[1];
    }
}

void ProgramModel::set_range(std::uint8_t *b, int p, int i, int lo, int hi) const {
    std::uint8_t *r = b + range_at(p, i);
    if (range_bytes_ == 1) {
        // A range of 2 to 5 becomes 2 | 5 << 4 = 82, which range() splits into 2 and 5 again.
        r[0] = static_cast<std::uint8_t>(lo | hi << 4);
    } else {
        r[0] = static_cast<std::uint8_t>(lo);
        r[1] = static_cast<std::uint8_t>(hi);
    }
}

// Zeroes a person's ranges once its read is settled, so that states differing only in spent ranges
// become equal byte for byte. Relies on the ranges lying side by side from terminal 1 on.
void ProgramModel::clear_ranges(std::uint8_t *b, int p) const {
    if (options_.lazy_reads)
        std::memset(b + range_at(p, 1), 0, static_cast<std::size_t>(person_bytes_ - 3));
}

// A person with a pending read may have made it at any moment since it became ready, so its range
// must cover each value the semaphore has had since then. Call this after the semaphore byte has
// changed. Semaphores move by one at a time, so the range holds no value that never occurred:
// going from 2 to 3 and back leaves 2 to 3.
void ProgramModel::semaphores_changed(std::uint8_t *b, int i) const {
    if (!options_.lazy_reads)
        return;
    for (int p = 0; p < params_.persons; ++p) {
        const int step = b[person_at(p)], at = b[person_at(p) + 1];
        int value;
        // A rider will read the bike semaphore where it arrives, a starter the slot semaphore
        // where it stands. If the other semaphore of terminal i is the one that changed, the value
        // is already inside the range and widening does nothing.
        if (step == kRiding && at != i)
            value = b[bike_sem_at(i)];
        else if (step == kStart && (at == 0 || at == i))
            value = b[slot_sem_at(i)];
        else
            continue;
        int lo, hi;
        range(b, p, i, &lo, &hi);
        set_range(b, p, i, std::min(lo, value), std::max(hi, value));
    }
}

// Gives the counted steps to the lowest-numbered persons among those past their stop line. The
// truck looks only at how many are counted, so states that differ in who was first fold into one:
// person 0 finishing and person 1 done become person 0 done and person 1 finishing.
void ProgramModel::order_finished(std::uint8_t *b) const {
    if (!options_.merge_finished)
        return;
    int counted = 0;
    for (int p = 0; p < params_.persons; ++p)
        counted += b[person_at(p)] == kDone;
    for (int p = 0; p < params_.persons; ++p) {
        std::uint8_t &step = b[person_at(p)];
        if (step == kDone || step == kFinishing)
            step = counted-- > 0 ? kDone : kFinishing;
    }
}

void ProgramModel::initial(Word *out) const {
    // Clears the padding after the last field too, so that equal states are equal word for word.
    std::fill(out, out + words_, Word{0});
    std::uint8_t *b = bytes(out);
    for (int i = 1; i <= params_.terminals; ++i) {
        // With 10 slots, a terminal starts with 8 bikes parked, a bike semaphore of 8 and a slot
        // semaphore of 2; the two semaphores add up to the slots.
        b[parked_at(i)] = static_cast<std::uint8_t>(params_.slots - 2);
        b[bike_sem_at(i)] = static_cast<std::uint8_t>(params_.slots - 2);
        b[slot_sem_at(i)] = 2;
    }
    b[truck_at()] = kCheck;
    b[truck_at() + 2] = 2;
    for (int p = 0; p < params_.persons; ++p) {
        // With a quota of 0 the stop line is the person's first line.
        b[person_at(p)] = params_.trip_quota() > 0 ? kStart : kStopLine;
        // A first trip's read may come at any moment from the start, at
        // any terminal.
        if (options_.lazy_reads && params_.trip_quota() > 0)
            for (int i = 1; i <= params_.terminals; ++i)
                set_range(b, p, i, 2, 2);
    }
}

// Moves the truck on after a visit, and also past a terminal where neither test starts one.
// Clearing the moved count here makes the next visit's line count from 0.
void ProgramModel::visit_done(std::uint8_t *b) const {
    std::uint8_t *t = b + truck_at();
    t[3] = 0;
    if (t[1] < params_.terminals) {
        t[0] = kTest1;
        ++t[1];
    } else {
        // truck_tour(): the depot stop after terminal N.
        t[0] = kDepot;
        t[1] = 0;
    }
}

void ProgramModel::silent_steps(const Word *s, std::vector<Word> &out) const {
    for (int p = 0; p < params_.persons; ++p)
        person_steps(s, p, out);
    truck_steps(s, out);
}

// Persons are threads 0 to persons - 1; the next number is the truck.
void ProgramModel::thread_steps(const Word *s, int thread, std::vector<Word> &out) const {
    if (thread < params_.persons)
        person_steps(s, thread, out);
    else
        truck_steps(s, out);
}

// Appends the states that one silent step of person p leads to. Other threads may run between any
// two steps, so an order of steps here is an order they can observe. `s` must not point into
// `out`, whose storage may move as it grows.
void ProgramModel::person_steps(const Word *s, int p, std::vector<Word> &out) const {
    const std::uint8_t *b = bytes(s);
    const int me = person_at(p);
    const int at = b[me + 1];
    // One successor: a copy of `s` changed by `change`.
    auto step = [&](auto change) {
        // An index and not a pointer, because the insert may reallocate.
        const std::size_t k = out.size();
        out.insert(out.end(), s, s + words_);
        change(bytes(&out[k]));
    };
    switch (b[me]) {
    case kStart: {
        if (options_.lazy_reads)
            break; // the read is pending until the (GET) line
        // The first trip starts where the driver's draw put the person:
        // any street terminal.
        const int from = at ? at : 1, to = at ? at : params_.terminals;
        // With eager reads the value is fixed now and kept for the (GET) line, by which time the
        // semaphore may have moved on.
        for (int i = from; i <= to; ++i)
            step([&](std::uint8_t *n) {
                n[me] = kGetLine;
                n[me + 1] = static_cast<std::uint8_t>(i);
                n[me + 2] = b[slot_sem_at(i)];
            });
        break;
    }
    case kGetTest:
        step([&](std::uint8_t *n) {
            n[me] = b[parked_at(at)] <= 0 ? kGetStuckCount : kGetAnnounce;
        });
        break;
    case kGetStuckCount:
        // The count is read again rather than taken from the test, so a bike returned in between
        // makes the STUCK line show 1 and not 0.
        step([&](std::uint8_t *n) {
            n[me] = kGetStuckLine;
            n[me + 2] = b[parked_at(at)];
        });
        break;
    case kGetAnnounce:
        step([&](std::uint8_t *n) { n[me] = kGetWait; });
        break;
    case kGetWait:
        // At 0 there is no successor: the person is blocked until another thread's step raises the
        // semaphore.
        if (b[bike_sem_at(at)] > 0)
            step([&](std::uint8_t *n) {
                --n[bike_sem_at(at)];
                n[me] = kGetClaimed;
                semaphores_changed(n, at);
            });
        break;
    case kGetClaimed:
        // The semaphore went down one step earlier, so until now the count is one too high. With
        // one bike left, a second person can still see a count of 1, skip its STUCK line and then
        // block in kGetWait.
        step([&](std::uint8_t *n) {
            --n[parked_at(at)];
            n[me] = kGetPost;
        });
        break;
    case kGetPost:
        // The slot is posted after the count has dropped, so whoever claims it finds this bike
        // already gone from the count.
        step([&](std::uint8_t *n) {
            ++n[slot_sem_at(at)];
            n[me] = kGetLeave;
            semaphores_changed(n, at);
        });
        break;
    case kRiding:
        if (options_.lazy_reads)
            break; // the read is pending until the (PUT) line
        for (int j = 1; j <= params_.terminals; ++j)
            if (j != at)
                step([&](std::uint8_t *n) {
                    n[me] = kPutLine;
                    n[me + 1] = static_cast<std::uint8_t>(j);
                    n[me + 2] = b[bike_sem_at(j)];
                });
        break;
    // A put mirrors a take with the semaphores exchanged: claim a slot, raise the count, then post
    // the bike.
    case kPutTest:
        step([&](std::uint8_t *n) {
            n[me] = b[parked_at(at)] >= params_.slots ? kPutStuckCount : kPutAnnounce;
        });
        break;
    case kPutStuckCount:
        step([&](std::uint8_t *n) {
            n[me] = kPutStuckLine;
            n[me + 2] = b[parked_at(at)];
        });
        break;
    case kPutAnnounce:
        step([&](std::uint8_t *n) { n[me] = kPutWait; });
        break;
    case kPutWait:
        if (b[slot_sem_at(at)] > 0)
            step([&](std::uint8_t *n) {
                --n[slot_sem_at(at)];
                n[me] = kPutClaimed;
                semaphores_changed(n, at);
            });
        break;
    case kPutClaimed:
        step([&](std::uint8_t *n) {
            ++n[parked_at(at)];
            n[me] = kPutPost;
        });
        break;
    case kPutPost:
        step([&](std::uint8_t *n) {
            ++n[bike_sem_at(at)];
            n[me] = kPutLeave;
            semaphores_changed(n, at);
        });
        break;
    case kFinishing:
        // Being counted is a step of its own, so the truck may check between a person's stop line
        // and its count, and start one more tour.
        step([&](std::uint8_t *n) {
            n[me] = kDone;
            order_finished(n);
        });
        break;
    default: // a printing step, or done
        break;
    }
}

// The truck tries the semaphores and does not wait on them, so it has exactly one successor unless
// its next step prints or it has ended.
void ProgramModel::truck_steps(const Word *s, std::vector<Word> &out) const {
    const std::uint8_t *b = bytes(s);
    const int me = truck_at();
    const int i = b[me + 1], load = b[me + 2];
    const int S = params_.slots;
    auto step = [&](auto change) {
        const std::size_t k = out.size();
        out.insert(out.end(), s, s + words_);
        change(bytes(&out[k]));
    };
    switch (b[me]) {
    case kCheck:
        step([&](std::uint8_t *n) {
            // With no persons this holds at once and the truck ends without a tour.
            if (finished(b) >= params_.persons) {
                n[me] = kEndLine;
            } else {
                // truck_tour(): terminals 1 to N in order.
                n[me] = kTest1;
                n[me + 1] = 1;
                n[me + 3] = 0;
            }
        });
        break;
    case kTest1:
        // The two tests read the count separately, so it can change between them. With 10 slots
        // and load 2, a count of 2 fails the remove test; if a bike is taken before kTest2, the
        // add test sees 1 and starts a visit.
        step([&](std::uint8_t *n) {
            const int c = b[parked_at(i)];
            if (load <= 3 && c >= S - 1) {
                n[me] = kRemCheck;
            } else if (load > 3) {
                // The remove test decided nothing: this load is the add
                // test's.
                if (c <= 1)
                    n[me] = kAddCheck;
                else
                    visit_done(n);
            } else if (load == 0) {
                // The add test will decide nothing either.
                visit_done(n);
            } else {
                n[me] = kTest2;
            }
        });
        break;
    case kTest2:
        step([&](std::uint8_t *n) {
            if (b[parked_at(i)] <= 1)
                n[me] = kAddCheck;
            else
                visit_done(n);
        });
        break;
    case kRemCheck:
        // The loop condition, read afresh for each bike. With 10 slots, 10 parked and load 2,
        // undisturbed, it stops at 8 parked and load 4, and the line shows 2 moved.
        step([&](std::uint8_t *n) {
            n[me] = b[parked_at(i)] >= S - 1 && load <= 3 ? kRemTry : kRemLine;
        });
        break;
    case kRemTry:
        // The try can fail although the count allowed it, when persons have claimed bikes but not
        // yet lowered the count. The visit then ends with what was moved so far, possibly 0.
        step([&](std::uint8_t *n) {
            if (b[bike_sem_at(i)] > 0) {
                --n[bike_sem_at(i)];
                n[me] = kRemClaimed;
                semaphores_changed(n, i);
            } else {
                n[me] = kRemLine;
            }
        });
        break;
    case kRemClaimed:
        // kRemCheck lets through a load of 3 at most, so the load never passes 4.
        step([&](std::uint8_t *n) {
            ++n[me + 2];
            ++n[me + 3];
            --n[parked_at(i)];
            n[me] = kRemPost;
        });
        break;
    case kRemPost:
        step([&](std::uint8_t *n) {
            ++n[slot_sem_at(i)];
            n[me] = kRemCheck;
            semaphores_changed(n, i);
        });
        break;
    case kAddCheck:
        // From 0 parked and load 3, undisturbed, two bikes are added: the count reaches 2, which
        // ends the loop with load 1.
        step([&](std::uint8_t *n) {
            n[me] = b[parked_at(i)] <= 1 && load > 0 ? kAddTry : kAddLine;
        });
        break;
    case kAddTry:
        step([&](std::uint8_t *n) {
            if (b[slot_sem_at(i)] > 0) {
                --n[slot_sem_at(i)];
                n[me] = kAddClaimed;
                semaphores_changed(n, i);
            } else {
                n[me] = kAddLine;
            }
        });
        break;
    case kAddClaimed:
        step([&](std::uint8_t *n) {
            --n[me + 2];
            ++n[me + 3];
            ++n[parked_at(i)];
            n[me] = kAddPost;
        });
        break;
    case kAddPost:
        step([&](std::uint8_t *n) {
            ++n[bike_sem_at(i)];
            n[me] = kAddCheck;
            semaphores_changed(n, i);
        });
        break;
    case kDepot:
        // A depot stop with nothing to do prints nothing.
        if (!depot_line(load))
            step([&](std::uint8_t *n) { n[me] = kCheck; });
        break;
    default: // a printing step, or ended
        break;
    }
}

// Brings the load back towards 2. Load 0 with 5 in the depot takes 2 and leaves 3; with only 1
// there it takes that one. Load 4 deposits 2. Load 2, or a lower load with an empty depot, gives
// no line.
std::optional<TraceLine> ProgramModel::depot_line(int load) const {
    if (load <= 1 && depot_ > 0) {
        const int got = std::min(2 - load, depot_);
        return make_line(LineKind::DepotGet, got, 0, depot_ - got, 0, load + got);
    }
    if (load > 2)
        return make_line(LineKind::DepotDeposit, load - 2, 0, depot_ + load - 2, 0, 2);
    return std::nullopt;
}

void ProgramModel::next_lines(const Word *s, int thread, std::vector<NextLine> &out) const {
    const std::uint8_t *b = bytes(s);
    // Nothing is pending in these lines, so both ends of the range are the line's last number.
    auto add = [&](const TraceLine &line) { out.push_back({line, line.v[4], line.v[4]}); };
    if (thread < params_.persons) {
        const int me = person_at(thread), at = b[me + 1], val = b[me + 2];
        // A (GET) or (PUT) line at terminal i whose read is pending.
        auto pending = [&](LineKind kind, int i) {
            int lo, hi;
            range(b, thread, i, &lo, &hi);
            // The line carries lo as its value, but print() accepts each value from lo to hi.
            out.push_back({make_line(kind, thread, i, b[parked_at(i)], waiting(b, i), lo), lo, hi});
        };
        switch (b[me]) {
        case kStart:
            if (options_.lazy_reads)
                for (int i = at ? at : 1; i <= (at ? at : params_.terminals); ++i)
                    pending(LineKind::Get, i);
            return;
        case kGetLine:
            return add(make_line(LineKind::Get, thread, at, b[parked_at(at)], waiting(b, at), val));
        case kGetStuckLine:
            return add(make_line(LineKind::StuckEmpty, thread, at, val));
        case kGetLeave:
            return add(make_line(LineKind::LeaveByBike, thread, at));
        case kRiding:
            if (options_.lazy_reads)
                for (int j = 1; j <= params_.terminals; ++j)
                    if (j != at)
                        pending(LineKind::Put, j);
            return;
        case kPutLine:
            return add(make_line(LineKind::Put, thread, at, b[parked_at(at)], waiting(b, at), val));
        case kPutStuckLine:
            return add(make_line(LineKind::StuckFull, thread, at, val));
        case kPutLeave:
            return add(make_line(LineKind::LeaveByFoot, thread, at));
        case kStopLine:
            return add(make_line(LineKind::Stop, thread));
        default:
            return;
        }
    }
    const int me = truck_at(), i = b[me + 1], load = b[me + 2], moved = b[me + 3];
    switch (b[me]) {
    case kRemLine:
        return add(
            make_line(LineKind::TruckRemove, moved, i, b[parked_at(i)], waiting(b, i), load));
    case kAddLine:
        return add(make_line(LineKind::TruckAdd, moved, i, b[parked_at(i)], waiting(b, i), load));
    case kDepot:
        if (std::optional<TraceLine> line = depot_line(load))
            add(*line);
        return;
    case kEndLine:
        return add(make_line(LineKind::TruckEnd));
    default:
        return;
    }
}

std::string ProgramModel::doing(const Word *s, int thread) const {
    const std::uint8_t *b = bytes(s);
    if (thread < params_.persons) {
        const int at = b[person_at(thread) + 1];
        const std::string there = " at terminal " + std::to_string(at);
        switch (b[person_at(thread)]) {
        case kStart:
            return at ? "stands" + there : "has not started its first trip";
        case kGetLine:
            return "is about to print its (GET) line" + there;
        case kGetTest:
        case kGetStuckCount:
        case kGetStuckLine:
        case kGetAnnounce:
        case kGetWait:
            // Judged by the semaphore, since that is what the person blocks on; the count may
            // still include a bike that another thread has claimed.
            return "waits for a bike" + there +
                   (b[bike_sem_at(at)] == 0 ? ", where none is free" : "");
        case kGetClaimed:
        case kGetPost:
            return "is taking a bike" + there;
        case kGetLeave:
            return "has taken a bike" + there;
        case kRiding:
            return "rides from terminal " + std::to_string(at);
        case kPutLine:
            return "is about to print its (PUT) line" + there;
        case kPutTest:
        case kPutStuckCount:
        case kPutStuckLine:
        case kPutAnnounce:
        case kPutWait:
            return "waits for a free slot" + there +
                   (b[slot_sem_at(at)] == 0 ? ", where none is free" : "");
        case kPutClaimed:
        case kPutPost:
            return "is returning its bike" + there;
        case kPutLeave:
            return "has returned its bike" + there;
        case kStopLine:
            return "has made its last trip";
        // Past the stop line, whether or not the person has been counted yet.
        default:
            return "has stopped";
        }
    }
    const int i = b[truck_at() + 1];
    switch (b[truck_at()]) {
    case kCheck:
        return "is between two tours";
    case kEndLine:
    case kEnded:
        return "has found every person finished";
    case kDepot:
        return "is at the depot";
    // Includes the tests, even if they go on to start no visit.
    default:
        return "visits terminal " + std::to_string(i);
    }
}

// Works on a copy, so `s` survives a refusal. `out` must be separate room for words_ words, and
// its content means nothing when the result is false.
bool ProgramModel::print(const Word *s, const TraceLine &line, Word *out) const {
    const bool truck = !is_person_line(line.kind);
    if (!truck && (line.person() < 0 || line.person() >= params_.persons))
        return false;
    std::memcpy(out, s, sizeof(Word) * words_);
    return truck ? print_truck(bytes(out), line) : print_person(bytes(out), line);
}

bool ProgramModel::print_person(std::uint8_t *b, const TraceLine &line) const {
    const int p = line.person(), me = person_at(p);
    const int step = b[me], at = b[me + 1], val = b[me + 2];
    const int i = line.terminal();
    // Tested before the lambdas below are called, since they use i as an index into the state.
    const bool street = i >= 1 && i <= params_.terminals;
    // The (GET) or (PUT) line's read: pending, or made (eager reads).
    auto read_shows = [&](std::uint8_t pending, std::uint8_t made) {
        if (options_.lazy_reads) {
            if (step != pending)
                return false;
            int lo, hi;
            range(b, p, i, &lo, &hi);
            return line.sem_value() >= lo && line.sem_value() <= hi;
        }
        return step == made && at == i && val == line.sem_value();
    };
    auto counts_shown = [&] {
        // Count and waiting must match the state as it is at the print, unlike the semaphore
        // value, which was read earlier.
        return b[parked_at(i)] == line.bikes() && waiting(b, i) == line.waiting();
    };
    switch (line.kind) {
    case LineKind::Get:
        if (!street || (at != 0 && at != i) || !read_shows(kStart, kGetLine) || !counts_shown())
            return false;
        b[me] = kGetTest;
        break;
    case LineKind::StuckEmpty:
        if (step != kGetStuckLine || at != i || val != line.bikes())
            return false;
        b[me] = kGetAnnounce;
        break;
    case LineKind::LeaveByBike:
        if (step != kGetLeave || at != i)
            return false;
        b[me] = kRiding;
        b[me + 2] = 0;
        // A new read becomes pending here, and at this instant its range is just the present
        // value. The early return keeps it, as the shared ending would clear the ranges.
        if (options_.lazy_reads)
            for (int j = 1; j <= params_.terminals; ++j)
                if (j != at)
                    set_range(b, p, j, b[bike_sem_at(j)], b[bike_sem_at(j)]);
        return true;
    case LineKind::Put:
        // With lazy reads `at` is still where the ride began and must differ from i; with eager
        // reads it is already the destination picked in person_steps() and must equal i.
        if (!street || (options_.lazy_reads && at == i) || !read_shows(kRiding, kPutLine) ||
            !counts_shown())
            return false;
        b[me] = kPutTest;
        break;
    case LineKind::StuckFull:
        if (step != kPutStuckLine || at != i || val != line.bikes())
            return false;
        b[me] = kPutAnnounce;
        break;
    case LineKind::LeaveByFoot:
        if (step != kPutLeave || at != i)
            return false;
        b[me + 2] = 0;
        // person_trip() ends; Persons() checks nb_travels < max_travels.
        if (trips_[p] + 1 < params_.trip_quota()) {
            // This trip is not in trips_ until commit(), hence the + 1: with a quota of 2, the
            // first arrival tests 0 + 1 < 2 and goes on, the second tests 1 + 1 < 2 and is sent to
            // the stop line.
            b[me] = kStart;
            if (options_.lazy_reads)
                set_range(b, p, at, b[slot_sem_at(at)], b[slot_sem_at(at)]);
        } else {
            b[me] = kStopLine;
            // Makes the records of persons past their last trip alike, which order_finished()
            // relies on, as it rewrites only their steps.
            b[me + 1] = 0;
        }
        return true;
    case LineKind::Stop:
        if (step != kStopLine)
            return false;
        b[me] = kFinishing;
        order_finished(b);
        return true;
    default:
        return false;
    }
    // (GET), (PUT) and STUCK lines end here, with the terminal known and the value read earlier
    // used up.
    b[me + 1] = static_cast<std::uint8_t>(i);
    b[me + 2] = 0;
    clear_ranges(b, p);
    return true;
}

bool ProgramModel::print_truck(std::uint8_t *b, const TraceLine &line) const {
    std::uint8_t *t = b + truck_at();
    const int step = t[0], i = t[1], load = t[2], moved = t[3];
    switch (line.kind) {
    case LineKind::TruckRemove:
    case LineKind::TruckAdd:
        if (step != (line.kind == LineKind::TruckRemove ? kRemLine : kAddLine) ||
            line.terminal() != i || line.moved() != moved || line.bikes() != b[parked_at(i)] ||
            line.waiting() != waiting(b, i) || line.left() != load)
            return false;
        visit_done(b);
        return true;
    case LineKind::DepotGet:
    case LineKind::DepotDeposit: {
        if (step != kDepot)
            return false;
        const std::optional<TraceLine> due = depot_line(load);
        // All five numbers must agree, so the stock shown has to follow from depot_ as it was
        // before the line.
        if (!due || due->kind != line.kind || due->v != line.v)
            return false;
        t[0] = kCheck;
        t[2] = static_cast<std::uint8_t>(line.left());
        return true;
    }
    case LineKind::TruckEnd:
        if (step != kEndLine)
            return false;
        t[0] = kEnded;
        return true;
    default:
        return false;
    }
}

// Call once per accepted line, after print() has run on the candidate states: print_person() adds
// the ending trip itself, and depot_line() needs the stock from before the line.
void ProgramModel::commit(const TraceLine &line) {
    switch (line.kind) {
    case LineKind::LeaveByFoot:
        ++trips_[line.person()];
        break;
    case LineKind::DepotGet:
        depot_ -= line.moved();
        break;
    case LineKind::DepotDeposit:
        depot_ += line.moved();
        break;
    default:
        break;
    }
}

} // namespace tracecheck
