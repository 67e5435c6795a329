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

} // namespace

ReportPage::~ReportPage() {
    if (!written_)
        discard();
}

bool ReportPage::open(const std::string &path, std::string *err) {
    path_ = path;
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    created_ = fd_ >= 0;
    if (fd_ < 0 && errno == EEXIST)
        fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd_ < 0) {
        *err = cannot_write(path, errno);
        return false;
    }
    return true;
}

bool ReportPage::apart_from(int trace_fd, std::string *err) const {
    struct stat page, trace;
    if (fstat(fd_, &page) != 0 || fstat(trace_fd, &trace) != 0)
        return true; // nothing known to be shared
    if (S_ISREG(page.st_mode) && page.st_dev == trace.st_dev && page.st_ino == trace.st_ino) {
        *err = "the report " + path_ +
               " is the trace being read; writing it would destroy the "
               "trace";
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
