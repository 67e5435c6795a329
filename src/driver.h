// DESIGN
//
// The driver runs on the main thread and owns the whole network: it creates
// the shared state of station_state.h, the Truck record and the person
// records before any thread starts, starts the truck and then each person in
// turn, joins the truck and then the persons in order, prints the closing
// report and releases everything.
//
// If a thread cannot be started or joined, the driver reports it and exits
// at once with status 1. Threads already running are left to end with the
// process; that is safe because nothing it owns has a destructor that could
// free state under them.
#pragma once

#include "params.h"
#include "station_state.h"

#include <cstdint>

// Fills the Truck record: at the depot with 2 bikes, numbered after the
// last person.
void fill_truck(Truck *truck, const params &p);

// Fills person i's record: no trip made yet, p.nbtravels to make, standing
// at a street terminal drawn from the shared generator.
void fill_person(person *hab, int i, const params &p);

// Bytes run_simulation allocates for `nbpersons` persons before any thread
// starts: a record and a thread handle each, and the barrier's words.
unsigned long long person_bytes(int nbpersons);

// The output ring's slots for a run of `p`: its printers are the persons,
// the truck and the driver.
std::uint64_t run_trace_slots(const params &p);

// Runs the whole simulation for `p` and prints its trace and report on
// standard output. Returns 0 after a complete run; when memory cannot be
// allocated or the trace cannot be written, reports it on standard error and
// returns 1. On a thread creation or join
// failure it reports it on standard error and exits with status 1.
int run_simulation(const params &p);
