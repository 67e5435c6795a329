/*
 * Gathers Linux's figures for threads, physical memory and address space, and judges whether a run
 * fits them. thread_limit, physical_memory and address_space_left query the system, while
 * tightest_thread_limit, nproc_binds and memory_shortfall decide from their arguments alone. A
 * figure that cannot be read travels as an empty optional and drops out of the comparison instead
 * of counting as zero.
 */
#include "machine_limits.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>

namespace machine_limits {

namespace {

// The first number in a /proc file, or nothing if it cannot be read.
std::optional<unsigned long long> read_number(const char *path) {
    // The "e" flag makes the descriptor close-on-exec, so a program started meanwhile from another
    // thread does not inherit it.
    std::FILE *f = std::fopen(path, "re");
    if (f == nullptr)
        return std::nullopt;
    unsigned long long value = 0;
    const bool ok = std::fscanf(f, "%llu", &value) == 1;
    std::fclose(f);
    return ok ? std::optional(value) : std::nullopt;
}

// The effective capability mask of this process, from /proc/self/status.
// Unknown counts as none: RLIMIT_NPROC is then taken to bind, which can only
// make the check stricter for a process that holds the waiving capability.
std::uint64_t effective_capabilities() {
    std::FILE *f = std::fopen("/proc/self/status", "re");
    if (f == nullptr)
        return 0;
    char line[256];
    unsigned long long mask = 0;
    // A line longer than the buffer arrives in pieces, which is harmless because the CapEff line
    // is short. If no line matches, mask stays 0.
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::sscanf(line, "CapEff: %llx", &mask) == 1)
            break;
    std::fclose(f);
    return mask;
}

// value and figure are separate because they can differ: a pid_max of 32768 allows 32767 threads,
// yet the message quotes 32768 as the system shows it.
Limit of(unsigned long long value, const char *name, unsigned long long figure) {
    return Limit{value, std::string(name) + " " + std::to_string(figure)};
}

} // namespace

// A pid_max of 0 is passed over, since 0 - 1 would wrap to a huge unsigned number. The strict
// comparison keeps the earlier source on a tie: threads-max 32767 and pid_max 32768 both allow
// 32767, and threads-max is named.
std::optional<Limit> tightest_thread_limit(const ThreadSources &sources) {
    std::optional<Limit> best;
    auto consider = [&best](unsigned long long value, const char *name, unsigned long long figure) {
        if (!best || value < best->value)
            best = of(value, name, figure);
    };
    if (sources.threads_max)
        consider(*sources.threads_max, "threads-max", *sources.threads_max);
    // Process ids are handed out from 1 to pid_max - 1, one per thread.
    if (sources.pid_max && *sources.pid_max > 0)
        consider(*sources.pid_max - 1, "pid_max", *sources.pid_max);
    if (sources.nproc)
        consider(*sources.nproc, "RLIMIT_NPROC", *sources.nproc);
    return best;
}

bool nproc_binds(uid_t real_uid, std::uint64_t effective_capabilities) {
    constexpr int cap_sys_admin = 21;
    constexpr int cap_sys_resource = 24;
    const std::uint64_t waiving = (1ULL << cap_sys_admin) | (1ULL << cap_sys_resource);
    // Holding either capability is enough to lift the limit, so it binds only when both bits are
    // clear.
    return real_uid != 0 && (effective_capabilities & waiving) == 0;
}

std::optional<Limit> thread_limit() {
    ThreadSources sources;
    sources.threads_max = read_number("/proc/sys/kernel/threads-max");
    sources.pid_max = read_number("/proc/sys/kernel/pid_max");
    rlimit nproc{};
    if (getrlimit(RLIMIT_NPROC, &nproc) == 0 && nproc.rlim_cur != RLIM_INFINITY &&
        nproc_binds(getuid(), effective_capabilities()))
        sources.nproc = nproc.rlim_cur;
    return tightest_thread_limit(sources);
}

std::optional<Limit> physical_memory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long page_size = sysconf(_SC_PAGE_SIZE);
    if (pages <= 0 || page_size <= 0)
        return std::nullopt;
    // Both factors are widened before multiplying, because the product could overflow where long
    // has 32 bits.
    const unsigned long long bytes =
        static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(page_size);
    return Limit{bytes, "physical memory " + std::to_string(bytes) + " bytes"};
}

std::optional<Limit> address_space_left() {
    rlimit as{};
    if (getrlimit(RLIMIT_AS, &as) != 0 || as.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    const long page_size = sysconf(_SC_PAGE_SIZE);
    // The first number in statm is the total mapped size in pages. If it cannot be read, in_use is
    // 0 and the whole soft limit counts as left.
    const std::optional<unsigned long long> pages = read_number("/proc/self/statm");
    const unsigned long long in_use =
        pages && page_size > 0 ? *pages * static_cast<unsigned long long>(page_size) : 0;
    const unsigned long long limit = as.rlim_cur;
    // Usage can exceed a limit that was lowered after the memory was mapped; the unsigned
    // subtraction would then wrap, so the result stops at 0.
    return Limit{limit > in_use ? limit - in_use : 0, "RLIMIT_AS " + std::to_string(limit) +
                                                          " bytes, " + std::to_string(in_use) +
                                                          " of them in use"};
}

std::string bytes_text(unsigned long long bytes) {
    static const char *const units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    std::string text = std::to_string(bytes) + " bytes";
    if (bytes < 1024)
        return text;
    double scaled = static_cast<double>(bytes) / 1024;
    int unit = 0;
    // 1536 gives "1536 bytes (1.5 KiB)". Stopping at unit 5 keeps the index inside the table,
    // whose last entry is EiB.
    while (scaled >= 1024 && unit < 5) {
        scaled /= 1024;
        ++unit;
    }
    char shown[32];
    std::snprintf(shown, sizeof shown, " (%.1f %s)", scaled, units[unit]);
    return text + shown;
}

std::string memory_shortfall(const MemoryNeed &need, const std::optional<Limit> &physical,
                             const std::optional<Limit> &address_space) {
    if (physical && need.records > physical->value)
        return "need " + bytes_text(need.records) + " of records, but this machine has only " +
               bytes_text(physical->value) + " of physical memory";
    unsigned long long address = 0;
    // A wrapped sum would look small and pass the check below, so an overflow is pinned to the
    // largest value.
    if (__builtin_add_overflow(need.records, need.mapped, &address))
        address = ULLONG_MAX;
    if (address_space && address > address_space->value) {
        std::string what = need.mapped_what.empty() ? "" : " and " + need.mapped_what;
        return "need " + bytes_text(address) + " of address space for their records" + what +
               ", but only " + bytes_text(address_space->value) + " are left (" +
               address_space->source + ")";
    }
    return "";
}

} // namespace machine_limits
