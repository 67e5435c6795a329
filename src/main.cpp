// bikeshare TERMINALS PERSONS TRIPS SLOTS: simulates a bike-sharing network
// of street terminals and a depot, with one thread per person and one
// rebalancing truck, and prints every event and a closing report.
// bikeshare --help and bikeshare --version say what it is.
#include "chaos.h"
#include "driver.h"
#include "help_text.h"
#include "params.h"
#include "run_fit.h"
#ifdef BIKESHARE_CHAOS
#include "schedule_server.h"
#include "scheduler.h"
#include "trace_output.h"
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char *argv[]) {
    // The options count only as the one argument. Four arguments are always
    // the four numbers, read as atoi reads them, so that no run changes
    // meaning: `bikeshare 5 --help 3 6` is still a run of 0 persons. Any
    // other count keeps its French message below.
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0)
        return print_help();
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        return print_version();
#ifdef BIKESHARE_CHAOS
    // A test build that pauses at random points (chaos.h). Its seed is read
    // before anything else that runs, so that a bad one stops the run before
    // any line.
    if (std::string error; !chaos_configure(getenv("BIKESHARE_CHAOS"), &error)) {
        fprintf(stderr, "bikeshare: %s\n", error.c_str());
        return 1;
    }
#endif
    if (argc != 5) {
        // perror prints the current error after the text; a wrong argument
        // count is an invalid argument, not a success.
        errno = EINVAL;
        perror("erreur d'arguments d'entrée\n");
        fprintf(stderr, "%s\n", usage_line);
        return 1;
    }
    params p{};
    std::string error;
    // A run the machine cannot hold is refused before anything is allocated,
    // rather than filling memory until the kernel kills it.
    if (!parse_params(argv + 1, &p, &error) || !run_fits(p, read_run_limits(), &error)) {
        fprintf(stderr, "bikeshare: %s\n%s\n", error.c_str(), usage_line);
        return 1;
    }
#ifdef BIKESHARE_CHAOS
    // Many runs from one process (schedule_server.h): each request goes on
    // from here in a child of its own, the output ring already made.
    if (const char *v = getenv("BIKESHARE_SCHEDULE");
        v != nullptr && std::strncmp(v, "serve:", 6) == 0) {
        if (!trace_open(run_trace_slots(p), &error)) {
            fprintf(stderr, "bikeshare: %s\n", error.c_str());
            return 1;
        }
        sched_serve(v + 6);
    }
    // A run under the test build's own scheduler (scheduler.h): refused
    // here, before any line, when its schedule cannot be used.
    if (!sched_configure(getenv("BIKESHARE_SCHEDULE"), p, &error)) {
        fprintf(stderr, "bikeshare: %s\n", error.c_str());
        return 1;
    }
    sched_on_stop(trace_stop);
    return sched_finish(run_simulation(p));
#else
    return run_simulation(p);
#endif
}
