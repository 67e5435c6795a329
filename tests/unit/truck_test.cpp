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
    int parked;     // bikes at terminal 1 before the visit
    int bikes_free; // its bike semaphore: below `parked` when persons claimed bikes
    int slots_free; // its slot semaphore: below slots - parked when persons claimed slots
    int load;       // bikes on the truck before the visit
    int parked_after;
    int load_after;
    const char *line; // what the visit prints, or nullptr for nothing
};

void PrintTo(const VisitCase &c, std::ostream *os) {
    *os << c.name;
}

// A terminal with nothing claimed: the semaphores agree with the count.
VisitCase at_rest(const char *name, int slots, int parked, int load, int parked_after,
                  int load_after, const char *line) {
    return {name, slots, parked, parked, slots - parked, load, parked_after, load_after, line};
}

class TruckVisit : public NetworkFixture, public ::testing::WithParamInterface<VisitCase> {};

TEST_P(TruckVisit, MovesOnlyUnclaimedBikesByThresholds) {
    const VisitCase &c = GetParam();
    build(3, c.slots);
    terminals[1].nb_bikesParked = c.parked;
    reset_semaphores(1, c.bikes_free, c.slots_free);
    Truck truck{1, c.load, 0, nbterminals, c.slots, 1};

    start_capture();
    truck_visit(&truck, 1);
    const std::vector<std::string> expected =
        c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{};
    EXPECT_EQ(captured_lines(), expected);
    EXPECT_EQ(terminals[1].nb_bikesParked, c.parked_after);
    EXPECT_EQ(truck.n_bike, c.load_after);
    EXPECT_EQ(terminals[1].nb_P_waiting, 0);
    // Claims the persons hold are still theirs after the visit.
    const int bike_claims = c.parked - c.bikes_free;
    const int slot_claims = c.slots - c.parked - c.slots_free;
    EXPECT_EQ(sem_value(&sem_BikeFree[1]), c.parked_after - bike_claims);
    EXPECT_EQ(sem_value(&sem_FreeSlot[1]), c.slots - c.parked_after - slot_claims);
}

INSTANTIATE_TEST_SUITE_P(
    Thresholds, TruckVisit,
    ::testing::Values(
        at_rest(
            "RemovesAtOneBelowFull", 6, 5, 2, 4, 3,
            "truck removes 1 bikes at terminal 1 (4 bikes, 0 persons waiting, 3 left in truck)"),
        at_rest(
            "RemovesDownToTwoBelowFull", 6, 6, 2, 4, 4,
            "truck removes 2 bikes at terminal 1 (4 bikes, 0 persons waiting, 4 left in truck)"),
        at_rest(
            "StopsRemovingAtFourOnBoard", 6, 6, 3, 5, 4,
            "truck removes 1 bikes at terminal 1 (5 bikes, 0 persons waiting, 4 left in truck)"),
        at_rest(
            "RemovesIntoEmptyTruck", 4, 3, 0, 2, 1,
            "truck removes 1 bikes at terminal 1 (2 bikes, 0 persons waiting, 1 left in truck)"),
        at_rest("FullTruckLeavesNearlyFullTerminal", 6, 5, 4, 5, 4, nullptr),
        at_rest("AddsToOneBike", 6, 1, 2, 2, 1,
                "truck adds 1 bikes at terminal 1 (2 bikes, 0 persons waiting, 1 left in truck)"),
        at_rest("AddsTwoToEmpty", 6, 0, 2, 2, 0,
                "truck adds 2 bikes at terminal 1 (2 bikes, 0 persons waiting, 0 left in truck)"),
        at_rest("AddsWhatItHas", 6, 0, 1, 1, 0,
                "truck adds 1 bikes at terminal 1 (1 bikes, 0 persons waiting, 0 left in truck)"),
        at_rest("EmptyTruckAddsNothing", 6, 0, 0, 0, 0, nullptr),
        at_rest("MiddleCountIsLeftAlone", 6, 3, 2, 3, 2, nullptr),
        at_rest("TwoBikesAreLeftAlone", 6, 2, 4, 2, 4, nullptr),
        at_rest(
            "TwoSlotsRemovalComesFirst", 2, 1, 1, 0, 2,
            "truck removes 1 bikes at terminal 1 (0 bikes, 0 persons waiting, 2 left in truck)"),
        at_rest("ThreeSlotsAddsToOneBike", 3, 1, 2, 2, 1,
                "truck adds 1 bikes at terminal 1 (2 bikes, 0 persons waiting, 1 left in truck)"),
        at_rest(
            "ThreeSlotsRemovesAtTwo", 3, 2, 2, 1, 3,
            "truck removes 1 bikes at terminal 1 (1 bikes, 0 persons waiting, 3 left in truck)"),
        // Persons passed their semaphore wait and have not yet taken the
        // lock: the count still reads S - 1 (or 1) but nothing is left to
        // claim. A truck that waited here would wait for ever.
        VisitCase{"RemovalWithEveryBikeClaimedReturnsAtOnce", 5, 4, 0, 1, 2, 4, 2,
                  "truck removes 0 bikes at terminal 1 (4 bikes, 0 persons waiting, 2 left in "
                  "truck)"},
        VisitCase{"AdditionWithEverySlotClaimedReturnsAtOnce", 3, 1, 1, 0, 2, 1, 2,
                  "truck adds 0 bikes at terminal 1 (1 bikes, 0 persons waiting, 2 left in "
                  "truck)"},
        VisitCase{"RemovalTakesOnlyUnclaimedBikes", 4, 4, 1, 0, 2, 3, 3,
                  "truck removes 1 bikes at terminal 1 (3 bikes, 0 persons waiting, 3 left in "
                  "truck)"},
        VisitCase{"AdditionUsesOnlyUnclaimedSlots", 4, 0, 0, 1, 2, 1, 1,
                  "truck adds 1 bikes at terminal 1 (1 bikes, 0 persons waiting, 1 left in "
                  "truck)"}),
    [](const auto &info) { return std::string(info.param.name); });

