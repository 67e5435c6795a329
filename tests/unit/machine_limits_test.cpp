// The decisions of the machine-limits module: which thread limit is the
// tightest and names itself, when RLIMIT_NPROC binds, and when memory falls
// short. The figures are made up; reading them from the machine is left to
// the end-to-end refusals.
#include "machine_limits.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using machine_limits::Limit;
using machine_limits::ThreadSources;

// One set of readings and the limit that must come out of it. The sources stand in the order
// threads-max, pid_max, RLIMIT_NPROC, and nullopt marks a figure that is not known.
struct ThreadCase {
    const char *name;
    ThreadSources sources;
    unsigned long long allowed; // 0: no limit known
    const char *source;
};

void PrintTo(const ThreadCase &c, std::ostream *os) {
    *os << c.name;
}

class TightestThreadLimit : public ::testing::TestWithParam<ThreadCase> {};

TEST_P(TightestThreadLimit, IsTheSmallestSourceNamedWithItsOwnFigure) {
    const ThreadCase &c = GetParam();
    const std::optional<Limit> limit = machine_limits::tightest_thread_limit(c.sources);
    // The message reads the limit only when the expectation fails, which is when there is one to
    // read.
    if (c.allowed == 0) {
        EXPECT_FALSE(limit.has_value()) << limit->source;
        return;
    }
    // Stops the test here, since the next lines would read through an empty optional.
    ASSERT_TRUE(limit.has_value());
    EXPECT_EQ(limit->value, c.allowed);
    EXPECT_EQ(limit->source, c.source);
}

