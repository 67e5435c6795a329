#include "shared_random.h"

#include <cstdlib>
#include <pthread.h>

namespace {
// Statically initialised and never destroyed, so that it stays usable by
// threads still running while the process exits.
pthread_mutex_t rand_lock = PTHREAD_MUTEX_INITIALIZER;
} // namespace

int shared_rand() {
    pthread_mutex_lock(&rand_lock);
    int value = std::rand();
    pthread_mutex_unlock(&rand_lock);
    return value;
}
