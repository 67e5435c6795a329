// DESIGN
//
// The station network is shared by three kinds of thread:
//   - the main thread (the driver) creates everything here before any other
//     thread starts, and reads and releases it after the last join;
//   - one truck thread tours the street terminals and the depot;
//   - one thread per person rides bikes between street terminals.
//
// Terminal 0 is the depot, 1..N the street terminals; every array below has
// N + 1 entries. A bike leaves or enters street terminal i in one fixed order
// (the bike-move discipline), whoever moves it:
//   take: wait on sem_BikeFree[i], lock mutex[i], count it, unlock, post sem_FreeSlot[i]
//   put:  wait on sem_FreeSlot[i], lock mutex[i], count it, unlock, post sem_BikeFree[i]
// Persons may block in those waits; the truck only ever tries them (see
// trucks.h). No thread holds two terminal locks at once, and none waits on a
// semaphore or sleeps while holding one.
//
// The state is plain process-wide data with no destructors: if a thread fails
// to start, the driver exits while other threads still run, and nothing may
// be freed under them.
#pragma once

#include "meeting_barrier.h"

#include <atomic>
#include <pthread.h>
#include <semaphore.h>
#include <string>

// One terminal. Both counters are written only while the terminal's
// mutex[i] is held; they are atomic because persons and the truck also take
// unlocked snapshots of them to decide whether to print a STUCK line or to
// act at a terminal.
struct city {
    std::atomic<int> nb_bikesParked; // bikes parked here now
    std::atomic<int> nb_P_waiting;   // persons announced here for a take or a return not yet done
};

// One person. Filled by the driver before its thread starts; from then on
// written only by that person's thread.
struct person {
    int num_thread;  // person number, 0 to P - 1
    int nb_travels;  // trips completed
    int max_travels; // trips to make
    int i_terminals; // street terminal the person stands at
    int nbterminals; // N + 1
    int nslots;      // slots per terminal
};

// The truck. Filled by the driver before the truck starts; from then on
// written only by the truck thread, and read by the driver after the join.
struct Truck {
    int num_thread;  // one past the last person: P
    int n_bike;      // bikes on board
    int i_terminals; // where the truck stands (the depot at the start)
    int nbterminals; // N + 1
    int nslots;      // slots per terminal
    int nbpersons;   // P
};

// The network's records, guarded entry by entry by mutex[i]. The depot's
// record (index 0) is read and written only by the truck while threads run.
extern city *terminals;
// Bikes at terminal i not yet claimed by a taker. Persons wait on it, the
// truck only tries it; the depot's is never used.
extern sem_t *sem_BikeFree;
// Free slots at terminal i not yet claimed by a returner. Same users as above.
extern sem_t *sem_FreeSlot;
// One lock per terminal: guards its city record. A "(GET)", "(PUT)" or
// truck line about the terminal takes its counts and its place in the
// output (trace_reserve) while the lock is held, and is formatted and
// written after it is released.
extern pthread_mutex_t *mutex;
// Where persons meet after their last trip; created only when there are
// persons, for P parties.
extern meeting_barrier b;
// Persons that have finished all their trips: each person adds 1 once; the
// truck reads it before every tour.
extern std::atomic<int> personsFinished;

// Creates the shared network for `nbterminals` records (the depot included):
// every terminal with nbslots - 2 bikes and nobody waiting, the depot empty,
// bike semaphores at nbslots - 2, slot semaphores at 2, unlocked locks, the
// barrier for `nbpersons` (none when there are no persons) and the finish
// counter at 0. Returns an empty string on success, otherwise what failed and
// why; nothing is left allocated then.
std::string network_create(int nbterminals, int nbslots, int nbpersons);

// Bytes network_create allocates for `nbterminals` records (the depot
// included): a city record, two semaphores and a lock each.
unsigned long long network_bytes(int nbterminals);

// Destroys and releases everything network_create made. Only once no thread
// uses the network any more.
void network_destroy(int nbterminals, int nbpersons);
