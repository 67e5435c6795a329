#include "persons.h"

#include "bike_moves.h"
#include "chaos.h"
#include "shared_random.h"
#include "trace_output.h"

int rand_D() {
    return SHARED_DRAW(chaos_step::draw_delay, 1000, 999);
}

namespace {

// Adds the person to the waiting count of terminal i, under its lock. The
// person stays counted until its bike move there is done.
void announce_waiting(int i) {
    lock_terminal(i);
    terminals[i].nb_P_waiting++;
    unlock_terminal(i);
}

// A street terminal other than `from`, drawn until it differs.
int draw_destination(const person *hab, int from) {
    int j;
    do {
        j = SHARED_DRAW(chaos_step::draw_terminal, 1, hab->nbterminals - 1);
    } while (j == from);
    return j;
}

} // namespace

void take_bike(const person *hab, int i) {
    // The free-slot value is read without the lock, only for the trace line,
    // and may be stale by the time it is printed.
    int val = 0;
    chaos_point(chaos_step::sem_getvalue, &sem_FreeSlot[i]);
    sem_getvalue(&sem_FreeSlot[i], &val);
    const terminal_snapshot at = snapshot_for_line(i);
    trace_print_at(at.place,
                   "(GET) person %d starts from terminal %d (%d spokz, %d persons waiting, "
                   "semslotsFree_val : %d)\n",
                   hab->num_thread, i, at.parked, at.waiting, val);

    // An unlocked snapshot: a bike may be returned before the wait below, or
    // the wait may block without this line when every parked bike is already
    // claimed by takers that have not yet lowered the count.
    if (parked_now(i) <= 0)
        trace_print("person %d is STUCK at terminal %d: rack empty : %d bikes\n", hab->num_thread,
                    i, parked_now(i));

    // Counted waiting from here until the bike is taken, even when one is
    // free at once.
    announce_waiting(i);
    sem_wait_retrying(&sem_BikeFree[i]);
    complete_take(i, -1);
    trace_print("person %d leaves terminal %d by bike\n", hab->num_thread, i);
}

void return_bike(const person *hab, int j) {
    // The bike value is read without the lock, only for the trace line, and
    // may be stale by the time it is printed.
    int val = 0;
    chaos_point(chaos_step::sem_getvalue, &sem_BikeFree[j]);
    sem_getvalue(&sem_BikeFree[j], &val);
    const terminal_snapshot at = snapshot_for_line(j);
    trace_print_at(at.place,
                   "(PUT) person %d arrives at terminal %d (%d spokz, %d persons waiting, "
                   "semBikeFree_val : %d)\n",
                   hab->num_thread, j, at.parked, at.waiting, val);

    // An unlocked snapshot: a bike may be taken before the wait below, or
    // the wait may block without this line when every free slot is already
    // claimed by returners that have not yet raised the count.
    if (parked_now(j) >= hab->nslots)
        trace_print("person %d is STUCK at terminal %d: rack full : %d bikes\n", hab->num_thread, j,
                    parked_now(j));

    // Counted waiting from here until the bike is parked, even when a slot
    // is free at once.
    announce_waiting(j);
    sem_wait_retrying(&sem_FreeSlot[j]);
    complete_put(j, -1);
    trace_print("person %d leaves terminal %d by foot\n", hab->num_thread, j);
}

void person_trip(person *hab) {
    const int i = hab->i_terminals;
    take_bike(hab, i);
    const int j = draw_destination(hab, i);
    chaos_usleep(static_cast<unsigned>(rand_D())); // the ride
    return_bike(hab, j);
    chaos_usleep(static_cast<unsigned>(rand_D())); // the walk
    hab->i_terminals = j;
    hab->nb_travels++;
}

void *Persons(void *arg) {
    auto *hab = static_cast<person *>(arg);
    chaos_thread(hab->num_thread);
    while (hab->nb_travels < hab->max_travels)
        person_trip(hab);
    trace_print("person %d stops\n", hab->num_thread);
    // After the stop line: the truck that reads this finish also sees that
    // line's place taken, so its end line comes after it.
    chaos_point(chaos_step::fetch_add, &personsFinished);
    personsFinished.fetch_add(1);
    // No person is singled out when the barrier opens, so its result is of
    // no interest.
    chaos_point(chaos_step::barrier, &b);
    meeting_barrier_wait(&b);
    chaos_thread_end();
    return nullptr;
}
