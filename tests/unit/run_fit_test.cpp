// Which runs the simulator refuses before allocating, against made-up
// machine figures: the boundaries of the thread count and of each memory
// figure, and which figure is named first.
#include "driver.h"
#include "run_fit.h"
#include "station_state.h"
#include "trace_output.h"

#include <gtest/gtest.h>

namespace {

using machine_limits::Limit;

// A machine like the development one: pid_max 32768, 24 GiB, no RLIMIT_AS.
run_limits ordinary() {
    return run_limits{Limit{32767, "pid_max 32768"}, Limit{24ULL << 30, "physical memory"},
                      std::nullopt, 8 << 20};
}

// What run_fits says about `p`: empty when it fits, else its refusal, which
// must then come with a false result.
std::string refusal_of(const params &p, const run_limits &limits) {
    std::string err;
    const bool fits = run_fits(p, limits, &err);
    EXPECT_EQ(fits, err.empty()) << err;
    return err;
}

// Bytes of records of a run of `terminals` street terminals and `persons`,
// with the trace's output ring.
unsigned long long records(int terminals, int persons) {
    return network_bytes(terminals + 1) + person_bytes(persons) +
           trace_ring_bytes(trace_slots_for(persons + 2LL));
}

TEST(RunFits, CountsTheMainThreadAndTheTruck) {
    EXPECT_EQ(refusal_of(params{1000, 32765, 2, 10}, ordinary()), "");
    EXPECT_EQ(refusal_of(params{1000, 32766, 2, 10}, ordinary()),
              "PERSONS is 32766 but this machine allows at most 32767 threads (pid_max 32768), "
              "and a run needs PERSONS + 2 (the main thread and the truck)");
}

TEST(RunFits, StartUpBoundRunIsNotRefused) {
    EXPECT_EQ(refusal_of(params{1000, 30000, 2, 10}, ordinary()), "");
}

TEST(RunFits, ThreadsAreNamedBeforeMemory) {
    run_limits tiny = ordinary();
    tiny.physical = Limit{1, "physical memory"};
    EXPECT_EQ(refusal_of(params{2, 900000000, 0, 3}, tiny).rfind("PERSONS is 900000000 but", 0),
              0u);
}

TEST(RunFits, RecordsMustFitInPhysicalMemory) {
    run_limits m = ordinary();
    m.physical = Limit{records(2000, 100), "physical memory"};
    EXPECT_EQ(refusal_of(params{2000, 100, 1, 3}, m), "");
    EXPECT_EQ(
        refusal_of(params{2001, 100, 1, 3}, m).rfind("TERMINALS 2001 and PERSONS 100 need ", 0),
        0u);
    EXPECT_EQ(
        refusal_of(params{2000, 101, 1, 3}, m).rfind("TERMINALS 2000 and PERSONS 101 need ", 0),
        0u);
}

// Stacks are only mapped: they count against the address space, one for
// the truck and one per person, and never against physical memory.
TEST(RunFits, StacksCountAgainstTheAddressSpaceOnly) {
    run_limits m = ordinary();
    m.physical = Limit{records(2, 10), "physical memory"};
    m.stack_bytes = 1000;
    m.address_space = Limit{records(2, 10) + 11 * 1000, "RLIMIT_AS"};
    EXPECT_EQ(refusal_of(params{2, 10, 1, 3}, m), "");
    m.address_space->value -= 1;
    const std::string refusal = refusal_of(params{2, 10, 1, 3}, m);
    EXPECT_NE(refusal.find("of address space for their records and 11 thread stacks of 1000 "
                           "bytes, but only "),
              std::string::npos)
        << refusal;
}

TEST(RunFits, UnknownFiguresRefuseNothing) {
    const run_limits none{std::nullopt, std::nullopt, std::nullopt, 8 << 20};
    EXPECT_EQ(refusal_of(params{2147483646, 2147483647, 1, 2}, none), "");
}

} // namespace
