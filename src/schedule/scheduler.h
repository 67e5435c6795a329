// The controlled scheduler of a chaos build. With BIKESHARE_SCHEDULE set,
// the threads of a run take their steps one at a time, and at each chaos
// point (chaos.h) the scheduler decides which thread takes the next one, so
// that a run can be recorded, replayed exactly, and searched
// (tools/bikeshare-explore).
//
// CONTRACT
//
// Threads. The main thread (the driver), the truck and each person are the
// scheduler's threads, numbered and named as in schedule files
// (schedule_file.h): main, truck, p0, p1 ... Exactly one of them runs at a
// time; the others wait in the scheduler. A thread the driver starts runs
// at once up to its first point, while the driver waits, and waits there
// to be chosen, so that the threads are the same in every run.
//
// Steps and decisions. A thread at a point is about to take a step. At each
// point the scheduler takes a decision: it picks one runnable thread, which
// takes its step and runs on to its next point, where the next decision is
// taken. A section under a terminal lock is one step, named by its lock: a
// thread that holds a lock takes no decision before it releases it (but
// for a wait, which the program never makes there), as in the traced model,
// where such a section is one step too. The points inside a section
// (in_lock, unlock, a place taken for a line) are still points for the
// random pauses.
//
// Blocking. The scheduler knows every wait, and no thread ever blocks in
// the kernel: a thread at a semaphore wait is runnable only while the value
// is above 0; at a lock, only while no thread holds it; a driver at a join,
// only once the thread joined has ended. A futex wait (the output ring and
// the barrier, futex_word.h) whose word still holds the value puts the
// thread to sleep in the scheduler, and a futex wake makes the sleepers it
// wakes (the earliest asleep first) runnable again. A state in which no
// thread is runnable and some thread has not ended is a deadlock: the run
// writes what it printed, reports every thread's wait on standard error
// ("bikeshare: deadlock at decision N: ...") and exits with status 1.
//
// Sleeps take no time: a sleep is a step of its own, usleep, after which
// the thread goes on at once. Writes to standard output are real: a slow
// reader holds up the one running thread, which is no deadlock.
//
// Draws. Each draw from the shared generator is a step (draw terminal,
// draw delay, draw pause) and its value is part of the schedule: recorded
// from the generator, and replayed from the file, where it may be any value
// in the draw's range, whatever the generator would give.
//
// Modes. BIKESHARE_SCHEDULE holds record:FILE, replay:FILE, or
// replay:FILE,record:FILE2.
// - record:FILE makes random decisions (seeded afresh; the seed is in the
//   file) and writes every decision, each with the threads that were
//   runnable, and the run's outcome to FILE when the run ends.
// - replay:FILE takes the decisions of FILE, and after them those of the
//   policy its `then` line names (schedule_policy.h), if it has one. A file
//   that ends with `end` must take the run exactly to that outcome.
// - both: replays FILE and records the whole run in FILE2.
// A run of more decisions than the file's bound (2000000 by default) stops
// with a message and status 1.
//
// Refusal. A replay holds the trace back until the run is over. A file that
// does not fit the program or its arguments (another run, a thread not at
// the step the file names or not runnable there, a draw out of its range,
// runnable threads other than the file says, more or fewer decisions than
// the run takes, a cut or corrupted file) is refused with status 1 and one
// message on standard error that says where it stops fitting
// ("bikeshare: the schedule FILE does not fit this run: decision 57: p3 is
// blocked on sem_BikeFree[2]"), and no line of the trace is written. Once
// the run fits, its trace is written to standard output, byte for byte the
// trace of the recorded run.
#pragma once

#include "chaos.h"
#include "params.h"

#include <cstdint>
#include <string>

// Reads BIKESHARE_SCHEDULE's value for a run of `run` (null: unset, and the
// scheduler stays off). Returns false with *err set to one line (no
// newline) when the value or its file cannot be used. Call on the main
// thread before the run starts; it holds the trace back from here on in a
// replay.
bool sched_configure(const char *value, const params &run, std::string *err);

// Whether the scheduler runs this run.
bool sched_active();

// How the trace's lines still pending are written out when the scheduler
// ends a run (a deadlock, a bound): the driver's trace_stop.
void sched_on_stop(int (*stop)());

// The hooks of chaos.h, under the scheduler (see CONTRACT).
void sched_point(chaos_step step, const void *object);
void sched_bind(int identity);
void sched_thread_end();
void sched_started(int identity);
void sched_join(int identity);
int sched_drawn(int value, int lo, int count);

// futex_word.cpp: return true when the scheduler did the wait or the wake,
// false when the caller must make the system call.
bool sched_futex_wait(std::uint32_t *word, std::uint32_t seen);
bool sched_futex_wake(std::uint32_t *word, int count);

// Names objects for files and messages (see chaos_name).
void sched_name(const char *format, const void *base, std::size_t stride, std::size_t count);

// At the end of main, with the run's exit status: checks that a replay took
// every decision of its file, writes the held trace out and the record, and
// returns the status to exit with (1 if any of that fails, saying why).
int sched_finish(int status);
