/*
 * Gives each run of the simulator a command to execute and a matching shell line that repeats it,
 * and stores traces on disk. In a chaos build the seed goes into both forms, so they describe the
 * same run. One base seed is shared by the whole process, and the run number is added to it.
 */
#include "simulator_command.h"

#include "chaos.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

namespace {

[[maybe_unused]] std::uint64_t base_seed() {
    // Initialised on the first call, so later calls get the same base; if the lambda throws, the
    // next call tries again.
    static const std::uint64_t base = [] {
        if (const char *given = std::getenv("BIKESHARE_CHAOS")) {
            std::uint64_t seed = 0;
            std::string err;
            if (!chaos_parse_seed(given, &seed, &err))
                throw std::runtime_error("the test's own " + err);
            return seed;
        }
        std::random_device fresh;
        // Two 32-bit draws fill 64 bits and the shift clears the top one, so a drawn base stays
        // below 2^63.
        return (static_cast<std::uint64_t>(fresh()) << 32 | fresh()) >> 1;
    }();
    return base;
}

std::string joined(const std::vector<std::string> &words) {
    std::string line;
    for (const std::string &w : words)
        line += (line.empty() ? "" : " ") + w;
    return line;
}

} // namespace

SimulatorCommand simulator_command(const std::string &program, const std::vector<std::string> &args,
                                   int run) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
#ifdef BIKESHARE_CHAOS
    // Half the 64-bit range for the base, so that base + run never wraps.
    const std::string seed = std::to_string(base_seed() + static_cast<std::uint64_t>(run));
    SimulatorCommand c{{"/usr/bin/env", "BIKESHARE_CHAOS=" + seed}, ""};
    c.argv.insert(c.argv.end(), argv.begin(), argv.end());
    c.replay = "BIKESHARE_CHAOS=" + seed + " " + joined(argv);
    return c;
#else
    (void)run;
    return {argv, joined(argv)};
#endif
}

std::string keep_trace(const std::string &name, const std::string &trace) {
    std::error_code ec;
    // The error_code overloads report failure through ec instead of throwing, which lets the
    // caller get a sentence.
    const std::filesystem::path dir = std::filesystem::absolute("kept-traces", ec);
    if (!ec)
        std::filesystem::create_directories(dir, ec);
    if (ec)
        return "the trace could not be kept: kept-traces: " + ec.message();
    const std::string path = (dir / (name + ".txt")).string();
    std::ofstream out(path, std::ios::binary);
    out << trace;
    // Closing flushes the buffer, so the check below also sees a write that fails only at that
    // point.
    out.close();
    if (!out)
        return "the trace could not be kept: cannot write " + path;
    return path;
}
