// Reading a pipe ahead of its consumer, on a thread of its own.
//
// CONTRACT
//
// Why. A pipe's writer stops once the pipe is full, so a checker reading a
// running program's trace through a pipe must keep up or hold the program
// up. It is one thread among the thousands of the run it checks, and is
// kept off the CPU for long stretches: in a run of 8000 persons it waited
// 1 to 1.8 s for a CPU while it ran 0.5 s, and the program, its output
// full, slept as long. A thread that only copies from the pipe needs a few
// milliseconds of CPU at a time and is soon back on one, so it drains the
// pipe while the checking is held up, and the program runs on.
//
// What it holds. Blocks of `block_bytes`, each the result of one read, that
// the consumer has not taken yet: at most `max_blocks` of them, so at most
// max_blocks * block_bytes bytes read ahead. Blocks are allocated only as the
// consumer's lag needs them, and kept for reuse, so a consumer that keeps
// up holds a few. An allocation that fails is no failure: the thread then
// waits for a block to come back, reading less far ahead.
//
// Use.
//   - start(fd) starts the thread on a duplicate of fd, so the caller may
//     close fd whenever it likes. It returns nullptr when the duplicate or
//     the thread cannot be had; the caller then reads fd itself.
//   - take() hands over the blocks in the order they were read; after the
//     last one, the end of input or the errno of the read that failed.
//     It waits for the next block, until the deadline when one is given.
//   - give_back() returns a block the consumer is done with.
//   - stop() says the consumer wants no more (it is also the destructor's
//     work, through the owner's handle). The thread makes no read after it,
//     ends once the read it may be in returns, and closes its duplicate.
//     What it read ahead is dropped: the input is read past its last line
//     taken by up to max_blocks blocks, where a plain reader reads past it
//     by one buffer.
//
// The state is shared by the owner and the thread, and lives until both are
// done with it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tracecheck {

class ReadAhead {
  public:
    static constexpr std::size_t block_bytes = 1 << 16;
    // 32 MiB: in runs of 8000 persons into the checker, 16 MiB still let the
    // pipe fill now and then (docs/benchmarks.md).
    static constexpr std::size_t max_blocks = 512;

    using Block = std::unique_ptr<char[]>;

    struct Taken {
        enum class Kind { Block, End, Error, TimedOut } kind;
        Block block;         // for Block
        std::size_t len = 0; // for Block: bytes in it, at least 1
        int error = 0;       // for Error
    };

    // Starts reading a duplicate of `fd` ahead; nullptr if that cannot be done.
    static std::shared_ptr<ReadAhead> start(int fd);

    Taken take(const std::optional<std::chrono::steady_clock::time_point> &deadline);
    void give_back(Block block);
    void stop();

    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;
    ~ReadAhead();

  private:
    explicit ReadAhead(int own_fd) : fd_(own_fd) {}
    static void *run(void *self);
    void read_all();
    // A block to read into, once the lag allows one; nullptr once stopped.
    Block block_to_fill();

    const int fd_; // the thread's own duplicate
    std::mutex m_;
    std::condition_variable changed_;
    std::deque<std::pair<Block, std::size_t>> full_;
    std::vector<Block> spare_;
    std::size_t allocated_ = 0;
    bool ended_ = false; // no read follows: end of input, or an error
    int error_ = 0;      // errno of the failed read, once ended_
    bool stopped_ = false;
};

} // namespace tracecheck
