// The text of a schedule file: the decisions of one scheduled run
// (scheduler.h), which BIKESHARE_SCHEDULE=record:FILE writes and
// BIKESHARE_SCHEDULE=replay:FILE reads. Reading checks the form of the
// file and nothing else; whether it fits a run is for the scheduler to find
// as the run goes.
//
// FORMAT (version 1; one item a line, words apart by single spaces)
//
//   bikeshare-schedule 1                  the version line, always first
//   run TERMINALS PERSONS TRIPS SLOTS     the run's four arguments
//   bound DECISIONS                       optional: the most decisions the
//                                         run may take (default 2000000)
//   N THREAD [STEP [OBJECT] [VALUE]] [{RUNNABLE}]
//                                         decision N (1, 2, 3, ...): THREAD
//                                         takes its next step, STEP on
//                                         OBJECT
//   end OUTCOME                           last line of a whole run, or
//   then POLICY                           last line of a run's beginning
//
// THREAD is main, truck, or pK for person K. STEP and OBJECT name the step
// as the code does: sem_getvalue, sem_wait, sem_trywait or sem_post on
// sem_BikeFree[i] or sem_FreeSlot[i]; lock on mutex[i] (the whole section
// under it: a thread holding a lock is not interrupted); load on
// terminals[i].nb_bikesParked or personsFinished; fetch_add on
// personsFinished; barrier on b; trace_reserve (a line's place); usleep; join
// on the thread joined; futex_wait on the word a woken sleeper slept on
// (b.open[g], or ring for the output ring's words); draw followed by what is
// drawn, terminal, delay or pause, and the value drawn. A draw's value may be
// left out: the program's own generator gives it. The step may be left out
// too: THREAD takes whatever step it is at.
//
// A whole run (a file that ends with `end`) lists every decision, numbered
// from 1 with none left out. A run's beginning (a file that ends with
// `then`) lists only the decisions it forces, in increasing order; the
// policy makes every other, before them and after.
//
// {RUNNABLE}, optional, lists the threads that could take the step, in the
// order main, truck, p0, p1 ...; a thread whose next step ends a sleep
// (usleep) is marked with a ~. The program writes it for runs of up to 62
// persons; a replay that finds other threads runnable stops there.
//
// OUTCOME is how the run ended after its last decision: completed, deadlock
// (no thread could take a step), bound (the bound was reached), failed (the
// program exited with an error), crashed (a signal ended it), misfit (a
// replay stopped where the file did not fit). POLICY says how the decisions
// after the file's are made: default, random SEED, or pct SEED DEPTH STEPS
// (scheduler.h). Lines that start with # are comments; empty lines are
// ignored.
#pragma once

#include "chaos.h"
#include "params.h"

#include <cstdint>
#include <string>
#include <vector>

// Threads by number: 0 main, 1 the truck, 2 + k person k.
constexpr int kMainThread = 0;
constexpr int kTruckThread = 1;
constexpr int kFirstPerson = 2;

constexpr std::uint64_t kDefaultBound = 2000000;

// One decision line.
struct schedule_decision {
    std::uint64_t number = 0; // the decision's number, from 1
    int thread = 0;           // the thread that takes the step
    bool has_step = false;    // the step is named (a line may name the thread alone)
    chaos_step step{};        // its kind
    std::string object;       // the object's name; empty for a step on none
    bool has_value = false;   // a draw's value given
    int value = 0;            // the value
    std::string runnable;     // "{main truck p0}" as written; empty when not given
    int line = 0;             // where it stands in the file
};

// How decisions go on once the file's are used.
struct schedule_policy {
    enum class kind { none, round_robin, random, pct } type = kind::none;
    std::uint64_t seed = 0;
    int depth = 0;           // pct: the bug depth d (d - 1 priority change points)
    std::uint64_t steps = 0; // pct: the decisions over which they are spread
};

struct schedule_file {
    params run{};
    std::uint64_t bound = kDefaultBound;
    std::vector<schedule_decision> decisions;
    // Either the run's end (outcome), or how it goes on (then).
    std::string outcome;
    schedule_policy then;
};

// The name of thread `thread` (see kMainThread): "main", "truck", "p3".
std::string thread_name(int thread);

// The word of a step in a file: "sem_wait", "draw terminal", ...
const char *step_word(chaos_step step);

// Whether a step names an object after its word (a draw names none: its
// value follows).
bool step_has_object(chaos_step step);

// Reads `text`, the contents of the file called `name`. Returns true and
// fills *out; otherwise sets *err to one line (no newline) that names the
// file, the line and what is wrong there, and returns false. The thread of
// each decision must be one the run's arguments have.
bool parse_schedule(const std::string &text, const std::string &name, schedule_file *out,
                    std::string *err);

// The first lines of a file for a run of `run`, up to its first decision.
std::string schedule_header(const params &run, std::uint64_t bound);

// The policy as its `then` line says it, without "then ".
std::string policy_words(const schedule_policy &policy);
