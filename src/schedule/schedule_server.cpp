/*
 * Turns one prepared process into many runs: the parent reads a request line, forks, waits for the
 * child and reports how it ended, while the child returns to the caller and becomes the run. The
 * child's descriptors are redirected before it returns, so its output cannot mix with the answers.
 * Requests are served one at a time, since every run uses the same file names in the directory.
 */
#include "schedule_server.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

[[noreturn]] void give_up(const char *what) {
    std::fprintf(stderr, "bikeshare: the schedule server stops: %s\n", what);
    std::exit(1);
}

// The next line of standard input, without its newline; false at its end.
bool next_line(std::string *line) {
    // Static because one read may bring several requests: the bytes after a newline wait here for
    // the next call. A last line without a newline is dropped.
    static char buffer[4096];
    static std::size_t have = 0, at = 0;
    line->clear();
    for (;;) {
        for (; at < have; ++at) {
            if (buffer[at] == '\n') {
                ++at;
                return true;
            }
            *line += buffer[at];
        }
        const ssize_t n = read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        have = static_cast<std::size_t>(n);
        at = 0;
    }
}

void answer(int status, int signal_number, bool timed_out) {
    char text[64];
    const int len = std::snprintf(text, sizeof text, "done %d %d %d\n", status, signal_number,
                                  timed_out ? 1 : 0);
    if (write(1, text, static_cast<std::size_t>(len)) != len)
        give_up("cannot answer on standard output");
}

// A file of the last run is removed first, not truncated: on ext4 cutting
// a file that was just written waits for its blocks to be written out.
void redirect(const std::string &path, int fd, int flags) {
    if ((flags & O_CREAT) != 0)
        unlink(path.c_str());
    const int f = open(path.c_str(), flags, 0644);
    // _exit skips the exit handlers and stdio buffers inherited from the server; the parent then
    // answers "done 126 0 0".
    if (f < 0 || dup2(f, fd) < 0)
        _exit(126);
    close(f);
}

} // namespace

void sched_serve(const std::string &dir) {
    const std::string value =
        "replay:" + dir + "/request.schedule,record:" + dir + "/record.schedule";
    std::string line;
    while (next_line(&line)) {
        long limit = 0;
        if (std::sscanf(line.c_str(), "run %ld", &limit) != 1 || limit <= 0)
            give_up("a request must be \"run MILLISECONDS\"");
        const pid_t pid = fork();
        if (pid < 0)
            give_up("cannot fork");
        if (pid == 0) {
            // Otherwise the child could consume requests meant for the server.
            redirect("/dev/null", 0, O_RDONLY);
            redirect(dir + "/trace.txt", 1, O_WRONLY | O_CREAT | O_TRUNC);
            redirect(dir + "/stderr.txt", 2, O_WRONLY | O_CREAT | O_TRUNC);
            setenv("BIKESHARE_SCHEDULE", value.c_str(), 1);
            return;
        }
        bool timed_out = false;
        const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
        if (pidfd >= 0) {
            pollfd p{pidfd, POLLIN, 0};
            int r;
            while ((r = poll(&p, 1, static_cast<int>(limit))) < 0 && errno == EINTR) {
            }
            // Zero means the limit passed with the child still running. It is reaped only below,
            // so pid still names it.
            if (r == 0) {
                timed_out = true;
                kill(pid, SIGKILL);
            }
            close(pidfd);
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // An exit with status 3 gives "done 3 0 0"; a run killed at its limit gives "done -1 9 1".
        answer(WIFEXITED(status) ? WEXITSTATUS(status) : -1,
               WIFSIGNALED(status) ? WTERMSIG(status) : 0, timed_out);
    }
    std::exit(0);
}
