#include "meeting_barrier.h"

#include "futex_word.h"

#include <cerrno>
#include <climits>
#include <new>

namespace {

constexpr unsigned kGroup = 64;
constexpr std::uint64_t kFanOut = 4;

unsigned groups_of(unsigned parties) {
    return parties / kGroup + 1;
}

void open_group(meeting_barrier *bar, std::uint64_t g) {
    std::atomic_ref<std::uint32_t>(bar->open[g]).store(1, std::memory_order_release);
    futex_wake(&bar->open[g], INT_MAX);
}

void wait_open(meeting_barrier *bar, unsigned g) {
    std::atomic_ref<std::uint32_t> word(bar->open[g]);
    // The kernel sleeps only while the word still reads 0, so an opening
    // between the load and the sleep is not missed; a wake-up may also be
    // spurious or come from an interrupted wait, hence the loop.
    while (word.load(std::memory_order_acquire) == 0)
        futex_wait(&bar->open[g], 0);
}

} // namespace

int meeting_barrier_init(meeting_barrier *bar, unsigned parties) {
    bar->parties = parties;
    bar->arrived.store(0, std::memory_order_relaxed);
    bar->open = new (std::nothrow) std::uint32_t[groups_of(parties)]();
    return bar->open == nullptr ? ENOMEM : 0;
}

unsigned long long meeting_barrier_bytes(unsigned parties) {
    return static_cast<unsigned long long>(groups_of(parties)) * sizeof(std::uint32_t);
}

void meeting_barrier_wait(meeting_barrier *bar) {
    // acq_rel: the last arrival acquires what every earlier one released,
    // and passes it on down the tree of openings.
    const unsigned k = bar->arrived.fetch_add(1, std::memory_order_acq_rel);
    const unsigned g = k / kGroup;
    if (k + 1 == bar->parties) {
        // The last arrival opens the root; if it is the first of its own
        // group, that group has no other member and no child groups.
        open_group(bar, 0);
        return;
    }
    wait_open(bar, g);
    if (k % kGroup != 0)
        return;
    // 64-bit: with billions of parties 4g + 4 would not fit.
    const std::uint64_t groups = (bar->parties - 1) / kGroup + 1;
    for (std::uint64_t c = kFanOut * g + 1; c <= kFanOut * g + kFanOut && c < groups; ++c)
        open_group(bar, c);
}

void meeting_barrier_destroy(meeting_barrier *bar) {
    delete[] bar->open;
    bar->open = nullptr;
}
