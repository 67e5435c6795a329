// Reads a trace from a file descriptor one line at a time, in fixed memory.
//
// A trace can be far larger than memory, and a corrupt one can be a single
// endless line, so the reader keeps only one read buffer and at most one
// partial line, which it cuts short once it is longer than any trace line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tracecheck {

class LineReader {
  public:
    enum class Status {
        Line,  // `line` holds the next line, without its newline
        End,   // no more input
        Error, // a read failed; error() holds errno
    };

    // Reads from `fd`, which the caller keeps open and closes.
    explicit LineReader(int fd);

    // The next line. A line longer than `max_length` is returned cut to
    // max_length + 1 bytes and the rest of it is skipped. `line` stays valid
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
    bool eof_ = false;
    int error_ = 0;
};

} // namespace tracecheck
