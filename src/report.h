// The closing report, printed by the driver once every thread has been
// joined, so it reads the counts without locks.
#pragma once

#include "station_state.h"

// Prints the banner, one "Terminal i contains c bikes" line per street
// terminal 1..nbterminals-1, and the total line: bikes at street terminals,
// in the depot, in the truck and their sum, which equals the bikes the
// network started with.
void print_report(int nbterminals, const Truck *truck);
