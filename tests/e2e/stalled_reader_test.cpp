// A reader that stops reading (a pager, a paused pipeline) leaves the
// program blocked, not busy: once the pipe and the ring are full, every
// thread sleeps until the reader goes on, and the run then ends whole. "Sleeps" is read from the
// kernel's count of each thread's context switches: a thread that polls for room, however gently,
// switches out at every poll, one asleep never does.
#include "run_program.h"
#include "trace_proof.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

// The context switches so far of each thread of process `pid`, by thread
// id; empty once the process is gone.
std::map<std::string, long long> context_switches(pid_t pid) {
    std::map<std::string, long long> switches;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (dir == nullptr)
        return switches;
    while (const dirent *e = readdir(dir)) {
        if (e->d_name[0] == '.')
            continue;
        std::ifstream status(tasks + "/" + e->d_name + "/status");
        long long total = 0;
        for (std::string line; std::getline(status, line);) {
            long long n = 0;
            if (std::sscanf(line.c_str(), "voluntary_ctxt_switches: %lld", &n) == 1 ||
                std::sscanf(line.c_str(), "nonvoluntary_ctxt_switches: %lld", &n) == 1)
                total += n;
        }
        switches[e->d_name] = total;
    }
    closedir(dir);
    return switches;
}

// How many threads of `now` switched since `before`, new threads counted.
int threads_that_ran(const std::map<std::string, long long> &before,
                     const std::map<std::string, long long> &now) {
    int ran = 0;
    for (const auto &[tid, n] : now) {
        const auto was = before.find(tid);
        ran += was == before.end() || was->second != n;
    }
    return ran;
}

TEST(StalledReader, EveryThreadSleepsUntilTheReaderGoesOn) {
    // About 100,000 lines, far more than the ring and the pipe hold.
    const tracecheck::Params params{10, 400, 50, 6};
    int out[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0) << std::strerror(errno);
    const char *const argv[] = {BIKESHARE_BIN, "10", "400", "50", "6", nullptr};
    pid_t pid = -1;
    const int rc = spawn_with_output(argv, out[1], -1, &pid);
    ASSERT_EQ(rc, 0) << std::strerror(rc);
    close(out[1]);

    // Nothing is read until a whole second passes in which no thread of
    // the run runs (the truck's pauses wait for room too, or it would tour
    // on with nothing to print), but for a thread sanitizer's own helper.
    // Polling publishers would all run in every second. A run whose
    // threads never all sleep never gets there, and the deadline ends the
    // test.
#if defined(__SANITIZE_THREAD__)
    constexpr int kHelpers = 1;
#else
    constexpr int kHelpers = 0;
#endif
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    auto before = context_switches(pid);
    int fewest = -1;
    bool quiet = false;
    while (!quiet && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const auto now = context_switches(pid);
        ASSERT_FALSE(now.empty()) << "the run ended while nothing was read";
        const int ran = threads_that_ran(before, now);
        if (fewest < 0 || ran < fewest)
            fewest = ran;
        quiet = ran <= kHelpers;
        before = now;
    }

    std::string trace;
    int read_error = 0;
    ASSERT_TRUE(read_to_end(out[0], &trace, &read_error)) << std::strerror(read_error);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    EXPECT_TRUE(quiet) << "the threads kept running while the reader stalled: at least " << fewest
                       << " of them ran in every second";
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(trace_violation(params, trace), "");
}

} // namespace
