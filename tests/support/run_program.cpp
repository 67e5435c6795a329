/*
 * Starts child programs with posix_spawn and collects what they write. `run_program` feeds the
 * input and drains both outputs in one poll loop, so a full pipe on one stream cannot stall the
 * others, then reaps the child. `spawn_with_output` and `read_to_end` are the separate blocking
 * steps for callers that hold the pipe and wait for the child themselves.
 */
#include "run_program.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Owns both ends of a pipe, with -1 marking a closed end. Copying is deleted because two owners
// would close the same descriptor number twice. Close-on-exec leaves the child only the duplicates
// made for its standard streams.
struct Pipe {
    int fd[2] = {-1, -1};
    Pipe() {
        if (pipe2(fd, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    }
    ~Pipe() { close_both(); }
    Pipe(const Pipe &) = delete;
    Pipe &operator=(const Pipe &) = delete;
    void close_end(int i) {
        if (fd[i] >= 0)
            close(fd[i]);
        // The mark makes a second close harmless and tells the poll loop to stop watching this
        // end.
        fd[i] = -1;
    }
    void close_both() {
        close_end(0);
        close_end(1);
    }
};

void set_nonblocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

RunResult run_program(const std::vector<std::string> &argv, std::chrono::milliseconds timeout,
                      const std::string &input) {
    // A child that exits before reading all its input must not kill the
    // test process with SIGPIPE; the write then fails with EPIPE instead.
    signal(SIGPIPE, SIG_IGN);
    Pipe in, out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in.fd[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out.fd[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err.fd[1], 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // A group of its own, so that a timeout also kills anything it started.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);

    // The pointers borrow the strings in `argv`, and posix_spawn needs the null at the end. The
    // first entry is used as a path, with no PATH search.
    std::vector<char *> args;
    for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = -1;
    int rc = posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0)
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));

    // The child's ends must be closed here: while this process held a write end of an output pipe,
    // reading it would never report end of file and the loop would last until the timeout.
    in.close_end(0);
    out.close_end(1);
    err.close_end(1);
    set_nonblocking(in.fd[1]);
    set_nonblocking(out.fd[0]);
    set_nonblocking(err.fd[0]);
    // With nothing to send, the child sees end of file on standard input at once.
    if (input.empty())
        in.close_end(1);

    RunResult result;
    size_t written = 0;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buf[65536];
    // The loop ends when both outputs reach end of file, so a descendant that keeps one open also
    // keeps it going.
    while (out.fd[0] >= 0 || err.fd[0] >= 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timed_out = true;
            // A negative id signals the whole group, whose id is the child's pid because it was
            // spawned with group 0.
            kill(-pid, SIGKILL);
            break;
        }
        pollfd fds[3];
        int n = 0;
        for (int fd : {out.fd[0], err.fd[0]})
            if (fd >= 0)
                fds[n++] = {fd, POLLIN, 0};
        if (in.fd[1] >= 0)
            fds[n++] = {in.fd[1], POLLOUT, 0};
        if (poll(fds, n, static_cast<int>(left.count())) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < n; ++i) {
            // Hang-ups and errors count too, not just POLLIN: the read that follows then returns 0
            // or fails, which closes the end.
            if (fds[i].revents == 0)
                continue;
            int fd = fds[i].fd;
            if (fd == in.fd[1]) {
                ssize_t w = write(fd, input.data() + written, input.size() - written);
                if (w > 0)
                    written += static_cast<size_t>(w);
                // A short write keeps the pipe open: if 65,536 of 100,000 bytes are taken, the
                // next turn offers the remaining 34,464.
                if ((w < 0 && errno != EAGAIN) || written == input.size())
                    in.close_end(1);
                continue;
            }
            ssize_t r = read(fd, buf, sizeof buf);
            if (r > 0) {
                (fd == out.fd[0] ? result.out : result.err).append(buf, static_cast<size_t>(r));
            } else if (r == 0 || errno != EAGAIN) {
                if (fd == out.fd[0])
                    out.close_end(0);
                else
                    err.close_end(0);
            }
        }
    }
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(wstatus)) {
        result.exited = true;
        result.status = WEXITSTATUS(wstatus);
    } else if (WIFSIGNALED(wstatus)) {
        result.signal = WTERMSIG(wstatus);
    }
    return result;
}

// A final newline adds no empty line, but empty lines inside are kept: "a\n\nb\n" gives "a", ""
// and "b", and an empty text gives none.
std::vector<std::string> split_lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

// An `err_fd` of -1 leaves the child on this process's standard error. Returns posix_spawn's error
// number, 0 on success. The caller still owns `out_fd` and must close its write end before reading
// to the end.
int spawn_with_output(const char *const argv[], int out_fd, int err_fd, pid_t *pid) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    if (err_fd != -1)
        posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
    const int rc = posix_spawn(pid, argv[0], &actions, nullptr, const_cast<char **>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

bool read_to_end(int fd, std::string *text, int *errno_out) {
    char buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *errno_out = n < 0 ? errno : 0;
            close(fd);
            return n == 0;
        }
        text->append(buf, static_cast<size_t>(n));
    }
}
