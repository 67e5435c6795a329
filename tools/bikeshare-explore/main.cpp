// bikeshare-explore [--preemptions K | --random RUNS --seed S [--depth D]]
//                   [--out DIR] [--jobs J] [--program PATH]
//                   [--max-decisions N] [--max-seconds T]
//                   TERMINALS PERSONS TRIPS SLOTS
//
// Searches the schedules of one run of the real program, built with
// -DBIKESHARE_CHAOS=ON, under its own scheduler (src/scheduler.h): every
// schedule with at most K preemptions (2 by default), or RUNS random ones
// with priority change points (explore_search.h). Every trace is checked
// by bikeshare-check's rules, and every report's total. A fault (a rejected
// trace, a deadlock, a crash, a run past its bound of decisions or its
// time) stops the search with status 1: its schedule, and the fewest forced
// decisions found to show it (fault_shrink.h), are written as replay files,
// and the shrunk one is replayed to show that it gives the fault again.
// Otherwise status 0 and how many schedules and distinct traces it saw.
// Status 2: wrong arguments, or a program that cannot be run.
//
// With --out DIR it writes there each distinct trace (trace-K.txt) and the
// schedule that printed it (trace-K.schedule), and a fault's files;
// without, a fault's files go to a new directory under $TMPDIR (or /tmp).
// Its own work files are kept under /dev/shm unless TMPDIR is set. The
// program is the bikeshare next to this tool unless --program names it.
// --jobs runs J schedules at once (1 by default), each run on one processor:
// the same J gives the same search, and so the same first fault.
//
// A tool for the developers, never installed: a chaos build refuses to be.
#include "explore_search.h"
#include "fault_shrink.h"

#include "check_params.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char *const kUsage =
    "usage: bikeshare-explore [--preemptions K | --random RUNS --seed S [--depth D]] "
    "[--out DIR] [--jobs J] [--program PATH] [--max-decisions N] [--max-seconds T] "
    "TERMINALS PERSONS TRIPS SLOTS";

int usage_error(const std::string &what) {
    std::fprintf(stderr, "bikeshare-explore: %s\n%s\n", what.c_str(), kUsage);
    return 2;
}

template <class T> bool whole_number(const char *text, T lo, T hi, T *out) {
    const char *end = text + std::strlen(text);
    T v{};
    const auto r = std::from_chars(text, end, v);
    if (text == end || r.ec != std::errc() || r.ptr != end || v < lo || v > hi)
        return false;
    *out = v;
    return true;
}

void write_text(const fs::path &path, const std::string &text) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool ok = fd >= 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? static_cast<std::size_t>(n) : 0;
    }
    if (fd >= 0)
        close(fd);
    if (!ok)
        throw std::runtime_error("cannot write " + path.string() + ": " + std::strerror(errno));
}

std::string plural(std::uint64_t n, const char *one, const char *many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

// A fault's run as a replay file: its record, or for a run cut by the time
// limit (which wrote none) the request, which forces the same decisions.
std::string replay_text(const run_setup &setup, const run_result &r, const run_request &q) {
    return r.record.empty() ? request_text(setup, q) : r.record;
}

std::string describe(const run_result &r) {
    if (r.decisions.empty())
        return "no record";
    return plural(r.decisions.size(), "decision", "decisions") + ", " +
           plural(static_cast<std::uint64_t>(preemptions(r.decisions)), "preemption",
                  "preemptions");
}

// Replays `file` as a whole and tells whether the run shows the same fault
// again: the same end, the same trace and the same first message.
bool replays_the_fault(const run_setup &setup, const fs::path &file, const run_result &want) {
    const run_result r = replay_schedule(setup, file.string());
    const auto first = [](const std::string &t) { return t.substr(0, t.find('\n')); };
    return r.end == want.end && r.trace == want.trace && r.status == want.status &&
           r.signal == want.signal && first(r.err) == first(want.err);
}

} // namespace

