// bikeshare-check --html PATH as a user runs it: the page is written for
// valid and invalid traces alike, standard output and statuses stay as
// without it, reading on after a fault stays bounded, and a PATH that
// cannot take the page is refused first.
#include "checker_run.h"
#include "small_trace.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool exists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A fresh directory for one test's files, removed afterwards.
class HtmlOption : public testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/bikeshare-html-test-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
    }
    void TearDown() override {
        for (const char *name : {"page.html", "trace.txt", "fifo"})
            std::remove((dir_ + "/" + name).c_str());
        rmdir(dir_.c_str());
    }
    std::string path(const char *name) const { return dir_ + "/" + name; }

    std::string dir_;
};

TEST_F(HtmlOption, ValidTraceKeepsItsOutputAndWritesThePage) {
    const std::string input = joined(small_trace());
    RunResult plain = check({"3", "3", "2", "4"}, input);
    RunResult with_page = check({"--html", path("page.html"), "3", "3", "2", "4"}, input);
    ASSERT_TRUE(with_page.exited);
    EXPECT_EQ(with_page.status, 0) << with_page.err;
    EXPECT_EQ(with_page.err, "");
    EXPECT_EQ(with_page.out, plain.out);
    const std::string page = read_file(path("page.html"));
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_NE(page.find("valid trace: 46 lines"), std::string::npos);
    EXPECT_TRUE(page.ends_with("</html>\n"));
}

TEST_F(HtmlOption, InvalidTraceKeepsItsVerdictAndGetsAPageOfItsFault) {
    std::vector<std::string> lines = small_trace();
    lines[39] = "person 2 leaves terminal 1 by foot";
    RunResult plain = check({"3", "3", "2", "4"}, joined(lines));
    RunResult r = check({"--html", path("page.html"), "3", "3", "2", "4"}, joined(lines));
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(plain.status, 1);
    EXPECT_EQ(r.out.rfind("line 40: ", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
    const std::string page = read_file(path("page.html"));
    EXPECT_NE(page.find("<code id=\"fault-text\">person 2 leaves terminal 1 by foot</code>"),
              std::string::npos);
    // The lines after it were read to show them and to count them.
    EXPECT_NE(page.find("<th scope=\"row\">44</th><td><code>" + lines[43] + "</code>"),
              std::string::npos);
    EXPECT_NE(page.find("The trace has 46 lines: 6 lines come after the faulty one."),
              std::string::npos);
    EXPECT_NE(page.find("data-line=\"40\""), std::string::npos);
}

TEST_F(HtmlOption, EndlessLineIsTheFaultShownOnThePage) {
    std::vector<std::string> lines = small_trace();
    lines[2] = std::string(100000, '<');
    RunResult r = check({"--html", path("page.html"), "3", "3", "2", "4"}, joined(lines));
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    const std::string page = read_file(path("page.html"));
    EXPECT_NE(page.find("data-line=\"3\""), std::string::npos);
    EXPECT_NE(page.find("<code id=\"fault-text\">&lt;&lt;&lt;"), std::string::npos);
    EXPECT_NE(page.find("read no further"), std::string::npos);
    EXPECT_LT(page.size(), 100000u);
}

// After the fault the page reads on only to show and count the lines that
// follow. An input that never ends must not keep the checker: it stops
// within its limits, with the verdict and status of a run without --html.
TEST_F(HtmlOption, EndlessInputAfterTheFaultIsReadOnlySoFar) {
    const std::string input = "(echo garbage; yes 'person 0 stops' 2>/dev/null) | ";
    RunResult plain = run_program({"/bin/sh", "-c", input + BIKESHARE_CHECK_BIN " 3 3 2 4"}, 60s);
    RunResult r = run_program(
        {"/bin/sh", "-c", input + BIKESHARE_CHECK_BIN " --html " + path("page.html") + " 3 3 2 4"},
        60s);
    ASSERT_FALSE(r.timed_out) << "the checker kept reading after the fault";
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(r.out, "line 1: not a trace line: \"garbage\"\n");
    EXPECT_EQ(r.err, "");
    const std::string page = read_file(path("page.html"));
    EXPECT_TRUE(page.find("The trace goes on past line") != std::string::npos ||
                page.find("The trace goes on at least to line") != std::string::npos)
        << page.substr(page.find("id=\"trace-length\""), 400);
}

// An input that stays open and silent after the fault: the checker stops
// waiting for it.
TEST_F(HtmlOption, SilentInputAfterTheFaultIsNotWaitedFor) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    std::vector<std::string> lines = small_trace();
    lines[4] = "person 9 stops";
    const std::string text = joined(lines);
    std::atomic<bool> done{false};
    // The writer keeps the FIFO open, without writing more, until the
    // checker has ended.
    std::thread writer([&] {
        int fd = -1;
        while (fd < 0 && !done) {
            fd = open(path("fifo").c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0)
                std::this_thread::sleep_for(1ms);
        }
        if (fd < 0)
            return;
        EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        while (!done)
            std::this_thread::sleep_for(1ms);
        close(fd);
    });
    RunResult r = check({"--html", path("page.html"), "3", "3", "2", "4", path("fifo")});
    done = true;
    writer.join();
    ASSERT_FALSE(r.timed_out) << "the checker waited for the silent input";
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out.rfind("line 5: ", 0), 0u) << r.out;
    const std::string page = read_file(path("page.html"));
    EXPECT_NE(page.find("The trace goes on at least to line 46"), std::string::npos);
}

