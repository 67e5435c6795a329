#include "persons.h"

#include "bike_moves.h"
#include "shared_random.h"
#include "trace_output.h"

#include <unistd.h>

int rand_D() {
    return shared_rand() % 999 + 1000;
}

namespace {

// Adds the person to the waiting count of terminal i, under its lock. The
// person stays counted until its bike move there is done.
void announce_waiting(int i) {
    pthread_mutex_lock(&mutex[i]);
    terminals[i].nb_P_waiting++;
    pthread_mutex_unlock(&mutex[i]);
}

// A street terminal other than `from`, drawn until it differs.
int draw_destination(const person *hab, int from) {
    int j;
    do {
        j = shared_rand() % (hab->nbterminals - 1) + 1;
    } while (j == from);
    return j;
}

} // namespace

void person_trip(person *hab) {
    const int i = hab->i_terminals;

    // The free-slot value is read without the lock, only for the trace line,
    // and may be stale by the time it is printed.
    int val = 0;
    sem_getvalue(&sem_FreeSlot[i], &val);
    const terminal_snapshot at_i = snapshot_for_line(i);
    trace_print_at(at_i.place,
                   "(GET) person %d starts from terminal %d (%d spokz, %d persons waiting, "
                   "semslotsFree_val : %d)\n",
                   hab->num_thread, i, at_i.parked, at_i.waiting, val);

    // An unlocked snapshot: the rack may fill before the wait below, or the
    // wait may block without this line when every bike is already claimed.
    if (terminals[i].nb_bikesParked.load() <= 0)
        trace_print("person %d is STUCK at terminal %d: rack empty : %d bikes\n", hab->num_thread,
                    i, terminals[i].nb_bikesParked.load());

    announce_waiting(i);
    sem_wait_retrying(&sem_BikeFree[i]);
    complete_take(i, -1);
    trace_print("person %d leaves terminal %d by bike\n", hab->num_thread, i);

    const int j = draw_destination(hab, i);
    usleep(static_cast<useconds_t>(rand_D()));

    sem_getvalue(&sem_BikeFree[j], &val);
    const terminal_snapshot at_j = snapshot_for_line(j);
    trace_print_at(at_j.place,
                   "(PUT) person %d arrives at terminal %d (%d spokz, %d persons waiting, "
                   "semBikeFree_val : %d)\n",
                   hab->num_thread, j, at_j.parked, at_j.waiting, val);

    if (terminals[j].nb_bikesParked.load() >= hab->nslots)
        trace_print("person %d is STUCK at terminal %d: rack full : %d bikes\n", hab->num_thread, j,
                    terminals[j].nb_bikesParked.load());

    announce_waiting(j);
    sem_wait_retrying(&sem_FreeSlot[j]);
    complete_put(j, -1);
    trace_print("person %d leaves terminal %d by foot\n", hab->num_thread, j);

    usleep(static_cast<useconds_t>(rand_D()));
    hab->i_terminals = j;
    hab->nb_travels++;
}

void *Persons(void *arg) {
    auto *hab = static_cast<person *>(arg);
    while (hab->nb_travels < hab->max_travels)
        person_trip(hab);
    trace_print("person %d stops\n", hab->num_thread);
    personsFinished.fetch_add(1);
    // No person is singled out when the barrier opens, so its result is of
    // no interest.
    meeting_barrier_wait(&b);
    return nullptr;
}
