#include "futex_word.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

void futex_wait(std::uint32_t *w, std::uint32_t seen) {
    syscall(SYS_futex, w, FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
}

void futex_wake(std::uint32_t *w, int count) {
    syscall(SYS_futex, w, FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}
