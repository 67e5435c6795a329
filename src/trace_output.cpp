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
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// DESIGN
//
// Pending lines wait in a ring of slots, slot `place % slots` for the line
// of `place`. Each slot has a 32-bit turn word that says which place the
// slot is for and whether its line is in. It goes round: empty for place p,
// filled by p's publisher, emptied for p + slots by the writer once it has
// copied the line out. Only the writer ever sleeps on a turn word, until the
// line it has come to is filled.
//
// One thread at a time is the writer: whoever holds `role`. It copies the
// filled slots in place order into its buffer and writes the buffer out.
// Publishers take the role by a try that never waits; only trace_flush and
// trace_stop sleep for it.
//
// A publisher that finds its slot still full sleeps for room on a word of its
// own kind, a room word, until the writer has copied up to its goal: a
// multiple of kRoomChunk half a ring before its own place, so that it wakes
// to room for many lines, not one. The writer announces every kRoomChunk-th
// line it copies by one compare-exchange on that chunk's room word, and
// wakes one sleeper there if the word says there is one. The first thread
// that finds the announcement wakes all the others: the writer never pays
// for waking many threads, which takes tens of microseconds each here.
// Paid by the writer for every line while the ring was full, those wake-ups
// once kept a heavy run's output below the rate its threads print at, and
// the ring full, for the rest of the run.
//
// A publisher short of room raises `room_wanted` to its place before it
// tries the role and sleeps. The writer releases the role only once it has
// announced the goal of room_wanted, and looks at room_wanted again after
// releasing it: every change to room_wanted and every role release are
// seq_cst, so either the writer sees the raise and takes the role back, or
// the publisher's try comes after the release and takes the role itself.
// model/trace_output.pml checks this protocol.

