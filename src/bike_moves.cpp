#include "bike_moves.h"

#include "station_state.h"

#include <cerrno>

void sem_wait_retrying(sem_t *sem) {
    while (sem_wait(sem) != 0 && errno == EINTR) {
    }
}

bool sem_try(sem_t *sem) {
    int rc;
    while ((rc = sem_trywait(sem)) != 0 && errno == EINTR) {
    }
    return rc == 0;
}

void complete_take(int i, int waiting_change) {
    pthread_mutex_lock(&mutex[i]);
    terminals[i].nb_P_waiting += waiting_change;
    terminals[i].nb_bikesParked--;
    pthread_mutex_unlock(&mutex[i]);
    sem_post(&sem_FreeSlot[i]);
}

void complete_put(int i, int waiting_change) {
    pthread_mutex_lock(&mutex[i]);
    terminals[i].nb_P_waiting += waiting_change;
    terminals[i].nb_bikesParked++;
    pthread_mutex_unlock(&mutex[i]);
    sem_post(&sem_BikeFree[i]);
}

terminal_snapshot snapshot_for_line(int i) {
    pthread_mutex_lock(&mutex[i]);
    const terminal_snapshot s{terminals[i].nb_bikesParked.load(), terminals[i].nb_P_waiting.load(),
                              trace_reserve()};
    pthread_mutex_unlock(&mutex[i]);
    return s;
}
