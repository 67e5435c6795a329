#include "trace_output.h"

#include "chaos.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

namespace {

// Pending lines: a ring of slots indexed by place. Slot `place % kSlots`
// holds the line of `place` once `ready` reads place + 1; it is free for
// `place` once the writer has copied out place - kSlots (written_upto has
// passed it).
constexpr std::uint64_t kSlots = kTraceSlots;
// Only the publisher of every kBatch-th line tries to take the writer's role,
// so that the role's cache line is not fought over line by line.
constexpr std::uint64_t kBatch = 32;
// The writer writes once its buffer holds this much: few enough system calls
// at a high line rate, and a failed output found within a few dozen lines.
constexpr size_t kFlushBytes = 4096;
constexpr size_t kBufferBytes = kFlushBytes + 64 * kTraceLineMax;

struct alignas(64) slot {
    std::atomic<std::uint64_t> ready{0}; // place + 1 once the text is complete
    std::uint32_t len = 0;               // written by the publisher before ready
    char text[kTraceLineMax];
};

slot ring[kSlots];
// Each shared word has a cache line of its own: every printing thread
// touches them, and a word sharing a line with another would make each
// write to one a miss for the readers of the other.
//
// Next place to hand out. Incremented by every printing thread.
alignas(64) std::atomic<std::uint64_t> next_place{0};
// Every place below it has been copied into the writer's buffer, so its slot
// is free. Written only by the writer, once per batch; read by publishers
// checking for room.
alignas(64) std::atomic<std::uint64_t> written_upto{0};
// The writer's role: whoever sets it owns `buffer` and `buffered`.
alignas(64) std::atomic<bool> writer_busy{false};
alignas(64) char buffer[kBufferBytes];
size_t buffered = 0;

void pause_briefly(int round) {
    if (round < 64) {
        sched_yield();
        return;
    }
    const timespec ts{0, 50 * 1000};
    nanosleep(&ts, nullptr);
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

// Copies every ready line, in place order, into the buffer, writing it out
// whenever it reaches kFlushBytes. Role held. Returns 0 or a write's errno.
int copy_ready(bool write_all) {
    std::uint64_t h = written_upto.load(std::memory_order_relaxed);
    for (;;) {
        slot &s = ring[h % kSlots];
        if (s.ready.load(std::memory_order_acquire) != h + 1)
            break;
        std::memcpy(buffer + buffered, s.text, s.len);
        buffered += s.len;
        ++h;
        if (buffered >= kFlushBytes) {
            written_upto.store(h, std::memory_order_release);
            if (int err = write_buffer())
                return err;
        }
    }
    written_upto.store(h, std::memory_order_release);
    if (write_all && buffered > 0)
        return write_buffer();
    return 0;
}

[[noreturn]] void fail(int error) {
    trace_report_failure(error);
    exit(1);
}

// Writes what is ready if no other thread is writing; never waits.
void try_write() {
    if (writer_busy.load(std::memory_order_relaxed) ||
        writer_busy.exchange(true, std::memory_order_acquire))
        return;
    if (int err = copy_ready(false))
        fail(err);
    writer_busy.store(false, std::memory_order_release);
}

// Returns once the slot of `place` is free. The ring is full only when the
// output lags kSlots lines behind; the waiting publisher then writes itself
// whatever is ready, so that the ring drains even if no one else prints.
void wait_for_room(trace_place place) {
    // How far the writer had got when this thread last looked: the ring
    // cannot have gone back since, so a place within kSlots of it is free
    // without reading the writer's word, which every copy changes.
    thread_local std::uint64_t known_written = 0;
    if (place < known_written + kSlots)
        return;
    for (int round = 0;; ++round) {
        known_written = written_upto.load(std::memory_order_acquire);
        if (place < known_written + kSlots)
            return;
        try_write();
        pause_briefly(round);
    }
}

void take_role() {
    for (int round = 0; writer_busy.exchange(true, std::memory_order_acquire); ++round)
        pause_briefly(round);
}

} // namespace

trace_place trace_reserve() {
    // Taking a place is a step of the model: a chaos build may pause here.
    chaos_point();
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
    wait_for_room(place);
    slot &s = ring[place % kSlots];
    std::memcpy(s.text, text, len);
    s.len = static_cast<std::uint32_t>(len);
    s.ready.store(place + 1, std::memory_order_release);

    // A line that is not ready when the writer gets to it is written by a
    // later writer: the next kBatch-th line's publisher, a publisher waiting
    // for room, or the flush at the end.
    if ((place + 1) % kBatch == 0)
        try_write();
}

int trace_flush() {
    take_role();
    const int err = copy_ready(true);
    writer_busy.store(false, std::memory_order_release);
    return err;
}

int trace_stop() {
    const std::uint64_t taken = next_place.load(std::memory_order_seq_cst);
    take_role();
    // Threads that took a place before the call publish it without waiting
    // for anything but room, which copying makes.
    for (int round = 0;; ++round) {
        if (int err = copy_ready(false))
            return err;
        if (written_upto.load(std::memory_order_relaxed) >= taken)
            break;
        pause_briefly(round);
    }
    return buffered > 0 ? write_buffer() : 0;
}

void trace_report_failure(int error) {
    fprintf(stderr, "bikeshare: cannot write the trace to standard output: %s\n",
            std::strerror(error));
}
