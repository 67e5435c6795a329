#include "report_page.h"

#include "html_report.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tracecheck {

namespace {

std::string cannot_write(const std::string &path, int err) {
    return "cannot write the report to " + path + ": " + std::strerror(err);
}

// Opens `path` for writing without waiting for a reader, then lets later
// writes wait as usual: a FIFO with a reader takes the page at its pace.
int open_for_page(const std::string &path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_WRONLY | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return fd;
    const int status = fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
        const int reason = errno;
        close(fd);
        errno = reason;
        return -1;
    }
    if (fd > STDERR_FILENO)
        return fd;
    // Standard output (or input, or error) was closed and the page got its
    // number: move it, so that nothing meant for that stream lands in it.
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int reason = errno;
    close(fd);
    errno = reason;
    return moved;
}

} // namespace

ReportPage::~ReportPage() {
    if (!written_)
        discard();
}

bool ReportPage::open(const std::string &path, std::string *err) {
    path_ = path;
    fd_ = open_for_page(path, O_CREAT | O_EXCL);
    created_ = fd_ >= 0;
    if (fd_ < 0 && errno == EEXIST)
        fd_ = open_for_page(path, 0);
    if (fd_ < 0) {
        const int reason = errno;
        *err = cannot_write(path, reason);
        struct stat st;
        if (reason == ENXIO && stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
            *err += " (a FIFO that no process reads)";
        return false;
    }
    return true;
}

// A terminal or /dev/null can take the page and the trace or the verdict
// alike; a regular file, a pipe or a socket cannot.
bool ReportPage::shares_file_with(int fd) const {
    struct stat page, other;
    if (fstat(fd_, &page) != 0 || fstat(fd, &other) != 0)
        return false; // nothing known to be shared
    const bool holds_data =
        S_ISREG(page.st_mode) || S_ISFIFO(page.st_mode) || S_ISSOCK(page.st_mode);
    return holds_data && page.st_dev == other.st_dev && page.st_ino == other.st_ino;
}

bool ReportPage::apart_from(int trace_fd, std::string *err) const {
    if (shares_file_with(trace_fd)) {
        *err = "the report " + path_ +
               " is the trace being read; writing it would destroy the "
               "trace";
        return false;
    }
    return true;
}

bool ReportPage::apart_from_output(int out_fd, std::string *err) const {
    if (shares_file_with(out_fd)) {
        *err = "the report " + path_ +
               " is standard output too, where the verdict goes; give the page a file of its own";
        return false;
    }
    return true;
}

void ReportPage::start(const Params &params) {
    recorder_.emplace(params);
    observer_.emplace(*recorder_);
}

bool ReportPage::write(const TraceChecker &checker, std::string *err) {
    if (!write_page(checker, err)) {
        discard();
        return false;
    }
    written_ = true;
    return true;
}

bool ReportPage::write_page(const TraceChecker &checker, std::string *err) {
    const std::string page = html_report(checker, *recorder_, observer_->excerpt());
    struct stat st;
    // A regular file is emptied first; a pipe or a terminal just takes the page.
    if (fstat(fd_, &st) == 0 && S_ISREG(st.st_mode) && ftruncate(fd_, 0) != 0) {
        *err = cannot_write(path_, errno);
        return false;
    }
    std::size_t done = 0;
    while (done < page.size()) {
        const ssize_t n = ::write(fd_, page.data() + done, page.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *err = cannot_write(path_, errno);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
        *err = cannot_write(path_, errno);
        return false;
    }
    return true;
}

void ReportPage::discard() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (created_)
        unlink(path_.c_str());
    created_ = false;
}

} // namespace tracecheck