// The value is the count allowed, while the text keeps the raw figure: pid_max 32768 gives 32767.
// In the tie case all three sources come to 32767.
INSTANTIATE_TEST_SUITE_P(
    Sources, TightestThreadLimit,
    ::testing::Values(
        // pid_max bounds the ids, not the count: ids run from 1 to pid_max - 1.
        ThreadCase{"PidMax", {192688, 32768, std::nullopt}, 32767, "pid_max 32768"},
        ThreadCase{"ThreadsMax", {10000, 32768, std::nullopt}, 10000, "threads-max 10000"},
        ThreadCase{"Nproc", {192688, 32768, 50}, 50, "RLIMIT_NPROC 50"},
        // Equal counts: the machine-wide figure is named first.
        ThreadCase{"TieGoesToThreadsMax", {32767, 32768, 32767}, 32767, "threads-max 32767"},
        ThreadCase{"OnlyOneKnown", {std::nullopt, std::nullopt, 7}, 7, "RLIMIT_NPROC 7"},
        ThreadCase{"NoneKnown", {std::nullopt, std::nullopt, std::nullopt}, 0, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// One user and capability mask, and whether RLIMIT_NPROC holds for them.
struct BindCase {
    const char *name;
    uid_t uid;
    std::uint64_t caps;
    bool binds;
};

void PrintTo(const BindCase &c, std::ostream *os) {
    *os << c.name;
}

class NprocBinds : public ::testing::TestWithParam<BindCase> {};

TEST_P(NprocBinds, UnlessRootOrAWaivingCapability) {
    EXPECT_EQ(machine_limits::nproc_binds(GetParam().uid, GetParam().caps), GetParam().binds);
}

// Capability sets are bit masks in which bit n stands for Linux capability number n. The ULL
// suffix makes the shift 64 bits wide, like the mask.
constexpr std::uint64_t kSysAdmin = 1ULL << 21;
constexpr std::uint64_t kSysResource = 1ULL << 24;
// Waives nothing: it shows that a mask is tested for particular bits and not just for being other
// than 0.
constexpr std::uint64_t kNetAdmin = 1ULL << 12;

// Root has an empty mask, so the uid alone must lift the limit; the last two cases have a plain
// uid and a single bit, so either capability must be enough by itself.
INSTANTIATE_TEST_SUITE_P(Users, NprocBinds,
                         ::testing::Values(BindCase{"PlainUser", 1000, 0, true},
                                           BindCase{"UserWithUnrelatedCapability", 1000, kNetAdmin,
                                                    true},
                                           BindCase{"Root", 0, 0, false},
                                           BindCase{"SysResource", 1000, kSysResource, false},
                                           BindCase{"SysAdmin", 1000, kSysAdmin, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// Units start at 1024; below that only the count is shown. 240518168464 is 112 bytes short of 224
// GiB and still rounds to 224.0, and the largest 64-bit value, one byte short of 16 EiB, rounds to
// 16.0. The exact count beside it keeps such near misses visible.
TEST(BytesText, ShowsTheExactCountAndARoundedUnit) {
    EXPECT_EQ(machine_limits::bytes_text(1023), "1023 bytes");
    EXPECT_EQ(machine_limits::bytes_text(1024), "1024 bytes (1.0 KiB)");
    EXPECT_EQ(machine_limits::bytes_text(240518168464ULL), "240518168464 bytes (224.0 GiB)");
    EXPECT_EQ(machine_limits::bytes_text(ULLONG_MAX), "18446744073709551615 bytes (16.0 EiB)");
}

// A need is the bytes of records, the bytes only mapped, and the words that describe the mappings
// in the refusal.
struct ShortfallCase {
    const char *name;
    machine_limits::MemoryNeed need;
    std::optional<Limit> physical;
    std::optional<Limit> address;
    const char *says; // empty: it fits
};

void PrintTo(const ShortfallCase &c, std::ostream *os) {
    *os << c.name;
}

class MemoryShortfall : public ::testing::TestWithParam<ShortfallCase> {};

TEST_P(MemoryShortfall, NamesTheFirstFigureExceeded) {
    const ShortfallCase &c = GetParam();
    EXPECT_EQ(machine_limits::memory_shortfall(c.need, c.physical, c.address), c.says);
}

const Limit kPhysical{1000, "physical memory"};
// The value is what is still left, 6000 - 1000 = 5000; the text is quoted in brackets at the end
// of the refusal.
const Limit kAddress{5000, "RLIMIT_AS 6000 bytes, 1000 of them in use"};

// Limits are inclusive: records of 1000 fit in 1000, and 1000 + 4000 fits in 5000, while one byte
// more is refused. With nothing mapped, the refusal drops the "and ..." part. In SumSaturates a
// plain 64-bit sum would wrap to 2^64 - 4, below the limit of 2^64 - 2, and seem to fit; held at
// 2^64 - 1 it is over by one. A limit that is not known refuses nothing, even for the largest
// need.
INSTANTIATE_TEST_SUITE_P(
    Needs, MemoryShortfall,
    ::testing::Values(
        ShortfallCase{"RecordsFitExactly", {1000, 4000, "stacks"}, kPhysical, kAddress, ""},
        ShortfallCase{"RecordsOverPhysical",
                      {1001, 0, ""},
                      kPhysical,
                      kAddress,
                      "need 1001 bytes of records, but this machine has only 1000 bytes of "
                      "physical memory"},
        // Mappings are not filled: only the address space counts them.
        ShortfallCase{"MappingsOverAddressSpace",
                      {1000, 4001, "3 thread stacks of 1333 bytes"},
                      kPhysical,
                      kAddress,
                      "need 5001 bytes (4.9 KiB) of address space for their records and 3 "
                      "thread stacks of 1333 bytes, but only 5000 bytes (4.9 KiB) are left "
                      "(RLIMIT_AS 6000 bytes, 1000 of them in use)"},
        ShortfallCase{"NothingMappedOverAddressSpace",
                      {900, 0, ""},
                      std::nullopt,
                      Limit{800, "RLIMIT_AS 900 bytes, 100 of them in use"},
                      "need 900 bytes of address space for their records, but only 800 bytes are "
                      "left (RLIMIT_AS 900 bytes, 100 of them in use)"},
        // A sum past 64 bits is still more than any limit.
        ShortfallCase{"SumSaturates",
                      {ULLONG_MAX - 1, ULLONG_MAX - 1, "x"},
                      std::nullopt,
                      Limit{ULLONG_MAX - 1, "RLIMIT_AS"},
                      "need 18446744073709551615 bytes (16.0 EiB) of address space for their "
                      "records and x, but only 18446744073709551614 bytes (16.0 EiB) are left "
                      "(RLIMIT_AS)"},
        ShortfallCase{
            "NoLimitsKnown", {ULLONG_MAX, ULLONG_MAX, "x"}, std::nullopt, std::nullopt, ""}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
