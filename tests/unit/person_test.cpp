// One person's trips, driven on a small network in the test process. Where
// a person must block, the test thread plays the other side (a truck or a
// rider) once the person has counted itself waiting.
#include "bike_moves.h"
#include "network_fixture.h"
#include "persons.h"

#include <chrono>
#include <thread>

namespace {

using Lines = std::vector<std::string>;

// Waits until terminal i counts `n` persons waiting. Bounded, so that a
// person that never gets there fails the test instead of hanging it.
bool wait_for_waiting(int i, int n) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (terminals[i].nb_P_waiting.load() != n) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// One trip, driven directly: person_trip.
using PersonTrip = NetworkFixture;
// A person's whole life: Persons.
using PersonThread = NetworkFixture;

TEST_F(PersonTrip, RidesToTheOtherTerminal) {
    build(2, 4);
    person hab{7, 0, 1, 1, nbterminals, 4};

    start_capture();
    person_trip(&hab);
    EXPECT_EQ(captured_lines(),
              (Lines{
                  "(GET) person 7 starts from terminal 1 (2 spokz, 0 persons waiting, "
                  "semslotsFree_val : 2)",
                  "person 7 leaves terminal 1 by bike",
                  "(PUT) person 7 arrives at terminal 2 (2 spokz, 0 persons waiting, "
                  "semBikeFree_val : 2)",
                  "person 7 leaves terminal 2 by foot",
              }));
    EXPECT_EQ(hab.nb_travels, 1);
    EXPECT_EQ(hab.i_terminals, 2);
    EXPECT_EQ(terminals[1].nb_bikesParked, 1);
    EXPECT_EQ(terminals[2].nb_bikesParked, 3);
    for (int i = 1; i <= 2; ++i) {
        EXPECT_EQ(terminals[i].nb_P_waiting, 0);
        expect_at_rest(i);
    }
}

TEST_F(PersonTrip, NeverEndsWhereItStarted) {
    build(5, 4);
    person hab{0, 0, 0, 3, nbterminals, 4};
    start_capture();
    for (int trip = 1; trip <= 12; ++trip) {
        const int from = hab.i_terminals;
        person_trip(&hab);
        EXPECT_NE(hab.i_terminals, from);
        EXPECT_GE(hab.i_terminals, 1);
        EXPECT_LE(hab.i_terminals, 5);
        EXPECT_EQ(hab.nb_travels, trip);
    }
    captured_lines();
}

// The rack is empty and stays so until another thread brings a bike: the
// person prints the STUCK line, counts itself waiting and blocks.
TEST_F(PersonTrip, AtAnEmptyRackWaitsForABike) {
    build(2, 3);
    set_terminal(1, 0);
    person hab{0, 0, 1, 1, nbterminals, 3};

    start_capture();
    std::thread rider([&hab] { person_trip(&hab); });
    const bool counted = wait_for_waiting(1, 1);
    // Bring one bike the way the truck does, so the person can go on.
    sem_wait_retrying(&sem_FreeSlot[1]);
    complete_put(1, 0);
    rider.join();
    const Lines lines = captured_lines();
    ASSERT_TRUE(counted);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "(GET) person 0 starts from terminal 1 (0 spokz, 0 persons waiting, "
                        "semslotsFree_val : 3)");
    EXPECT_EQ(lines[1], "person 0 is STUCK at terminal 1: rack empty : 0 bikes");
    EXPECT_EQ(lines[2], "person 0 leaves terminal 1 by bike");
    EXPECT_EQ(hab.i_terminals, 2);
    EXPECT_EQ(terminals[1].nb_bikesParked, 0);
    EXPECT_EQ(terminals[1].nb_P_waiting, 0);
    expect_at_rest(1);
}

// The destination is full and stays so until another thread takes a bike
// there.
TEST_F(PersonTrip, AtAFullRackWaitsForASlot) {
    build(2, 2);
    set_terminal(1, 1);
    set_terminal(2, 2);
    person hab{4, 0, 1, 1, nbterminals, 2};

    start_capture();
    std::thread rider([&hab] { person_trip(&hab); });
    const bool counted = wait_for_waiting(2, 1);
    sem_wait_retrying(&sem_BikeFree[2]);
    complete_take(2, 0);
    rider.join();
    const Lines lines = captured_lines();
    ASSERT_TRUE(counted);
    EXPECT_EQ(lines, (Lines{
                         "(GET) person 4 starts from terminal 1 (1 spokz, 0 persons waiting, "
                         "semslotsFree_val : 1)",
                         "person 4 leaves terminal 1 by bike",
                         "(PUT) person 4 arrives at terminal 2 (2 spokz, 0 persons waiting, "
                         "semBikeFree_val : 2)",
                         "person 4 is STUCK at terminal 2: rack full : 2 bikes",
                         "person 4 leaves terminal 2 by foot",
                     }));
    EXPECT_EQ(terminals[2].nb_bikesParked, 2);
    EXPECT_EQ(terminals[2].nb_P_waiting, 0);
    expect_at_rest(2);
}

class PersonWithoutTrips : public NetworkFixture, public ::testing::WithParamInterface<int> {};

TEST_P(PersonWithoutTrips, OnlyStops) {
    build(3, 4, 1);
    person hab{2, 0, GetParam(), 1, nbterminals, 4};

    start_capture();
    Persons(&hab);
    EXPECT_EQ(captured_lines(), Lines{"person 2 stops"});
    EXPECT_EQ(personsFinished.load(), 1);
    EXPECT_EQ(hab.nb_travels, 0);
    EXPECT_EQ(terminals[1].nb_bikesParked, 2);
}

INSTANTIATE_TEST_SUITE_P(TripCounts, PersonWithoutTrips, ::testing::Values(0, -1, -100));

TEST_F(PersonThread, MakesItsTripsThenStops) {
    build(3, 4, 1);
    person hab{0, 0, 3, 2, nbterminals, 4};

    start_capture();
    Persons(&hab);
    const Lines lines = captured_lines();
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines.back(), "person 0 stops");
    EXPECT_EQ(hab.nb_travels, 3);
    EXPECT_EQ(personsFinished.load(), 1);
    int total = 0;
    for (int i = 1; i <= 3; ++i)
        total += terminals[i].nb_bikesParked;
    EXPECT_EQ(total, 3 * 2);
}

} // namespace
