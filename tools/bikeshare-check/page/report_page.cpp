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

// Opens `path` for writing, if it exists, without waiting for a reader,
// then lets later writes wait as usual: a FIFO with a reader takes the page
// at its pace.
int open_for_page(const std::string &path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fd;
    const int status = fcntl(fd, F_GETFL);
    if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) < 0) {
        const int reason = errno;
        close(fd);
        errno = reason;
        return -1;
    }
    // Standard output (or input, or error) may have been closed and the
    // page got its number.
    return above_standard_streams(fd);
}

} // namespace

ReportPage::~ReportPage() {
    if (!written_)
        discard();
}

bool ReportPage::open(const std::string &path, std::string *err) {
    path_ = path;
    const int fd = open_for_page(path);
    if (fd < 0 && errno == ENOENT)
        return open_whole(nullptr, err); // a new name
    if (fd < 0) {
        const int reason = errno;
        *err = cannot_write(path, reason);
        struct stat st;
        if (reason == ENXIO && stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))
            *err += " (a FIFO that no process reads)";
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        *err = cannot_write(path, errno);
        close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        // A stream: the page goes straight to it.
        stream_fd_ = fd;
        identity_ = st;
        return true;
    }
    close(fd); // it can be written to; the new file will replace it
    return open_whole(&st, err);
}

bool ReportPage::open_whole(const struct stat *old, std::string *err) {
    std::string target;
    int reason = 0;
    if (!follow_links(path_, &target, &reason)) {
        *err = cannot_write(path_, reason);
        return false;
    }
    // The name must lead to the file just opened: not so for a link that
    // changed meanwhile, or a /proc/self/fd link to a file since removed.
    struct stat now;
    if (old != nullptr && (stat(target.c_str(), &now) != 0 || now.st_dev != old->st_dev ||
                           now.st_ino != old->st_ino)) {
        *err = "cannot write the report to " + path_ +
               ": the file it leads to has no name to replace it by";
        return false;
    }
    if (!whole_.create(target, old, &reason)) {
        *err = cannot_write(path_, reason);
        return false;
    }
    if (old != nullptr)
        identity_ = *old;
    else if (!whole_.status(&identity_)) {
        *err = cannot_write(path_, errno);
        whole_.discard();
        return false;
    }
    return true;
}

// A terminal or /dev/null can take the page and the trace or the verdict
// alike; a regular file, a pipe or a socket cannot.
bool ReportPage::shares_file_with(int fd) const {
    struct stat other;
    if (fstat(fd, &other) != 0)
        return false; // nothing known to be shared
    const bool holds_data =
        S_ISREG(identity_.st_mode) || S_ISFIFO(identity_.st_mode) || S_ISSOCK(identity_.st_mode);
    return holds_data && identity_.st_dev == other.st_dev && identity_.st_ino == other.st_ino;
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

bool ReportPage::write(const TraceChecker &checker, const Witness *witness, std::string *err) {
    // The page is made whole before a byte of it is written.
    const std::string page =
        html_report(checker, *recorder_, observer_->excerpt(), &observer_->steps(), witness);
    int reason = 0;
    if (!(stream_fd_ >= 0 ? write_stream(page, &reason) : whole_.commit(page, &reason))) {
        *err = cannot_write(path_, reason);
        discard();
        return false;
    }
    written_ = true;
    return true;
}

bool ReportPage::write_stream(std::string_view page, int *reason) {
    *reason = write_fully(stream_fd_, page);
    const int fd = stream_fd_;
    stream_fd_ = -1;
    if (close(fd) != 0 && *reason == 0)
        *reason = errno;
    return *reason == 0;
}

void ReportPage::discard() {
    if (stream_fd_ >= 0) {
        close(stream_fd_);
        stream_fd_ = -1;
    }
    whole_.discard();
}

} // namespace tracecheck
