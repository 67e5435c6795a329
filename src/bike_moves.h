// The bike-move discipline shared by persons and the truck. Moving one bike
// out of (or into) street terminal i is: claim a bike (or a slot) through
// its semaphore, then, under mutex[i], change the terminal's counts, then
// post the semaphore of what was freed. The claim is the only part that can
// block, and it is always made with no lock held.
#pragma once

#include <semaphore.h>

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
