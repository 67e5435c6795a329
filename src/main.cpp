// bikeshare TERMINALS PERSONS TRIPS SLOTS: simulates a bike-sharing network
// of street terminals and a depot, with one thread per person and one
// rebalancing truck, and prints every event and a closing report.
#include "chaos.h"
#include "driver.h"
#include "params.h"
#include "run_fit.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char *argv[]) {
#ifdef BIKESHARE_CHAOS
    // A test build that pauses at random points (chaos.h). Its seed is read
    // before anything else, so that a bad one stops the run before any line.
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
    return run_simulation(p);
}
