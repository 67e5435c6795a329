#include "station_state.h"

#include "chaos.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

city *terminals = nullptr;
sem_t *sem_BikeFree = nullptr;
sem_t *sem_FreeSlot = nullptr;
pthread_mutex_t *mutex = nullptr;
meeting_barrier b;
std::atomic<int> personsFinished{0};

namespace {

// Names the street terminals, as the user counted them: the depot is ours.
bool no_memory(const char *what, int nbterminals, std::string *err) {
    *err = std::string("cannot allocate ") + what + " for " + std::to_string(nbterminals - 1) +
           " terminals: " + std::strerror(ENOMEM);
    return false;
}

// Frees one shared array and clears its pointer.
template <class T> void release(T *&array) {
    delete[] std::exchange(array, nullptr);
}

} // namespace

bool network_create(int nbterminals, int nbslots, int nbpersons, std::string *err) {
    const auto n = static_cast<size_t>(nbterminals);
    // Owned here until everything is made, so that a failure part-way frees
    // what came before it; then handed to the shared pointers, which have no
    // destructor (see DESIGN in the header).
    std::unique_ptr<city[]> records(new (std::nothrow) city[n]());
    if (records == nullptr)
        return no_memory("the terminal records", nbterminals, err);
    for (size_t x = 0; x < n; ++x) {
        records[x].nb_bikesParked = nbslots - 2;
        records[x].nb_P_waiting = 0;
    }
    records[0].nb_bikesParked = 0;

    std::unique_ptr<sem_t[]> bikes(new (std::nothrow) sem_t[n]);
    if (bikes == nullptr)
        return no_memory("the bike semaphores", nbterminals, err);
    std::unique_ptr<sem_t[]> slots(new (std::nothrow) sem_t[n]);
    if (slots == nullptr)
        return no_memory("the slot semaphores", nbterminals, err);
    std::unique_ptr<pthread_mutex_t[]> locks(new (std::nothrow) pthread_mutex_t[n]);
    if (locks == nullptr)
        return no_memory("the terminal locks", nbterminals, err);

    // None of these can fail for a process-private semaphore whose value fits
    // an int, or for a lock with default attributes.
    for (size_t x = 0; x < n; ++x) {
        sem_init(&bikes[x], 0, static_cast<unsigned>(nbslots - 2));
        sem_init(&slots[x], 0, 2);
        pthread_mutex_init(&locks[x], nullptr);
    }

    // A barrier for zero parties is invalid; with no persons nobody waits.
    if (nbpersons > 0) {
        if (int rc = meeting_barrier_init(&b, static_cast<unsigned>(nbpersons)); rc != 0) {
            for (size_t x = 0; x < n; ++x) {
                sem_destroy(&bikes[x]);
                sem_destroy(&slots[x]);
                pthread_mutex_destroy(&locks[x]);
            }
            *err = std::string("cannot create the barrier for ") + std::to_string(nbpersons) +
                   " persons: " + std::strerror(rc);
            return false;
        }
    }

#ifdef BIKESHARE_CHAOS
    // The names of a chaos build's schedule files and messages (chaos.h).
    chaos_name("terminals[%d].nb_bikesParked", &records[0].nb_bikesParked, sizeof(city), n);
    chaos_name("sem_BikeFree[%d]", &bikes[0], sizeof(sem_t), n);
    chaos_name("sem_FreeSlot[%d]", &slots[0], sizeof(sem_t), n);
    chaos_name("mutex[%d]", &locks[0], sizeof(pthread_mutex_t), n);
    chaos_name("personsFinished", &personsFinished, 0, 1);
    if (nbpersons > 0) {
        chaos_name("b", &b, 0, 1);
        chaos_name("b.open[%d]", b.open, sizeof(std::uint32_t),
                   meeting_barrier_bytes(static_cast<unsigned>(nbpersons)) / sizeof(std::uint32_t));
    }
#endif

    terminals = records.release();
    sem_BikeFree = bikes.release();
    sem_FreeSlot = slots.release();
    mutex = locks.release();
    personsFinished = 0;
    return true;
}

unsigned long long network_bytes(int nbterminals) {
    const unsigned long long each = sizeof(city) + 2 * sizeof(sem_t) + sizeof(pthread_mutex_t);
    return static_cast<unsigned long long>(nbterminals) * each;
}

void network_destroy(int nbterminals, int nbpersons) {
    for (int x = 0; x < nbterminals; ++x) {
        sem_destroy(&sem_BikeFree[x]);
        sem_destroy(&sem_FreeSlot[x]);
        pthread_mutex_destroy(&mutex[x]);
    }
    if (nbpersons > 0)
        meeting_barrier_destroy(&b);
    release(sem_BikeFree);
    release(sem_FreeSlot);
    release(mutex);
    release(terminals);
}
