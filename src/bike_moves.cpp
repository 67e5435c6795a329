/*
 * Waits on semaphores and completes bike moves: the caller claims one semaphore, then a complete
 * call updates the counts and posts the other.
 */
#include "bike_moves.h"

#include <cerrno>

void sem_wait_retrying(sem_t *sem) {
    chaos_point(chaos_step::sem_wait, sem);
    while (sem_wait(sem) != 0 && errno == EINTR) {
    }
}

bool sem_try(sem_t *sem) {
    chaos_point(chaos_step::sem_trywait, sem);
    int rc;
    while ((rc = sem_trywait(sem)) != 0 && errno == EINTR) {
    }
    // Only EINTR repeats the try; EAGAIN, at 0, gives false.
    return rc == 0;
}

void complete_take(int i, int waiting_change) {
    lock_terminal(i);
    terminals[i].nb_P_waiting += waiting_change;
    terminals[i].nb_bikesParked--;
    unlock_terminal(i);
    // Posted last, so whoever claims this slot finds the bike already subtracted.
    chaos_point(chaos_step::sem_post, &sem_FreeSlot[i]);
    sem_post(&sem_FreeSlot[i]);
}

void complete_put(int i, int waiting_change) {
    lock_terminal(i);
    terminals[i].nb_P_waiting += waiting_change;
    terminals[i].nb_bikesParked++;
    unlock_terminal(i);
    chaos_point(chaos_step::sem_post, &sem_BikeFree[i]);
    sem_post(&sem_BikeFree[i]);
}

terminal_snapshot snapshot_for_line(int i) {
    lock_terminal(i);
    // Braces evaluate left to right: counts first, then the place.
    const terminal_snapshot s{terminals[i].nb_bikesParked.load(), terminals[i].nb_P_waiting.load(),
                              trace_reserve()};
    unlock_terminal(i);
    return s;
}
