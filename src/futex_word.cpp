#include "futex_word.h"

#include "scheduler.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

// A chaos build's scheduler (scheduler.h) sleeps and wakes its threads
// itself: no thread it runs may sleep in the kernel.
void futex_wait(std::uint32_t *w, std::uint32_t seen) {
#ifdef BIKESHARE_CHAOS
    if (sched_futex_wait(w, seen))
        return;
#endif
    syscall(SYS_futex, w, FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
}

void futex_wake(std::uint32_t *w, int count) {
#ifdef BIKESHARE_CHAOS
    if (sched_futex_wake(w, count))
        return;
#endif
    syscall(SYS_futex, w, FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}
