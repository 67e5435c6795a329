// Where each thread of the ProgramModel is in its code: the step it takes
// next. Shared by the model's steps (program_model.cpp) and by what each
// step touches (program_footprint.cpp).
#pragma once

#include <cstdint>

namespace tracecheck {

// Where a person is in Persons(): each value names the step it takes next.
// The steps of a put, from kPutTest on, stand as far apart as a take's from
// kGetTest on.
enum PersonStep : std::uint8_t {
    kStart,         // take_bike(): sem_getvalue(&sem_FreeSlot[i]); `at` is 0 before a first trip
                    // (with pending reads: the (GET) line, the read's range kept)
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
                    // (with pending reads: the (PUT) line at any j, the reads' ranges kept)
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

static_assert(kPutPost - kPutTest == kGetPost - kGetTest &&
              kPutAnnounce - kPutTest == kGetAnnounce - kGetTest &&
              kPutWait - kPutTest == kGetWait - kGetTest &&
              kPutClaimed - kPutTest == kGetClaimed - kGetTest);

// A person counted in nb_P_waiting: from announce_waiting to its move.
inline bool counted_waiting(std::uint8_t step) {
    return step == kGetWait || step == kGetClaimed || step == kPutWait || step == kPutClaimed;
}

// A person whose take (put) is still to come before its next line.
inline bool take_pending(std::uint8_t step) {
    return step == kGetTest || (step >= kGetAnnounce && step <= kGetClaimed);
}
inline bool put_pending(std::uint8_t step) {
    return step == kPutTest || (step >= kPutAnnounce && step <= kPutClaimed);
}

// The truck in a remove or add visit, before its line.
inline bool truck_visiting(std::uint8_t step) {
    return (step >= kRemCheck && step <= kRemPost) || (step >= kAddCheck && step <= kAddPost);
}
// The truck touring: at its check, a terminal's tests, or the depot.
inline bool truck_touring(std::uint8_t step) {
    return step == kCheck || step == kTest1 || step == kTest2 || step == kDepot;
}

} // namespace tracecheck
