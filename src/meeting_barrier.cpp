#include "meeting_barrier.h"

#include <cerrno>
#include <linux/futex.h>
#include <new>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kWaiting = 0;
constexpr std::uint32_t kReleased = 1;
constexpr std::uint32_t kAsleep = 2;
constexpr unsigned kFanOut = 4;

void futex_wait(std::uint32_t *word, std::uint32_t expected) {
    syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void futex_wake_one(std::uint32_t *word) {
    syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

void release(meeting_barrier *bar, unsigned k) {
    std::atomic_ref<std::uint32_t> word(bar->released[k]);
    if (word.exchange(kReleased, std::memory_order_acq_rel) == kAsleep)
        futex_wake_one(&bar->released[k]);
}

void wait_released(meeting_barrier *bar, unsigned k) {
    std::atomic_ref<std::uint32_t> word(bar->released[k]);
    std::uint32_t seen = kWaiting;
    // Announce the sleep, so that the releaser knows to wake this word.
    if (!word.compare_exchange_strong(seen, kAsleep, std::memory_order_acq_rel))
        return; // already released
    // A wake-up may be spurious or come from an interrupted wait: sleep
    // again until the word says released.
    while (word.load(std::memory_order_acquire) != kReleased)
        futex_wait(&bar->released[k], kAsleep);
}

} // namespace

int meeting_barrier_init(meeting_barrier *bar, unsigned parties) {
    bar->parties = parties;
    bar->arrived.store(0, std::memory_order_relaxed);
    bar->released = new (std::nothrow) std::uint32_t[parties]();
    return bar->released == nullptr ? ENOMEM : 0;
}

void meeting_barrier_wait(meeting_barrier *bar) {
    // acq_rel: the last arrival acquires what every earlier one released,
    // and passes it on down the tree of releases.
    const unsigned k = bar->arrived.fetch_add(1, std::memory_order_acq_rel);
    if (k + 1 == bar->parties) {
        if (k != 0)
            release(bar, 0);
        return;
    }
    wait_released(bar, k);
    // 64-bit: with billions of parties 4k + 4 would not fit.
    const std::uint64_t first = std::uint64_t{kFanOut} * k + 1;
    for (std::uint64_t c = first; c < first + kFanOut && c < bar->parties; ++c)
        release(bar, static_cast<unsigned>(c));
}

void meeting_barrier_destroy(meeting_barrier *bar) {
    delete[] bar->released;
    bar->released = nullptr;
}
