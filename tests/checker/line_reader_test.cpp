// The reader must hand over every line intact whatever the read sizes, and
// never hold more than one bounded line.
#include "line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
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

TEST(LineReader, FinalLineWithoutNewlineIsKeptAndFlagged) {
    Read read = read_all("a\nb");
    EXPECT_EQ(read.lines, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(read.last_newline);
}

TEST(LineReader, EmptyLinesAreLines) {
    Read read = read_all("\n\nx\n");
    EXPECT_EQ(read.lines, (std::vector<std::string>{"", "", "x"}));
}

TEST(LineReader, OverlongLineIsCutAndTheNextLineIsIntact) {
    std::string huge(1 << 20, 'x');
    Read read = read_all(huge + "\nnext\n" + huge);
    ASSERT_EQ(read.lines.size(), 3u);
    EXPECT_EQ(read.lines[0], std::string(LineReader::max_length + 1, 'x'));
    EXPECT_EQ(read.lines[1], "next");
    EXPECT_EQ(read.lines[2].size(), LineReader::max_length + 1);
    EXPECT_FALSE(read.last_newline);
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
