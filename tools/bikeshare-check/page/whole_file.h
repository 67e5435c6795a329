// A file written whole or not at all: the --html page, which replaces a
// file that may hold an older page.
//
// CONTRACT
// - The content goes to a new file beside the target, in the same
//   directory, named ".NAME.XXXXXX" (NAME the target's own name), which is
//   renamed over the target only once it is complete and on disk. Until
//   then a file that was there is left untouched; a failure (a full disk,
//   a write error, a file too large) removes the new file and leaves the
//   target as it was, so no new or temporary file is left behind.
// - A terminating signal that arrives while the new file exists (SIGHUP,
//   SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU),
//   unless the process started with it ignored, removes the new file and
//   then ends the process as the signal would have. SIGKILL cannot be
//   caught: it leaves the new file, never a cut target.
// - A symbolic link is followed, link after link: the file it leads to is
//   replaced and the link stays; a link that leads nowhere yet creates the
//   file it names.
// - A target that exists keeps its permission bits and, as far as the
//   system lets this user give them, its owner and group; a new one is
//   made as open(2) would with mode 0666 and the umask. Other hard links
//   to the old file keep the old content, as with any rename.
// - Only a regular file, or a name that does not exist yet, is written
//   this way; anything else (a FIFO, a terminal, /dev/null) is the
//   caller's to write directly, as a stream cannot be replaced.
// - One WholeFile at a time per process: the signal handler knows one new
//   file. The process must be single-threaded while one exists.
#pragma once

#include <string>
#include <string_view>
#include <sys/stat.h>

namespace tracecheck {

class WholeFile {
  public:
    WholeFile() = default;
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;
    // Removes the new file unless commit() has renamed it.
    ~WholeFile();

    // Makes the new file that will replace `target` (a path without
    // symbolic links in its last part, see follow_links) on a descriptor
    // above standard error. `old` is the target's status when it exists,
    // whose mode, owner and group the new file takes, or null. On failure
    // returns false with *reason set to the system's error number.
    bool create(const std::string &target, const struct stat *old, int *reason);
    // The new file's status: what the target will be.
    bool status(struct stat *st) const;
    // Writes `data` to the new file, puts it on disk and renames it over
    // the target. On failure removes the new file, leaves the target as it
    // was and returns false with *reason set.
    bool commit(std::string_view data, int *reason);
    // Removes the new file, if there is one.
    void discard();

  private:
    std::string target_;
    int fd_ = -1;
    bool made_ = false; // the new file exists, and is this one's
};

// Where `path` leads once every symbolic link in its last part is followed
// (relative links from the link's own directory), into *target; a path
// whose last part does not exist is its own target. Returns false with
// *reason set (ELOOP after 40 links, or an lstat or readlink error).
bool follow_links(const std::string &path, std::string *target, int *reason);

// Writes all of `data` to `fd`, going on after partial writes and EINTR.
// Returns 0, or the error number of the write that failed.
int write_fully(int fd, std::string_view data);

// `fd`, or a close-on-exec copy of it above standard error when it is one
// of the three standard numbers (which it gets when that stream was
// closed): what is meant for that stream must not land in the file. The
// original is closed; returns -1 with errno set when no copy can be made.
int above_standard_streams(int fd);

} // namespace tracecheck
