// The bike-move discipline shared by persons and the truck. Moving one bike
// out of (or into) street terminal i is: claim a bike (or a slot) through
// its semaphore, then, under mutex[i], change the terminal's counts, then
// post the semaphore of what was freed. The claim is the only part that can
// block, and it is always made with no lock held.
//
// Every step here that the model has (a lock, an unlock, a semaphore wait,
// try or post, an unlocked load of a count) comes after a chaos point, which
// pauses only in a chaos build (chaos.h).
#pragma once

#include "chaos.h"
#include "station_state.h"
#include "trace_output.h"

#include <semaphore.h>

// Locks mutex[i]. A chaos point before and one just inside the lock.
inline void lock_terminal(int i) {
    chaos_point(chaos_step::lock, &mutex[i]);
    pthread_mutex_lock(&mutex[i]);
    chaos_point(chaos_step::in_lock, &mutex[i]);
}

// Unlocks mutex[i], after a chaos point.
inline void unlock_terminal(int i) {
    chaos_point(chaos_step::unlock, &mutex[i]);
    pthread_mutex_unlock(&mutex[i]);
}

// An unlocked snapshot of the bikes parked at terminal i: other threads may
// change the count right after.
inline int parked_now(int i) {
    chaos_point(chaos_step::load, &terminals[i].nb_bikesParked);
    return terminals[i].nb_bikesParked.load();
}

// Waits until `sem` can be decremented, going on after interrupted waits.
void sem_wait_retrying(sem_t *sem);

// Decrements `sem` if it is above 0 and returns true; returns false at once
// otherwise. Never blocks.
bool sem_try(sem_t *sem);

// Completes a take from terminal i once a bike there has been claimed:
// under mutex[i], one bike fewer parked and `waiting_change` added to the
// terminal's waiting count (-1 for a person who stops waiting, 0 for the
// truck); then posts the slot the bike freed. Returns with no lock held.
void complete_take(int i, int waiting_change);

// Completes a put into terminal i once a slot there has been claimed: under
// mutex[i], one bike more parked and `waiting_change` added to the waiting
// count; then posts the bike now available. Returns with no lock held.
void complete_put(int i, int waiting_change);

// What a line about terminal i printed "under its lock" needs: the
// terminal's counts at one moment and the line's place in the trace, both
// taken while mutex[i] is held, so that the line keeps its position among
// every move at that terminal. Formatting and writing the line come after.
struct terminal_snapshot {
    int parked;        // nb_bikesParked
    int waiting;       // nb_P_waiting
    trace_place place; // where the line goes in the trace
};

// Locks mutex[i], takes the snapshot, unlocks. Never blocks but for the
// lock; returns with no lock held.
terminal_snapshot snapshot_for_line(int i);
