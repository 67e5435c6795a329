// DESIGN
//
// The truck is one thread running trucks on the Truck record, of which it is
// the only writer; it is also the only thread that touches the depot
// (terminal 0) while threads run. Before each tour it reads personsFinished
// and ends once every person has finished. A tour visits street terminals
// 1..N in order, taking bikes from full or nearly full ones and bringing
// bikes to those with one bike or none, then stops at the depot to get back
// to two bikes on board, then pauses.
//
// The truck must never block. Its threshold checks read a terminal's count
// without the lock, and persons can claim every bike (or slot) between such
// a read and the move; a blocking wait could then last for ever, after every
// person has stopped. So each move only tries the semaphore, and a visit
// whose try finds nothing unclaimed ends its loop there and still prints its
// line, which may then report 0 bikes.
//
// The truck holds at most one lock at a time, only around a count change or
// while a trace line reads its counts and takes its place in the trace, and
// never while trying a semaphore, printing or pausing.
#pragma once

#include "station_state.h"

// The truck's pause between tours in microseconds: 100 to 198.
int rand_Dc();

// Visits street terminal i once. With S slots: if the terminal holds S - 1
// bikes or more and the truck 3 or fewer, removes bikes one at a time while
// both still hold; otherwise, if the terminal holds 1 bike or none and the
// truck at least 1, adds bikes one at a time while both still hold. Each
// condition is read afresh before every bike. Prints one "truck removes" or
// "truck adds" line when it took either branch, nothing otherwise. Never
// blocks; returns with no lock held.
void truck_visit(Truck *truck, int i);

// The depot stop: with 1 bike or fewer on board, gets bikes from the depot
// until the truck holds 2 or the depot is empty; with more than 2, deposits
// until it holds 2. Prints one "(DEPOT)" line when it moved a bike, nothing
// otherwise. The depot has no slot limit and its semaphores are not used.
void truck_depot_stop(Truck *truck);

// One tour without the pause: visits terminals 1..N in order, then the depot.
void truck_tour(Truck *truck);

// The thread body: tours and pauses while personsFinished is below
// nbpersons, checked before each tour, then prints "TRUCK end loop". The
// argument is the Truck record; the result is always null.
void *trucks(void *arg);
