// The driver's set-up and its closing report, without starting threads.
#include "driver.h"
#include "network_fixture.h"
#include "report.h"
#include "shared_random.h"

#include <cstdlib>
#include <set>

namespace {

// One network size: N street terminals of S slots and P persons. The depot is not counted in N; it
// is index 0, so the loops run from 0 to N inclusive.
struct Shape {
    int N;
    int S;
    int P;
};

void PrintTo(const Shape &s, std::ostream *os) {
    *os << "N=" << s.N << " S=" << s.S << " P=" << s.P;
}

class DriverInitialState : public NetworkFixture, public ::testing::WithParamInterface<Shape> {};

TEST_P(DriverInitialState, StartsWithFullSemaphoresAndTwoBikesOnTheTruck) {
    const Shape s = GetParam();
    build(s.N, s.S, s.P);
    EXPECT_EQ(terminals[0].nb_bikesParked, 0);
    for (int i = 0; i <= s.N; ++i) {
        if (i > 0) {
            // Each street terminal keeps two slots free: with S = 6 that is 4 bikes and 2 slots,
            // and with S = 2 the racks start empty.
            EXPECT_EQ(terminals[i].nb_bikesParked, s.S - 2) << "terminal " << i;
        }
        EXPECT_EQ(terminals[i].nb_P_waiting, 0);
        // The depot's semaphores start like the others even though no
        // thread ever uses them.
        EXPECT_EQ(sem_value(&sem_BikeFree[i]), s.S - 2);
        EXPECT_EQ(sem_value(&sem_FreeSlot[i]), 2);
        // Trylock returns 0 only when the mutex was free, and then holds it, so it must be
        // released before teardown.
        EXPECT_EQ(pthread_mutex_trylock(&mutex[i]), 0);
        pthread_mutex_unlock(&mutex[i]);
    }
    EXPECT_EQ(personsFinished.load(), 0);

    // The order here is terminals, persons, trips, slots, unlike Shape, where slots come before
    // persons.
    const params p{s.N, s.P, 5, s.S};
    Truck truck{};
    fill_truck(&truck, p);
    // Persons are numbered from 0 to P - 1, so the truck takes the next number, P.
    EXPECT_EQ(truck.num_thread, s.P);
    EXPECT_EQ(truck.n_bike, 2);
    EXPECT_EQ(truck.i_terminals, 0);
    EXPECT_EQ(truck.nbterminals, s.N + 1);
    EXPECT_EQ(truck.nslots, s.S);
    EXPECT_EQ(truck.nbpersons, s.P);
}

INSTANTIATE_TEST_SUITE_P(Networks, DriverInitialState,
                         ::testing::Values(Shape{2, 2, 1}, Shape{3, 3, 0}, Shape{10, 6, 4},
                                           Shape{200, 40, 1}));

TEST(DriverPersons, StartAtStreetTerminalsWithNoTripMade) {
    const params p{4, 300, 7, 5};
    shared_srand(0);
    // 300 draws over 4 terminals miss a given one with a chance of about e^-86, and the fixed seed
    // repeats the same draws.
    std::set<int> seen;
    for (int i = 0; i < p.nbpersons; ++i) {
        person hab{};
        fill_person(&hab, i, p);
        EXPECT_EQ(hab.num_thread, i);
        EXPECT_EQ(hab.nb_travels, 0);
        EXPECT_EQ(hab.max_travels, 7);
        EXPECT_EQ(hab.nbterminals, 5);
        EXPECT_EQ(hab.nslots, 5);
        ASSERT_GE(hab.i_terminals, 1);
        ASSERT_LE(hab.i_terminals, 4);
        seen.insert(hab.i_terminals);
    }
    // The depot is never a starting point, and every street terminal can be.
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3, 4}));
}

using ClosingReport = NetworkFixture;

TEST_F(ClosingReport, ListsEveryTerminalAndAddsThemUp) {
    // build leaves 3 bikes at each street terminal, so terminal 3 keeps 3: 5 + 0 + 3 = 8 in town,
    // and 8 + 4 + 1 = 13 in total.
    build(3, 5);
    set_terminal(1, 5);
    set_terminal(2, 0);
    terminals[0].nb_bikesParked = 4;
    Truck truck{1, 1, 0, nbterminals, 5, 1};

    start_capture();
    print_report(nbterminals, &truck);
    EXPECT_EQ(captured_lines(),
              (std::vector<std::string>{
                  "***************** CYCLING TERMINATED ***************",
                  "Terminal 1 contains 5 bikes",
                  "Terminal 2 contains 0 bikes",
                  "Terminal 3 contains 3 bikes",
                  "total number of bikes in town: 8, in depot: 4, in truck: 1, total: 13",
              }));
}

} // namespace