TEST_F(HtmlOption, ExistingPageIsReplaced) {
    std::ofstream(path("page.html")) << std::string(100000, 'x');
    RunResult r = check({"--html", path("page.html"), "3", "3", "2", "4"}, joined(small_trace()));
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0);
    const std::string page = read_file(path("page.html"));
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(page.find("xxxx"), std::string::npos);
}

struct BadPath {
    const char *name;
    std::string path; // "@" stands for the test's directory
    std::string reason;
};

void PrintTo(const BadPath &b, std::ostream *os) {
    *os << b.name;
}

class UnwritablePath : public HtmlOption, public testing::WithParamInterface<BadPath> {};

// The trace is a FIFO that nobody writes: opening it would block, so the
// refusal must come before the trace is even opened.
TEST_P(UnwritablePath, IsRefusedWithStatusTwoBeforeTheTraceIsRead) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    std::string page = GetParam().path;
    if (page.rfind("@", 0) == 0)
        page = dir_ + page.substr(1);
    RunResult r = check({"--html", page, "3", "3", "2", "4", path("fifo")});
    ASSERT_FALSE(r.timed_out) << "the checker opened the trace first";
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("bikeshare-check: cannot write the report to " + page + ": " +
                              GetParam().reason + "\n",
                          0),
              0u)
        << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnwritablePath,
    testing::Values(BadPath{"MissingDirectory", "@/no/such/dir/page.html",
                            "No such file or directory"},
                    BadPath{"Directory", "@", "Is a directory"},
                    BadPath{"UnderAFile", "/dev/null/page.html", "Not a directory"}),
    [](const testing::TestParamInfo<BadPath> &info) { return info.param.name; });

TEST_F(HtmlOption, PageThatIsTheTraceIsRefusedAndTheTraceKept) {
    const std::string text = joined(small_trace());
    std::ofstream(path("trace.txt")) << text;
    RunResult r = check({"--html", path("trace.txt"), "3", "3", "2", "4", path("trace.txt")});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("is the trace being read"), std::string::npos) << r.err;
    EXPECT_EQ(read_file(path("trace.txt")), text);
}

TEST_F(HtmlOption, UnreadableTraceLeavesNoNewPageAndAnOldOneUntouched) {
    RunResult r = check({"--html", path("page.html"), "3", "3", "2", "4", "/"});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot read /: Is a directory"), std::string::npos) << r.err;
    EXPECT_FALSE(exists(path("page.html")));

    std::ofstream(path("page.html")) << "old page";
    r = check({"--html", path("page.html"), "3", "3", "2", "4", "/"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(read_file(path("page.html")), "old page");
}

TEST_F(HtmlOption, WrongArgumentsLeaveNoPage) {
    RunResult r = check({"--html", path("page.html"), "3", "3", "2"});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("got 3 arguments"), std::string::npos) << r.err;
    EXPECT_FALSE(exists(path("page.html")));
}

TEST_F(HtmlOption, MissingPathIsAUsageError) {
    RunResult r = check({"--html"});
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("bikeshare-check: --html needs the PATH of the page to write\n", 0), 0u)
        << r.err;
}

} // namespace
