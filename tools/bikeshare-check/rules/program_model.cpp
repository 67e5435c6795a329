#include "program_model.h"

#include <algorithm>
#include <cstring>

namespace tracecheck {

namespace {

// Where a person is in Persons(): each value names the step it takes next.
enum PersonStep : std::uint8_t {
    kStart,         // take_bike(): sem_getvalue(&sem_FreeSlot[i]); `at` is 0 before a first trip
    kGetLine,       // take_bike(): the (GET) line under mutex[i]; `val` holds the value read
    kGetTest,       // take_bike(): the STUCK test, an unlocked load of the count
    kGetStuckCount, // take_bike(): the STUCK line's count, loaded again
    kGetStuckLine,  // take_bike(): the rack-empty STUCK line; `val` holds the count
    kGetAnnounce,   // announce_waiting(i)
    kGetWait,       // take_bike(): sem_wait_retrying(&sem_BikeFree[i])
    kGetClaimed,    // complete_take(i, -1): the counts under mutex[i]
    kGetPost,       // complete_take(i, -1): sem_post(&sem_FreeSlot[i])
    kGetLeave,      // take_bike(): the "leaves by bike" line
    kRiding,        // draw_destination(), then return_bike(): sem_getvalue(&sem_BikeFree[j])
    kPutLine,       // return_bike(): the (PUT) line under mutex[j]
    kPutTest,       // return_bike(): the STUCK test
    kPutStuckCount, // return_bike(): the STUCK line's count, loaded again
    kPutStuckLine,  // return_bike(): the rack-full STUCK line
    kPutAnnounce,   // announce_waiting(j)
    kPutWait,       // return_bike(): sem_wait_retrying(&sem_FreeSlot[j])
    kPutClaimed,    // complete_put(j, -1): the counts under mutex[j]
    kPutPost,       // complete_put(j, -1): sem_post(&sem_BikeFree[j])
    kPutLeave,      // return_bike(): the "leaves by foot" line
    kStopLine,      // Persons(): the stop line
    kFinishing,     // Persons(): personsFinished.fetch_add(1)
    kDone,          // Persons(): at meeting_barrier_wait(&b), or past it
};

// Where the truck is in trucks().
enum TruckStep : std::uint8_t {
    kCheck,      // trucks(): personsFinished.load() before a tour
    kEndLine,    // trucks(): "TRUCK end loop"
    kEnded,      //
    kTest1,      // truck_visit(): the remove test, an unlocked load of the count
    kRemCheck,   // truck_visit(): the remove loop's condition, loaded again before every bike
    kRemTry,     // truck_visit(): sem_try(&sem_BikeFree[i])
    kRemClaimed, // truck_visit(): n_bike++, complete_take(i, 0): the counts under mutex[i]
    kRemPost,    // complete_take(i, 0): sem_post(&sem_FreeSlot[i])
    kRemLine,    // print_truck_line("truck removes")
    kTest2,      // truck_visit(): the add test, an unlocked load of the count
    kAddCheck,   // truck_visit(): the add loop's condition, loaded again before every bike
    kAddTry,     // truck_visit(): sem_try(&sem_FreeSlot[i])
    kAddClaimed, // truck_visit(): n_bike--, complete_put(i, 0): the counts under mutex[i]
    kAddPost,    // complete_put(i, 0): sem_post(&sem_BikeFree[i])
    kAddLine,    // print_truck_line("truck adds")
    kDepot,      // truck_depot_stop(): one step, with its line when it moves bikes
};

bool counted_waiting(std::uint8_t step) {
    return step == kGetWait || step == kGetClaimed || step == kPutWait || step == kPutClaimed;
}

std::uint8_t *bytes(ProgramModel::Word *s) {
    return reinterpret_cast<std::uint8_t *>(s);
}
const std::uint8_t *bytes(const ProgramModel::Word *s) {
    return reinterpret_cast<const std::uint8_t *>(s);
}

TraceLine make_line(LineKind kind, int a = 0, int b = 0, int c = 0, int d = 0, int e = 0) {
    return TraceLine{kind, {a, b, c, d, e}};
}

int state_bytes(const Params &params) {
    return 3 * params.terminals + 4 + 3 * params.persons;
}

} // namespace

ProgramModel::ProgramModel(const Params &params)
    : params_(params), words_((state_bytes(params) + 7) / 8),
      trips_(fits(params) ? static_cast<std::size_t>(params.persons) : 0) {}

bool ProgramModel::fits(const Params &params) {
    // Counts, semaphore values and loads are held in a byte each.
    return params.terminals >= 2 && params.persons >= 0 && params.slots <= 250 &&
           params.terminals <= 20 && params.persons <= 20 && state_bytes(params) <= 8 * kMaxWords;
}

int ProgramModel::parked(const Word *s, int i) const {
    return bytes(s)[parked_at(i)];
}

int ProgramModel::truck_load(const Word *s) const {
    return bytes(s)[truck_at() + 2];
}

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

void ProgramModel::initial(Word *out) const {
    std::fill(out, out + words_, Word{0});
    std::uint8_t *b = bytes(out);
    for (int i = 1; i <= params_.terminals; ++i) {
        b[parked_at(i)] = static_cast<std::uint8_t>(params_.slots - 2);
        b[bike_sem_at(i)] = static_cast<std::uint8_t>(params_.slots - 2);
        b[slot_sem_at(i)] = 2;
    }
    b[truck_at()] = kCheck;
    b[truck_at() + 2] = 2;
    for (int p = 0; p < params_.persons; ++p)
        b[person_at(p)] = params_.trip_quota() > 0 ? kStart : kStopLine;
}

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

void ProgramModel::person_steps(const Word *s, int p, std::vector<Word> &out) const {
    const std::uint8_t *b = bytes(s);
    const int me = person_at(p);
    const int at = b[me + 1];
    // One successor: a copy of `s` changed by `change`.
    auto step = [&](auto change) {
        const std::size_t k = out.size();
        out.insert(out.end(), s, s + words_);
        change(bytes(&out[k]));
    };
    switch (b[me]) {
    case kStart: {
        // The first trip starts where the driver's draw put the person:
        // any street terminal.
        const int from = at ? at : 1, to = at ? at : params_.terminals;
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
        step([&](std::uint8_t *n) {
            n[me] = kGetStuckLine;
            n[me + 2] = b[parked_at(at)];
        });
        break;
    case kGetAnnounce:
        step([&](std::uint8_t *n) { n[me] = kGetWait; });
        break;
    case kGetWait:
        if (b[bike_sem_at(at)] > 0)
            step([&](std::uint8_t *n) {
                --n[bike_sem_at(at)];
                n[me] = kGetClaimed;
            });
        break;
    case kGetClaimed:
        step([&](std::uint8_t *n) {
            --n[parked_at(at)];
            n[me] = kGetPost;
        });
        break;
    case kGetPost:
        step([&](std::uint8_t *n) {
            ++n[slot_sem_at(at)];
            n[me] = kGetLeave;
        });
        break;
    case kRiding:
        for (int j = 1; j <= params_.terminals; ++j)
            if (j != at)
                step([&](std::uint8_t *n) {
                    n[me] = kPutLine;
                    n[me + 1] = static_cast<std::uint8_t>(j);
                    n[me + 2] = b[bike_sem_at(j)];
                });
        break;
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
        });
        break;
    case kFinishing:
        step([&](std::uint8_t *n) { n[me] = kDone; });
        break;
    default: // a printing step, or done
        break;
    }
}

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
        step([&](std::uint8_t *n) {
            n[me] = b[parked_at(i)] >= S - 1 && load <= 3 ? kRemTry : kRemLine;
        });
        break;
    case kRemTry:
        step([&](std::uint8_t *n) {
            if (b[bike_sem_at(i)] > 0) {
                --n[bike_sem_at(i)];
                n[me] = kRemClaimed;
            } else {
                n[me] = kRemLine;
            }
        });
        break;
    case kRemClaimed:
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
        });
        break;
    case kAddCheck:
        step([&](std::uint8_t *n) {
            n[me] = b[parked_at(i)] <= 1 && load > 0 ? kAddTry : kAddLine;
        });
        break;
    case kAddTry:
        step([&](std::uint8_t *n) {
            if (b[slot_sem_at(i)] > 0) {
                --n[slot_sem_at(i)];
                n[me] = kAddClaimed;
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

std::optional<TraceLine> ProgramModel::depot_line(int load) const {
    if (load <= 1 && depot_ > 0) {
        const int got = std::min(2 - load, depot_);
        return make_line(LineKind::DepotGet, got, 0, depot_ - got, 0, load + got);
    }
    if (load > 2)
        return make_line(LineKind::DepotDeposit, load - 2, 0, depot_ + load - 2, 0, 2);
    return std::nullopt;
}

std::optional<TraceLine> ProgramModel::next_line(const Word *s, int thread) const {
    const std::uint8_t *b = bytes(s);
    if (thread < params_.persons) {
        const int me = person_at(thread), at = b[me + 1], val = b[me + 2];
        switch (b[me]) {
        case kGetLine:
            return make_line(LineKind::Get, thread, at, b[parked_at(at)], waiting(b, at), val);
        case kGetStuckLine:
            return make_line(LineKind::StuckEmpty, thread, at, val);
        case kGetLeave:
            return make_line(LineKind::LeaveByBike, thread, at);
        case kPutLine:
            return make_line(LineKind::Put, thread, at, b[parked_at(at)], waiting(b, at), val);
        case kPutStuckLine:
            return make_line(LineKind::StuckFull, thread, at, val);
        case kPutLeave:
            return make_line(LineKind::LeaveByFoot, thread, at);
        case kStopLine:
            return make_line(LineKind::Stop, thread);
        default:
            return std::nullopt;
        }
    }
    const int me = truck_at(), i = b[me + 1], load = b[me + 2], moved = b[me + 3];
    switch (b[me]) {
    case kRemLine:
        return make_line(LineKind::TruckRemove, moved, i, b[parked_at(i)], waiting(b, i), load);
    case kAddLine:
        return make_line(LineKind::TruckAdd, moved, i, b[parked_at(i)], waiting(b, i), load);
    case kDepot:
        return depot_line(load);
    case kEndLine:
        return make_line(LineKind::TruckEnd);
    default:
        return std::nullopt;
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
    default:
        return "visits terminal " + std::to_string(i);
    }
}

bool ProgramModel::print(const Word *s, const TraceLine &line, Word *out) const {
    const bool truck = !is_person_line(line.kind);
    const int thread = truck ? params_.persons : line.person();
    if (thread < 0 || thread > params_.persons)
        return false;
    const std::optional<TraceLine> next = next_line(s, thread);
    if (!next || next->kind != line.kind || next->v != line.v)
        return false;
    std::memcpy(out, s, sizeof(Word) * words_);
    std::uint8_t *b = bytes(out);
    if (truck) {
        std::uint8_t *t = b + truck_at();
        switch (t[0]) {
        case kRemLine:
        case kAddLine:
            visit_done(b);
            break;
        case kDepot:
            t[0] = kCheck;
            t[2] = static_cast<std::uint8_t>(line.left());
            break;
        default: // kEndLine
            t[0] = kEnded;
            break;
        }
        return true;
    }
    std::uint8_t *me = b + person_at(thread);
    me[2] = 0;
    switch (me[0]) {
    case kGetLine:
        me[0] = kGetTest;
        break;
    case kGetStuckLine:
        me[0] = kGetAnnounce;
        break;
    case kGetLeave:
        me[0] = kRiding;
        break;
    case kPutLine:
        me[0] = kPutTest;
        break;
    case kPutStuckLine:
        me[0] = kPutAnnounce;
        break;
    case kPutLeave:
        // person_trip() ends; Persons() checks nb_travels < max_travels.
        if (trips_[thread] + 1 < params_.trip_quota()) {
            me[0] = kStart;
        } else {
            me[0] = kStopLine;
            me[1] = 0;
        }
        break;
    default: // kStopLine
        me[0] = kFinishing;
        break;
    }
    return true;
}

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
