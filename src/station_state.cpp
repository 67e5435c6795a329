#include "station_state.h"

#include <cerrno>
#include <cstring>
#include <new>

city *terminals = nullptr;
sem_t *sem_BikeFree = nullptr;
sem_t *sem_FreeSlot = nullptr;
pthread_mutex_t *mutex = nullptr;
meeting_barrier b;
std::atomic<int> personsFinished{0};

namespace {

void release_arrays() {
    delete[] sem_BikeFree;
    delete[] sem_FreeSlot;
    delete[] mutex;
    delete[] terminals;
    sem_BikeFree = nullptr;
    sem_FreeSlot = nullptr;
    mutex = nullptr;
    terminals = nullptr;
}

// Names the street terminals, as the user counted them: the depot is ours.
std::string no_memory(const char *what, int nbterminals) {
    release_arrays();
    return std::string("cannot allocate ") + what + " for " + std::to_string(nbterminals - 1) +
           " terminals: " + std::strerror(ENOMEM);
}

} // namespace

std::string network_create(int nbterminals, int nbslots, int nbpersons) {
    const auto n = static_cast<size_t>(nbterminals);
    terminals = new (std::nothrow) city[n]();
    if (terminals == nullptr)
        return no_memory("the terminal records", nbterminals);
    for (size_t x = 0; x < n; ++x) {
        terminals[x].nb_bikesParked = nbslots - 2;
        terminals[x].nb_P_waiting = 0;
    }
    terminals[0].nb_bikesParked = 0;

    sem_BikeFree = new (std::nothrow) sem_t[n];
    if (sem_BikeFree == nullptr)
        return no_memory("the bike semaphores", nbterminals);
    sem_FreeSlot = new (std::nothrow) sem_t[n];
    if (sem_FreeSlot == nullptr)
        return no_memory("the slot semaphores", nbterminals);
    mutex = new (std::nothrow) pthread_mutex_t[n];
    if (mutex == nullptr)
        return no_memory("the terminal locks", nbterminals);
    // None of these can fail for a process-private semaphore whose value fits
    // an int, or for a lock with default attributes.
    for (size_t x = 0; x < n; ++x) {
        sem_init(&sem_BikeFree[x], 0, static_cast<unsigned>(nbslots - 2));
        sem_init(&sem_FreeSlot[x], 0, 2);
        pthread_mutex_init(&mutex[x], nullptr);
    }

    // A barrier for zero parties is invalid; with no persons nobody waits.
    if (nbpersons > 0) {
        int rc = meeting_barrier_init(&b, static_cast<unsigned>(nbpersons));
        if (rc != 0) {
            for (size_t x = 0; x < n; ++x) {
                sem_destroy(&sem_BikeFree[x]);
                sem_destroy(&sem_FreeSlot[x]);
                pthread_mutex_destroy(&mutex[x]);
            }
            release_arrays();
            return std::string("cannot create the barrier for ") + std::to_string(nbpersons) +
                   " persons: " + std::strerror(rc);
        }
    }
    personsFinished = 0;
    return "";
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
    release_arrays();
}
