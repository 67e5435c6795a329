#include "shared_random.h"

#include <atomic>
#include <cstdint>

namespace {
constexpr std::uint64_t kGamma = 0x9e3779b97f4a7c15ULL;
// Statically initialised and never destroyed, so that it stays usable by
// threads still running while the process exits.
std::atomic<std::uint64_t> state{0};
} // namespace

void shared_srand(unsigned seed) {
    state.store(seed, std::memory_order_relaxed);
}

int shared_rand() {
    std::uint64_t z = state.fetch_add(kGamma, std::memory_order_relaxed) + kGamma;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    z ^= z >> 31;
    return static_cast<int>(z >> 33);
}
