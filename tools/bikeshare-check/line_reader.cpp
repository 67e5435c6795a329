/*
 * Fills one buffer with read and hands out lines as views into it, using partial_ for a line that
 * crosses a refill or is too long. Bytes pos_ to end_ are still unread, and next refills only when
 * none are left, so no unread input is overwritten. End of input and a read error are both
 * remembered, and later calls do not read again.
 */
#include "line_reader.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tracecheck {

LineReader::LineReader(int fd) : fd_(fd), buffer_(1 << 16) {}

bool LineReader::refill() {
    for (;;) {
        ssize_t n = read(fd_, buffer_.data(), buffer_.size());
        if (n > 0) {
            pos_ = 0;
            end_ = static_cast<std::size_t>(n);
            return true;
        }
        if (n == 0) {
            eof_ = true;
            return false;
        }
        // EINTR means a signal came before any data, so the read is simply tried again.
        if (errno != EINTR) {
            error_ = errno;
            return false;
        }
    }
}

LineReader::Status LineReader::next(std::string_view &line, bool &newline) {
    partial_.clear();
    bool overlong = false;
    for (;;) {
        // A read error drops the partial line, while the end of input falls through and still
        // delivers it.
        if (pos_ == end_ && !eof_ && (error_ || !refill()) && error_)
            return Status::Error;
        if (pos_ == end_) {
            if (partial_.empty() && !overlong)
                return Status::End;
            line = partial_;
            newline = false;
            return Status::Line;
        }
        const char *start = buffer_.data() + pos_;
        std::size_t avail = end_ - pos_;
        const char *nl = static_cast<const char *>(std::memchr(start, '\n', avail));
        std::size_t len = nl ? static_cast<std::size_t>(nl - start) : avail;
        pos_ += nl ? len + 1 : len;
        if (!overlong) {
            if (nl && partial_.empty() && len <= max_length) {
                // The common case: the whole line is in the buffer.
                line = std::string_view(start, len);
                newline = true;
                return Status::Line;
            }
            // Leaves room for one byte past the limit: a 300-byte line is kept as 257 bytes, which
            // shows the caller that it was too long.
            std::size_t room = max_length + 1 - partial_.size();
            partial_.append(start, len < room ? len : room);
            overlong = partial_.size() > max_length;
        }
        if (nl) {
            line = partial_;
            newline = true;
            return Status::Line;
        }
    }
}

} // namespace tracecheck
