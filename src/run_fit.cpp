#include "run_fit.h"

#include "driver.h"
#include "station_state.h"
#include "trace_output.h"

#include <climits>
#include <pthread.h>

namespace {

// The stack glibc maps for a thread created with default attributes. Its
// guard page is left out: whether it comes on top of the size differs
// between versions, and an undercount can only let a run through to fail
// at thread creation, never refuse one that fits.
unsigned long long default_stack_bytes() {
    pthread_attr_t attr;
    if (pthread_getattr_default_np(&attr) != 0)
        return 0;
    size_t size = 0;
    if (pthread_attr_getstacksize(&attr, &size) != 0)
        size = 0;
    pthread_attr_destroy(&attr);
    return size;
}

} // namespace

run_limits read_run_limits() {
    return run_limits{machine_limits::thread_limit(), machine_limits::physical_memory(),
                      machine_limits::address_space_left(), default_stack_bytes()};
}

bool run_fits(const params &p, const run_limits &limits, std::string *err) {
    const unsigned long long threads = static_cast<unsigned long long>(p.nbpersons) + 2;
    if (limits.threads && threads > limits.threads->value) {
        *err = "PERSONS is " + std::to_string(p.nbpersons) + " but this machine allows at most " +
               std::to_string(limits.threads->value) + " threads (" + limits.threads->source +
               "), and a run needs PERSONS + 2 (the main thread and the truck)";
        return false;
    }

    machine_limits::MemoryNeed need;
    need.records = network_bytes(p.nbterminals + 1) + person_bytes(p.nbpersons) +
                   trace_ring_bytes(run_trace_slots(p));
    const unsigned long long stacks = threads - 1; // the main thread's stack is mapped already
    // A huge stack limit times many threads saturates rather than wrapping.
    if (__builtin_mul_overflow(stacks, limits.stack_bytes, &need.mapped))
        need.mapped = ULLONG_MAX;
    need.mapped_what = std::to_string(stacks) + (stacks == 1 ? " thread stack" : " thread stacks") +
                       " of " + std::to_string(limits.stack_bytes) + " bytes";
    std::string shortfall;
    if (!machine_limits::memory_fits(need, limits.physical, limits.address_space, &shortfall)) {
        *err = "TERMINALS " + std::to_string(p.nbterminals) + " and PERSONS " +
               std::to_string(p.nbpersons) + " " + shortfall;
        return false;
    }
    return true;
}
