// The machine's limits on how large a run one process can hold: threads,
// physical memory and address space. Both programs read them before they
// allocate their records, so that a run which cannot fit is refused with the
// figure that forbids it instead of filling memory and being killed.
//
// Contract:
//   - Every reader looks the figure up at the call (nothing is cached) and
//     allocates nothing beyond a few short strings.
//   - A limit the machine does not set, or that this process cannot read,
//     comes back empty; callers then refuse nothing on its account. A figure
//     is an upper bound: what is already running or mapped elsewhere on the
//     machine can only leave less, so a run within every figure may still
//     fail later, but a run beyond one cannot succeed.
//   - Safe to call from any thread; nothing here writes shared state.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>

namespace machine_limits {

// One limit: the most it allows, and where that figure comes from, for
// messages ("pid_max 32768", "RLIMIT_AS 409600000 bytes").
struct Limit {
    unsigned long long value = 0;
    std::string source;
};

// What the kernel says bounds the number of threads (tasks) alive at once.
// An absent figure is one that could not be read or does not apply.
struct ThreadSources {
    std::optional<unsigned long long> threads_max; // /proc/sys/kernel/threads-max
    std::optional<unsigned long long> pid_max;     // /proc/sys/kernel/pid_max
    std::optional<unsigned long long> nproc;       // soft RLIMIT_NPROC, when finite and binding
};

// The tightest of the sources as a number of threads: threads-max tasks on
// the whole machine, pid_max - 1 (process ids run from 1 to pid_max - 1),
// RLIMIT_NPROC tasks for this user. On a tie the first in that order names
// the limit. Empty when no source is known.
std::optional<Limit> tightest_thread_limit(const ThreadSources &sources);

// Whether RLIMIT_NPROC binds a process with this real user id and this
// effective capability mask: the kernel waives it for root and for holders
// of CAP_SYS_RESOURCE or CAP_SYS_ADMIN.
bool nproc_binds(uid_t real_uid, std::uint64_t effective_capabilities);

// The most threads this process can have alive at once, read from the
// machine: /proc/sys/kernel/threads-max, /proc/sys/kernel/pid_max, and
// RLIMIT_NPROC where it binds this process. Threads already running on the
// machine (or, for RLIMIT_NPROC, under this user) are not subtracted: their
// number changes all the time and is not known exactly.
std::optional<Limit> thread_limit();

// Physical memory in bytes (sysconf _SC_PHYS_PAGES times _SC_PAGE_SIZE).
std::optional<Limit> physical_memory();

// Address space left to this process under RLIMIT_AS: the soft limit less
// what the process maps already (/proc/self/statm). Empty when RLIMIT_AS is
// unlimited. Its source names the limit and the part already in use.
std::optional<Limit> address_space_left();

// "240518168576 bytes (224.0 GiB)": a byte count for messages.
std::string bytes_text(unsigned long long bytes);

// The memory a program needs before it starts its work.
struct MemoryNeed {
    unsigned long long records = 0; // bytes it allocates and fills
    unsigned long long mapped = 0;  // bytes of address space mapped on top, not filled
    std::string mapped_what;        // what `mapped` is, for messages ("3 thread stacks of ...")
};

// Why `need` cannot fit, as the rest of a sentence whose subject the caller
// gives ("need 240518168464 bytes (224.0 GiB) of records, but this machine
// has only ... of physical memory"); empty when it fits every known figure.
// The records must fit in physical memory; records and mappings together in
// the address space left.
std::string memory_shortfall(const MemoryNeed &need, const std::optional<Limit> &physical,
                             const std::optional<Limit> &address_space);

} // namespace machine_limits