namespace {

// Only the publisher of every kBatch-th line tries to take the writer's role,
// so that the role's cache line is not fought over line by line.
constexpr std::uint64_t kBatch = 32;
// Sleepers for room are woken kRoomChunk places at a time, each chunk by one
// wake-up from the writer; there are kRoomWords room words, chunk n's being
// n % kRoomWords. Sleepers whose goals are kRoomWords chunks apart share a
// word, which is correct but wakes the later ones for nothing; that takes
// more than kRoomChunk * kRoomWords - kTraceMaxSlots / 2 (229376) threads
// printing at once.
constexpr std::uint64_t kRoomChunk = 256;
constexpr std::uint64_t kRoomWords = 1024;
static_assert(kRoomChunk <= kTraceMinSlots / 2);
// The writer writes once its buffer holds this much: few enough system calls
// at a high line rate, and, into a pipe, few wake-ups of its reader; a
// failed output is found within a thousand lines.
constexpr size_t kFlushBytes = 65536;
constexpr size_t kBufferBytes = kFlushBytes + 64 * kTraceLineMax;

// A turn word: bits 2 to 31 the lap of the place the slot is for (place /
// slots, modulo 2^30), kFilled once that place's line is in, and
// kFillSleeper while the writer sleeps until it is filled. Without the
// sleeper bit the word only grows, and turns compare as a difference modulo
// 2^32: the places a thread may wait for are fewer than the threads apart,
// far less than 2^29 laps.
constexpr std::uint32_t kFillSleeper = 1;
constexpr std::uint32_t kFilled = 2;

// The ring's size, a power of two, and its logarithm; set by trace_open.
std::uint64_t slot_count = 0;
unsigned slot_shift = 0;

std::uint32_t empty_for(trace_place place) {
    return static_cast<std::uint32_t>(place >> slot_shift) << 2;
}

std::uint32_t filled_with(trace_place place) {
    return empty_for(place) | kFilled;
}

// A room word: bits 2 to 31 how many chunks of its own the writer has
// announced (chunk n raises word n % kRoomWords to n / kRoomWords + 1),
// kRoomSleeper while a publisher may sleep on it, and kRoomRelayed once the
// latest announcement's wake-up of every sleeper is owed by some thread, or
// was not needed. The announcement sets the word anew.
constexpr std::uint32_t kRoomSleeper = 1;
constexpr std::uint32_t kRoomRelayed = 2;
constexpr std::uint32_t kRoomBits = kRoomSleeper | kRoomRelayed;

struct alignas(64) slot {
    std::uint32_t turn; // used through std::atomic_ref only
    std::uint32_t len;  // written by the publisher before it fills the turn
    char text[kTraceLineMax];
};

// Allocated by trace_open, all zero: every slot empty for its place of lap 0.
slot *ring = nullptr;

slot &slot_of(trace_place place) {
    return ring[place & (slot_count - 1)];
}

// A publisher short of room sleeps until the writer has copied the line
// about wake_distance() places before its own, and so wakes to the other
// half of the ring as room. Waking it as soon as its own slot is empty would
// keep the ring full, with a sleep and a wake-up for nearly every line, for
// as long as the publishers outpace the writer. Waking it late leaves too
// little time for the wake-ups of a chunk's sleepers, which take tens of
// microseconds each, before the writer needs their lines: with an eighth of
// the ring the writer then waited for those lines, the ring stayed full and
// most lines of a heavy run piped into the checker took a sleep.
std::uint64_t wake_distance() {
    return slot_count / 2;
}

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
// Set when a write failed after an earlier write of the same buffer had
// taken only part of it, ending inside a line: the output then ends in the
// middle of that line, and the failure's message says so. Read only by the
// thread that got the failure.
bool cut_line = false;
alignas(64) char buffer[kBufferBytes];
// Futex words; used through std::atomic_ref only. Only sleepers for room
// touch them, and the writer once per chunk, so they share cache lines.
alignas(64) std::uint32_t room[kRoomWords];

std::atomic_ref<std::uint32_t> word(std::uint32_t &w) {
    return std::atomic_ref<std::uint32_t>(w);
}

// Whether a turn word that reads `seen` has come to `want` or beyond.
bool reached(std::uint32_t seen, std::uint32_t want) {
    return static_cast<std::int32_t>((seen & ~kFillSleeper) - want) >= 0;
}

bool turn_reached(slot &s, std::uint32_t want) {
    return reached(word(s.turn).load(std::memory_order_acquire), want);
}

// The writer's sleep until the turn word of `s` shows `want` filled. Marks
// the word first with the sleeper's bit, so that the publisher's fill wakes
// it (see fill_turn).
void wait_for_fill(slot &s, std::uint32_t want) {
    auto turn = word(s.turn);
    for (;;) {
        std::uint32_t seen = turn.load(std::memory_order_acquire);
        if (reached(seen, want))
            return;
        if ((seen & kFillSleeper) == 0 &&
            !turn.compare_exchange_weak(seen, seen | kFillSleeper, std::memory_order_acquire))
            continue;
        futex_wait(&s.turn, seen | kFillSleeper);
    }
}

// Fills slot `s` with its line: the publisher's last step. Wakes the writer if
// it sleeps on it.
void fill_turn(slot &s) {
    if (word(s.turn).fetch_or(kFilled, std::memory_order_release) & kFillSleeper)
        futex_wake(&s.turn, 1);
}

// Empties the slot of `place` for the place a ring on, once the writer has
// copied its line. Nobody sleeps on it but the writer.
void empty_turn(slot &s, trace_place place) {
    word(s.turn).store(empty_for(place + slot_count), std::memory_order_release);
}

// The place a publisher of `place` short of room sleeps until the writer
// has copied up to: a multiple of kRoomChunk past place - wake_distance(),
// so beyond place - slots, whose line holds its slot, and not beyond
// `place` itself, which the writer cannot copy before the publisher wakes.
trace_place room_goal(trace_place place) {
    return (place - wake_distance()) / kRoomChunk * kRoomChunk + kRoomChunk;
}

std::uint32_t &room_word(std::uint64_t chunk) {
    return room[chunk % kRoomWords];
}

// What room_word(chunk) reads once chunk `chunk` is announced.
std::uint32_t room_lap(std::uint64_t chunk) {
    return static_cast<std::uint32_t>(chunk / kRoomWords + 1) << 2;
}

bool room_reached(std::uint32_t seen, std::uint32_t want) {
    return static_cast<std::int32_t>((seen & ~kRoomBits) - want) >= 0;
}

// Whether a room word that reads `seen` owes nobody a wake-up: its latest
// announcement's is taken on, or there was none.
bool room_relayed(std::uint32_t seen) {
    return (seen & kRoomRelayed) != 0 || (seen & ~kRoomBits) == 0;
}

// The writer has copied every place below chunk * kRoomChunk: tells the
// sleepers whose goal that is. When the word was marked, it leaves the
// wake-up of every sleeper to the first thread that finds the announcement
// (wait_for_room_word), and wakes one sleeper, so that there is one. A word
// nobody marked since its last announcement has nobody new asleep on it,
// and keeps owing what it owed: an earlier announcement's wake-up that no
// thread has taken on yet is still owed.
void announce_room(std::uint64_t chunk) {
    std::uint32_t &w = room_word(chunk);
    auto r = word(w);
    std::uint32_t old = r.load(std::memory_order_relaxed);
    while (!r.compare_exchange_weak(
        old, room_lap(chunk) | ((old & kRoomSleeper) == 0 && room_relayed(old) ? kRoomRelayed : 0),
        std::memory_order_release, std::memory_order_relaxed)) {
    }
    if ((old & kRoomSleeper) != 0)
        futex_wake(&w, 1);
}

// Sleeps until chunk `chunk` is announced. A thread that finds an
// announcement whose wake-up nobody owes yet takes it on (kRoomRelayed):
// that thread wakes every sleeper on the word, which the announcement's one
// wake-up alone would leave asleep. Nobody sleeps on an announced word
// before its wake-up is owed, so the sleepers that wake-up finds include
// every one that slept before the announcement; sleepers for a later chunk
// of the same word that it wakes go back to sleep. The writer's own wake-up
// guarantees a thread that finds the announcement: the one it wakes, or
// the marker that has not slept yet, whose FUTEX_WAIT returns at once, the
// word having changed. A thread whose own chunk has come returns the word
// it owes a wake-up on, and pays once its line is published, so that the
// wake-ups do not delay that line; otherwise it pays before it sleeps.
// Returns nullptr when it owes nothing.
std::uint32_t *wait_for_room_word(std::uint64_t chunk) {
    std::uint32_t &w = room_word(chunk);
    auto r = word(w);
    const std::uint32_t want = room_lap(chunk);
    for (;;) {
        std::uint32_t seen = r.load(std::memory_order_acquire);
        if (!room_relayed(seen) &&
            (r.fetch_or(kRoomRelayed, std::memory_order_acquire) & kRoomRelayed) == 0) {
            if (room_reached(seen, want))
                return &w;
            futex_wake(&w, INT_MAX);
            continue;
        }
        if (room_reached(seen, want))
            return nullptr;
        if ((seen & kRoomSleeper) == 0 &&
            !r.compare_exchange_weak(seen, seen | kRoomSleeper, std::memory_order_acquire))
            continue;
        futex_wait(&w, seen | kRoomSleeper);
    }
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

// Writes the whole buffer to fd 1, going on after a write that took only
// part of it. Returns 0 or the errno of the failure, setting cut_line when
// what was written of the buffer ends inside a line (the buffer holds whole
// lines, so a failure at its start leaves the output at a line's end). Role
// held.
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
        cut_line = done > 0 && buffer[done - 1] != '\n';
        return errno;
    }
    buffered = 0;
    return 0;
}

