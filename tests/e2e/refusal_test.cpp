// Runs this machine cannot hold are refused before anything is allocated:
// too many threads for the kernel's limits, records larger than physical
// memory. The messages must name the limit and its real figure, which these
// tests read from the machine themselves.
#include "bikeshare_run.h"
#include "message_fields.h"
#include "trace_proof.h"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

const std::string kUsage = "usage: bikeshare TERMINALS PERSONS TRIPS SLOTS\n";
const std::string kCheckUsage =
    "usage: bikeshare-check [--html PATH] [--explain] TERMINALS PERSONS TRIPS SLOTS [FILE]\n";

unsigned long long proc_number(const char *path) {
    std::ifstream in(path);
    unsigned long long value = 0;
    in >> value;
    return value;
}

unsigned long long physical_bytes() {
    return static_cast<unsigned long long>(sysconf(_SC_PHYS_PAGES)) *
           static_cast<unsigned long long>(sysconf(_SC_PAGE_SIZE));
}

// The one refusal line of a run refused on its thread count, taken apart:
// the threads allowed and the limit named with its figure.
struct ThreadRefusal {
    unsigned long long allowed = 0;
    std::string limit;
    unsigned long long figure = 0;
};

ThreadRefusal thread_refusal(const RunResult &r, const std::string &persons) {
    EXPECT_FALSE(r.timed_out);
    EXPECT_TRUE(r.exited) << "killed by signal " << r.signal;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    const auto fields =
        message_fields(r.err, "bikeshare: PERSONS is " + persons +
                                  " but this machine allows at most {} threads ({} {}), and a "
                                  "run needs PERSONS + 2 (the main thread and the truck)\n" +
                                  kUsage);
    if (!fields || !is_number((*fields)[0]) || !is_number((*fields)[2])) {
        ADD_FAILURE() << r.err;
        return {};
    }
    return {std::stoull((*fields)[0]), (*fields)[1], std::stoull((*fields)[2])};
}

// No machine allows 900 million threads: pid_max is at most 4194304.
TEST(Refusal, MorePersonsThanThreadsNamesTheKernelLimit) {
    const RunResult r = run_bikeshare({"2", "900000000", "0", "3"}, 20s);
    const ThreadRefusal t = thread_refusal(r, "900000000");
    if (t.limit == "pid_max") {
        EXPECT_EQ(t.figure, proc_number("/proc/sys/kernel/pid_max"));
        // Process ids run from 1 to pid_max - 1.
        EXPECT_EQ(t.allowed, t.figure - 1);
    } else if (t.limit == "threads-max") {
        EXPECT_EQ(t.figure, proc_number("/proc/sys/kernel/threads-max"));
        EXPECT_EQ(t.allowed, t.figure);
    } else {
        EXPECT_EQ(t.allowed, t.figure) << "RLIMIT_NPROC " << t.figure;
    }
    // The tightest figure is named.
    EXPECT_LE(t.allowed, proc_number("/proc/sys/kernel/threads-max"));
    EXPECT_LT(t.allowed, proc_number("/proc/sys/kernel/pid_max"));
}

// RLIMIT_NPROC counts a user's threads; the kernel waives it for root.
// Dropped to an unprivileged user, the same run must be refused on it.
// prlimit and setpriv come with util-linux; dash's ulimit has no -u.
TEST(Refusal, ProcessLimitBindsOnlyAnUnprivilegedUser) {
    ASSERT_EQ(access("/usr/bin/prlimit", X_OK), 0)
        << "no /usr/bin/prlimit to set RLIMIT_NPROC; tests/install-tools.sh installs it (Debian "
           "package util-linux)";
    const std::string run = "exec /usr/bin/prlimit --nproc=50 ";
    const std::string program = BIKESHARE_BIN " 2 100 1 3";
    if (getuid() != 0) {
        const ThreadRefusal t = thread_refusal(run_shell(run + program, 20s), "100");
        EXPECT_EQ(t.limit, "RLIMIT_NPROC");
        EXPECT_EQ(t.allowed, 50u);
        return;
    }
    // Root runs all 102 threads whatever its RLIMIT_NPROC.
    const RunResult as_root = run_shell(run + program, 60s);
    ASSERT_TRUE(as_root.exited) << as_root.err;
    EXPECT_EQ(as_root.status, 0) << as_root.err;
    EXPECT_EQ(trace_violation(tracecheck::Params{2, 100, 1, 3}, as_root.out), "");

    ASSERT_EQ(access("/usr/bin/setpriv", X_OK), 0)
        << "no /usr/bin/setpriv to run the refusal as an unprivileged user; "
           "tests/install-tools.sh installs it (Debian package util-linux)";
    const RunResult as_nobody = run_shell(run +
                                              "/usr/bin/setpriv --reuid=65534 --regid=65534 "
                                              "--clear-groups --inh-caps=-all " +
                                              program,
                                          20s);
    const ThreadRefusal t = thread_refusal(as_nobody, "100");
    EXPECT_EQ(t.limit, "RLIMIT_NPROC");
    EXPECT_EQ(t.figure, 50u);
    EXPECT_EQ(t.allowed, 50u);
}

// Records for 2^31 terminals: hundreds of GiB for the simulator, over a
// hundred for the checker. Refused on physical memory, with its figure.
struct MemoryCase {
    const char *name;
    bool checker;
    std::vector<std::string> args;
    const char *subject;
};

void PrintTo(const MemoryCase &c, std::ostream *os) {
    *os << c.name;
}

class PhysicalMemory : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(PhysicalMemory, RefusesRecordsLargerThanTheMachine) {
    const MemoryCase &c = GetParam();
    if (physical_bytes() >= (1ULL << 38))
        GTEST_SKIP() << "this machine has 256 GiB or more: the records could fit";
    std::vector<std::string> argv{c.checker ? BIKESHARE_CHECK_BIN : BIKESHARE_BIN};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const RunResult r = run_program(argv, 20s, "");
    ASSERT_FALSE(r.timed_out);
    ASSERT_TRUE(r.exited) << "killed by signal " << r.signal;
    EXPECT_EQ(r.status, c.checker ? 2 : 1);
    EXPECT_EQ(r.out, "");
    const auto fields = message_fields(
        r.err, std::string(c.checker ? "bikeshare-check: " : "bikeshare: ") + c.subject +
                   " need {} of records, but this machine has only {} of physical memory\n" +
                   (c.checker ? kCheckUsage : kUsage));
    ASSERT_TRUE(fields.has_value()) << r.err;
    // Exact byte counts, then rounded: "240518168464 bytes (224.0 GiB)".
    const unsigned long long need = std::stoull((*fields)[0]), has = std::stoull((*fields)[1]);
    EXPECT_EQ(has, physical_bytes());
    EXPECT_GT(need, has);
    EXPECT_NE((*fields)[0].find(" bytes ("), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Refusals, PhysicalMemory,
                         ::testing::Values(MemoryCase{"SimulatorTerminals",
                                                      false,
                                                      {"2147483646", "0", "0", "2"},
                                                      "TERMINALS 2147483646 and PERSONS 0"},
                                           MemoryCase{"CheckerTerminals",
                                                      true,
                                                      {"2147483646", "0", "0", "2"},
                                                      "TERMINALS 2147483646 and PERSONS 0"},
                                           MemoryCase{
                                               "CheckerTerminalsAndPersons",
                                               true,
                                               {"2147483646", "2147483647", "0", "2"},
                                               "TERMINALS 2147483646 and PERSONS 2147483647"}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
