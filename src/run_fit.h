// Whether this machine can hold a run at all, decided from the command line
// alone, before anything is allocated or any thread started.
//
// A run needs PERSONS + 2 threads alive at once: when the last person
// starts, every earlier one is still running or waiting at the final
// barrier, and the truck cannot end before that person finishes; the main
// thread is the second extra. It also needs the records the driver
// allocates up front (the trace's output ring among them), and an address
// range for every stack but the main thread's. Stacks are mapped, not filled: they count against
// the address space, not physical memory.
#pragma once

#include "machine_limits.h"
#include "params.h"

#include <optional>
#include <string>

struct run_limits {
    std::optional<machine_limits::Limit> threads;       // most threads alive at once
    std::optional<machine_limits::Limit> physical;      // bytes of physical memory
    std::optional<machine_limits::Limit> address_space; // bytes of address space left
    unsigned long long stack_bytes = 0;                 // one new thread's stack mapping
};

// Reads the limits of this machine and process, and the stack size new
// threads get by default.
run_limits read_run_limits();

// Whether `p` can run within `limits`: true when every known figure leaves
// room. Otherwise sets *err to one line without a newline that names the
// limit and its figure, and returns false. Checks threads first, then
// physical memory, then address space.
bool run_fits(const params &p, const run_limits &limits, std::string *err);