int main(int argc, char **argv) {
    int max_preemptions = 2;
    std::uint64_t random_runs = 0, seed = 0;
    bool random = false, seeded = false, bounded = false;
    int depth = 3;
    std::string out_dir, program;
    std::uint64_t max_decisions = 200000, max_seconds = 60;
    int jobs = 1;
    std::vector<const char *> operands;
    for (int k = 1; k < argc; ++k) {
        const std::string a = argv[k];
        auto value = [&](const char *name) -> const char * {
            if (k + 1 >= argc)
                return nullptr;
            (void)name;
            return argv[++k];
        };
        const char *v = nullptr;
        if (a == "--help" || a == "-h") {
            // Asked for: the usage on standard output, and success.
            std::printf("%s\n", kUsage);
            return 0;
        }
        if (a == "--preemptions") {
            if ((v = value("K")) == nullptr || !whole_number(v, 0, 64, &max_preemptions))
                return usage_error("--preemptions needs a number from 0 to 64");
            bounded = true;
        } else if (a == "--random") {
            if ((v = value("RUNS")) == nullptr ||
                !whole_number<std::uint64_t>(v, 1, 1000000000, &random_runs))
                return usage_error("--random needs a number of runs from 1 to 1000000000");
            random = true;
        } else if (a == "--seed") {
            if ((v = value("S")) == nullptr ||
                !whole_number<std::uint64_t>(v, 0, UINT64_MAX, &seed))
                return usage_error("--seed needs a decimal number");
            seeded = true;
        } else if (a == "--depth") {
            if ((v = value("D")) == nullptr || !whole_number(v, 1, 64, &depth))
                return usage_error("--depth needs a number from 1 to 64");
        } else if (a == "--out") {
            if ((v = value("DIR")) == nullptr || *v == '\0')
                return usage_error("--out needs a directory");
            out_dir = v;
        } else if (a == "--program") {
            if ((v = value("PATH")) == nullptr || *v == '\0')
                return usage_error("--program needs the path of a chaos build's bikeshare");
            program = v;
        } else if (a == "--jobs") {
            if ((v = value("J")) == nullptr || !whole_number(v, 1, 256, &jobs))
                return usage_error("--jobs needs a number from 1 to 256");
        } else if (a == "--max-decisions") {
            if ((v = value("N")) == nullptr ||
                !whole_number<std::uint64_t>(v, 1, 100000000, &max_decisions))
                return usage_error("--max-decisions needs a number from 1 to 100000000");
        } else if (a == "--max-seconds") {
            if ((v = value("T")) == nullptr ||
                !whole_number<std::uint64_t>(v, 1, 86400, &max_seconds))
                return usage_error("--max-seconds needs a number from 1 to 86400");
        } else if (a.size() > 1 && a[0] == '-' && !(a[1] >= '0' && a[1] <= '9')) {
            return usage_error("unknown option " + a);
        } else {
            operands.push_back(argv[k]);
        }
    }
    if (random && bounded)
        return usage_error("--preemptions and --random are two searches: give one");
    if (random != seeded)
        return usage_error("--random and --seed go together");
    if (!random && depth != 3)
        return usage_error("--depth is for --random");
    if (operands.size() != 4)
        return usage_error("expected 4 numbers, got " + std::to_string(operands.size()));
    tracecheck::Params cp;
    std::string error;
    if (!tracecheck::parse_params(operands.data(), &cp, &error))
        return usage_error(error);
    // The search reads the runnable threads of each decision from the run's
    // record, which lists them for up to 62 persons (schedule_file.h).
    if (cp.persons > 62)
        return usage_error("the search takes at most 62 persons, not " +
                           std::to_string(cp.persons));
    if (program.empty())
        program = (fs::path(argv[0]).parent_path() / "bikeshare").string();
    if (access(program.c_str(), X_OK) != 0)
        return usage_error("cannot run " + program + ": " + std::strerror(errno));

    run_setup setup;
    setup.program = program;
    setup.run = params{cp.terminals, cp.persons, cp.trips, cp.slots};
    setup.bound = max_decisions;
    setup.time_limit = std::chrono::seconds(max_seconds);
    setup.jobs = jobs;
    // Each run writes and reads a few small files there: in memory
    // (/dev/shm) unless TMPDIR says otherwise, since on a disk's file
    // system a file rewritten thousands of times a second costs more than
    // the run.
    const char *tmpdir = std::getenv("TMPDIR");
    const fs::path work_base = (tmpdir == nullptr || *tmpdir == '\0') &&
                                       access("/dev/shm", W_OK | X_OK) == 0 &&
                                       fs::is_directory("/dev/shm")
                                   ? fs::path("/dev/shm")
                                   : fs::temp_directory_path();
    std::string work_template = (work_base / "bikeshare-explore.XXXXXX").string();
    if (mkdtemp(work_template.data()) == nullptr)
        return usage_error("cannot make a work directory: " + std::string(std::strerror(errno)));
    setup.work_dir = work_template;
    const std::string run_words =
        std::string(operands[0]) + " " + operands[1] + " " + operands[2] + " " + operands[3];

    int status = 0;
    try {
        if (!out_dir.empty())
            fs::create_directories(out_dir);
        const new_trace_fn keep = [&](std::uint64_t n, const run_result &r) {
            if (out_dir.empty())
                return;
            const fs::path base = fs::path(out_dir) / ("trace-" + std::to_string(n));
            write_text(base.string() + ".txt", r.trace);
            write_text(base.string() + ".schedule", r.record);
        };
        search_counts counts;
        search_fault fault;
        const bool clean = random
                               ? search_pct(setup, random_runs, seed, depth, &counts, &fault, keep)
                               : search_bounded(setup, max_preemptions, &counts, &fault, keep);
        if (clean) {
            std::string by;
            for (std::size_t k = 0; k < counts.by_cost.size(); ++k)
                by += (k == 0 ? " (" : ", ") + std::to_string(counts.by_cost[k]) + " with " +
                      std::to_string(k);
            if (!by.empty())
                by += counts.by_cost.size() == 2 ? " preemption)" : " preemptions)";
            std::printf(
                "bikeshare-explore: %s, %s: %s%s, %s, every one valid\n", run_words.c_str(),
                random ? ("pct depth " + std::to_string(depth) + ", seed " + std::to_string(seed))
                             .c_str()
                       : ("at most " + plural(static_cast<std::uint64_t>(max_preemptions),
                                              "preemption", "preemptions"))
                             .c_str(),
                plural(counts.schedules, "schedule", "schedules").c_str(), by.c_str(),
                plural(counts.distinct_traces, "distinct trace", "distinct traces").c_str());
        } else {
            status = 1;
            fs::path dir = out_dir;
            if (dir.empty()) {
                std::string t = (fs::temp_directory_path() / "bikeshare-fault.XXXXXX").string();
                if (mkdtemp(t.data()) == nullptr)
                    throw std::runtime_error("cannot make a directory for the fault's files");
                dir = t;
            }
            write_text(dir / "fault.schedule", replay_text(setup, fault.result, fault.request));
            write_text(dir / "fault.txt", fault.result.trace);
            const shrunk_fault s = shrink_fault(setup, fault);
            write_text(dir / "shrunk.schedule", replay_text(setup, s.result, s.request));
            write_text(dir / "shrunk.txt", s.result.trace);
            std::printf(
                "bikeshare-explore: %s: a fault in schedule %llu (after %s): %s\n",
                run_words.c_str(), static_cast<unsigned long long>(fault.schedule),
                plural(counts.distinct_traces, "distinct valid trace", "distinct valid traces")
                    .c_str(),
                fault.what.c_str());
            std::printf("  its schedule: %s (%s), its trace: %s\n",
                        (dir / "fault.schedule").c_str(), describe(fault.result).c_str(),
                        (dir / "fault.txt").c_str());
            std::printf(
                "  shrunk in %s to %s (%s, %s): %s\n",
                plural(static_cast<std::uint64_t>(s.tries), "run", "runs").c_str(),
                (dir / "shrunk.schedule").c_str(), describe(s.result).c_str(),
                plural(s.request.forced.size(), "forced decision", "forced decisions").c_str(),
                s.what.c_str());
            if (s.result.end == run_end::timed_out) {
                std::printf("  (a run past its time limit is not shrunk, nor replayed here)\n");
            } else if (replays_the_fault(setup, dir / "shrunk.schedule", s.result)) {
                std::printf("  which replays it: BIKESHARE_SCHEDULE=replay:%s %s %s\n",
                            (dir / "shrunk.schedule").c_str(), program.c_str(), run_words.c_str());
            } else {
                std::printf("  but replaying %s does not give the fault again\n",
                            (dir / "shrunk.schedule").c_str());
                status = 2;
            }
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bikeshare-explore: %s\n", e.what());
        status = 2;
    }
    std::error_code ignored;
    fs::remove_all(setup.work_dir, ignored);
    return status;
}
