// Chaos points: the places where a test build may interfere with the
// threads, before each step the SPIN model (model/bikeshare.pml) has. A chaos
// build does one of two things there: it pauses at random (BIKESHARE_CHAOS),
// which pushes real runs into the narrow interleavings the model reaches at
// will and a loaded machine almost never does; or it runs the threads one at
// a time under a scheduler of its own (BIKESHARE_SCHEDULE, scheduler.h),
// which decides at every point which thread takes the next step, and can
// record, replay and search those decisions.
//
// CONTRACT
//
// Build. The CMake option BIKESHARE_CHAOS (off by default) defines the macro
// of the same name for the whole tree. Without it every function below that
// the program calls is empty or the plain operation it stands for (usleep, a
// drawn value) and always inlined: the program's code is what it would be
// without them. A chaos build is for tests only and refuses to be installed
// (see CMakeLists.txt).
//
// Turning it on. In a chaos build main() calls chaos_configure() with the
// value of the environment variable BIKESHARE_CHAOS before anything else.
// Unset: no point ever pauses. A decimal seed: every point may pause. Any
// other value is refused, and main exits with status 1 before any output.
// BIKESHARE_SCHEDULE is read next (scheduler.h); the two cannot be set
// together.
//
// Pauses. Each chaos_point() draws from the calling thread's own generator:
// half the points go on at once, a quarter yield the processor, a quarter
// sleep 1 to 200 microseconds. A thread's generator is seeded from the run's
// seed and the identity the thread gave to chaos_thread() (person k gives k,
// the truck P; a thread that gives none, the main thread, is -1), so each
// thread's pauses repeat for the same seed. The run itself still differs
// from one time to the next: the machine's timing is not under its control.
// The simulator's own generator (shared_random.h) is never drawn from, so
// the trace's random draws are those of a plain run.
//
// Where. The code calls chaos_point() before each step the model has, and
// names the step and the object it acts on: each lock and unlock and just
// inside each lock, each semaphore wait, try and post, each sem_getvalue,
// the STUCK test and count loads, the truck's threshold and loop-condition
// loads, the increment and the truck's load of personsFinished, the arrival
// at the barrier, taking a line's place in the output (trace_reserve), each
// draw from the shared generator and each sleep. A point may pause while a
// terminal lock is held: that is a thread preempted inside its critical
// section, which the kernel may do at any time. The thread bodies call
// chaos_thread() first and chaos_thread_end() last, and the driver tells of
// each thread it starts (chaos_started) and each join (chaos_join), so that
// the scheduler knows every thread and every wait; the sleeps of the output
// ring and of the barrier reach it through futex_word.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unistd.h>

// The kinds of step a point stands before. The scheduler names each step
// by its kind and its object in schedule files (see scheduler.h).
enum class chaos_step : std::uint8_t {
    sem_getvalue,  // reading a semaphore's value, for a trace line
    sem_wait,      // waiting on a semaphore: blocks while it is 0
    sem_trywait,   // trying a semaphore
    sem_post,      // posting a semaphore
    lock,          // taking a terminal's lock: blocks while another holds it
    in_lock,       // just inside a terminal's lock
    unlock,        // releasing a terminal's lock
    load,          // an atomic load of a count
    fetch_add,     // the finish count's increment
    barrier,       // the arrival at the meeting barrier
    trace_reserve, // taking a line's place in the output
    draw_terminal, // a draw from the shared generator: a terminal
    draw_delay,    // a draw: a person's ride or walk, in microseconds
    draw_pause,    // a draw: the truck's pause, in microseconds
    usleep,        // a sleep
    join,          // the driver joining a thread (scheduler only)
    futex_wait,    // asleep on a futex word until woken (scheduler only)
};

// What one chaos point does.
enum class chaos_action { go_on, yield, sleep };

struct chaos_pause {
    chaos_action action;
    int micros; // the sleep's length, 1 to 200, for chaos_action::sleep; 0 otherwise
};

