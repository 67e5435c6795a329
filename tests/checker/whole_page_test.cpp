// The --html page is written whole or not at all: a page that cannot be
// finished (a full disk, a write error) or a checker stopped by a signal
// leaves a file that was there byte for byte as it was, and no new or
// temporary file beside it. A page that is finished replaces the file the
// path leads to, keeping what a user set on it: a symbolic link stays a
// link, the file keeps its mode and owner.
#include "checker_run.h"
#include "page_files.h"
#include "small_trace.h"
#include "trace_generator.h"
#include "whole_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The names in a directory, sorted.
std::vector<std::string> names_in(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// An old page, which only a finished new page may replace.
const std::string kOldPage = "<!DOCTYPE html>\n<p>the page of an earlier run</p>\n</html>\n";

// A fresh directory for one test's files, removed afterwards; the page's
// directory holds nothing else, so that any file left in it shows.
class WholePage : public testing::Test {
  protected:
    void SetUp() override {
        char dir[] = "/tmp/bikeshare-whole-page-XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        ASSERT_EQ(mkdir(pages().c_str(), 0700), 0);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const std::string &name) const { return dir_ + "/" + name; }
    std::string pages() const { return dir_ + "/pages"; }
    std::string page(const std::string &name = "page.html") const { return pages() + "/" + name; }
    std::string trace_file() const {
        std::ofstream(path("trace.txt")) << joined(small_trace());
        return path("trace.txt");
    }
    RunResult shell(const std::string &command) const {
        return run_program({"/bin/sh", "-c", command}, 60s);
    }
    std::string dir_;
};

// The module itself: whatever ends a WholeFile before its rename removes
// its new file, and leaves the target as it was.
TEST_F(WholePage, FailedCommitRemovesTheNewFileAndKeepsTheTarget) {
    std::ofstream(page()) << kOldPage;
    struct stat old;
    ASSERT_EQ(stat(page().c_str(), &old), 0);
    tracecheck::WholeFile file;
    int reason = 0;
    ASSERT_TRUE(file.create(page(), &old, &reason)) << std::strerror(reason);
    EXPECT_EQ(names_in(pages()).size(), 2u) << "no new file beside the target";
    // A file-size limit makes the write fail with EFBIG (SIGXFSZ ignored).
    struct rlimit was;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
    struct sigaction ignore {
    }, had{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGXFSZ, &ignore, &had), 0);
    struct rlimit small = was;
    small.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool committed = file.commit(std::string(100000, 'x'), &reason);
    setrlimit(RLIMIT_FSIZE, &was);
    sigaction(SIGXFSZ, &had, nullptr);
    EXPECT_FALSE(committed);
    EXPECT_EQ(reason, EFBIG);
    EXPECT_EQ(read_file(page()), kOldPage);
    EXPECT_EQ(names_in(pages()), std::vector<std::string>{"page.html"});
}

TEST_F(WholePage, WholeFileGivenUpLeavesNothing) {
    int reason = 0;
    {
        tracecheck::WholeFile file;
        ASSERT_TRUE(file.create(page(), nullptr, &reason)) << std::strerror(reason);
        EXPECT_EQ(names_in(pages()).size(), 1u);
    }
    EXPECT_EQ(names_in(pages()), std::vector<std::string>{}) << "the destructor left the new file";
    tracecheck::WholeFile file;
    ASSERT_TRUE(file.create(page(), nullptr, &reason)) << std::strerror(reason);
    file.discard();
    EXPECT_EQ(names_in(pages()), std::vector<std::string>{}) << "discard() left the new file";
    ASSERT_TRUE(file.create(page(), nullptr, &reason)) << std::strerror(reason);
    ASSERT_TRUE(file.commit("whole\n", &reason)) << std::strerror(reason);
    EXPECT_EQ(names_in(pages()), std::vector<std::string>{"page.html"});
    EXPECT_EQ(read_file(page()), "whole\n");
}

// Write errors, each made where it can be made: a file-size limit
// (RLIMIT_FSIZE, the checker then meets EFBIG) works for any user; a full
// disk needs a small filesystem of its own, mounted as root in a mount
// namespace of the test's own.
struct Failure {
    const char *name;
    bool old_page; // a page is there before
};

void PrintTo(const Failure &f, std::ostream *os) {
    *os << f.name;
}

class FailedWrite : public WholePage, public testing::WithParamInterface<Failure> {};

TEST_P(FailedWrite, FileSizeLimitLeavesTheOldPageAndNoOtherFile) {
    if (GetParam().old_page)
        std::ofstream(page()) << kOldPage;
    const std::string trace = trace_file();
    ASSERT_EQ(access("/usr/bin/prlimit", X_OK), 0)
        << "no /usr/bin/prlimit to set RLIMIT_FSIZE; tests/install-tools.sh installs it (Debian "
           "package util-linux)";
    // Well below the page's size, and above the old one's.
    RunResult r = run_program({"/usr/bin/prlimit", "--fsize=4096", BIKESHARE_CHECK_BIN, "--html",
                               page(), "3", "3", "2", "4", trace},
                              60s);
    ASSERT_TRUE(r.exited) << "signal " << r.signal << ": " << r.err;
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(
        r.err.rfind("bikeshare-check: cannot write the report to " + page() + ": File too large\n",
                    0),
        0u)
        << r.err;
    if (GetParam().old_page) {
        EXPECT_EQ(read_file(page()), kOldPage);
        EXPECT_EQ(names_in(pages()), std::vector<std::string>{"page.html"});
    } else {
        EXPECT_EQ(names_in(pages()), std::vector<std::string>{});
    }
}

// The reproduction: a tmpfs of 64 KB holding an old page, and a
// page larger than what is free.
TEST_P(FailedWrite, FullDiskLeavesTheOldPageAndNoOtherFile) {
    RunResult probe = run_program(
        {"/usr/bin/unshare", "-m", "/bin/sh", "-c", "mount -t tmpfs -o size=64k tmpfs " + pages()},
        20s);
    if (!probe.exited || probe.status != 0)
        GTEST_SKIP()
            << "a full disk needs a small tmpfs, and this user cannot mount one in a mount "
               "namespace of its own (unshare -m, as root): "
            << probe.err
            << "; FileSizeLimitLeavesTheOldPageAndNoOtherFile covers the same write "
               "error for any user";
    std::ofstream(path("trace.txt")) << generate_trace({60, 300, 10, 10});
    std::ofstream(path("old.html")) << kOldPage;
    const std::string old = GetParam().old_page ? "cp " + path("old.html") + " " + page() : "true";
    // Inside the namespace: the tmpfs, the old page on it, the check; then
    // what is left on the tmpfs, copied out before the namespace ends.
    RunResult r = shell("exec /usr/bin/unshare -m /bin/sh -c '"
                        "mount -t tmpfs -o size=64k tmpfs " +
                        pages() + " && " + old + " && { " BIKESHARE_CHECK_BIN " --html " + page() +
                        " 60 300 10 10 " + path("trace.txt") + " 2>" + path("err") + "; echo $? >" +
                        path("status") + "; ls -A " + pages() + " >" + path("left") + "; cat " +
                        page() + " >" + path("after.html") + " 2>/dev/null; true; }'");
    ASSERT_TRUE(r.exited && r.status == 0) << r.err;
    EXPECT_EQ(read_file(path("status")), "2\n");
    EXPECT_EQ(read_file(path("err"))
                  .rfind("bikeshare-check: cannot write the report to " + page() +
                             ": No space left on device\n",
                         0),
              0u)
        << read_file(path("err"));
    if (GetParam().old_page) {
        EXPECT_EQ(read_file(path("after.html")), kOldPage);
        EXPECT_EQ(read_file(path("left")), "page.html\n");
    } else {
        EXPECT_EQ(read_file(path("left")), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, FailedWrite,
                         testing::Values(Failure{"OverAnOldPage", true},
                                         Failure{"ForANewPage", false}),
                         [](const testing::TestParamInfo<Failure> &info) {
                             return info.param.name;
                         });

// The checker started on `page` with its trace coming through a pipe, fed
// the trace's first ten lines, and left once it has read them: by then
// the page's file has been made, and the pipe stays open.
struct Reading {
    pid_t pid = -1;
    int feed = -1; // the pipe's write end
};

Reading start_reading(const std::string &page) {
    Reading reading;
    // Close-on-exec: the checker must hold no write end, or it never sees
    // the trace end.
    int feed[2];
    if (pipe2(feed, O_CLOEXEC) != 0)
        return reading;
    const int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const char *const argv[] = {
        BIKESHARE_CHECK_BIN, "--html", page.c_str(), "3", "3", "2", "4", nullptr};
    // The pipe's read end as standard input, for the child only.
    const int saved_in = dup(STDIN_FILENO);
    dup2(feed[0], STDIN_FILENO);
    const int spawned = spawn_with_output(argv, devnull, devnull, &reading.pid);
    dup2(saved_in, STDIN_FILENO);
    close(saved_in);
    close(feed[0]);
    close(devnull);
    reading.feed = feed[1];
    if (spawned != 0) {
        reading.pid = -1;
        return reading;
    }
    std::string head;
    for (int k = 0; k < 10; ++k)
        head += small_trace()[k] + "\n";
    if (write(reading.feed, head.data(), head.size()) != static_cast<ssize_t>(head.size()))
        return reading;
    int unread = 1;
    for (int tries = 0; tries < 20000 && unread > 0; ++tries) {
        if (ioctl(reading.feed, FIONREAD, &unread) != 0)
            break;
        if (unread > 0)
            std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(unread, 0) << "the checker never read its trace";
    return reading;
}

// The checker stopped while it reads its trace.
struct Stop {
    const char *name;
    int signal;
    bool old_page;
};

void PrintTo(const Stop &s, std::ostream *os) {
    *os << s.name;
}

class StoppedCheck : public WholePage, public testing::WithParamInterface<Stop> {};

TEST_P(StoppedCheck, LeavesTheOldPageAndNoOtherFile) {
    const Stop &c = GetParam();
    if (c.old_page)
        std::ofstream(page()) << kOldPage;
    Reading reading = start_reading(page());
    ASSERT_GT(reading.pid, 0);
    ASSERT_EQ(kill(reading.pid, c.signal), 0);
    int status = 0;
    ASSERT_EQ(waitpid(reading.pid, &status, 0), reading.pid);
    close(reading.feed);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal)
        << "status " << status << ": it must end as the signal ends it";
    if (c.old_page) {
        EXPECT_EQ(read_file(page()), kOldPage);
        EXPECT_EQ(names_in(pages()), std::vector<std::string>{"page.html"});
    } else {
        EXPECT_EQ(names_in(pages()), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StoppedCheck,
                         testing::Values(Stop{"InterruptOverAnOldPage", SIGINT, true},
                                         Stop{"InterruptForANewPage", SIGINT, false},
                                         Stop{"TerminateOverAnOldPage", SIGTERM, true},
                                         Stop{"TerminateForANewPage", SIGTERM, false},
                                         Stop{"HangUpOverAnOldPage", SIGHUP, true},
                                         Stop{"HangUpForANewPage", SIGHUP, false},
                                         Stop{"BrokenPipeOverAnOldPage", SIGPIPE, true},
                                         Stop{"BrokenPipeForANewPage", SIGPIPE, false}),
                         [](const testing::TestParamInfo<Stop> &info) { return info.param.name; });

// A signal ignored from the start (nohup's SIGHUP) stays ignored: the
// check goes on, and the page is written.
TEST_F(WholePage, IgnoredHangUpStaysIgnored) {
    struct sigaction ignore {
    }, was{};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(sigaction(SIGHUP, &ignore, &was), 0);
    Reading reading = start_reading(page());
    sigaction(SIGHUP, &was, nullptr);
    ASSERT_GT(reading.pid, 0);
    ASSERT_EQ(kill(reading.pid, SIGHUP), 0);
    std::string rest;
    for (std::size_t k = 10; k < small_trace().size(); ++k)
        rest += small_trace()[k] + "\n";
    EXPECT_EQ(write(reading.feed, rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    close(reading.feed);
    int status = 0;
    ASSERT_EQ(waitpid(reading.pid, &status, 0), reading.pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(is_page(read_file(page())));
    EXPECT_EQ(names_in(pages()), std::vector<std::string>{"page.html"});
}

// What a finished page replaces.
TEST_F(WholePage, SymbolicLinkStaysAndTheFileItLeadsToIsReplaced) {
    ASSERT_EQ(mkdir(path("site").c_str(), 0700), 0);
    std::ofstream(path("site/report.html")) << kOldPage;
    ASSERT_EQ(symlink("../site/report.html", page().c_str()), 0);
    RunResult r = check({"--html", page(), "3", "3", "2", "4", trace_file()});
    ASSERT_TRUE(r.exited);
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st;
    ASSERT_EQ(lstat(page().c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced by a file";
    EXPECT_TRUE(is_page(read_file(path("site/report.html"))));
    EXPECT_EQ(names_in(path("site")), std::vector<std::string>{"report.html"});
    EXPECT_EQ(names_in(pages()), std::vector<std::string>{"page.html"});
}

TEST_F(WholePage, LinkToNothingYetMakesTheFileItNames) {
    ASSERT_EQ(mkdir(path("site").c_str(), 0700), 0);
    ASSERT_EQ(symlink(path("site/report.html").c_str(), page().c_str()), 0);
    RunResult r = check({"--html", page(), "3", "3", "2", "4", trace_file()});
    ASSERT_TRUE(r.exited);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(is_page(read_file(path("site/report.html"))));
    EXPECT_EQ(names_in(path("site")), std::vector<std::string>{"report.html"});
}

TEST_F(WholePage, ReplacedFileKeepsItsModeAndOwner) {
    std::ofstream(page()) << kOldPage;
    ASSERT_EQ(chmod(page().c_str(), 0640), 0);
    // Another user's file, where this user may give one away (root, as CI
    // runs); this user's own otherwise.
    if (geteuid() == 0) {
        ASSERT_EQ(chown(page().c_str(), 65534, 65534), 0);
    }
    struct stat before;
    ASSERT_EQ(stat(page().c_str(), &before), 0);
    RunResult r = check({"--html", page(), "3", "3", "2", "4", trace_file()});
    ASSERT_TRUE(r.exited);
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat after;
    ASSERT_EQ(stat(page().c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "written in place, not replaced";
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_TRUE(is_page(read_file(page())));
}

TEST_F(WholePage, NewPageTakesTheUmask) {
    RunResult r = shell("umask 027; exec " BIKESHARE_CHECK_BIN " --html " + page() + " 3 3 2 4 " +
                        trace_file());
    ASSERT_TRUE(r.exited);
    ASSERT_EQ(r.status, 0) << r.err;
    struct stat st;
    ASSERT_EQ(stat(page().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Another name of the old file (a hard link) keeps the old page: the new
// page is a new file under the name given.
TEST_F(WholePage, HardLinkKeepsTheOldPage) {
    std::ofstream(page()) << kOldPage;
    ASSERT_EQ(link(page().c_str(), path("other-name.html").c_str()), 0);
    RunResult r = check({"--html", page(), "3", "3", "2", "4", trace_file()});
    ASSERT_TRUE(r.exited);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(is_page(read_file(page())));
    EXPECT_EQ(read_file(path("other-name.html")), kOldPage);
}

} // namespace
