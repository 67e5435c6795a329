#include "line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tracecheck {

namespace {

// Whether a limit on this process's memory (ulimit -v or -d) is set. The
// memory read ahead is not in what the fit check counts, so under such a
// limit it could take what the check was counted to have.
bool memory_limited() {
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit r{};
        if (getrlimit(resource, &r) != 0 || r.rlim_cur != RLIM_INFINITY)
            return true;
    }
    return false;
}

} // namespace

LineReader::LineReader(int fd) : fd_(fd) {
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) && !memory_limited())
        ahead_ = ReadAhead::start(fd);
    if (!ahead_)
        buffer_.reset(new char[buffer_bytes]);
}

LineReader::~LineReader() {
    if (ahead_)
        ahead_->stop();
}

void LineReader::wait_until(std::chrono::steady_clock::time_point deadline) {
    has_deadline_ = true;
    deadline_ = deadline;
}

bool LineReader::ready() {
    using namespace std::chrono;
    for (;;) {
        const auto now = steady_clock::now();
        if (now >= deadline_) {
            timed_out_ = true;
            return false;
        }
        const auto left = duration_cast<milliseconds>(deadline_ - now).count();
        pollfd p{fd_, POLLIN, 0};
        const int n = poll(&p, 1, static_cast<int>(std::clamp<long long>(left, 1, 60000)));
        if (n > 0)
            return true; // data, end of input or an error: read() tells which
        if (n < 0 && errno != EINTR)
            return true; // poll cannot watch this descriptor; read() decides
    }
}

bool LineReader::refill_from_read_ahead() {
    if (timed_out_)
        return false;
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (has_deadline_) {
        // Blocks read ahead but not yet taken are not handed over once the
        // deadline has passed: an input that is always ready must not keep
        // the reader past it.
        if (std::chrono::steady_clock::now() >= deadline_) {
            timed_out_ = true;
            ahead_->stop();
            return false;
        }
        deadline = deadline_;
    }
    ReadAhead::Taken t = ahead_->take(deadline);
    switch (t.kind) {
    case ReadAhead::Taken::Kind::Block:
        if (buffer_)
            ahead_->give_back(std::move(buffer_));
        buffer_ = std::move(t.block);
        pos_ = 0;
        end_ = t.len;
        return true;
    case ReadAhead::Taken::Kind::End:
        eof_ = true;
        return false;
    case ReadAhead::Taken::Kind::Error:
        error_ = t.error;
        return false;
    case ReadAhead::Taken::Kind::TimedOut:
        timed_out_ = true;
        ahead_->stop();
        return false;
    }
    return false;
}

bool LineReader::refill() {
    if (ahead_)
        return refill_from_read_ahead();
    for (;;) {
        if (has_deadline_ && (timed_out_ || !ready()))
            return false;
        ssize_t n = read(fd_, buffer_.get(), buffer_bytes);
        if (n > 0) {
            pos_ = 0;
            end_ = static_cast<std::size_t>(n);
            return true;
        }
        if (n == 0) {
            eof_ = true;
            return false;
        }
        if (errno != EINTR) {
            error_ = errno;
            return false;
        }
    }
}

LineReader::Status LineReader::next(std::string_view &line, bool &newline) {
    partial_.clear();
    for (;;) {
        if (pos_ == end_ && !eof_ && (error_ || !refill()) && error_)
            return Status::Error;
        if (pos_ == end_ && timed_out_)
            return Status::TimedOut;
        if (pos_ == end_) {
            if (partial_.empty())
                return Status::End;
            line = partial_;
            newline = false;
            return Status::Line;
        }
        const char *start = buffer_.get() + pos_;
        std::size_t avail = end_ - pos_;
        const char *nl = static_cast<const char *>(std::memchr(start, '\n', avail));
        std::size_t len = nl ? static_cast<std::size_t>(nl - start) : avail;
        if (nl && partial_.empty() && len <= max_length) {
            // The common case: the whole line is in the buffer.
            pos_ += len + 1;
            line = std::string_view(start, len);
            newline = true;
            return Status::Line;
        }
        std::size_t room = max_length + 1 - partial_.size();
        if (len >= room) {
            // Longer than any trace line: whatever follows cannot make it
            // one, and an endless line must not be read to its end.
            partial_.append(start, room);
            pos_ = end_;
            eof_ = true;
            if (ahead_)
                ahead_->stop();
            line = partial_;
            newline = false;
            return Status::TooLong;
        }
        partial_.append(start, len);
        pos_ += nl ? len + 1 : len;
        if (nl) {
            line = partial_;
            newline = true;
            return Status::Line;
        }
    }
}

} // namespace tracecheck