// Copies every filled slot below place `limit`, in place order, into the
// buffer and empties it for the place a ring on, announcing each chunk of
// room it completes, and writes the buffer out whenever it reaches
// kFlushBytes. Role held. Returns 0 or a write's errno.
int copy_ready(bool write_all, std::uint64_t limit = UINT64_MAX) {
    while (copied < limit) {
        slot &s = slot_of(copied);
        if (!turn_reached(s, filled_with(copied)))
            break;
        std::memcpy(buffer + buffered, s.text, s.len);
        buffered += s.len;
        empty_turn(s, copied);
        ++copied;
        if (copied % kRoomChunk == 0)
            announce_room(copied / kRoomChunk);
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
// for places whose publishers can publish without this thread doing
// anything more than copying: each place's room goal is at or below it, so
// the copy announces it before it needs that place's line.
void copy_until(trace_place upto) {
    for (;;) {
        if (int err = copy_ready(false))
            fail(err);
        if (copied > upto)
            return;
        wait_for_fill(slot_of(copied), filled_with(copied));
    }
}

// Whether some publisher short of room sleeps for a goal the writer, having
// copied `done` places, has not yet announced.
bool room_owed(std::uint64_t wanted, std::uint64_t done) {
    return wanted >= slot_count && room_goal(wanted) > done;
}

// Writes what is ready, then releases the role, but only once the writer
// has announced the goal of every publisher that found its slot full. Role
// held.
void write_and_release() {
    for (;;) {
        for (;;) {
            if (int err = copy_ready(false))
                fail(err);
            const std::uint64_t wanted = room_wanted.load();
            if (!room_owed(wanted, copied))
                break;
            copy_until(room_goal(wanted) - 1);
        }
        const std::uint64_t done = copied;
        release_role();
        // A publisher that raised room_wanted after the load above and
        // failed its try before this release is asleep: take the role back
        // for it, unless another thread already has it.
        if (!room_owed(room_wanted.load(), done) || !try_take_role())
            return;
    }
}

// What a publisher short of room has to do once it has room.
struct room_outcome {
    bool writer;          // it holds the role, which it took to make the room
    std::uint32_t *relay; // the room word whose other sleepers it must wake
};

// Wakes the sleepers a thread woken for room owes a wake-up (see
// wait_for_room_word).
void pay_relay(const room_outcome &r) {
    if (r.relay != nullptr)
        futex_wake(r.relay, INT_MAX);
}

// Returns once the slot of `place` is empty for it.
room_outcome wait_for_room(trace_place place, slot &s) {
    room_outcome out{false, nullptr};
    while (!turn_reached(s, empty_for(place))) {
        std::uint64_t wanted = room_wanted.load();
        while (wanted < place && !room_wanted.compare_exchange_weak(wanted, place)) {
        }
        if (try_take_role()) {
            pay_relay(out);
            copy_until(place - slot_count);
            return {true, nullptr};
        }
        // The holder of the role announces this goal before it releases
        // the role; the slot was emptied before that.
        pay_relay(out);
        out.relay = wait_for_room_word(room_goal(place) / kRoomChunk);
    }
    return out;
}

} // namespace

std::uint64_t trace_slots_for(long long printers) {
    std::uint64_t slots = kTraceMinSlots;
    while (slots < kTraceMaxSlots && static_cast<long long>(slots / 8) < printers)
        slots *= 2;
    return slots;
}

unsigned long long trace_ring_bytes(std::uint64_t slots) {
    return slots * sizeof(slot);
}

bool trace_open(std::uint64_t slots, std::string *err) {
    if (ring != nullptr)
        return true;
    // Anonymous memory reads as zero, the ring's initial state. It is
    // populated here, once: left to fault in as the slots are first used,
    // a publisher's first read of a page maps the zero page and its write
    // faults again, each fault taking the address-space lock that every
    // thread start holds to map its stack. Measured with 50 2000 10 10:
    // 9128 page faults a run without, 4290 with.
    void *mem = mmap(nullptr, trace_ring_bytes(slots), PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (mem == MAP_FAILED) {
        *err = "cannot allocate the trace's output ring of " +
               std::to_string(trace_ring_bytes(slots)) + " bytes: " + std::strerror(errno);
        return false;
    }
    ring = new (mem) slot[slots];
    slot_count = slots;
    slot_shift = static_cast<unsigned>(__builtin_ctzll(slots));
    // A pipe as a shell makes it holds 64 KiB, a thousand lines: any pause
    // of its reader longer than a millisecond or two of a heavy run stops
    // the writer, and soon every thread. One of 1 MiB (what an unprivileged
    // process may ask for by default) rides out the checker's waits for a
    // CPU among thousands of threads. A pipe of any other size was sized on
    // purpose and is left so; a failure leaves it as it was.
    struct stat st {};
    if (fstat(1, &st) == 0 && S_ISFIFO(st.st_mode) && fcntl(1, F_GETPIPE_SZ) == 65536)
        fcntl(1, F_SETPIPE_SZ, 1 << 20);
    return true;
}

trace_place trace_reserve() {
    // Taking a place is a step of the model: a chaos build may pause here.
    chaos_point(chaos_step::trace_reserve);
    return next_place.fetch_add(1, std::memory_order_acq_rel);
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
    slot &s = slot_of(place);
    const room_outcome room = wait_for_room(place, s);
    std::memcpy(s.text, text, len);
    s.len = static_cast<std::uint32_t>(len);
    fill_turn(s);
    pay_relay(room);
    const bool writer = room.writer;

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
    const room_outcome room = wait_for_room(place, slot_of(place));
    pay_relay(room);
    if (room.writer)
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
        wait_for_fill(slot_of(copied), filled_with(copied));
    }
    return buffered > 0 ? write_buffer() : 0;
}

void trace_report_failure(int error) {
    fprintf(stderr, "bikeshare: cannot write the trace to standard output: %s%s\n",
            std::strerror(error), cut_line ? "; the trace ends in the middle of a line" : "");
}
