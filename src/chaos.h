// Chaos points: short random pauses that push real runs into the narrow
// interleavings the SPIN model (model/bikeshare.pml) reaches at will and a
// loaded machine almost never does, such as a thread slow between reading a
// count and acting on it.
//
// CONTRACT
//
// Build. The CMake option BIKESHARE_CHAOS (off by default) defines the macro
// of the same name for the whole tree. Without it chaos_point() and
// chaos_thread() are empty and always inlined: the program's code is what it
// would be without them. A chaos build is for tests only and refuses to be
// installed (see CMakeLists.txt).
//
// Turning it on. In a chaos build main() calls chaos_configure() with the
// value of the environment variable BIKESHARE_CHAOS before anything else.
// Unset: no point ever pauses. A decimal seed: every point may pause. Any
// other value is refused, and main exits with status 1 before any output.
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
// Where. The code calls chaos_point() before each step the model has: each
// lock and unlock and just inside each lock, each semaphore wait, try and
// post, each sem_getvalue, the STUCK test and count loads, the truck's
// threshold and loop-condition loads, the increment and the truck's load of
// personsFinished, the arrival at the barrier, and taking a line's place in
// the output (trace_reserve). A point may pause while a terminal lock is
// held: that is a thread preempted inside its critical section, which the
// scheduler may do at any time.
#pragma once

#include <cstdint>
#include <string>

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

#ifdef BIKESHARE_CHAOS
inline void chaos_point() {
    chaos_pause_here();
}
inline void chaos_thread(int identity) {
    chaos_begin_thread(identity);
}
#else
[[gnu::always_inline]] inline void chaos_point() {}
[[gnu::always_inline]] inline void chaos_thread(int) {}
#endif