// What a truck line shows, whatever the move.
using TruckLine = NetworkFixture;

TEST_F(TruckLine, PrintsPersonsWaiting) {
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
    const char *line; // what the stop prints, or nullptr for nothing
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
    const std::vector<std::string> expected =
        c.line ? std::vector<std::string>{c.line} : std::vector<std::string>{};
    EXPECT_EQ(captured_lines(), expected);
    EXPECT_EQ(truck.n_bike, c.load_after);
    EXPECT_EQ(terminals[0].nb_bikesParked, c.depot_after);
    // The depot's semaphores are never used.
    EXPECT_EQ(sem_value(&sem_BikeFree[0]), 2);
    EXPECT_EQ(sem_value(&sem_FreeSlot[0]), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Stops, TruckDepot,
    ::testing::Values(
        DepotCase{"GetsUpToTwo", 0, 5, 2, 3,
                  "(DEPOT) truck gets 2 bikes at terminal 0 (3 bikes, 0 persons waiting, 2 left "
                  "in truck)"},
        DepotCase{"GetsTheLastBike", 1, 1, 2, 0,
                  "(DEPOT) truck gets 1 bikes at terminal 0 (0 bikes, 0 persons waiting, 2 left "
                  "in truck)"},
        DepotCase{"GetsWhatTheDepotHas", 0, 1, 1, 0,
                  "(DEPOT) truck gets 1 bikes at terminal 0 (0 bikes, 0 persons waiting, 1 left "
                  "in truck)"},
        DepotCase{"EmptyDepotGivesNothing", 0, 0, 0, 0, nullptr},
        DepotCase{"TwoOnBoardChangesNothing", 2, 3, 2, 3, nullptr},
        DepotCase{"DepositsDownToTwo", 4, 0, 2, 2,
                  "(DEPOT) truck deposit 2 bikes at terminal 0 (2 bikes, 0 persons waiting, 2 "
                  "left in truck)"},
        DepotCase{"DepositsOne", 3, 1, 2, 2,
                  "(DEPOT) truck deposit 1 bikes at terminal 0 (2 bikes, 0 persons waiting, 2 "
                  "left in truck)"}),
    [](const auto &info) { return std::string(info.param.name); });

// Whole tours: every street terminal in order, then the depot.
using TruckTour = NetworkFixture;
// The truck's thread: tours until every person has finished.
using TruckThread = NetworkFixture;

// With three slots every terminal starts with one bike: the first tour
// brings one to terminal 1 and one to terminal 2, and then has none left.
TEST_F(TruckTour, FirstWithThreeSlotsFillsTheFirstTwoTerminals) {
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

TEST_F(TruckTour, OnAnUntouchedNetworkChangesNothing) {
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
TEST_F(TruckTour, CarriesBikesForwardAndDepositsTheRest) {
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

TEST_F(TruckThread, WithNoPersonsOnlyEnds) {
    build(3, 3, 0);
    Truck truck{0, 2, 0, nbterminals, 3, 0};

    start_capture();
    trucks(&truck);
    EXPECT_EQ(captured_lines(), std::vector<std::string>{"TRUCK end loop"});
    EXPECT_EQ(terminals[1].nb_bikesParked, 1);
    EXPECT_EQ(truck.n_bike, 2);
}

} // namespace
