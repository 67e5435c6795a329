// The reader must hand over every line intact whatever the read sizes, and
// never hold more than one bounded line.
#include "line_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using namespace tracecheck;

namespace {

// A temporary file holding `text`, opened for reading.
class TextFile {
  public:
    explicit TextFile(const std::string &text) : file_(std::tmpfile()) {
        std::fwrite(text.data(), 1, text.size(), file_);
        std::fflush(file_);
        std::rewind(file_);
    }
    ~TextFile() { std::fclose(file_); }
    int fd() const { return fileno(file_); }

  private:
    std::FILE *file_;
};

struct Read {
    std::vector<std::string> lines;
    bool last_newline = true;
};

Read read_all(const std::string &text) {
    TextFile file(text);
    LineReader reader(file.fd());
    Read read;
    std::string_view line;
    bool newline = true;
    while (reader.next(line, newline) == LineReader::Status::Line) {
        read.lines.emplace_back(line);
        read.last_newline = newline;
    }
    return read;
}

TEST(LineReader, LinesAcrossReadBoundariesArriveWhole) {
    // Lines of varying lengths so that read boundaries (64 KiB) fall inside
    // lines at different offsets.
    std::string text;
    std::vector<std::string> expected;
    for (int k = 0; k < 30000; ++k) {
        expected.push_back("person " + std::to_string(k) + std::string(k % 17, '.'));
        text += expected.back() + "\n";
    }
    Read read = read_all(text);
    EXPECT_EQ(read.lines, expected);
    EXPECT_TRUE(read.last_newline);
}

// A pipe is read ahead of the consumer: a writer of far more than a pipe
// holds finishes while the consumer takes nothing (it would otherwise block
// for good), and the lines then arrive whole and in order, across the
// blocks read ahead. The writer does not block, so a reader that did not
// read ahead fails the test instead of hanging it.
TEST(LineReader, PipeIsDrainedAheadOfTheConsumerAndArrivesWhole) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    ASSERT_EQ(fcntl(fds[1], F_SETFL, O_NONBLOCK), 0);
    std::string text;
    std::vector<std::string> expected;
    for (int k = 0; text.size() < 4 * 1024 * 1024; ++k) {
        expected.push_back("person " + std::to_string(k) + std::string(k % 23, '.'));
        text += expected.back() + "\n";
    }
    LineReader reader(fds[0]);
    std::size_t sent = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (sent < text.size() && std::chrono::steady_clock::now() < give_up) {
        const ssize_t n = write(fds[1], text.data() + sent, text.size() - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else {
            ASSERT_EQ(errno, EAGAIN);
            pollfd p{fds[1], POLLOUT, 0};
            poll(&p, 1, 100);
        }
    }
    ASSERT_EQ(sent, text.size()) << "the writer was held up by a consumer that took nothing";
    close(fds[1]);
    std::vector<std::string> lines;
    std::string_view line;
    bool newline = true;
    while (reader.next(line, newline) == LineReader::Status::Line)
        lines.emplace_back(line);
    EXPECT_EQ(lines, expected);
    close(fds[0]);
}

std::size_t threads_of_this_process() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto &entry :
         std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// Under a limit on the process's memory the read-ahead, which the fit check
// does not count, is not started: no thread is added. The limit set here
// is the largest finite one, which binds nothing. (A thread of an earlier
// test ending meanwhile can only lower the count.)
TEST(LineReader, PipeUnderAMemoryLimitIsNotReadAhead) {
    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_DATA, &was), 0);
    rlimit finite = was;
    finite.rlim_cur = was.rlim_max == RLIM_INFINITY ? RLIM_INFINITY - 1 : was.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_DATA, &finite), 0);
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    const std::size_t before = threads_of_this_process();
    {
        LineReader reader(fds[0]);
        const std::size_t after = threads_of_this_process();
        ASSERT_EQ(setrlimit(RLIMIT_DATA, &was), 0);
        EXPECT_LE(after, before) << "a thread was started to read ahead";
        ASSERT_EQ(write(fds[1], "a\nb\n", 4), 4);
        close(fds[1]);
        std::string_view line;
        bool newline;
        ASSERT_EQ(reader.next(line, newline), LineReader::Status::Line);
        EXPECT_EQ(line, "a");
        ASSERT_EQ(reader.next(line, newline), LineReader::Status::Line);
        EXPECT_EQ(line, "b");
        EXPECT_EQ(reader.next(line, newline), LineReader::Status::End);
    }
    setrlimit(RLIMIT_DATA, &was);
    close(fds[0]);
}

