// Reads a trace from a file descriptor one line at a time, in fixed memory.
//
// A trace can be far larger than memory, and a corrupt one can be a single
// endless line (/dev/zero, a stream with no newline), so the reader keeps
// only one read buffer and at most one partial line, and gives up on a line
// as soon as it is longer than any trace line, without reading on.
//
// It reads for as long as the input lasts, unless a deadline is set
// (wait_until): then it stops at the deadline, also while waiting for input,
// so that input that never ends, or stays open and silent, cannot keep its
// reader for ever.
//
// A pipe is read ahead on a thread of its own (read_ahead.h), so that the
// program writing into it is not held up while the checking waits for a
// CPU; that is the one case where it holds more than one read buffer, up to
// ReadAhead's bound. Other input (a file, a terminal, a socket), and a pipe
// under a limit on the process's memory (RLIMIT_AS, RLIMIT_DATA), which the
// read-ahead's blocks would take from what the fit check counted, is read
// as it is needed.
#pragma once

#include "read_ahead.h"

#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace tracecheck {

class LineReader {
  public:
    enum class Status {
        Line,     // `line` holds the next line, without its newline
        TooLong,  // `line` holds the first max_length + 1 bytes of a longer line
        End,      // no more input
        Error,    // a read failed; error() holds errno
        TimedOut, // the deadline (wait_until) passed before the next line came
    };

    // Reads from `fd`, which the caller keeps open and closes.
    explicit LineReader(int fd);
    ~LineReader();
    LineReader(const LineReader &) = delete;
    LineReader &operator=(const LineReader &) = delete;

    // The next line. A line longer than `max_length` ends the reading: it
    // comes back as TooLong once its first max_length + 1 bytes are read,
    // and every later call returns End without reading. `line` stays valid
    // until the next call. `newline` tells whether the line ended with a
    // newline (only the last line of the input can lack one).
    Status next(std::string_view &line, bool &newline);

    int error() const { return error_; }

    // From now on, reads only until `deadline`: once it has passed, or
    // when waiting for input would pass it, next() returns TimedOut, and so
    // does every later call. Lines already in the buffer are still returned.
    void wait_until(std::chrono::steady_clock::time_point deadline);

    static constexpr std::size_t max_length = 256;
    // Bytes asked of the system per read; the reader holds them, and at most
    // max_length + 1 more of a line that spans two reads.
    static constexpr std::size_t buffer_bytes = 1 << 16;
    static_assert(buffer_bytes == ReadAhead::block_bytes);

  private:
    bool refill();
    bool refill_from_read_ahead();
    // Waits for the descriptor to be readable until the deadline; false
    // (and timed_out_ set) when the deadline passes first.
    bool ready();

    int fd_;
    std::shared_ptr<ReadAhead> ahead_; // for a pipe, unless it could not start
    ReadAhead::Block buffer_;          // buffer_bytes, or a block of ahead_
    std::size_t pos_ = 0, end_ = 0;
    std::string partial_; // start of a line that spans two reads
    bool eof_ = false;    // no more input, or a line too long to go on
    int error_ = 0;
    bool has_deadline_ = false, timed_out_ = false;
    std::chrono::steady_clock::time_point deadline_;
};

} // namespace tracecheck
