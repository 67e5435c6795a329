// Runs refused before anything is allocated because their records and
// thread stacks cannot fit in the address space a shell's `ulimit -v` leaves,
// for both programs, and one just inside the limit that must still run.
// The figures come from the limits set here, not from this machine.
#include "bikeshare_run.h"
#include "message_fields.h"
#include "trace_proof.h"

#include <gtest/gtest.h>

namespace {

struct AddressCase {
    const char *name;
    bool checker;        // bikeshare-check instead of bikeshare
    const char *ulimits; // shell commands setting the limits, ulimit -v 400000 among them
    const char *args;
    const char *needs; // what the message says the run needs, {} for its byte count
};

void PrintTo(const AddressCase &c, std::ostream *os) {
    *os << c.name;
}

class AddressSpace : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressSpace, RefusesWithTheLimitAndWhatTheRunNeeds) {
    const AddressCase &c = GetParam();
    const std::string program = c.checker ? "bikeshare-check" : "bikeshare";
    const std::string bin = c.checker ? BIKESHARE_CHECK_BIN : BIKESHARE_BIN;
    const RunResult r =
        run_shell(std::string(c.ulimits) + " && exec " + bin + " " + c.args + " </dev/null",
                  std::chrono::seconds(20));
    ASSERT_FALSE(r.timed_out);
    ASSERT_TRUE(r.exited) << "killed by signal " << r.signal << "\n" << r.err;
    EXPECT_EQ(r.status, c.checker ? 2 : 1);
    EXPECT_EQ(r.out, "");

    const std::string usage = c.checker ? "usage: bikeshare-check [--html PATH] [--explain] "
                                          "TERMINALS PERSONS TRIPS SLOTS [FILE]\n"
                                        : "usage: bikeshare TERMINALS PERSONS TRIPS SLOTS\n";
    const auto fields = message_fields(r.err, program + ": " + c.needs +
                                                  ", but only {} are left (RLIMIT_AS 409600000 "
                                                  "bytes, {} of them in use)\n" +
                                                  usage);
    ASSERT_TRUE(fields.has_value()) << r.err;
    const std::string &need = (*fields)[0], &left = (*fields)[1], &in_use = (*fields)[2];
    ASSERT_TRUE(is_number(in_use)) << r.err;
    // Both byte counts are shown exactly, then rounded ("83894788944 bytes
    // (78.1 GiB)"). What is left is the limit less what the process had
    // mapped, and the run needs more.
    EXPECT_EQ(std::stoull(left) + std::stoull(in_use), 409600000ULL) << r.err;
    EXPECT_GT(std::stoull(need), std::stoull(left)) << r.err;
    EXPECT_NE(need.find(" bytes ("), std::string::npos) << r.err;
}

// Sizes of the records differ between platforms ({} in `needs`); the stack
// counts and sizes are set by the case.
INSTANTIATE_TEST_SUITE_P(
    Refusals, AddressSpace,
    ::testing::Values(
        AddressCase{"ManyPersonsStacks", false, "ulimit -s 8192 && ulimit -v 400000", "2 10000 3 4",
                    "TERMINALS 2 and PERSONS 10000 need {} of address "
                    "space for their records and 10001 thread stacks of 8388608 bytes"},
        AddressCase{"SmallStacksStillTooMany", false, "ulimit -s 1024 && ulimit -v 400000",
                    "2 1000 1 3",
                    "TERMINALS 2 and PERSONS 1000 need {} of address "
                    "space for their records and 1001 thread stacks of 1048576 bytes"},
        AddressCase{"ManyTerminals", false, "ulimit -s 8192 && ulimit -v 400000", "100000000 0 0 2",
                    "TERMINALS 100000000 and PERSONS 0 need {} of "
                    "address space for their records and 1 thread stack of 8388608 bytes"},
        // Ten million terminals: within physical memory (about 2.5 GB of
        // records), which a hundred million no longer are.
        AddressCase{"CheckerManyTerminals", true, "ulimit -v 400000", "10000000 0 0 3",
                    "TERMINALS 10000000 and PERSONS 0 need {} of "
                    "address space for their records"},
        AddressCase{"CheckerManyPersons", true, "ulimit -v 400000", "2 100000000 0 3",
                    "TERMINALS 2 and PERSONS 100000000 need {} of "
                    "address space for their records"}),
    [](const auto &info) { return std::string(info.param.name); });

// 301 stacks of 256 KiB fit easily in the same limit: counting stacks must
// not refuse a run that can run.
TEST(AddressSpace, RunWhoseStacksFitRunsToTheEnd) {
    const RunResult r =
        run_shell("ulimit -s 256 && ulimit -v 400000 && exec " BIKESHARE_BIN " 2 300 1 3",
                  std::chrono::seconds(60));
    ASSERT_FALSE(r.timed_out);
    ASSERT_TRUE(r.exited) << "killed by signal " << r.signal << "\n" << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(trace_violation(tracecheck::Params{2, 300, 1, 3}, r.out), "");
}

} // namespace