TEST(LineReader, FinalLineWithoutNewlineIsKeptAndFlagged) {
    Read read = read_all("a\nb");
    EXPECT_EQ(read.lines, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(read.last_newline);
}

TEST(LineReader, EmptyLinesAreLines) {
    Read read = read_all("\n\nx\n");
    EXPECT_EQ(read.lines, (std::vector<std::string>{"", "", "x"}));
}

// How a line near the length limit comes back, and whether reading goes on
// after it. `before` puts the line at an offset where a read boundary falls
// inside it.
struct LengthCase {
    const char *name;
    std::size_t before; // bytes of short lines in front of it
    std::size_t length; // the line's length, without its newline
    bool newline;       // whether a newline ends it
};

void PrintTo(const LengthCase &c, std::ostream *os) {
    *os << c.name;
}

class LongLine : public testing::TestWithParam<LengthCase> {};

TEST_P(LongLine, PastTheLimitEndsTheReadingWithItsFirstBytes) {
    const LengthCase &c = GetParam();
    std::string text;
    std::size_t short_lines = 0;
    while (text.size() + 4 <= c.before) {
        text += "abc\n";
        ++short_lines;
    }
    text += std::string(c.length, 'x') + (c.newline ? "\n" : "") + "next\n";
    TextFile file(text);
    LineReader reader(file.fd());
    std::string_view line;
    bool newline = true;
    for (std::size_t k = 0; k < short_lines; ++k)
        ASSERT_EQ(reader.next(line, newline), LineReader::Status::Line);

    const bool too_long = c.length > LineReader::max_length;
    ASSERT_EQ(reader.next(line, newline),
              too_long ? LineReader::Status::TooLong : LineReader::Status::Line);
    EXPECT_EQ(line, std::string(too_long ? LineReader::max_length + 1 : c.length, 'x'));
    if (too_long) {
        // Nothing after it is read: a trace with such a line is broken there.
        EXPECT_EQ(reader.next(line, newline), LineReader::Status::End);
    } else {
        ASSERT_EQ(reader.next(line, newline), LineReader::Status::Line);
        EXPECT_EQ(line, "next");
    }
}

constexpr std::size_t kMax = LineReader::max_length;
constexpr std::size_t kBoundary = 1 << 16; // the reader's buffer size

INSTANTIATE_TEST_SUITE_P(
    Table, LongLine,
    testing::Values(LengthCase{"AtTheLimit", 0, kMax, true},
                    LengthCase{"OneByteOver", 0, kMax + 1, true},
                    LengthCase{"HugeWithoutNewline", 0, 1 << 20, false},
                    LengthCase{"AtTheLimitAcrossAReadBoundary", kBoundary - 100, kMax, true},
                    LengthCase{"OverAcrossAReadBoundary", kBoundary - 100, kMax + 1, true},
                    LengthCase{"OverFromTheFirstByteOfARead", kBoundary, kMax + 1, false}),
    [](const testing::TestParamInfo<LengthCase> &info) { return info.param.name; });

// Input that never ends and never has a newline (/dev/zero, a writer that
// keeps its pipe open) must not be read on. The pipe is non-blocking, so a
// reader that wanted more would get an error instead of hanging the test.
TEST(LineReader, EndlessLineIsGivenUpWithoutWaitingForMore) {
    int fds[2];
    ASSERT_EQ(pipe2(fds, O_NONBLOCK), 0);
    const std::string text = "ok\n" + std::string(kMax + 50, '\0');
    ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    LineReader reader(fds[0]);
    std::string_view line;
    bool newline;
    ASSERT_EQ(reader.next(line, newline), LineReader::Status::Line);
    EXPECT_EQ(line, "ok");
    EXPECT_EQ(reader.next(line, newline), LineReader::Status::TooLong);
    EXPECT_EQ(line.size(), kMax + 1);
    EXPECT_EQ(reader.next(line, newline), LineReader::Status::End);
    close(fds[0]);
    close(fds[1]);
}

// With a deadline, input that stays open and silent is given up when the
// deadline passes: the half line already read is not a line.
TEST(LineReader, DeadlineEndsTheWaitForASilentInput) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string text = "ok\nhalf";
    ASSERT_EQ(write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    LineReader reader(fds[0]);
    reader.wait_until(std::chrono::steady_clock::now() + std::chrono::milliseconds(20));
    std::string_view line;
    bool newline;
    ASSERT_EQ(reader.next(line, newline), LineReader::Status::Line);
    EXPECT_EQ(line, "ok");
    EXPECT_EQ(reader.next(line, newline), LineReader::Status::TimedOut);
    EXPECT_EQ(reader.next(line, newline), LineReader::Status::TimedOut);
    close(fds[0]);
    close(fds[1]);
}

// Once the deadline has passed, the lines already in the buffer still come,
// and no more is read, even from input that is always ready.
TEST(LineReader, PassedDeadlineStillHandsOverTheBufferedLines) {
    TextFile file("a\nb\nc\n");
    LineReader reader(file.fd());
    std::string_view line;
    bool newline;
    ASSERT_EQ(reader.next(line, newline), LineReader::Status::Line);
    reader.wait_until(std::chrono::steady_clock::now() - std::chrono::seconds(1));
    ASSERT_EQ(reader.next(line, newline), LineReader::Status::Line);
    EXPECT_EQ(line, "b");
    ASSERT_EQ(reader.next(line, newline), LineReader::Status::Line);
    EXPECT_EQ(line, "c");
    EXPECT_EQ(reader.next(line, newline), LineReader::Status::TimedOut);
}

TEST(LineReader, ReadFailureIsReportedWithErrno) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    close(fds[0]);
    LineReader reader(fds[1]); // the write end cannot be read
    std::string_view line;
    bool newline;
    EXPECT_EQ(reader.next(line, newline), LineReader::Status::Error);
    EXPECT_NE(reader.error(), 0);
    close(fds[1]);
}

} // namespace
