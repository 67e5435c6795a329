// bikeshare TERMINALS PERSONS TRIPS SLOTS: simulates a bike-sharing network
// of street terminals and a depot, with one thread per person and one
// rebalancing truck, and prints every event and a closing report.
#include "driver.h"
#include "params.h"
#include "run_fit.h"

#include <cerrno>
#include <cstdio>

int main(int argc, char *argv[]) {
    if (argc != 5) {
        // perror prints the current error after the text; a wrong argument
        // count is an invalid argument, not a success.
        errno = EINVAL;
        perror("erreur d'arguments d'entrée\n");
        fprintf(stderr, "%s\n", usage_line);
        return 1;
    }
    params p{};
    std::string error = parse_params(argv + 1, &p);
    // A run the machine cannot hold is refused before anything is allocated,
    // rather than filling memory until the kernel kills it.
    if (error.empty())
        error = fit_refusal(p, read_run_limits());
    if (!error.empty()) {
        fprintf(stderr, "bikeshare: %s\n%s\n", error.c_str(), usage_line);
        return 1;
    }
    return run_simulation(p);
}
