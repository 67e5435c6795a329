// A set of program states (ProgramModel) of one fixed width, in memory
// allocated once: at most `capacity` states, each stored once.
#pragma once

#include "program_model.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace tracecheck {

class StateSet {
  public:
    using Word = ProgramModel::Word;

    // Room for `capacity` states of `words` words, allocated now as zeroed
    // pages the system provides only once they are used; the hash table
    // starts small and grows with the set, up to its size for `capacity`.
    // Throws std::bad_alloc when memory cannot be had.
    StateSet(int words, std::size_t capacity);

    // Bytes a set of that size holds at most.
    static std::size_t bytes(int words, std::size_t capacity);
    // A 64-bit hash of a state of `words` words, the one the set uses.
    static std::uint64_t fingerprint(const Word *s, int words);

    // Adds `s` unless it is there already. Returns false, and adds nothing,
    // when the set is full.
    bool insert(const Word *s);
    // The index of `s` in the set (see at()), or npos when it is not there.
    static constexpr std::size_t npos = ~std::size_t{0};
    std::size_t find(const Word *s) const;
    void clear();

    std::size_t size() const { return count_; }
    bool full() const { return count_ == capacity_; }
    // The k-th state added, 0 <= k < size(); stays put while states are
    // added.
    const Word *at(std::size_t k) const { return &states_[k * words_]; }

  private:
    struct Slot {
        std::uint32_t epoch = 0; // the slot is in use when this is the set's epoch
        std::uint32_t index = 0;
        std::uint32_t tag = 0; // the state's hash, high half: most unequal states differ there
    };
    std::uint64_t hash(const Word *s) const;
    // Doubles the table, placing the states anew.
    void grow();

    struct Free {
        void operator()(void *p) const { std::free(p); }
    };
    template <class T> using Block = std::unique_ptr<T[], Free>;

    int words_;
    std::size_t capacity_;
    Block<Word> states_;
    std::size_t table_size_; // a power of two, at least twice size()
    Block<Slot> table_;      // open addressing
    std::size_t count_ = 0;
    std::uint32_t epoch_ = 1;
};

} // namespace tracecheck
