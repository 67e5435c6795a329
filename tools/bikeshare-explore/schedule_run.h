// One run of the chaos-built program under a schedule: the explorer's
// only way of running the program. A run is asked for as the decisions it
// forces and a policy for all the others (a schedule file that ends with
// `then`, schedule_file.h), and comes back as what the program printed, how
// it ended, and the record of every decision it took with the threads that
// were runnable there.
#pragma once

#include "params.h"
#include "schedule_file.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

struct forced_choice {
    std::uint64_t decision; // its number, from 1
    int thread;             // the thread it gives the step to
};

struct run_request {
    std::vector<forced_choice> forced; // in increasing order of decisions
    schedule_policy then;              // for every other decision
};

// One decision of a run, as its record says.
struct decision_record {
    int chosen = 0;
    std::vector<int> runnable;  // in increasing order
    std::vector<bool> sleeping; // runnable[k]'s next step ends a sleep
};

enum class run_end { completed, deadlock, bound, failed, crashed, misfit, timed_out };

struct run_result {
    run_end end = run_end::failed;
    int status = -1; // exit status, when the program exited
    int signal = 0;  // the signal that ended it, otherwise
    std::string trace;
    std::string err;
    std::string record; // the record file as written (empty after a time-out)
    std::vector<decision_record> decisions;
};

struct run_setup {
    std::string program; // the chaos build's bikeshare
    params run{};
    std::string work_dir;    // where request and record files are kept
    std::uint64_t bound = 0; // most decisions a run may take
    std::chrono::milliseconds time_limit{0};
    int jobs = 1; // runs at once, each from a server of its own
};

// Runs the program once (with no other run under way). Throws std::runtime_error when it cannot be
// run at all (the program missing, the work directory unwritable).
run_result run_schedule(const run_setup &setup, const run_request &request);

// Runs started and waited for one by one, up to setup.jobs at once: starts
// `request` on an idle server and returns true with *job set, or returns
// false when all are busy; next_result waits for one of the started runs to
// end, sets *result and returns its job.
bool start_run(const run_setup &setup, const run_request &request, std::size_t *job);
std::size_t next_result(const run_setup &setup, run_result *result);

// Runs the program on the schedule file `file` as it is, and records it.
run_result replay_schedule(const run_setup &setup, const std::string &file);

// The request as a schedule file.
std::string request_text(const run_setup &setup, const run_request &request);

// The choice the default (round-robin) policy makes at decision `index`
// (from 0) of `decisions`, and what the choice `chosen` costs there: 1 when
// it is not that one, 0 when it is. A schedule's cost, the decisions where
// it leaves the round robin, is what bikeshare-explore bounds: each
// preemption (the thread that ran could go on, and another goes), and each
// other thread than the round robin's next where the round robin switches
// anyway (the thread that ran is blocked, has ended, or is at a sleep, which
// takes no time here).
int default_choice(const std::vector<decision_record> &decisions, std::size_t index);
int choice_cost(const std::vector<decision_record> &decisions, std::size_t index, int chosen);

// The decisions of a run that differ from the default policy's: run_request
// forcing them and nothing else gives the same run again. Their number is
// the run's cost.
std::vector<forced_choice> deviations(const std::vector<decision_record> &decisions);

// The preemptions of a run: decisions that give the step to another thread
// while the one that ran could go on (and is not at a sleep).
int preemptions(const std::vector<decision_record> &decisions);

// How a run ended, in words: "completed", "a deadlock", ...
std::string end_words(run_end end);
