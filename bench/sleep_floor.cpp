// sleep_floor TERMINALS PERSONS TRIPS SLOTS: the least a bikeshare run with
// these arguments can cost. It starts the same threads as bikeshare (one
// truck, one per person) and lets each person make its trips as nothing but
// the two sleeps of a trip, drawn as bikeshare draws them (rand() % 999 +
// 1000 microseconds), then meet the others at a barrier. There are no
// terminals, locks, semaphores or output.
//
// The truck is modelled: it pauses 100 to 198 microseconds between tours
// until every person has finished, as bikeshare's truck does. Its wake-ups
// are part of what any run pays, and leaving it out would start one thread
// fewer than the program being measured.
//
// Each thread draws from its own rand_r state, so that the floor has no
// lock; the delays have the same distribution as bikeshare's. The states are
// seeded anew for every run: a run lasts as long as its slowest person's
// sum of draws, and fixed seeds would make that one fixed, lucky or not,
// number for every run of the floor.
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <pthread.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

struct floor_person {
    unsigned seed;
    int trips;
};

pthread_barrier_t meeting;
std::atomic<int> finished{0};
int persons = 0;

void *person_body(void *arg) {
    auto *p = static_cast<floor_person *>(arg);
    for (int t = 0; t < p->trips; ++t) {
        usleep(static_cast<useconds_t>(rand_r(&p->seed) % 999 + 1000));
        usleep(static_cast<useconds_t>(rand_r(&p->seed) % 999 + 1000));
    }
    finished.fetch_add(1);
    pthread_barrier_wait(&meeting);
    return nullptr;
}

unsigned truck_seed = 0;

void *truck_body(void *) {
    unsigned seed = truck_seed;
    while (finished.load() < persons)
        usleep(static_cast<useconds_t>(rand_r(&seed) % 99 + 100));
    return nullptr;
}

} // namespace

int main(int argc, char *argv[]) {
    if (argc != 5) {
        fprintf(stderr, "usage: sleep_floor TERMINALS PERSONS TRIPS SLOTS\n");
        return 1;
    }
    persons = atoi(argv[2]);
    const int trips = atoi(argv[3]);
    if (persons < 0) {
        fprintf(stderr, "sleep_floor: PERSONS must be 0 or more\n");
        return 1;
    }
    std::vector<floor_person> records(static_cast<size_t>(persons));
    std::vector<pthread_t> threads(static_cast<size_t>(persons));
    if (persons > 0)
        pthread_barrier_init(&meeting, nullptr, static_cast<unsigned>(persons));

    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const unsigned run_seed = static_cast<unsigned>(now.tv_nsec) ^ static_cast<unsigned>(getpid());
    truck_seed = run_seed;
    pthread_t truck;
    int rc = pthread_create(&truck, nullptr, truck_body, nullptr);
    if (rc != 0) {
        fprintf(stderr, "sleep_floor: thread creation error: %s\n", strerror(rc));
        return 1;
    }
    for (int i = 0; i < persons; ++i) {
        records[static_cast<size_t>(i)] =
            floor_person{run_seed ^ (static_cast<unsigned>(i) * 2654435761u), trips};
        rc = pthread_create(&threads[static_cast<size_t>(i)], nullptr, person_body,
                            &records[static_cast<size_t>(i)]);
        if (rc != 0) {
            fprintf(stderr, "sleep_floor: thread creation error: %s\n", strerror(rc));
            exit(1);
        }
    }
    pthread_join(truck, nullptr);
    for (auto &t : threads)
        pthread_join(t, nullptr);
    if (persons > 0)
        pthread_barrier_destroy(&meeting);
    return 0;
}
