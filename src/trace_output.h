// The trace's path to standard output, used by every thread in place of
// printf on stdout.
//
// CONTRACT
//
// Places. Every line has a place in the output, taken by trace_reserve: one
// atomic increment, so it may be taken while a terminal lock is held. Lines
// come out in the order of their places, each whole. A line whose place is
// taken under mutex[i] therefore keeps its position relative to everything
// done under mutex[i] before and after it, however late it is formatted and
// written; and the lines of one thread come out in the order it took their
// places. trace_print takes the place itself, for lines printed with no lock.
//
// Blocking. Formatting needs no lock. Publishing a line never waits for
// another thread that prints, with one exception: when the output lags so
// far behind that all kTraceSlots pending slots are taken (the reader is slower
// than the writers, or a thread that took a place has not yet published
// it), the publisher writes out what it can and polls until its slot is
// free. Callers must not hold a lock when they publish.
//
// Writing. The publisher of every 32nd place (and a publisher waiting for
// room) tries to take the writer's role: a try-lock that nobody waits for,
// except trace_flush and trace_stop. The writer copies every line ready in
// place order into its buffer, up to the first place not yet published, and
// writes the buffer to file descriptor 1 whenever it holds 4096 bytes or
// more. Lines therefore stay pending until a later writer or trace_flush
// writes them, as with a block-buffered stream; none is lost as long as
// trace_flush (normal end) or trace_stop (exit paths) is called.
//
// Failures. A write that fails (other than being interrupted or a full
// non-blocking pipe, for which the writer waits until it can go on) ends the
// process from the writing thread: "bikeshare: cannot write the trace to
// standard output: <reason of that write>" on standard error, then exit
// status 1. SIGPIPE keeps its default effect of ending the process.
//
// Lifetime. The state is static and trivially destructible: it may be used
// by threads still running while the process exits, and it is never
// destroyed.
#pragma once

#include <cstddef>
#include <cstdint>

// The longest line the trace may hold, its newline included. Every line form
// of the program fits with room to spare; a longer one would be cut and end
// with a newline still.
constexpr size_t kTraceLineMax = 176;

// How many lines may be published and not yet written; a publisher whose
// place is this far ahead of the writer waits for room.
constexpr std::uint64_t kTraceSlots = 16384;

// The place of a line in the output.
using trace_place = std::uint64_t;

// Takes the next place in the output. Never blocks. The caller must publish
// a line at that place, or every later line stays unwritten.
trace_place trace_reserve();

// Formats `fmt` with `count` integers for its "%d" conversions (the only
// conversion the trace uses; "%%" is not needed) into `out`, at most
// kTraceLineMax bytes. Returns the length. Needs no lock.
size_t trace_format(char *out, const char *fmt, const int *values, size_t count);

// Publishes `len` bytes of `text` (one whole line, newline included) at
// `place`. May write the output (see Writing) or poll for room (see
// Blocking). Must be called with no lock held.
void trace_publish(trace_place place, const char *text, size_t len);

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
// Returns 0, or the errno of the write that failed.
int trace_flush();

// For the exit paths while other threads still print: waits for the writer's
// role, waits until every place taken before the call is published, writes
// those lines and keeps the role for ever, so that nothing is written after
// them. Returns 0, or the errno of the write that failed.
int trace_stop();

// Prints "bikeshare: cannot write the trace to standard output: <reason>"
// for errno `error` on standard error.
void trace_report_failure(int error);
