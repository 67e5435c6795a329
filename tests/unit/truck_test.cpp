// The truck's rules, driven one visit or one tour at a time on a network
// with no other thread, so every line and count is exact. A visit that
// blocked would hang the test; CTest's timeout then fails it.
#include "network_fixture.h"
#include "trucks.h"

#include <string>
#include <vector>

namespace {

struct VisitCase {
    const char *name;
    int slots;
    int parked; // bikes at the terminal before the visit
    int load;   // bikes on the truck before the visit
    int parked_after;
    int load_after;
    std::vector<std::string> lines; // what the visit prints, about terminal 1
};

void PrintTo(const VisitCase &c, std::ostream *os) {
    *os << c.name;
}

class TruckVisit : public NetworkFixture, public ::testing::WithParamInterface<VisitCase> {};

TEST_P(TruckVisit, MovesBikesByThresholds) {
    const VisitCase &c = GetParam();
    build(3, c.slots);
    set_terminal(1, c.parked);
    Truck truck{1, c.load, 0, nbterminals, c.slots, 1};

    start_capture();
    truck_visit(&truck, 1);
    EXPECT_EQ(captured_lines(), c.lines);
    EXPECT_EQ(terminals[1].nb_bikesParked, c.parked_after);
    EXPECT_EQ(truck.n_bike, c.load_after);
    EXPECT_EQ(terminals[1].nb_P_waiting, 0);
    expect_at_rest(1);
}

INSTANTIATE_TEST_SUITE_P(
    Thresholds, TruckVisit,
    ::testing::Values(
        VisitCase{"RemovesAtOneBelowFull",
                  6,
                  5,
                  2,
                  4,
                  3,
                  {"truck removes 1 bikes at terminal 1 (4 bikes, 0 persons waiting, 3 left in "
                   "truck)"}},
        VisitCase{"RemovesDownToTwoBelowFull",
                  6,
                  6,
                  2,
                  4,
                  4,
                  {"truck removes 2 bikes at terminal 1 (4 bikes, 0 persons waiting, 4 left in "
                   "truck)"}},
        VisitCase{"StopsRemovingAtFourOnBoard",
                  6,
                  6,
                  3,
                  5,
                  4,
                  {"truck removes 1 bikes at terminal 1 (5 bikes, 0 persons waiting, 4 left in "
                   "truck)"}},
        VisitCase{"RemovesFromEmptyTruck",
                  4,
                  3,
                  0,
                  2,
                  1,
                  {"truck removes 1 bikes at terminal 1 (2 bikes, 0 persons waiting, 1 left in "
                   "truck)"}},
        VisitCase{"FullTruckLeavesNearlyFullTerminal", 6, 5, 4, 5, 4, {}},
        VisitCase{"AddsToOneBike",
                  6,
                  1,
                  2,
                  2,
                  1,
                  {"truck adds 1 bikes at terminal 1 (2 bikes, 0 persons waiting, 1 left in "
                   "truck)"}},
        VisitCase{"AddsTwoToEmpty",
                  6,
                  0,
                  2,
                  2,
                  0,
                  {"truck adds 2 bikes at terminal 1 (2 bikes, 0 persons waiting, 0 left in "
                   "truck)"}},
        VisitCase{"AddsWhatItHas",
                  6,
                  0,
                  1,
                  1,
                  0,
                  {"truck adds 1 bikes at terminal 1 (1 bikes, 0 persons waiting, 0 left in "
                   "truck)"}},
        VisitCase{"EmptyTruckAddsNothing", 6, 0, 0, 0, 0, {}},
        VisitCase{"MiddleCountIsLeftAlone", 6, 3, 2, 3, 2, {}},
        VisitCase{"TwoBikesAreLeftAlone", 6, 2, 4, 2, 4, {}},
        VisitCase{"TwoSlotsRemovalComesFirst",
                  2,
                  1,
                  1,
                  0,
                  2,
                  {"truck removes 1 bikes at terminal 1 (0 bikes, 0 persons waiting, 2 left in "
                   "truck)"}},
        VisitCase{"ThreeSlotsAddsToOneBike",
                  3,
                  1,
                  2,
                  2,
                  1,
                  {"truck adds 1 bikes at terminal 1 (2 bikes, 0 persons waiting, 1 left in "
                   "truck)"}},
        VisitCase{"ThreeSlotsRemovesAtTwo",
                  3,
                  2,
                  2,
                  1,
                  3,
                  {"truck removes 1 bikes at terminal 1 (1 bikes, 0 persons waiting, 3 left in "
                   "truck)"}}),
    [](const auto &info) { return std::string(info.param.name); });

// Persons have claimed every bike at a terminal whose count still reads
// S - 1: they passed their semaphore wait and have not yet taken the lock.
// The truck must not wait for a bike that will never be posted.
TEST_F(NetworkFixture, TruckRemovalWithEveryBikeClaimedReturnsAtOnce) {
    build(3, 5);
    terminals[1].nb_bikesParked = 4;
    reset_semaphores(1, 0, 1);
    Truck truck{1, 2, 0, nbterminals, 5, 1};

    start_capture();
    truck_visit(&truck, 1);
    EXPECT_EQ(captured_lines(),
              std::vector<std::string>{
                  "truck removes 0 bikes at terminal 1 (4 bikes, 0 persons waiting, 2 left in "
                  "truck)"});
    EXPECT_EQ(truck.n_bike, 2);
    EXPECT_EQ(terminals[1].nb_bikesParked, 4);
    EXPECT_EQ(sem_value(&sem_BikeFree[1]), 0);
    EXPECT_EQ(sem_value(&sem_FreeSlot[1]), 1);
}

// Likewise persons have claimed every free slot of a terminal whose count
// still reads 1.
TEST_F(NetworkFixture, TruckAdditionWithEverySlotClaimedReturnsAtOnce) {
    build(3, 3);
    terminals[2].nb_bikesParked = 1;
    reset_semaphores(2, 1, 0);
    Truck truck{1, 2, 0, nbterminals, 3, 1};

    start_capture();
    truck_visit(&truck, 2);
    EXPECT_EQ(captured_lines(),
              std::vector<std::string>{
                  "truck adds 0 bikes at terminal 2 (1 bikes, 0 persons waiting, 2 left in "
                  "truck)"});
    EXPECT_EQ(truck.n_bike, 2);
    EXPECT_EQ(terminals[2].nb_bikesParked, 1);
    EXPECT_EQ(sem_value(&sem_FreeSlot[2]), 0);
}

// The truck moves only what is unclaimed: one of two bikes is claimed, so
// one is removed and the loop ends with the count still above S - 2.
TEST_F(NetworkFixture, TruckRemovalTakesOnlyUnclaimedBikes) {
    build(2, 4);
    terminals[1].nb_bikesParked = 4;
    reset_semaphores(1, 1, 0);
    Truck truck{1, 2, 0, nbterminals, 4, 1};

    start_capture();
    truck_visit(&truck, 1);
    EXPECT_EQ(captured_lines(),
              std::vector<std::string>{
                  "truck removes 1 bikes at terminal 1 (3 bikes, 0 persons waiting, 3 left in "
                  "truck)"});
    EXPECT_EQ(sem_value(&sem_BikeFree[1]), 0);
    EXPECT_EQ(sem_value(&sem_FreeSlot[1]), 1);
}

TEST_F(NetworkFixture, TruckLinePrintsPersonsWaiting) {
    build(2, 4);
    set_terminal(2, 0);
    terminals[2].nb_P_waiting = 3;
    Truck truck{1, 2, 0, nbterminals, 4, 1};

    start_capture();
    truck_visit(&truck, 2);
    EXPECT_EQ(captured_lines(),
              std::vector<std::string>{
                  "truck adds 2 bikes at terminal 2 (2 bikes, 3 persons waiting, 0 left in "
                  "truck)"});
    EXPECT_EQ(terminals[2].nb_P_waiting, 3);
}

struct DepotCase {
    const char *name;
    int load;
    int depot;
    int load_after;
    int depot_after;
    std::vector<std::string> lines;
};

void PrintTo(const DepotCase &c, std::ostream *os) {
    *os << c.name;
}

class TruckDepot : public NetworkFixture, public ::testing::WithParamInterface<DepotCase> {};

TEST_P(TruckDepot, ReturnsToTwoOnBoard) {
    const DepotCase &c = GetParam();
    build(2, 4);
    terminals[0].nb_bikesParked = c.depot;
    Truck truck{1, c.load, 0, nbterminals, 4, 1};

    start_capture();
    truck_depot_stop(&truck);
    EXPECT_EQ(captured_lines(), c.lines);
    EXPECT_EQ(truck.n_bike, c.load_after);
    EXPECT_EQ(terminals[0].nb_bikesParked, c.depot_after);
    // The depot's semaphores are never used.
    EXPECT_EQ(sem_value(&sem_BikeFree[0]), 2);
    EXPECT_EQ(sem_value(&sem_FreeSlot[0]), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, TruckDepot,
    ::testing::Values(
        DepotCase{"GetsUpToTwo",
                  0,
                  5,
                  2,
                  3,
                  {"(DEPOT) truck gets 2 bikes at terminal 0 (3 bikes, 0 persons waiting, 2 left "
                   "in truck)"}},
        DepotCase{"GetsTheLastBike",
                  1,
                  1,
                  2,
                  0,
                  {"(DEPOT) truck gets 1 bikes at terminal 0 (0 bikes, 0 persons waiting, 2 left "
                   "in truck)"}},
        DepotCase{"GetsWhatTheDepotHas",
                  0,
                  1,
                  1,
                  0,
                  {"(DEPOT) truck gets 1 bikes at terminal 0 (0 bikes, 0 persons waiting, 1 left "
                   "in truck)"}},
        DepotCase{"EmptyDepotGivesNothing", 0, 0, 0, 0, {}},
        DepotCase{"TwoOnBoardChangesNothing", 2, 3, 2, 3, {}},
        DepotCase{"DepositsDownToTwo",
                  4,
                  0,
                  2,
                  2,
                  {"(DEPOT) truck deposit 2 bikes at terminal 0 (2 bikes, 0 persons waiting, 2 "
                   "left in truck)"}},
        DepotCase{"DepositsOne",
                  3,
                  1,
                  2,
                  2,
                  {"(DEPOT) truck deposit 1 bikes at terminal 0 (2 bikes, 0 persons waiting, 2 "
                   "left in truck)"}}),
    [](const auto &info) { return std::string(info.param.name); });

// With three slots every terminal starts with one bike: the first tour
// brings one to terminal 1 and one to terminal 2, and then has none left.
TEST_F(NetworkFixture, TruckFirstTourWithThreeSlotsFillsTheFirstTwoTerminals) {
    build(4, 3);
    Truck truck{1, 2, 0, nbterminals, 3, 1};

    start_capture();
    truck_tour(&truck);
    EXPECT_EQ(captured_lines(),
              (std::vector<std::string>{
                  "truck adds 1 bikes at terminal 1 (2 bikes, 0 persons waiting, 1 left in truck)",
                  "truck adds 1 bikes at terminal 2 (2 bikes, 0 persons waiting, 0 left in truck)",
              }));
    const int expected[] = {0, 2, 2, 1, 1};
    for (int i = 0; i <= 4; ++i) {
        EXPECT_EQ(terminals[i].nb_bikesParked, expected[i]) << "terminal " << i;
        if (i > 0) {
            expect_at_rest(i);
        }
    }
    EXPECT_EQ(truck.n_bike, 0);
}

TEST_F(NetworkFixture, TruckTourOnUntouchedNetworkChangesNothing) {
    build(5, 6);
    Truck truck{1, 2, 0, nbterminals, 6, 1};

    start_capture();
    truck_tour(&truck);
    EXPECT_TRUE(captured_lines().empty());
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(terminals[i].nb_bikesParked, 4);
    EXPECT_EQ(truck.n_bike, 2);
}

// One tour may remove, add and remove again; the depot then takes the
// surplus above two.
TEST_F(NetworkFixture, TruckTourCarriesBikesForwardAndDepositsTheRest) {
    build(3, 6);
    set_terminal(1, 6);
    set_terminal(2, 0);
    set_terminal(3, 6);
    Truck truck{1, 2, 0, nbterminals, 6, 1};

    start_capture();
    truck_tour(&truck);
    EXPECT_EQ(
        captured_lines(),
        (std::vector<std::string>{
            "truck removes 2 bikes at terminal 1 (4 bikes, 0 persons waiting, 4 left in truck)",
            "truck adds 2 bikes at terminal 2 (2 bikes, 0 persons waiting, 2 left in truck)",
            "truck removes 2 bikes at terminal 3 (4 bikes, 0 persons waiting, 4 left in truck)",
            "(DEPOT) truck deposit 2 bikes at terminal 0 (2 bikes, 0 persons waiting, 2 left in "
            "truck)",
        }));
    for (int i = 1; i <= 3; ++i)
        expect_at_rest(i);
}

TEST_F(NetworkFixture, TruckWithNoPersonsOnlyEnds) {
    build(3, 3, 0);
    Truck truck{0, 2, 0, nbterminals, 3, 0};

    start_capture();
    trucks(&truck);
    EXPECT_EQ(captured_lines(), std::vector<std::string>{"TRUCK end loop"});
    EXPECT_EQ(terminals[1].nb_bikesParked, 1);
    EXPECT_EQ(truck.n_bike, 2);
}

TEST(TruckPause, StaysWithinItsRange) {
    for (int k = 0; k < 2000; ++k) {
        const int d = rand_Dc();
        ASSERT_GE(d, 100);
        ASSERT_LE(d, 198);
    }
}

} // namespace