// Reads `text` as a seed: decimal digits only, 0 to 2^64 - 1. Returns true
// and sets *seed; otherwise sets *err to one line (no newline) naming the
// variable, the value and what it must be, and returns false.
bool chaos_parse_seed(const char *text, std::uint64_t *seed, std::string *err);

// Turns the pauses off (`value` null: the variable is unset) or on with the
// seed in `value`. Returns false, with *err set by chaos_parse_seed and the
// pauses off, when `value` is not a seed. Call before any other thread
// starts.
bool chaos_configure(const char *value, std::string *err);

// True once chaos_configure has turned the pauses on.
bool chaos_enabled();

// The generator state of the thread with `identity` in a run seeded with
// `seed`; never 0.
std::uint64_t chaos_generator(std::uint64_t seed, int identity);

// Advances the generator `*state` and returns the pause it draws.
chaos_pause chaos_draw(std::uint64_t *state);

// The calling thread's identity (see Pauses); a chaos build's thread bodies
// call it first.
void chaos_begin_thread(int identity);

// Draws the calling thread's next pause and takes it; nothing when the
// pauses are off.
void chaos_pause_here();

// The chaos build's side of each hook below: the scheduler's when it runs,
// the pauses' otherwise.
void chaos_step_here(chaos_step step, const void *object);
void chaos_end_thread_here();
void chaos_started_here(int identity);
void chaos_join_here(int identity);
void chaos_usleep_here(unsigned micros);
int chaos_drawn_here(int value, int lo, int count);
void chaos_name_here(const char *format, const void *base, std::size_t stride, std::size_t count);

#ifdef BIKESHARE_CHAOS
// Before a step of kind `step` on `object` (a semaphore, a lock, a count; null
// for a step on no object).
inline void chaos_point(chaos_step step, const void *object = nullptr) {
    chaos_step_here(step, object);
}
// First in a thread body: person k gives k, the truck the number of persons.
inline void chaos_thread(int identity) {
    chaos_begin_thread(identity);
}
// Last in a thread body, after its last step.
inline void chaos_thread_end() {
    chaos_end_thread_here();
}
// In the driver, once the thread with `identity` has been created.
inline void chaos_started(int identity) {
    chaos_started_here(identity);
}
// In the driver, before it joins the thread with `identity`.
inline void chaos_join(int identity) {
    chaos_join_here(identity);
}
// A sleep of `micros` microseconds, a point of its own: under the scheduler
// it takes no time.
inline void chaos_usleep(unsigned micros) {
    chaos_usleep_here(micros);
}
// `value`, just drawn from the shared generator as shared_rand() % count +
// lo; under a replayed schedule the value the schedule gives instead.
inline int chaos_drawn(int value, int lo, int count) {
    return chaos_drawn_here(value, lo, count);
}
// Names `count` objects starting at `base`, `stride` bytes apart, for the
// scheduler's files and messages: `format` holds one %d for the index, or
// none when there is one object.
inline void chaos_name(const char *format, const void *base, std::size_t stride,
                       std::size_t count) {
    chaos_name_here(format, base, stride, count);
}
#else
[[gnu::always_inline]] inline void chaos_point(chaos_step, const void * = nullptr) {}
[[gnu::always_inline]] inline void chaos_thread(int) {}
[[gnu::always_inline]] inline void chaos_thread_end() {}
[[gnu::always_inline]] inline void chaos_started(int) {}
[[gnu::always_inline]] inline void chaos_join(int) {}
[[gnu::always_inline]] inline void chaos_usleep(unsigned micros) {
    usleep(static_cast<useconds_t>(micros));
}
[[gnu::always_inline]] inline int chaos_drawn(int value, int, int) {
    return value;
}
[[gnu::always_inline]] inline void chaos_name(const char *, const void *, std::size_t,
                                              std::size_t) {}
#endif
