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

// The take half of a trip, at street terminal i: prints the "(GET)" line,
// and a rack-empty STUCK line when the count reads 0 or less; counts the
// person waiting at i, waits (possibly for a long time) for a bike there,
// takes it and prints that the person leaves by bike. Both lines' readings
// of the semaphore and of the count are unlocked snapshots, printed for the
// reader of the trace: the STUCK line neither promises nor rules out that
// the wait blocks. Returns with no lock held and the person counted waiting
// nowhere; the bike it holds is counted nowhere until it is returned.
void take_bike(const person *hab, int i);

// The return half of a trip, at street terminal j: prints the "(PUT)" line,
// and a rack-full STUCK line when the count reads `nslots` or more; counts
// the person waiting at j, waits (possibly for a long time) for a slot
// there, parks the bike and prints that the person leaves by foot. The same
// unlocked snapshots as in take_bike, with the same meaning. Returns with no
// lock held and the person counted waiting nowhere. Leaves the record
// unchanged: moving the person to j is the trip's last step.
void return_bike(const person *hab, int j);

// One whole trip of `hab` from its current terminal: take_bike there (the
// "(GET)" line, perhaps a rack-empty STUCK line, a wait for a bike that may
// be long, the leave-by-bike line), the ride to a street terminal drawn
// among the others, return_bike there (the "(PUT)" line, perhaps a
// rack-full STUCK line, a wait for a slot, the leave-by-foot line) and the
// walk. Returns with no lock held, `i_terminals` set to the destination and
// `nb_travels` one higher.
void person_trip(person *hab);

// The thread body: trips until `max_travels` are made (none if it is 0 or
// negative), then the stop line, the finish count and the barrier. The
// argument is the person's record; the result is always null.
void *Persons(void *arg);
