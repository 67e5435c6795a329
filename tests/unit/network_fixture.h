// A small network set up in the test process, with no thread started, so
// that one truck visit, one tour or one person trip can be driven directly
// and its lines and counts compared.
#pragma once

#include "run_program.h"
#include "station_state.h"
#include "trace_output.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

class NetworkFixture : public ::testing::Test {
  protected:
    // N street terminals with S slots each, for P persons.
    void build(int N, int S, int P = 1) {
        nbterminals = N + 1;
        nbslots = S;
        nbpersons = P;
        std::string error;
        ASSERT_TRUE(trace_open(kTraceMinSlots, &error)) << error;
        ASSERT_TRUE(network_create(nbterminals, nbslots, nbpersons, &error)) << error;
        built = true;
    }
    void TearDown() override {
        if (built)
            network_destroy(nbterminals, nbpersons);
    }

    // Puts `count` bikes at terminal i with the semaphores at rest: every
    // bike and every free slot unclaimed.
    void set_terminal(int i, int count) {
        terminals[i].nb_bikesParked = count;
        reset_semaphores(i, count, nbslots - count);
    }

    // Sets terminal i's semaphores directly, to model bikes or slots that
    // other threads have claimed but not yet counted.
    static void reset_semaphores(int i, int bikes_free, int slots_free) {
        sem_destroy(&sem_BikeFree[i]);
        sem_destroy(&sem_FreeSlot[i]);
        sem_init(&sem_BikeFree[i], 0, static_cast<unsigned>(bikes_free));
        sem_init(&sem_FreeSlot[i], 0, static_cast<unsigned>(slots_free));
    }

    static int sem_value(sem_t *sem) {
        int v = -1;
        sem_getvalue(sem, &v);
        return v;
    }

    // At rest, terminal i's semaphores must agree with its count.
    void expect_at_rest(int i) const {
        const int count = terminals[i].nb_bikesParked;
        EXPECT_EQ(sem_value(&sem_BikeFree[i]), count) << "terminal " << i;
        EXPECT_EQ(sem_value(&sem_FreeSlot[i]), nbslots - count) << "terminal " << i;
        EXPECT_GE(count, 0);
        EXPECT_LE(count, nbslots);
    }

    static void start_capture() { ::testing::internal::CaptureStdout(); }
    static std::vector<std::string> captured_lines() {
        trace_flush();
        std::string text = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(text.empty() || text.back() == '\n') << "last line without newline";
        return split_lines(text);
    }

    int nbterminals = 0;
    int nbslots = 0;
    int nbpersons = 0;
    bool built = false;
};
