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
// Order. The increment is acquire-release, and every place comes from the
// one counter, so the increments form one chain, each reading the one
// before. For lines A and B with A placed first, whatever A's thread did
// before taking A's place therefore happens-before whatever B's thread does
// after taking B's place. Conversely a place taken after another in
// happens-before gets the larger number: the counter's coherence gives that
// for any order. So the printed order agrees with happens-before both ways
// under the C++ memory model, not only on x86, whose read-modify-writes are
// full barriers anyway. What rests on it, and on which edge:
//   - A line placed under mutex[i] (snapshot_for_line) is ordered by the
//     lock with every move at terminal i, so the counts it shows are the
//     counts at its place in the trace. The checker reads such a line as
//     the exact count at that point ("What a line tells", rules 6 to 8 and
//     10 of tools/bikeshare-check/README.md); model/trace.pml prints it in
//     the lock's step.
//   - An unlocked read (the STUCK test and count, a semaphore's value for a
//     "(GET)" or "(PUT)" line, the truck's tests of a count) made after one
//     of its thread's lines sees every change made before any line placed
//     earlier, by any thread; a read made before one of its thread's lines
//     sees no change made after any line placed later. Each read thus falls
//     between its thread's previous line and its next one in the trace,
//     which the checker's windows assume (rules 9 and 11) and where
//     model/trace.pml takes it, a step of its own before the line. For
//     example, when one person's "leaves ... by foot" line comes before
//     another's previous line, the other's sem_getvalue for its next
//     "(GET)" line sees the first one's post. A relaxed increment leaves
//     that edge out, and a machine that reorders (ARM, POWER) could show an
//     older value, which the checker would reject.
//   - A person places its stop line before its seq_cst increment of
//     personsFinished, and the truck places "TRUCK end loop" after the load
//     that reads them all, so that line comes after every person's lines
//     (rule 12; the truck's end check in model/bikeshare.pml). The report
//     comes after the joins.
//   - Places order nothing between two lines of the same thread: the
//     truck's reads of a count within one visit, after its own post and
//     before the visit's line, meet other threads only through the locks
//     and semaphores. The checker leaves the visit in progress open there
//     (rules 8 and 11).
//
// Blocking. Formatting needs no lock. Publishing a line never waits for
// another thread that prints, with one exception: when the output lags so
// far behind that the line's slot still holds the line a ring's length
// before it (the reader is slower than the writers, or a thread that took a
// place has not yet published it). The publisher then sleeps, using no CPU,
// until the writer has copied up to about half a ring before its own place
// (so that it wakes to room for many lines, not one); if nobody holds the
// writer's role it takes it and makes the room itself. Callers must not
// hold a lock when they publish.
//
// Writing. The publisher of every 32nd place, and a publisher that found no
// room, takes the writer's role if it is free: a try that never waits. The
// writer copies every line ready in place order into its buffer, up to the
// first place not yet published, frees each slot as it copies it (telling
// the publishers asleep for room every 256th line), and writes the buffer
// to file descriptor 1 whenever it holds 64 KiB or more. While a publisher
// sleeps for room that the writer has not yet made, the writer does not
// give the role up: it sleeps until the place it stopped at is published
// and copies on, so a waiting publisher is never left without a writer.
// Lines otherwise stay pending until a later writer or trace_flush writes
// them, as with a block-buffered stream; none is lost as long as
// trace_flush (normal end) or trace_stop (exit paths) is called.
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

// How many lines may be published and not yet written (the ring's slots):
// a power of two from kTraceMinSlots to kTraceMaxSlots, fixed by trace_open.
// A publisher whose place is that far ahead of the writer waits for room.
constexpr std::uint64_t kTraceMinSlots = 16384;
constexpr std::uint64_t kTraceMaxSlots = 65536;

// The place of a line in the output.
using trace_place = std::uint64_t;

// The slots for a run in which `printers` threads print: eight for each,
// within the bounds above, so that the ring holds about as long a stretch
// of output whatever the run's size (the heaviest runs print 800 lines a
// millisecond).
std::uint64_t trace_slots_for(long long printers);

// Bytes trace_open allocates for `slots` slots.
unsigned long long trace_ring_bytes(std::uint64_t slots);

// Allocates the ring of pending lines with `slots` slots (a value of
// trace_slots_for), once: a later call does nothing and returns true. Must
// be called before any thread prints. Returns false and sets *err to
// "cannot allocate the trace's output ring of <bytes> bytes: <reason>"
// when the memory cannot be had; nothing is allocated then. When standard
// output is a pipe of the default size (64 KiB) it asks for 1 MiB.
bool trace_open(std::uint64_t slots, std::string *err);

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
