#include "trace_output.h"

#include "chaos.h"
#include "futex_word.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

// DESIGN
//
// Pending lines wait in a ring of slots, slot `place % kSlots` for the line
// of `place`. Each slot has a 32-bit turn word that says which place the
// slot is for and whether its line is in, so a publisher and the writer
// each need only the word of the slot they are at, and a thread that must
// wait for a slot sleeps on that word (a futex) and is woken by whoever
// changes it. The word goes round: empty for place p, filled by p's
// publisher, emptied for p + kSlots by the writer once it has copied the
// line out.
//
// One thread at a time is the writer: whoever holds `role`. It copies the
// filled slots in place order into its buffer and writes the buffer out.
// Publishers take the role by a try that never waits; only trace_flush and
// trace_stop sleep for it.
//
// A publisher that finds its slot still full raises `room_wanted` to its
// place before it tries the role and sleeps. The writer releases the role
// only once the slot of room_wanted is empty, and looks at room_wanted again
// after releasing it: every change to room_wanted and every role release are
// seq_cst, so either the writer sees the raise and takes the role back, or
// the publisher's try comes after the release and takes the role itself.
// model/trace_output.pml checks this protocol.

namespace {

constexpr std::uint64_t kSlots = kTraceSlots;
// Only the publisher of every kBatch-th line tries to take the writer's role,
// so that the role's cache line is not fought over line by line.
constexpr std::uint64_t kBatch = 32;
// A publisher that finds its slot full sleeps until the writer has copied
// the line kWakeDistance places before its own, and so wakes to the rest of
// the ring as room. Waking it as soon as its own slot is empty would keep
// the ring full, with a sleep and a wake-up for nearly every line, for as
// long as the publishers outpace the writer. Measured with 2000 persons on
// 2 cores and a reader that resumes after a stall: about 7800 sleeps with
// kSlots / 2, 4600 with kSlots / 8, 8000 with 64.
constexpr std::uint64_t kWakeDistance = kSlots / 8;
// The writer writes once its buffer holds this much: few enough system calls
// at a high line rate, and a failed output found within a few dozen lines.
constexpr size_t kFlushBytes = 4096;
constexpr size_t kBufferBytes = kFlushBytes + 64 * kTraceLineMax;

// A turn word: bits 3 to 31 the lap of the place the slot is for (place /
// kSlots, modulo 2^29), kFilled once that place's line is in, and a bit for
// each kind of sleeper on the word: kFillSleeper while the writer sleeps
// until the slot is filled, kEmptySleeper while a publisher sleeps until it
// is emptied. Each change wakes only the sleepers it can release. Without
// the sleeper bits the word only grows, and turns compare as a difference
// modulo 2^32: the places a thread may wait for are fewer than the threads
// apart, far less than 2^28 laps.
constexpr std::uint32_t kFillSleeper = 1;
constexpr std::uint32_t kEmptySleeper = 2;
constexpr std::uint32_t kSleepers = kFillSleeper | kEmptySleeper;
constexpr std::uint32_t kFilled = 4;

std::uint32_t empty_for(trace_place place) {
    return static_cast<std::uint32_t>(place / kSlots) << 3;
}

std::uint32_t filled_with(trace_place place) {
    return empty_for(place) | kFilled;
}

struct alignas(64) slot {
    std::uint32_t turn; // used through std::atomic_ref only
    std::uint32_t len;  // written by the publisher before it fills the turn
    char text[kTraceLineMax];
};

// Allocated by trace_open, all zero: every slot empty for its place of lap 0.
slot *ring = nullptr;

// Each shared word has a cache line of its own: every printing thread
// touches them, and a word sharing a line with another would make each
// write to one a miss for the readers of the other.
//
// Next place to hand out. Incremented by every printing thread.
alignas(64) std::atomic<std::uint64_t> next_place{0};
// The highest place whose publisher found its slot full. Raised by such
// publishers only; read by the writer before and after it releases the role.
alignas(64) std::atomic<std::uint64_t> room_wanted{0};
// The writer's role: 0 free, 1 held, 2 held while trace_flush or trace_stop
// sleeps for it. A futex word; used through std::atomic_ref only. Whoever
// holds it owns everything below.
alignas(64) std::uint32_t role = 0;
// Every place below it has been copied into the buffer and its slot emptied.
std::uint64_t copied = 0;
size_t buffered = 0;
alignas(64) char buffer[kBufferBytes];

std::atomic_ref<std::uint32_t> word(std::uint32_t &w) {
    return std::atomic_ref<std::uint32_t>(w);
}

// Whether a turn word that reads `seen` has come to `want` or beyond.
bool reached(std::uint32_t seen, std::uint32_t want) {
    return static_cast<std::int32_t>((seen & ~kSleepers) - want) >= 0;
}

bool turn_reached(slot &s, std::uint32_t want) {
    return reached(word(s.turn).load(std::memory_order_acquire), want);
}

// Sleeps until the turn word of `s` has come to `want`, a filled turn for
// the writer, an empty one for a publisher. Marks the word first with the
// sleeper's bit, so that the change it waits for wakes it (see fill_turn
// and empty_turn).
void wait_for_turn(slot &s, std::uint32_t want) {
    const std::uint32_t mine = (want & kFilled) != 0 ? kFillSleeper : kEmptySleeper;
    auto turn = word(s.turn);
    for (;;) {
        std::uint32_t seen = turn.load(std::memory_order_acquire);
        if (reached(seen, want))
            return;
        if ((seen & mine) == 0 &&
            !turn.compare_exchange_weak(seen, seen | mine, std::memory_order_acquire))
            continue;
        futex_wait(&s.turn, seen | mine);
    }
}

// Fills slot `s` with its line: the publisher's last step. Wakes the writer if
// it sleeps on it; publishers asleep on it stay asleep, and keep their bit,
// until it is emptied.
void fill_turn(slot &s) {
    if (word(s.turn).fetch_or(kFilled, std::memory_order_release) & kFillSleeper)
        futex_wake(&s.turn, INT_MAX);
}

// Empties the slot of `place` for the place kSlots on, once the writer has
// copied its line. Wakes every sleeper: a slot may have sleepers for
// different laps.
void empty_turn(slot &s, trace_place place) {
    if (word(s.turn).exchange(empty_for(place + kSlots), std::memory_order_release) & kSleepers)
        futex_wake(&s.turn, INT_MAX);
}

// seq_cst, with release_role, for the hand-over described in DESIGN.
bool try_take_role() {
    auto r = word(role);
    std::uint32_t free_role = 0;
    return r.load() == 0 && r.compare_exchange_strong(free_role, 1);
}

// Sleeps until the role is this thread's (a three-state futex lock).
void take_role() {
    auto r = word(role);
    std::uint32_t c = 0;
    if (r.compare_exchange_strong(c, 1))
        return;
    if (c != 2)
        c = r.exchange(2);
    while (c != 0) {
        futex_wait(&role, 2);
        c = r.exchange(2);
    }
}

void release_role() {
    if (word(role).exchange(0) == 2)
        futex_wake(&role, 1);
}

// Writes the whole buffer to fd 1. Returns 0 or the errno of the failure.
// Role held.
int write_buffer() {
    size_t done = 0;
    while (done < buffered) {
        const ssize_t n = write(1, buffer + done, buffered - done);
        if (n >= 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // A non-blocking pipe that is full: the reader is slow, not gone.
            pollfd p{1, POLLOUT, 0};
            poll(&p, 1, -1);
            continue;
        }
        return errno;
    }
    buffered = 0;
    return 0;
}

// Copies every filled slot below place `limit`, in place order, into the
// buffer and empties it for the place kSlots on, writing the buffer out
// whenever it reaches kFlushBytes. Role held. Returns 0 or a write's errno.
int copy_ready(bool write_all, std::uint64_t limit = UINT64_MAX) {
    while (copied < limit) {
        slot &s = ring[copied % kSlots];
        if (!turn_reached(s, filled_with(copied)))
            break;
        std::memcpy(buffer + buffered, s.text, s.len);
        buffered += s.len;
        empty_turn(s, copied);
        ++copied;
        if (buffered >= kFlushBytes)
            if (int err = write_buffer())
                return err;
    }
    if (write_all && buffered > 0)
        return write_buffer();
    return 0;
}

[[noreturn]] void fail(int error) {
    trace_report_failure(error);
    exit(1);
}

// Copies and writes until place `upto` is copied, sleeping on the first
// place not yet published whenever the copy stops short. Role held. Only
// for places already taken, whose publishers need no room (theirs was
// emptied when the places kSlots before were copied).
void copy_until(trace_place upto) {
    for (;;) {
        if (int err = copy_ready(false))
            fail(err);
        if (copied > upto)
            return;
        wait_for_turn(ring[copied % kSlots], filled_with(copied));
    }
}

// Writes what is ready, then releases the role, but only once the writer
// has come to where every publisher that found its slot full wakes. Role
// held.
void write_and_release() {
    for (;;) {
        for (;;) {
            if (int err = copy_ready(false))
                fail(err);
            const std::uint64_t wanted = room_wanted.load();
            if (wanted < copied + kWakeDistance)
                break;
            copy_until(wanted - kWakeDistance);
        }
        const std::uint64_t done = copied;
        release_role();
        // A publisher that raised room_wanted after the load above and
        // failed its try before this release is asleep: take the role back
        // for it, unless another thread already has it.
        if (room_wanted.load() < done + kWakeDistance || !try_take_role())
            return;
    }
}

// Returns once the slot of `place` is empty for it; true if this thread then
// holds the role, which it took to make that room itself.
bool wait_for_room(trace_place place, slot &s) {
    if (turn_reached(s, empty_for(place)))
        return false;
    std::uint64_t wanted = room_wanted.load();
    while (wanted < place && !room_wanted.compare_exchange_weak(wanted, place)) {
    }
    if (try_take_role()) {
        copy_until(place - kSlots);
        return true;
    }
    // The holder of the role copies the line kWakeDistance places back, and
    // with it this slot's, before it releases the role.
    const trace_place mark = place - kWakeDistance;
    wait_for_turn(ring[mark % kSlots], empty_for(mark + kSlots));
    return false;
}

} // namespace

