// The trace's path to standard output, used by every thread in place of
// printf on stdout.
//
// CONTRACT
//
// Start-up. trace_open allocates the ring of pending lines once, before any
// thread prints; every other function needs it done. A ring that cannot be
// had is reported through its error, so that a tight data limit ends the
// run with a message rather than a signal.
//
// Places. Every line has a place in the output, taken by trace_reserve: one
// atomic increment, so it may be taken while a terminal lock is held. Lines
// come out in the order of their places, each whole. A line whose place is
// taken under mutex[i] therefore keeps its position relative to everything
// done under mutex[i] before and after it, however late it is formatted and
// written; and the lines of one thread come out in the order it took their
// places. trace_print takes the place itself, for lines printed with no
// lock. A thread publishes each place it takes before it takes the next.
//
// Blocking. Formatting needs no lock. Publishing a line never waits for
// another thread that prints, with one exception: when the output lags so
// far behind that the line's slot still holds the line kTraceSlots places
// before it (the reader is slower than the writers, or a thread that took a
// place has not yet published it). The publisher then sleeps, using no CPU,
// until the writer has copied that older line out and an eighth of the ring
// more (so that it wakes to room for many lines, not one); if nobody holds
// the writer's role it takes it and makes the room itself. Callers must not
// hold a lock when they publish.
//
// Writing. The publisher of every 32nd place, and a publisher that found no
// room, takes the writer's role if it is free: a try that never waits. The
// writer copies every line ready in place order into its buffer, up to the
// first place not yet published, frees each slot as it copies it (waking a
// publisher asleep on it), and writes the buffer to file descriptor 1
// whenever it holds 4096 bytes or more. While a publisher sleeps for room
// that the writer has not yet made, the writer does not give the role up:
// it sleeps until the place it stopped at is published and copies on, so a
// waiting publisher is never left without a writer. Lines otherwise stay
// pending until a later writer or trace_flush writes them, as with a
// block-buffered stream; none is lost as long as trace_flush (normal end) or
// trace_stop (exit paths) is called.
//
// Failures. A write that fails (other than being interrupted or a full
// non-blocking pipe, for which the writer waits until it can go on) ends the
// process from the writing thread: "bikeshare: cannot write the trace to
// standard output: <reason of that write>" on standard error, then exit
// status 1. SIGPIPE keeps its default effect of ending the process. What
// the system took before the failure stays written: the program cannot take
// bytes back from a file it does not own. A file size limit or a full disk
// may take part of a write, ending the output inside a line, and the failure
// that follows then says so: "...: <reason>; the trace ends in the middle of
// a line" (the checker's verdict on such a trace). A failure at a line's end
// (a closed output, a reader gone, a device full from its first byte) says
// nothing more, and the output holds whole lines only.
//
// Lifetime. The ring is never freed and the rest of the state is static and
// trivially destructible: threads still running while the process exits may
// go on using it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The longest line the trace may hold, its newline included. Every line form
// of the program fits with room to spare; a longer one would be cut and end
// with a newline still.
constexpr size_t kTraceLineMax = 176;

// How many lines may be published and not yet written; a publisher whose
// place is this far ahead of the writer waits for room.
constexpr std::uint64_t kTraceSlots = 16384;

// The place of a line in the output.
using trace_place = std::uint64_t;

// Bytes trace_open allocates.
unsigned long long trace_ring_bytes();

// Allocates the ring of pending lines, once: a later call does nothing and
// returns true. Must be called before any thread prints. Returns false and
// sets *err to "cannot allocate the trace's output ring of <bytes> bytes:
// <reason>" when the memory cannot be had; nothing is allocated then.
bool trace_open(std::string *err);

// Takes the next place in the output. Never blocks. The caller must publish
// a line at that place, or every later line stays unwritten.
trace_place trace_reserve();

// Formats `fmt` with `count` integers for its "%d" conversions (the only
// conversion the trace uses; "%%" is not needed) into `out`, at most
// kTraceLineMax bytes. Returns the length. Needs no lock.
size_t trace_format(char *out, const char *fmt, const int *values, size_t count);

// Publishes `len` bytes of `text` (one whole line, newline included) at
// `place`. May sleep for room (see Blocking), and may write the output or
// sleep as the writer until a place before its own is published (see
// Writing). Must be called with no lock held.
void trace_publish(trace_place place, const char *text, size_t len);

// Returns once a line placed now would find room, sleeping as a publisher
// short of room does (see Blocking) when the output lags that far behind.
// For a thread that prints only now and then, and would otherwise go on
// working while the output is stalled. Must be called with no lock held.
void trace_wait_for_room();

// Formats a line and publishes it at a place taken earlier, typically under
// a terminal lock.
template <class... Ints> void trace_print_at(trace_place place, const char *fmt, Ints... values) {
    const int v[sizeof...(Ints) + 1] = {static_cast<int>(values)...};
    char line[kTraceLineMax];
    trace_publish(place, line, trace_format(line, fmt, v, sizeof...(Ints)));
}

// Formats a line and publishes it at the next place: for lines printed with
// no lock held.
template <class... Ints> void trace_print(const char *fmt, Ints... values) {
    const int v[sizeof...(Ints) + 1] = {static_cast<int>(values)...};
    char line[kTraceLineMax];
    const size_t len = trace_format(line, fmt, v, sizeof...(Ints));
    trace_publish(trace_reserve(), line, len);
}

// Writes out every line published so far. Only once every place taken has
// been published (no other thread prints any more, e.g. after the joins).
// Sleeps while another thread holds the writer's role. Returns 0, or the
// errno of the write that failed.
int trace_flush();

// For the exit paths while other threads still print: sleeps until it has
// the writer's role, sleeps until every place taken before the call is
// published, writes those lines and keeps the role for ever, so that
// nothing is written after them. Returns 0, or the errno of the write that
// failed.
int trace_stop();

// Prints "bikeshare: cannot write the trace to standard output: <reason>"
// for errno `error` on standard error, followed by "; the trace ends in the
// middle of a line" when the failed write left the output inside a line
// (see Failures). Called by the thread that got the failure.
void trace_report_failure(int error);
