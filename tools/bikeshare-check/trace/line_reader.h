// Reads a trace from a file descriptor one line at a time, in fixed memory.
//
// A trace can be far larger than memory, and a corrupt one can be a single
// endless line (/dev/zero, a stream with no newline), so the reader keeps
// only one read buffer and at most one partial line, and gives up on a line
// as soon as it is longer than any trace line, without reading on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tracecheck {

class LineReader {
  public:
    enum class Status {
        Line,    // `line` holds the next line, without its newline
        TooLong, // `line` holds the first max_length + 1 bytes of a longer line
        End,     // no more input
        Error,   // a read failed; error() holds errno
    };

    // Reads from `fd`, which the caller keeps open and closes.
    explicit LineReader(int fd);

    // The next line. A line longer than `max_length` ends the reading: it
    // comes back as TooLong once its first max_length + 1 bytes are read,
    // and every later call returns End without reading. `line` stays valid
    // until the next call. `newline` tells whether the line ended with a
    // newline (only the last line of the input can lack one).
    Status next(std::string_view &line, bool &newline);

    int error() const { return error_; }

    static constexpr std::size_t max_length = 256;

  private:
    bool refill();

    int fd_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0, end_ = 0;
    std::string partial_; // start of a line that spans two reads
    bool eof_ = false;    // no more input, or a line too long to go on
    int error_ = 0;
};

} // namespace tracecheck
