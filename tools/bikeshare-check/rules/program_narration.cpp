// The model's steps in words and its states in figures, for the witness: a
// run the exact search found, told step by step. A state's counts are
// bytes; +b[...] prints one as a number.
#include "program_model.h"
#include "program_steps.h"

#include "line_words.h"
#include "message.h"

namespace tracecheck {

namespace {

// The packed words are read through a byte pointer because parked_at(), person_at() and the other
// offsets count bytes, not words. The pointer is a view into the caller's state, so it is valid
// only as long as that state is.
const std::uint8_t *bytes(const ProgramModel::Word *s) {
    return reinterpret_cast<const std::uint8_t *>(s);
}

std::string sem(const char *name, int i) {
    return message(name, "[", i, "]");
}

} // namespace

// Works from plain figures, without a state, so it can also tell a value picked from a pending
// range. A (GET) line shows the free slots and a (PUT) line the free bikes, the reverse of the
// semaphore the person then waits on. `first` has no effect for a (PUT) line.
std::string ProgramModel::read_text(int person, LineKind kind, int terminal, int value,
                                    bool first) {
    const bool get = kind == LineKind::Get;
    const std::string read = message("reads ", sem(get ? "sem_FreeSlot" : "sem_BikeFree", terminal),
                                     " = ", value, " (sem_getvalue)");
    if (!get)
        return message("person ", person, " rides to terminal ", terminal, " and ", read);
    if (first)
        return message("person ", person, " starts at terminal ", terminal, " and ", read);
    return message("person ", person, " ", read);
}

// Must pair kinds and semaphores as read_text() does. Terminals count from 1: for terminal 2, Get
// reads byte 5 and Put byte 4.
int ProgramModel::read_semaphore(const Word *s, LineKind kind, int i) const {
    return bytes(s)[kind == LineKind::Get ? slot_sem_at(i) : bike_sem_at(i)];
}

// The bound comes first because the truck is thread persons(), and person_at() of that number
// points past the last person.
bool ProgramModel::finishing(const Word *s, int thread) const {
    return thread < params_.persons && bytes(s)[person_at(thread)] == kFinishing;
}

// The step itself is not recorded, so it is inferred: the thread's step code in `before` says
// which action it was, its code in `after` which way it went. The two states must therefore be one
// silent step of `thread` apart. Figures a step reads come from `before`, figures it changes from
// `after`.
std::string ProgramModel::step_text(const Word *before, const Word *after, int thread) const {
    const std::uint8_t *b = bytes(before), *a = bytes(after);
    if (thread < params_.persons) {
        const int me = person_at(thread), i = b[me + 1];
        const std::string who = message("person ", thread);
        // The terminal's count and waiting figure after a move there.
        auto count = [&] {
            return message(" (", bikes(a[parked_at(i)]), ", ", waiting(a, i), " waiting)");
        };
        switch (b[me]) {
        // The draw of a terminal and the read there are one step, so the terminal comes from
        // `after`; `i` is still the old one, and 0 there marks a first trip.
        case kStart:
            return read_text(thread, LineKind::Get, a[me + 1], a[me + 2], i == 0);
        case kRiding:
            return read_text(thread, LineKind::Put, a[me + 1], a[me + 2], false);
        case kGetTest:
            return message(who, " reads terminal ", i,
                           "'s count for its STUCK test: ", bikes(b[parked_at(i)]),
                           a[me] == kGetStuckCount ? ", the rack is empty" : "");
        case kPutTest:
            return message(who, " reads terminal ", i,
                           "'s count for its STUCK test: ", bikes(b[parked_at(i)]),
                           a[me] == kPutStuckCount ? ", the rack is full" : "");
        // Other threads may move between the test and this second read, so the figure can differ
        // from the one the test gave: 0 at the test, then 1 if someone has parked meanwhile.
        case kGetStuckCount:
        case kPutStuckCount:
            return message(who, " reads terminal ", i,
                           "'s count again for its STUCK line: ", bikes(b[parked_at(i)]));
        case kGetAnnounce:
        case kPutAnnounce:
            return message(who, " counts itself waiting at terminal ", i, " (", waiting(a, i),
                           " waiting)");
        // Only the semaphore drops here; the parked count follows at kGetClaimed. Between the two
        // steps a claimed bike still counts as parked.
        case kGetWait:
            return message(who, " claims a bike at terminal ", i, " (", sem("sem_BikeFree", i),
                           " now ", +a[bike_sem_at(i)], ")");
        case kPutWait:
            return message(who, " claims a slot at terminal ", i, " (", sem("sem_FreeSlot", i),
                           " now ", +a[slot_sem_at(i)], ")");
        case kGetClaimed:
            return message(who, " takes its bike at terminal ", i, count());
        case kPutClaimed:
            return message(who, " parks its bike at terminal ", i, count());
        case kGetPost:
            return message(who, " posts ", sem("sem_FreeSlot", i), " (now ", +a[slot_sem_at(i)],
                           ")");
        case kPutPost:
            return message(who, " posts ", sem("sem_BikeFree", i), " (now ", +a[bike_sem_at(i)],
                           ")");
        // With merge_finished the mark may end up on a lower-numbered person than `thread`, so the
        // total is told from `after` and not from this person's own byte.
        default: // kFinishing; the witness names the person counted
            return message(who, " counts itself finished (personsFinished now ", finished(a), ")");
        }
    }
    // The truck's bytes are its step, its terminal and its load. Terminal 0 must not reach
    // parked_at(), which would give offset -3, before the state.
    const int me = truck_at(), i = b[me + 1], load = b[me + 2];
    // The count the truck's test reads (none at its check or the depot).
    const int c = i >= 1 ? b[parked_at(i)] : 0;
    const std::string at = message("terminal ", i);
    switch (b[me]) {
    case kCheck:
        return a[me] == kEndLine ? message("the truck reads personsFinished = ", finished(b),
                                           " of ", params_.persons, ": every person has finished")
                                 : message("the truck reads personsFinished = ", finished(b),
                                           " of ", params_.persons, " and starts a tour");
    // With 4 on board the remove test is ignored, and with none the add test is, so this one step
    // can lead straight to kAddCheck or past the terminal. kTest2 follows only when the addition
    // is still to be tested.
    case kTest1:
        if (a[me] == kRemCheck)
            return message("the truck, holding ", load, ", tests ", at, ": ", bikes(c),
                           ", it removes");
        if (a[me] == kAddCheck)
            return message("the truck, holding ", load, ", tests ", at, ": ", bikes(c),
                           ", it adds");
        if (a[me] == kTest2)
            return message("the truck, holding ", load, ", tests ", at,
                           " for a removal: ", bikes(c), ", it does not remove");
        return message("the truck, holding ", load, ", tests ", at, ": ", bikes(c), ", it passes");
    case kTest2:
        return a[me] == kAddCheck
                   ? message("the truck tests ", at, " for an addition: ", bikes(c), ", it adds")
                   : message("the truck tests ", at, " for an addition: ", bikes(c), ", it passes");
    // The count may have changed since the test, so the truck can stop here although the test let
    // it in.
    case kRemCheck:
    case kAddCheck:
        return message("the truck reads ", at, "'s count again: ", bikes(c),
                       a[me] == kRemTry || a[me] == kAddTry ? ", it goes on" : ", it stops");
    // A failed try does not mean an empty rack: with 1 bike parked and already claimed by a
    // person, sem_BikeFree is 0 and the try fails.
    case kRemTry:
        return a[me] == kRemClaimed
                   ? message("the truck claims a bike at ", at, " (", sem("sem_BikeFree", i),
                             " now ", +a[bike_sem_at(i)], ")")
                   : message("the truck finds no bike free at ", at, " (sem_trywait fails)");
    case kAddTry:
        return a[me] == kAddClaimed
                   ? message("the truck claims a slot at ", at, " (", sem("sem_FreeSlot", i),
                             " now ", +a[slot_sem_at(i)], ")")
                   : message("the truck finds no slot free at ", at, " (sem_trywait fails)");
    // `load` is the figure before the step, so the new one is read from `after`: 1 becomes 2 on
    // board.
    case kRemClaimed:
        return message("the truck takes a bike at ", at, " (", bikes(a[parked_at(i)]), ", ",
                       +a[me + 2], " on board)");
    case kAddClaimed:
        return message("the truck parks a bike at ", at, " (", bikes(a[parked_at(i)]), ", ",
                       +a[me + 2], " on board)");
    case kRemPost:
        return message("the truck posts ", sem("sem_FreeSlot", i), " (now ", +a[slot_sem_at(i)],
                       ")");
    case kAddPost:
        return message("the truck posts ", sem("sem_BikeFree", i), " (now ", +a[bike_sem_at(i)],
                       ")");
    // Only a depot stop that moves no bikes is silent; one that does prints a line and is not told
    // here.
    default: // kDepot
        return message("the truck stops at the depot with ", load,
                       " on board: nothing to get or deposit");
    }
}

StateView ProgramModel::view(const Word *s) const {
    const std::uint8_t *b = bytes(s);
    StateView v;
    // The values follow the field order of StateView::Terminal. All four are ints, so a swapped
    // pair would still compile.
    for (int i = 1; i <= params_.terminals; ++i)
        v.terminals.push_back(
            {b[parked_at(i)], b[bike_sem_at(i)], b[slot_sem_at(i)], waiting(b, i)});
    const int step = b[truck_at()];
    // At these steps the truck is at no street terminal, so 0 is shown whatever its terminal byte
    // holds.
    v.truck_terminal = step == kCheck || step == kDepot || step == kEndLine || step == kEnded
                           ? 0
                           : b[truck_at() + 1];
    v.truck_load = b[truck_at() + 2];
    for (int p = 0; p < params_.persons; ++p)
        v.persons.push_back({b[person_at(p) + 1], doing(s, p)});
    v.truck = doing(s, params_.persons);
    return v;
}

} // namespace tracecheck
