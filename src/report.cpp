#include "report.h"

#include <cstdio>

void print_report(int nbterminals, const Truck *truck) {
    puts("***************** CYCLING TERMINATED ***************");
    int sum = 0;
    for (int i = 1; i < nbterminals; ++i) {
        const int parked = terminals[i].nb_bikesParked.load();
        printf("Terminal %d contains %d bikes\n", i, parked);
        sum += parked;
    }
    const int depot = terminals[0].nb_bikesParked.load();
    printf("total number of bikes in town: %d, in depot: %d, in truck: %d, total: %d\n", sum, depot,
           truck->n_bike, sum + truck->n_bike + depot);
}
