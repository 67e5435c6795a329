// DESIGN
//
// A person is one thread running Persons on its own person record, of which
// it is the only writer. Each trip takes a bike where the person stands,
// rides to another street terminal drawn at random, returns the bike there
// and walks; the destination becomes the next starting terminal. After the
// last trip the person prints its stop line, counts itself in
// personsFinished and waits at the barrier b for every other person.
//
// A person holds at most one terminal lock at a time and never waits on a
// semaphore or sleeps while holding it. The "(GET)" and "(PUT)" lines read
// their counts and take their place in the trace under the terminal's lock
// (see trace_output.h), and are formatted and written after it is released;
// the STUCK, leave and stop lines take their place with no lock held.
#pragma once

#include "station_state.h"

// A riding or walking delay in microseconds: 1000 to 1998.
int rand_D();

// One whole trip of `hab` from its current terminal: prints the "(GET)"
// line, perhaps a rack-empty STUCK line, waits (possibly for a long time)
// for a bike, prints that it leaves by bike, rides, prints the "(PUT)" line
// at the destination, perhaps a rack-full STUCK line, waits for a slot,
// prints that it leaves by foot and walks. Returns with no lock held,
// `i_terminals` set to the destination and `nb_travels` one higher.
void person_trip(person *hab);

// The thread body: trips until `max_travels` are made (none if it is 0 or
// negative), then the stop line, the finish count and the barrier. The
// argument is the person's record; the result is always null.
void *Persons(void *arg);
