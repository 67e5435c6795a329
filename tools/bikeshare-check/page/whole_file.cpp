#include "whole_file.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

namespace tracecheck {

namespace {

// The signals that end a process by default and that a user or a tool
// sends to stop it. The faults a program causes itself (SIGSEGV, SIGABRT
// and the like) are left alone: a sanitizer reports them.
constexpr int kStopSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE, SIGALRM,
                                SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU};

// The new file's name, for the signal handler. Written only while the
// signals above are blocked, so that the handler sees either no name or a
// whole one.
char g_new_path[PATH_MAX];
volatile sig_atomic_t g_have_new = 0;
bool g_handlers_installed = false;

void remove_and_stop(int sig) {
    if (g_have_new)
        unlink(g_new_path);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigemptyset(&plain.sa_mask);
    sigaction(sig, &plain, nullptr);
    // Blocked until the handler returns, then acted on as by default.
    raise(sig);
}

void install_handlers() {
    if (g_handlers_installed)
        return;
    g_handlers_installed = true;
    struct sigaction handler {};
    handler.sa_handler = remove_and_stop;
    sigfillset(&handler.sa_mask);
    for (int sig : kStopSignals) {
        struct sigaction was {};
        // A signal ignored from the start (nohup's SIGHUP) stays ignored.
        if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler != SIG_IGN)
            sigaction(sig, &handler, nullptr);
    }
}

// Holds the stop signals back for its lifetime.
class SignalsHeld {
  public:
    SignalsHeld() {
        sigset_t set;
        sigemptyset(&set);
        for (int sig : kStopSignals)
            sigaddset(&set, sig);
        sigprocmask(SIG_BLOCK, &set, &was_);
    }
    ~SignalsHeld() { sigprocmask(SIG_SETMASK, &was_, nullptr); }
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

  private:
    sigset_t was_;
};

std::string directory_of(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string &path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Gives the new file the old one's owner and group, as far as this user
// may: only root gives a file away, but a user may give it a group of
// their own. Returns whether both were given; what was not stays this
// user's.
bool give_owner(int fd, const struct stat &old) {
    struct stat mine;
    if (fstat(fd, &mine) != 0)
        return false;
    if (mine.st_uid == old.st_uid && mine.st_gid == old.st_gid)
        return true;
    if (fchown(fd, old.st_uid, old.st_gid) == 0)
        return true;
    return fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0 && mine.st_uid == old.st_uid;
}

// Six letters that differ from call to call and from process to process;
// O_EXCL, not the letters, keeps two new files apart.
std::string new_suffix() {
    static unsigned long long calls = 0;
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    unsigned long long x = (static_cast<unsigned long long>(now.tv_nsec) << 20) ^
                           static_cast<unsigned long long>(getpid()) ^ (++calls << 40) ^
                           static_cast<unsigned long long>(now.tv_sec);
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string suffix(6, 'x');
    for (char &c : suffix) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        c = letters[(x >> 33) % (sizeof letters - 1)];
    }
    return suffix;
}

} // namespace

int above_standard_streams(int fd) {
    if (fd > STDERR_FILENO)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int reason = errno;
    close(fd);
    errno = reason;
    return moved;
}

int write_fully(int fd, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

bool follow_links(const std::string &path, std::string *target, int *reason) {
    std::string at = path;
    for (int links = 0;; ++links) {
        struct stat st;
        if (lstat(at.c_str(), &st) != 0) {
            if (errno != ENOENT) {
                *reason = errno;
                return false;
            }
            break;
        }
        if (!S_ISLNK(st.st_mode))
            break;
        if (links == 40) {
            *reason = ELOOP;
            return false;
        }
        char link[PATH_MAX];
        const ssize_t n = readlink(at.c_str(), link, sizeof link);
        if (n < 0 || n == static_cast<ssize_t>(sizeof link)) {
            *reason = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        const std::string to(link, static_cast<std::size_t>(n));
        at = to.front() == '/' ? to : directory_of(at) + "/" + to;
    }
    *target = at;
    return true;
}

WholeFile::~WholeFile() {
    discard();
}

bool WholeFile::create(const std::string &target, const struct stat *old, int *reason) {
    discard();
    // The target's own name, cut so that the new file's name stays within
    // NAME_MAX.
    const std::string name = name_of(target);
    const std::string stem = directory_of(target) + "/." + name.substr(0, NAME_MAX - 8) + ".";
    if (name.empty() || stem.size() + 7 > sizeof g_new_path) {
        *reason = name.empty() ? EISDIR : ENAMETOOLONG;
        return false;
    }
    install_handlers();
    SignalsHeld held;
    int fd = -1;
    std::string path;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        path = stem + new_suffix();
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        *reason = errno;
        return false;
    }
    std::memcpy(g_new_path, path.c_str(), path.size() + 1);
    g_have_new = 1;
    made_ = true;
    fd_ = above_standard_streams(fd);
    target_ = target;
    if (fd_ < 0) {
        *reason = errno;
        discard();
        return false;
    }
    if (old != nullptr) {
        give_owner(fd_, *old);
        if (fchmod(fd_, old->st_mode & 0777) != 0) {
            *reason = errno;
            discard();
            return false;
        }
    }
    return true;
}

bool WholeFile::status(struct stat *st) const {
    return fd_ >= 0 && fstat(fd_, st) == 0;
}

bool WholeFile::commit(std::string_view data, int *reason) {
    if (fd_ < 0) {
        *reason = EBADF;
        return false;
    }
    int error = write_fully(fd_, data);
    if (error == 0 && fsync(fd_) != 0)
        error = errno;
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0) {
        SignalsHeld held;
        if (rename(g_new_path, target_.c_str()) == 0) {
            g_have_new = 0;
            made_ = false;
            return true;
        }
        error = errno;
    }
    *reason = error;
    discard();
    return false;
}

void WholeFile::discard() {
    SignalsHeld held;
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (made_) {
        unlink(g_new_path);
        g_have_new = 0;
        made_ = false;
    }
}

} // namespace tracecheck
