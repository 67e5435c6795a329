// Standard output can be a pipe in non-blocking mode, shared with a reader
// that is slower than the program. A full pipe is then not a failure: the
// program waits until the reader has made room and writes the whole trace.
#include "run_program.h"
#include "trace_proof.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(NonBlockingOutput, FullPipeIsWaitedForNotReported) {
    int out[2], err[2];
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0) << std::strerror(errno);
    ASSERT_EQ(pipe2(err, O_CLOEXEC), 0) << std::strerror(errno);
    // One page of room, so that a single 4 KB block already fills the pipe.
    fcntl(out[1], F_SETPIPE_SZ, 4096);
    ASSERT_EQ(fcntl(out[1], F_SETFL, fcntl(out[1], F_GETFL) | O_NONBLOCK), 0);

    const char *const argv[] = {BIKESHARE_BIN, "5", "40", "20", "6", nullptr};
    pid_t pid = -1;
    const int rc = spawn_with_output(argv, out[1], err[1], &pid);
    ASSERT_EQ(rc, 0) << std::strerror(rc);
    close(out[1]);
    close(err[1]);

    // Small reads with a pause between them keep the reader behind the
    // program (about 0.5 MB/s against a trace written at several MB/s), so
    // the pipe is full again and again. The program's standard error is
    // read after the end: it carries one line at most.
    std::string trace;
    char buf[512];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        ASSERT_GT(n, 0) << std::strerror(errno);
        trace.append(buf, static_cast<size_t>(n));
        usleep(1000);
    }
    std::string message;
    for (ssize_t n; (n = read(err[0], buf, sizeof buf)) > 0;)
        message.append(buf, static_cast<size_t>(n));
    close(out[0]);
    close(err[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);

    EXPECT_EQ(message, "");
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(trace_violation(tracecheck::Params{5, 40, 20, 6}, trace), "");
}

} // namespace
