// Runs a program as a child process, feeds it standard input, collects its
// standard output and standard error, and kills it if it outlives a deadline.
// Tests use it to drive the built binaries exactly as a user would, so that a
// hang shows up as a failed assertion instead of a stuck test run.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

struct RunResult {
    bool timed_out = false; // the deadline passed and the child was killed
    bool exited = false;    // the child ended through exit (not a signal)
    int status = -1;        // exit status when exited
    int signal = 0;         // terminating signal when not exited
    std::string out;        // everything written to standard output
    std::string err;        // everything written to standard error
};

// Starts argv[0] (a path, not searched in PATH) with argv, writes `input` to
// its standard input and closes it, and waits until it ends or `timeout`
// passes; on timeout the child's whole process group is killed. Throws
// std::runtime_error if the child cannot be started.
RunResult run_program(const std::vector<std::string> &argv, std::chrono::milliseconds timeout,
                      const std::string &input = "");

// Starts argv[0] (a path, not searched in PATH; argv ends with nullptr) with
// its standard output on `out_fd` and, unless `err_fd` is -1, its standard
// error on `err_fd`; the rest of its file descriptors as the caller's. For
// tests that read or stall the child's output themselves. Returns
// posix_spawn's result (0, or an errno value) and sets *pid on success.
int spawn_with_output(const char *const argv[], int out_fd, int err_fd, pid_t *pid);

// Reads `fd` to its end and closes it. Returns false, with *errno_out set,
// when a read fails.
bool read_to_end(int fd, std::string *text, int *errno_out);

// Splits text into lines, dropping the newline of each; a final line without
// a newline is kept.
std::vector<std::string> split_lines(const std::string &text);
