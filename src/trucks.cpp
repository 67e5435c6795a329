#include "trucks.h"

#include "bike_moves.h"
#include "chaos.h"
#include "shared_random.h"
#include "trace_output.h"

int rand_Dc() {
    return SHARED_DRAW(chaos_step::draw_pause, 100, 99);
}

namespace {

// Prints one truck line about terminal i, its counts and its place in the
// trace taken under the terminal's lock. `format` is the whole line, made by
// TRUCK_LINE from its opening words.
void print_truck_line(const char *format, int moved, int i, const Truck *truck) {
    const terminal_snapshot at = snapshot_for_line(i);
    trace_print_at(at.place, format, moved, i, at.parked, at.waiting, truck->n_bike);
}

#define TRUCK_LINE(action)                                                                         \
    action " %d bikes at terminal %d (%d bikes, %d persons waiting, %d left in truck)\n"

// How many persons have finished; read before each tour. A count that is
// already behind costs one more tour, never a wait; see personsFinished.
int finished_now() {
    chaos_point(chaos_step::load, &personsFinished);
    return personsFinished.load();
}

} // namespace

void truck_visit(Truck *truck, int i) {
    const int S = truck->nslots;
    const int tmp_nbBikes = truck->n_bike;
    if (parked_now(i) >= S - 1 && truck->n_bike <= 3) {
        // The conditions are checked before the claim: a claimed bike must be
        // taken, so the loop may only claim once it has decided to move.
        while (parked_now(i) >= S - 1 && truck->n_bike <= 3 && sem_try(&sem_BikeFree[i])) {
            truck->n_bike++;
            complete_take(i, 0);
        }
        print_truck_line(TRUCK_LINE("truck removes"), truck->n_bike - tmp_nbBikes, i, truck);
    } else if (parked_now(i) <= 1 && truck->n_bike > 0) {
        while (parked_now(i) <= 1 && truck->n_bike > 0 && sem_try(&sem_FreeSlot[i])) {
            truck->n_bike--;
            complete_put(i, 0);
        }
        print_truck_line(TRUCK_LINE("truck adds"), tmp_nbBikes - truck->n_bike, i, truck);
    }
}

// Only the truck writes the depot's record, so mutex[0] guards it against no
// other writer, and the unlocked tests of its count below read the truck's own
// writes. Its changes are still made under mutex[0] so that the rule "a
// terminal's counts change only under its lock" has no exception: the depot
// line takes its counts and its place through the same snapshot_for_line as
// every truck line, under mutex[0], and like any reader that takes a
// terminal's lock it sees counts between whole changes. Nothing that reads
// terminal records, the closing report included, needs a case of its own for
// the depot.
void truck_depot_stop(Truck *truck) {
    city &depot = terminals[0];
    const int tmp_nbBikes = truck->n_bike;
    if (truck->n_bike <= 1) {
        if (depot.nb_bikesParked.load() <= 0)
            return;
        while (truck->n_bike <= 1 && depot.nb_bikesParked.load() > 0) {
            truck->n_bike++;
            lock_terminal(0);
            depot.nb_bikesParked--;
            unlock_terminal(0);
        }
        print_truck_line(TRUCK_LINE("(DEPOT) truck gets"), truck->n_bike - tmp_nbBikes, 0, truck);
    } else if (truck->n_bike > 2) {
        while (truck->n_bike > 2) {
            truck->n_bike--;
            lock_terminal(0);
            depot.nb_bikesParked++;
            unlock_terminal(0);
        }
        print_truck_line(TRUCK_LINE("(DEPOT) truck deposit"), tmp_nbBikes - truck->n_bike, 0,
                         truck);
    }
}

void truck_tour(Truck *truck) {
    for (int i = 1; i < truck->nbterminals; ++i)
        truck_visit(truck, i);
    truck_depot_stop(truck);
}

void *trucks(void *arg) {
    auto *truck = static_cast<Truck *>(arg);
    chaos_thread(truck->num_thread);
    while (finished_now() < truck->nbpersons) {
        truck_tour(truck);
        chaos_usleep(static_cast<unsigned>(rand_Dc()));
        // A tour that moves nothing prints nothing, so while the reader of
        // the trace stalls, every thread but the truck soon sleeps for room
        // in the output, and the truck would tour on idle. Its pause then
        // lasts until the output has room again: a longer pause, which the
        // truck's tours allow for any length.
        trace_wait_for_room();
    }
    trace_print("TRUCK end loop\n");
    chaos_thread_end();
    return nullptr;
}