unsigned long long trace_ring_bytes() {
    return kSlots * sizeof(slot);
}

bool trace_open(std::string *err) {
    if (ring != nullptr)
        return true;
    // Anonymous memory reads as zero, the ring's initial state. It is
    // populated here, once: left to fault in as the slots are first used,
    // a publisher's first read of a page maps the zero page and its write
    // faults again, each fault taking the address-space lock that every
    // thread start holds to map its stack. Measured with 50 2000 10 10:
    // 9128 page faults a run without, 4290 with.
    void *mem = mmap(nullptr, trace_ring_bytes(), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (mem == MAP_FAILED) {
        *err = "cannot allocate the trace's output ring of " + std::to_string(trace_ring_bytes()) +
               " bytes: " + std::strerror(errno);
        return false;
    }
    ring = new (mem) slot[kSlots];
    return true;
}

trace_place trace_reserve() {
    // Taking a place is a step of the model: a chaos build may pause here.
    chaos_point(chaos_step::trace_reserve);
    return next_place.fetch_add(1, std::memory_order_relaxed);
}

size_t trace_format(char *out, const char *fmt, const int *values, size_t count) {
    // Room for the newline that ends a cut line.
    char *const end = out + kTraceLineMax - 1;
    char *p = out;
    size_t next = 0;
    for (const char *f = fmt; *f != '\0' && p < end; ++f) {
        if (f[0] == '%' && f[1] == 'd' && next < count) {
            const auto r = std::to_chars(p, end, values[next++]);
            p = r.ec == std::errc() ? r.ptr : end;
            ++f;
        } else {
            *p++ = *f;
        }
    }
    if (p == end && p[-1] != '\n')
        *p++ = '\n';
    return static_cast<size_t>(p - out);
}

void trace_publish(trace_place place, const char *text, size_t len) {
    slot &s = ring[place % kSlots];
    const bool writer = wait_for_room(place, s);
    std::memcpy(s.text, text, len);
    s.len = static_cast<std::uint32_t>(len);
    fill_turn(s);

    // A line that is not ready when the writer gets to it is written by a
    // later writer: the next kBatch-th line's publisher, a publisher that
    // finds no room, or the flush at the end.
    if (writer || ((place + 1) % kBatch == 0 && try_take_role()))
        write_and_release();
}

void trace_wait_for_room() {
    // The slot of the next place to be handed out: all places below it are
    // taken, so whoever writes can copy up to it, as for a publisher of
    // that place (see wait_for_room).
    const trace_place place = next_place.load(std::memory_order_relaxed);
    if (wait_for_room(place, ring[place % kSlots]))
        write_and_release();
}

int trace_flush() {
    if (ring == nullptr)
        return 0; // never opened, so nothing was printed
    take_role();
    const int err = copy_ready(true);
    release_role();
    return err;
}

int trace_stop() {
    if (ring == nullptr)
        return 0;
    const std::uint64_t taken = next_place.load(std::memory_order_seq_cst);
    take_role();
    // Threads that took a place before the call publish it without waiting
    // for anything but room, which copying makes. Lines placed after the
    // call are left in the ring.
    for (;;) {
        if (int err = copy_ready(false, taken))
            return err;
        if (copied >= taken)
            break;
        wait_for_turn(ring[copied % kSlots], filled_with(copied));
    }
    return buffered > 0 ? write_buffer() : 0;
}

void trace_report_failure(int error) {
    fprintf(stderr, "bikeshare: cannot write the trace to standard output: %s\n",
            std::strerror(error));
}
