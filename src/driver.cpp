#include "driver.h"

#include "chaos.h"
#include "persons.h"
#include "report.h"
#include "shared_random.h"
#include "trace_output.h"
#include "trucks.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <sys/prctl.h>

namespace {

// Runs of up to this many persons sleep with no timer slack. Measured on a
// 7-core share of the development machine: with 20 persons exact timers
// take the run's wall time from 1.02 to 0.99 times its sleeps, with 8000
// persons they raise its CPU time by a third.
constexpr int kExactSleepPersons = 64;

// pthread functions return their error instead of setting errno; perror
// needs it in errno to print the real reason. The threads already started
// keep running until the process ends: the lines printed so far are written
// out whole first, and stopping the trace keeps anything printed later from
// coming out after the message.
[[noreturn]] void thread_failure(const char *what, int rc) {
    const int write_error = trace_stop();
    if (write_error != 0)
        trace_report_failure(write_error);
    errno = rc;
    perror(what);
    exit(1);
}

int out_of_memory(const char *what, int count) {
    fprintf(stderr, "bikeshare: cannot allocate %s for %d persons: %s\n", what, count,
            std::strerror(ENOMEM));
    return 1;
}

} // namespace

void fill_truck(Truck *truck, const params &p) {
    truck->i_terminals = 0;
    truck->n_bike = 2;
    truck->nslots = p.nbslots;
    truck->num_thread = p.nbpersons;
    truck->nbterminals = p.nbterminals + 1;
    truck->nbpersons = p.nbpersons;
}

void fill_person(person *hab, int i, const params &p) {
    hab->max_travels = p.nbtravels;
    hab->nslots = p.nbslots;
    hab->nbterminals = p.nbterminals + 1;
    hab->num_thread = i;
    hab->nb_travels = 0;
    hab->i_terminals = SHARED_DRAW(chaos_step::draw_terminal, 1, p.nbterminals);
}

unsigned long long person_bytes(int nbpersons) {
    const unsigned long long barrier =
        nbpersons > 0 ? meeting_barrier_bytes(static_cast<unsigned>(nbpersons)) : 0;
    return static_cast<unsigned long long>(nbpersons) * (sizeof(person) + sizeof(pthread_t)) +
           barrier;
}

std::uint64_t run_trace_slots(const params &p) {
    return trace_slots_for(p.nbpersons + 2LL);
}

int run_simulation(const params &p) {
    const int nbterminals = p.nbterminals + 1;
    const auto nbpersons = static_cast<size_t>(p.nbpersons);
    shared_srand(0);
    // Sleeps are drawn to the microsecond, and the default timer slack lets
    // each run up to 50 us late. In a small run that lateness is most of
    // what the run costs beyond its sleeps, so its threads (which inherit
    // the slack from here) sleep to the microsecond. With many persons the
    // slack is what lets the kernel serve many wake-ups per timer interrupt:
    // there exact timers cost more CPU than the lateness they save.
    if (p.nbpersons <= kExactSleepPersons)
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);

    // The output first: every thread prints through it, the persons, the
    // truck and this one.
    if (std::string error; !trace_open(run_trace_slots(p), &error)) {
        fprintf(stderr, "bikeshare: %s\n", error.c_str());
        return 1;
    }
    // Freed when this function returns. Not on a thread failure: exit()
    // leaves them alone, so the threads still running keep their records.
    std::unique_ptr<pthread_t[]> th_persons(new (std::nothrow) pthread_t[nbpersons]);
    if (th_persons == nullptr)
        return out_of_memory("the thread handles", p.nbpersons);
    std::unique_ptr<person[]> persons(new (std::nothrow) person[nbpersons]());
    if (persons == nullptr)
        return out_of_memory("the person records", p.nbpersons);
    if (std::string error; !network_create(nbterminals, p.nbslots, p.nbpersons, &error)) {
        fprintf(stderr, "bikeshare: %s\n", error.c_str());
        return 1;
    }
    Truck truck{};
    fill_truck(&truck, p);

    pthread_t th_truck;
    int rc = pthread_create(&th_truck, nullptr, trucks, &truck);
    if (rc != 0)
        thread_failure("thread creation error", rc);
    chaos_started(truck.num_thread);
    // The truck may already tour while persons are still being started.
    for (size_t i = 0; i < nbpersons; ++i) {
        fill_person(&persons[i], static_cast<int>(i), p);
        rc = pthread_create(&th_persons[i], nullptr, Persons, &persons[i]);
        if (rc != 0)
            thread_failure("thread creation error", rc);
        chaos_started(static_cast<int>(i));
    }

    chaos_join(truck.num_thread);
    rc = pthread_join(th_truck, nullptr);
    if (rc != 0)
        thread_failure("thread join error", rc);
    for (size_t i = 0; i < nbpersons; ++i) {
        chaos_join(static_cast<int>(i));
        rc = pthread_join(th_persons[i], nullptr);
        if (rc != 0)
            thread_failure("thread join error", rc);
    }

    // Every thread has ended: the counts can be read without locks.
    print_report(nbterminals, &truck);

    network_destroy(nbterminals, p.nbpersons);
    th_persons.reset();
    persons.reset();

    // A trace that could not be written (a full disk, a closed file) is not
    // a complete run. A write that failed while the threads ran has already
    // ended the process.
    if (const int write_error = trace_flush(); write_error != 0) {
        trace_report_failure(write_error);
        return 1;
    }
    return 0;
}
