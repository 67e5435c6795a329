// bikeshare-check --html PATH as a user runs it: the page is written for
// valid and invalid traces alike, standard output and statuses stay as
// without it, and a PATH that cannot take the page is refused first. The
// option may stand anywhere; PATH is opened only once the arguments are
// known good, and without waiting for a FIFO's reader. Reading on after
// a fault stays bounded.
#include "checker_run.h"
#include "page_files.h"
#include "small_trace.h"
#include "trace_generator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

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
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const char *name) const { return dir_ + "/" + name; }
    // The hand-written trace of `3 3 2 4`, as the file trace.txt.
    std::string trace_file() const {
        std::ofstream(path("trace.txt")) << joined(small_trace());
        return path("trace.txt");
    }
    // `text` with each "@" replaced by the test's directory.
    std::string here(std::string text) const {
        for (std::size_t at; (at = text.find('@')) != std::string::npos;)
            text.replace(at, 1, dir_);
        return text;
    }
    // Runs `command` in sh, "@" in it standing for the test's directory.
    RunResult shell(const std::string &command, const std::string &input = "") const {
        using namespace std::chrono_literals;
        return run_program({"/bin/sh", "-c", here(command)}, 20s, input);
    }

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

TEST_F(HtmlOption, AfterTheNumbersWorksAsBeforeThem) {
    const std::string trace = trace_file();
    RunResult before = check({"--html", path("before.html"), "3", "3", "2", "4", trace});
    RunResult after = check({"3", "3", "2", "4", "--html", path("after.html"), trace});
    ASSERT_TRUE(before.exited && after.exited);
    EXPECT_EQ(before.status, 0) << before.err;
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.out, before.out);
    const std::string page = read_file(path("before.html"));
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(read_file(path("after.html")), page);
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
    EXPECT_EQ(r.out, "line 1: not a trace line: \"garbage\"; decided exactly: this is the first "
                     "line no run prints\n");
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

// The page may share no file with the trace or the verdict: in a regular
// file the two would write over each other from offset 0, through a pipe
// the page would run into the verdict, or into the trace the checker is
// still reading (where it never saw the end, and waited for ever).
struct SharedFile {
    const char *name;
    const char *command; // "@" is the test's directory, the trace in it
    bool fed_on_input;   // the trace comes on standard input
    const char *says;
};

void PrintTo(const SharedFile &s, std::ostream *os) {
    *os << s.name;
}

class PageSharingAFile : public HtmlOption, public testing::WithParamInterface<SharedFile> {};

TEST_P(PageSharingAFile, IsRefusedWithStatusTwo) {
    const SharedFile &c = GetParam();
    const std::string trace = trace_file();
    RunResult r = shell(c.command, c.fed_on_input ? read_file(trace) : "");
    ASSERT_FALSE(r.timed_out) << "the checker waited on its own page";
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("bikeshare-check: " + here(c.says), 0), 0u) << r.err;
    if (exists(path("out.txt"))) {
        EXPECT_EQ(read_file(path("out.txt")), "");
    }
    EXPECT_EQ(read_file(trace), joined(small_trace()));
}

INSTANTIATE_TEST_SUITE_P(
    Table, PageSharingAFile,
    testing::Values(
        SharedFile{"FileStandardOutputWrites",
                   "exec " BIKESHARE_CHECK_BIN " --html @/out.txt 3 3 2 4 @/trace.txt >@/out.txt",
                   false, "the report @/out.txt is standard output too"},
        SharedFile{"DevStdoutIntoAFile",
                   "exec " BIKESHARE_CHECK_BIN " --html /dev/stdout 3 3 2 4 @/trace.txt >@/out.txt",
                   false, "the report /dev/stdout is standard output too"},
        SharedFile{"DevStdoutIntoAPipe",
                   "exec " BIKESHARE_CHECK_BIN " --html /dev/stdout 3 3 2 4 @/trace.txt", false,
                   "the report /dev/stdout is standard output too"},
        SharedFile{"DevStdinFromAPipe", "exec " BIKESHARE_CHECK_BIN " --html /dev/stdin 3 3 2 4",
                   true, "the report /dev/stdin is the trace being read"}),
    [](const testing::TestParamInfo<SharedFile> &info) { return info.param.name; });

TEST_F(HtmlOption, FifoWithoutReaderIsRefusedAtOnce) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    RunResult r = check({"--html", path("fifo"), "3", "3", "2", "4", trace_file()});
    ASSERT_FALSE(r.timed_out) << "the checker waited for a reader";
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("bikeshare-check: cannot write the report to " + path("fifo") +
                              ": No such device or address (a FIFO that no process reads)\n",
                          0),
              0u)
        << r.err;
}

// The arguments are refused before PATH is opened: a FIFO nobody reads
// would otherwise be waited on, or refused for the wrong reason.
struct EarlyRefusal {
    const char *name;
    std::vector<std::string> numbers;
    const char *says;
};

void PrintTo(const EarlyRefusal &e, std::ostream *os) {
    *os << e.name;
}

class ArgumentsBeforePath : public HtmlOption, public testing::WithParamInterface<EarlyRefusal> {};

TEST_P(ArgumentsBeforePath, AreRefusedFirst) {
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    std::vector<std::string> args{"--html", path("fifo")};
    args.insert(args.end(), GetParam().numbers.begin(), GetParam().numbers.end());
    RunResult r = check(args);
    ASSERT_FALSE(r.timed_out) << "the checker opened PATH first";
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind(std::string("bikeshare-check: ") + GetParam().says, 0), 0u) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ArgumentsBeforePath,
    testing::Values(EarlyRefusal{"WrongCount", {"3", "3", "2"}, "expected 4 numbers"},
                    EarlyRefusal{"NotANumber", {"x", "3", "2", "4"}, "TERMINALS must be"}),
    [](const testing::TestParamInfo<EarlyRefusal> &info) { return info.param.name; });

// Opened without waiting, then written as any file: a FIFO whose reader is
// slower than the checker still gets the whole page, more than a pipe holds.
TEST_F(HtmlOption, FifoWithAReaderGetsTheWholePage) {
    const tracecheck::Params params{60, 300, 10, 10};
    std::ofstream(path("trace.txt")) << generate_trace(params);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    // fd 3 holds the FIFO open both ways, so that neither cat's open nor the
    // checker's waits for the other; once fd 3 is closed after the checker,
    // cat sees the end of the page.
    RunResult r = shell("exec 3<>@/fifo; cat <@/fifo >@/page.html 3>&- & "
                        "" BIKESHARE_CHECK_BIN " --html @/fifo 60 300 10 10 @/trace.txt 3>&- "
                        ">/dev/null; rc=$?; exec 3>&-; wait; exit $rc");
    ASSERT_FALSE(r.timed_out);
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string page = read_file(path("page.html"));
    EXPECT_GT(page.size(), 65536u) << "the page fits a pipe: this shows nothing";
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_TRUE(page.ends_with("</html>\n"));
}

// With standard output closed, the page must not take its place: the
// verdict then cannot be written, and the page stays whole.
TEST_F(HtmlOption, ClosedStandardOutputDoesNotBecomeThePage) {
    trace_file();
    RunResult r = shell("exec " BIKESHARE_CHECK_BIN " --html @/page.html 3 3 2 4 @/trace.txt >&-");
    ASSERT_TRUE(r.exited);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(
        r.err,
        "bikeshare-check: cannot write the verdict to standard output: Bad file descriptor\n");
    const std::string page = read_file(path("page.html"));
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_TRUE(page.ends_with("</html>\n"));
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
