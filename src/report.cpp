/*
 * Prints and sums the street terminals' bikes, then adds the depot and the truck's load; the loop
 * starts at 1 because terminal 0 is the depot, added separately.
 */
#include "report.h"

#include "trace_output.h"

void print_report(int nbterminals, const Truck *truck) {
    trace_print("***************** CYCLING TERMINATED ***************\n");
    int sum = 0;
    for (int i = 1; i < nbterminals; ++i) {
        const int parked = terminals[i].nb_bikesParked.load();
        trace_print("Terminal %d contains %d bikes\n", i, parked);
        sum += parked;
    }
    const int depot = terminals[0].nb_bikesParked.load();
    trace_print("total number of bikes in town: %d, in depot: %d, in truck: %d, total: %d\n", sum,
                depot, truck->n_bike, sum + truck->n_bike + depot);
}
