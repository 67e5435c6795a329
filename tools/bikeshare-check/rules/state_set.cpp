/*
 * Stores states back to back in insertion order and finds them through a separate table of small
 * slots, each holding an index, a hash tag and an epoch stamp. Adding and looking up follow the
 * same probe path, from the hash's low bits to the first free slot. A slot is free unless its
 * stamp equals the current epoch, so the set is emptied without touching the table.
 */
#include "state_set.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tracecheck {

namespace {

// The table for a set of `capacity` states: at least twice as many slots.
std::size_t table_size(std::size_t capacity) {
    // A capacity of 100 gives 256: the size doubles from 16 until it is at least 200. A power of
    // two lets a mask pick the slot.
    std::size_t size = 16;
    while (size < 2 * capacity)
        size *= 2;
    return size;
}

// The table a set starts with.
constexpr std::size_t kFirstTable = 1024;

std::uint64_t mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

} // namespace

namespace {

// calloc leaves large blocks to pages the system zeroes on first use, so an
// unused part of the room costs nothing.
template <class T> T *zeroed(std::size_t n) {
    void *p = std::calloc(n, sizeof(T));
    if (p == nullptr)
        throw std::bad_alloc();
    return static_cast<T *>(p);
}

} // namespace

// At least one word is requested, since calloc may return null for zero bytes and zeroed() would
// take that for lack of memory.
StateSet::StateSet(int words, std::size_t capacity)
    : words_(words), capacity_(capacity),
      states_(zeroed<Word>(std::max<std::size_t>(1, capacity * static_cast<std::size_t>(words)))),
      table_size_(std::min(kFirstTable, table_size(capacity))), table_(zeroed<Slot>(table_size_)) {}

void StateSet::grow() {
    table_size_ *= 2;
    // Fresh slots are stamped 0, so the epoch can restart at 1. The stored states are distinct, so
    // each only needs a free slot, and its index stays the same.
    table_.reset(zeroed<Slot>(table_size_));
    epoch_ = 1;
    const std::size_t mask = table_size_ - 1;
    for (std::size_t k = 0; k < count_; ++k) {
        const std::uint64_t h = hash(at(k));
        std::size_t slot = h & mask;
        while (table_[slot].epoch == epoch_)
            slot = (slot + 1) & mask;
        table_[slot] = {epoch_, static_cast<std::uint32_t>(k), static_cast<std::uint32_t>(h >> 32)};
    }
}

std::size_t StateSet::bytes(int words, std::size_t capacity) {
    return capacity * static_cast<std::size_t>(words) * sizeof(Word) +
           table_size(capacity) * sizeof(Slot);
}

std::uint64_t StateSet::fingerprint(const Word *s, int words) {
    std::uint64_t h = 0x9e3779b97f4a7c15ULL;
    for (int k = 0; k < words; ++k)
        h = mix(h ^ s[k]);
    return h;
}

std::uint64_t StateSet::hash(const Word *s) const {
    return fingerprint(s, words_);
}

bool StateSet::insert(const Word *s) {
    // Keeps the table at most half full, so every probe meets a free slot and ends: 1024 slots
    // grow when 512 states are held, as 2 * 513 > 1024.
    if (2 * (count_ + 1) > table_size_ && table_size_ < table_size(capacity_))
        grow();
    const std::size_t mask = table_size_ - 1;
    const std::uint64_t h = hash(s);
    const auto tag = static_cast<std::uint32_t>(h >> 32);
    for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
        Slot &e = table_[slot];
        if (e.epoch != epoch_) {
            // Tested only after the probe, so a full set still returns true for a state it holds.
            if (count_ == capacity_)
                return false;
            std::memcpy(&states_[count_ * words_], s, sizeof(Word) * words_);
            e = {epoch_, static_cast<std::uint32_t>(count_), tag};
            ++count_;
            return true;
        }
        if (e.tag == tag &&
            std::equal(s, s + words_, &states_[e.index * static_cast<std::size_t>(words_)]))
            return true;
    }
}

std::size_t StateSet::find(const Word *s) const {
    const std::size_t mask = table_size_ - 1;
    const std::uint64_t h = hash(s);
    const auto tag = static_cast<std::uint32_t>(h >> 32);
    for (std::size_t slot = h & mask;; slot = (slot + 1) & mask) {
        const Slot &e = table_[slot];
        // States are never removed singly, so probe chains have no gaps and the first free slot
        // proves absence.
        if (e.epoch != epoch_)
            return npos;
        if (e.tag == tag &&
            std::equal(s, s + words_, &states_[e.index * static_cast<std::size_t>(words_)]))
            return e.index;
    }
}

void StateSet::clear() {
    count_ = 0;
    if (++epoch_ == 0) {
        // Every 2^32 clears the stamps wrap: start them afresh.
        std::fill(table_.get(), table_.get() + table_size_, Slot{});
        epoch_ = 1;
    }
}

} // namespace tracecheck
