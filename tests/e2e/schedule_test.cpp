// The chaos build's scheduler on the built program
// (src/schedule/scheduler.h): a recorded run replays byte for byte, and a
// schedule file that does not fit is refused before any line, with the
// place where it stops fitting. A plain build reads no such variable.
#include "run_program.h"
#include "scheduled_run.h"
#include "scratch_dir.h"
#include "trace_proof.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

#ifdef BIKESHARE_CHAOS

fs::path scratch(const std::string &name) {
    return scratch_dir::fresh(name);
}

// The temporary stream is destroyed at the end of the statement, so the file is flushed and closed
// before the function returns and a program started next reads the whole text. Binary mode keeps
// the bytes as given, which matters for an edit that ends without a newline.
void write_text(const fs::path &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The decision lines of a schedule file, without its header and comments.
std::vector<std::string> decisions_of(const std::string &text) {
    // Decisions are told apart by their first character alone: they begin with their number, while
    // the header, the run line and the end line begin with a letter. The test for an empty line
    // must come first, since the next one reads line[0].
    std::vector<std::string> out;
    for (const std::string &line : split_lines(text))
        if (!line.empty() && line[0] >= '0' && line[0] <= '9')
            out.push_back(line);
    return out;
}

// The four numbers stay as text in command-line order, TERMINALS PERSONS TRIPS SLOTS, so the same
// value serves as the program's arguments and, through params_of, as the checker's parameters.
struct Network {
    std::vector<std::string> args;
};

void PrintTo(const Network &n, std::ostream *os) {
    for (const std::string &a : n.args)
        *os << a << ' ';
}

// Needs at least four arguments. std::stoi takes a sign, so the network 2 1 -2 2 gives the checker
// -2 trips, as the program gets it.
tracecheck::Params params_of(const Network &n) {
    return {std::stoi(n.args[0]), std::stoi(n.args[1]), std::stoi(n.args[2]), std::stoi(n.args[3])};
}

class RecordedRun : public testing::TestWithParam<Network> {};

// Each recorded run is a valid run of the program, and replaying its file
// prints its trace again, byte for byte, taking the same decisions.
TEST_P(RecordedRun, ReplaysByteForByte) {
    const Network &n = GetParam();
    const fs::path dir = scratch("recorded");
    for (int k = 0; k < 3; ++k) {
        // The round number keeps the files of the three rounds apart in the one directory: round 0
        // records run-0.schedule and its replay writes again-0.schedule.
        const fs::path file = dir / ("run-" + std::to_string(k) + ".schedule");
        const fs::path again = dir / ("again-" + std::to_string(k) + ".schedule");
        const RunResult rec = run_scheduled(BIKESHARE_BIN, "record:" + file.string(), n.args);
        ASSERT_TRUE(rec.exited) << "killed by signal " << rec.signal;
        // A failed or invalid recording ends the test here, since replaying it would prove
        // nothing.
        ASSERT_EQ(rec.status, 0) << rec.err;
        ASSERT_EQ(trace_violation(params_of(n), rec.out), "");

        // The replay records as well, into a second file. Equal output alone could hide threads
        // that took other turns between two lines; comparing the two files shows these too.
        const RunResult rep = run_scheduled(
            BIKESHARE_BIN, "replay:" + file.string() + ",record:" + again.string(), n.args);
        ASSERT_TRUE(rep.exited) << "killed by signal " << rep.signal;
        EXPECT_EQ(rep.status, 0);
        EXPECT_EQ(rep.err, "");
        EXPECT_EQ(rep.out, rec.out) << "replayed from " << file;
        // Just the decision lines are compared, so a difference in the header or in comments does
        // not count.
        EXPECT_EQ(decisions_of(read_text(again)), decisions_of(read_text(file)));
        // The newlines on both sides make this match a whole line, the one that closes the file of
        // a run that came to its end.
        EXPECT_NE(read_text(file).find("\nend completed\n"), std::string::npos);
    }
}

// Besides ordinary networks these cover a run with no persons (2 0 1 3), one with no trips (2 3 0
// 4) and one with negative trips (2 1 -2 2).
INSTANTIATE_TEST_SUITE_P(
    Networks, RecordedRun,
    testing::Values(Network{{"2", "2", "1", "2"}}, Network{{"3", "6", "3", "3"}},
                    Network{{"5", "10", "3", "6"}}, Network{{"2", "0", "1", "3"}},
                    Network{{"2", "3", "0", "4"}}, Network{{"2", "1", "-2", "2"}}));

// Writes are real: a reader that does not read for a while holds up the
// thread that writes, and with it the run, which then goes on. The trace
// is larger than a pipe holds, so the writer waits in write().
TEST(ScheduledRun, AReaderThatStallsIsNoDeadlock) {
    const fs::path dir = scratch("stalled");
    // argv below holds a pointer into this string, so it must be a named variable that lives until
    // the program has been spawned.
    const std::string setting = "BIKESHARE_SCHEDULE=record:" + (dir / "run.schedule").string();
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    // env sets the schedule for the child alone and takes BIKESHARE_CHAOS out of its environment:
    // a run with both variables set is refused, so a value inherited from the caller would spoil
    // the test.
    const char *const argv[] = {"/usr/bin/env",
                                "-u",
                                "BIKESHARE_CHAOS",
                                setting.c_str(),
                                BIKESHARE_BIN,
                                "10",
                                "40",
                                "10",
                                "4",
                                nullptr};
    pid_t pid = 0;
    const int rc = spawn_with_output(argv, out[1], -1, &pid);
    ASSERT_EQ(rc, 0) << std::strerror(rc);
    // The parent's copy of the write end must go before reading starts: while it is open, the pipe
    // never reports its end and read_to_end would wait for ever.
    close(out[1]);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::string trace;
    int read_error = 0;
    ASSERT_TRUE(read_to_end(out[0], &trace, &read_error)) << std::strerror(read_error);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // 65536 bytes is the usual capacity of a Linux pipe. A trace no longer than that could fit
    // while nobody reads, and the writer would never have been held up.
    EXPECT_GT(trace.size(), 65536u);
    EXPECT_EQ(trace_violation(tracecheck::Params{10, 40, 10, 4}, trace), "");
    EXPECT_NE(read_text(dir / "run.schedule").find("\nend completed\n"), std::string::npos);
}

// A replay file for 2 2 1 2: the round-robin run, which is the same every
// time, recorded.
struct Base {
    fs::path file;
    std::string text;
    std::vector<std::string> lines; // the file's lines
};

Base round_robin_file(const fs::path &dir) {
    Base b;
    b.file = dir / "round-robin.schedule";
    b.text = record_round_robin(BIKESHARE_BIN, dir, {"2", "2", "1", "2"});
    // A fatal assertion cannot be used in a function that returns a value, so a failed recording
    // is only noted here; the caller checks the number of lines before it edits them.
    EXPECT_NE(b.text, "") << "the round-robin run of 2 2 1 2 failed";
    b.lines = split_lines(b.text);
    return b;
}

// Puts a newline after each line, the last included. An edit that needs a cut last line has to
// append that piece itself.
std::string joined(const std::vector<std::string> &lines) {
    std::string out;
    for (const std::string &l : lines)
        out += l + "\n";
    return out;
}

// The index in `lines` of decision `n`.
std::size_t line_of(const std::vector<std::string> &lines, int n) {
    // The space after the number keeps decision 1 from matching decision 10 or 11, and the search
    // below accepts a match at the line's start only.
    const std::string head = std::to_string(n) + " ";
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k].rfind(head, 0) == 0)
            return k;
    ADD_FAILURE() << "no decision " << n;
    // The failure above is not fatal, so an index is still returned; 0 is valid for any file that
    // is not empty.
    return 0;
}

// In a decision line, word 0 is the number, word 1 the thread, word 2 its step and, for a wait,
// word 3 the semaphore.
std::vector<std::string> words(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;)
        w.push_back(s);
    return w;
}

// Takes the set of runnable threads with its braces, up to the end of the line. The line must have
// a brace: without one, substr throws.
std::string runnable_of(const std::string &line) {
    return line.substr(line.find('{'));
}

// An edit of the round-robin file and the message it must give: the file's
// text after the edit, and the message with FILE for the file's path.
struct Edit {
    const char *name;
    // Returns the edited text and stores the expected message. The base is const, so each edit
    // changes its own copy of the lines, and most take the numbers in their message from the
    // recording itself.
    std::function<std::string(const Base &, std::string *message)> apply;
};

void PrintTo(const Edit &e, std::ostream *os) {
    *os << e.name;
}

// Opens the messages for files that can be read but disagree with the run. Errors in the file's
// own form begin with FILE instead.
const std::string kMisfit = "the schedule FILE does not fit this run: ";

// Each edit spoils one thing and leaves the rest as recorded, so that the message can only come
// from that change.
const Edit kEdits[] = {
    {"cut before its end line",
     [](const Base &b, std::string *m) {
         std::vector<std::string> l = b.lines;
         l.pop_back();
         *m = "FILE ends after line " + std::to_string(l.size()) +
              " without its end line: the file is cut";
         return joined(l);
     }},
    {"cut within a line",
     [](const Base &b, std::string *m) {
         // line_of counts from 0 and the messages count from 1, hence the + 1 here and in the
         // other edits that name a file line.
         const std::size_t at = line_of(b.lines, 20);
         *m = "FILE line " + std::to_string(at + 1) + ": the line has no newline: the file is cut";
         std::vector<std::string> l(b.lines.begin(), b.lines.begin() + static_cast<long>(at));
         // Keeps five characters of decision 20, its number, the space and two more, and adds no
         // newline; the missing newline is what the message reports.
         return joined(l) + b.lines[at].substr(0, 5);
     }},
    {"another network",
     [](const Base &b, std::string *m) {
         std::vector<std::string> l = b.lines;
         // The second line names the network. Only SLOTS changes, from 2 to 3, so a single
         // differing number must be enough for a refusal.
         l[1] = "run 2 2 1 3";
         *m = kMisfit + "it is for bikeshare 2 2 1 3, not bikeshare 2 2 1 2";
         return joined(l);
     }},
    {"another version",
     [](const Base &b, std::string *m) {
         std::vector<std::string> l = b.lines;
         l[0] = "bikeshare-schedule 2";
         *m = "FILE is a schedule of version \"2\"; this program reads version 1";
         return joined(l);
     }},
    {"no schedule at all",
     [](const Base &, std::string *m) {
         *m = "FILE is not a schedule: its first line must be \"bikeshare-schedule 1\"";
         return std::string("(GET) person 0 starts from terminal 1\n");
     }},
    {"a person before it has started",
     [](const Base &b, std::string *m) {
         std::vector<std::string> l = b.lines;
         // The line gives a thread but no step and no runnable set, so the thread itself is the
         // only thing that can be refused.
         l[line_of(l, 1)] = "1 p1";
         *m = kMisfit + "decision 1: p1 has not started";
         return joined(l);
     }},
    {"a thread at another step than the file says",
     [](const Base &b, std::string *m) {
         std::vector<std::string> l = b.lines;
         for (std::string &line : l)
             if (line.find(" p0 trace_reserve ") != std::string::npos) {
                 // The decision's number is read from the line found, so the edit does not depend
                 // on where p0 first reserves trace space. The runnable set is kept, which leaves
                 // the step as the only misfit.
                 const std::string n = words(line)[0];
                 line = n + " p0 usleep " + runnable_of(line);
                 *m = kMisfit + "decision " + n + ": p0 is at trace_reserve, not at usleep";
                 break;
             }
         return joined(l);
     }},
    {"a thread blocked on a semaphore",
     [](const Base &b, std::string *m) {
         // A person's wait that the run takes after some decisions at which
         // the person could not go on: the file gives it one of those.
         std::vector<std::string> l = b.lines;
         // Finds a wait at decision k, with w[1] the thread and w[3] the semaphore, then looks for
         // an earlier decision at which that thread was already stuck there.
         for (std::size_t k = 0; k < l.size(); ++k) {
             const std::vector<std::string> w = words(l[k]);
             if (w.size() < 4 || w[2] != "sem_wait")
                 continue;
             // Walks back from k - 1 over decisions of other threads. The waiting thread took no
             // step in between, so it stood at this same wait all along; its own previous
             // decision, or a line that is no decision, ends the walk.
             for (std::size_t j = k; j-- > 0;) {
                 const std::vector<std::string> v = words(l[j]);
                 if (v.size() < 2 || v[1] == w[1] || !(l[j][0] >= '0' && l[j][0] <= '9'))
                     break;
                 // A runnable set without the thread means it was blocked at that point. If p1
                 // waits at decision 15 and the set of decision 14 lacks p1, decision 14 is given
                 // to p1 and must be refused.
                 if (runnable_of(l[j]).find(w[1]) == std::string::npos) {
                     l[j] = v[0] + " " + w[1] + " sem_wait " + w[3];
                     *m = kMisfit + "decision " + v[0] + ": " + w[1] + " is blocked on " + w[3];
                     return joined(l);
                 }
             }
         }
         // Reached only if no wait in the run was ever blocked; the test then fails with this
         // reason instead of a puzzling mismatch of messages.
         ADD_FAILURE() << "no blocked wait in the round-robin run";
         return joined(l);
     }},
    {"the driver before the thread it joins has ended",
     [](const Base &b, std::string *m) {
         std::vector<std::string> l = b.lines;
         const std::size_t at = line_of(l, 5);
         // A fixed decision number is enough because the round-robin run is the same every time;
         // the truck is still running at decision 5.
         l[at] = "5 main join truck";
         *m = kMisfit + "decision 5: main waits to join truck";
         return joined(l);
     }},
    {"a draw out of its range",
     [](const Base &b, std::string *m) {
         std::vector<std::string> l = b.lines;
         const std::size_t at = line_of(l, 1);
         // The network has two terminals, so a drawn terminal lies between 1 and 2 and 9 is out of
         // range.
         l[at] = "1 main draw terminal 9";
         *m = kMisfit + "decision 1: main draws 1 to 2, not 9";
         return joined(l);
     }},
    {"other runnable threads",
     [](const Base &b, std::string *m) {
         std::vector<std::string> l = b.lines;
         const std::size_t at = line_of(l, 3);
         const std::string real = runnable_of(l[at]);
         // Thread and step stay as recorded and only the set in braces is replaced, so the
         // decision itself still fits the run.
         l[at] = l[at].substr(0, l[at].find('{')) + "{main}";
         *m = kMisfit + "decision 3: the runnable threads are " + real + ", not {main}";
         return joined(l);
     }},
    {"decisions the run does not take",
     [](const Base &b, std::string *m) {
         std::vector<std::string> l = b.lines;
         // The line before the end line is the last decision. The extra one goes between the two,
         // so the file still closes properly: after a last decision 40 comes 41.
         const int last = std::stoi(words(l[l.size() - 2])[0]);
         l.insert(l.end() - 1, std::to_string(last + 1) + " main");
         *m = kMisfit + "the run ends (completed) after decision " + std::to_string(last) +
              ", but the file goes on to decision " + std::to_string(last + 1);
         return joined(l);
     }},
    {"fewer decisions than the run takes",
     [](const Base &b, std::string *m) {
         std::vector<std::string> l = b.lines;
         const int last = std::stoi(words(l[l.size() - 2])[0]);
         // Removes the last decision but keeps the end line, so the file is well formed and merely
         // too short: if the run takes 40 decisions, the file stops after 39.
         l.erase(l.end() - 2);
         *m = kMisfit + "decision " + std::to_string(last) + ": the file ends after decision " +
              std::to_string(last - 1) + ", but the run goes on";
         return joined(l);
     }},
    {"a decision left out",
     [](const Base &b, std::string *m) {
         std::vector<std::string> l = b.lines;
         const std::size_t at = line_of(l, 10);
         // Decision 11 moves up into the place of decision 10, so the line reported is the one
         // where 10 stood.
         l.erase(l.begin() + static_cast<long>(at));
         *m = "FILE line " + std::to_string(at + 1) +
              ": decision 10 expected, not 11 (only a file that ends with \"then\" may leave "
              "decisions out)";
         return joined(l);
     }},
    {"a word that is no step",
     [](const Base &b, std::string *m) {
         std::vector<std::string> l = b.lines;
         const std::size_t at = line_of(l, 7);
         // An unknown step is an error of the file's form, so the message names the file line and
         // not decision 7.
         l[at] = "7 truck jump";
         *m = "FILE line " + std::to_string(at + 1) + ": \"jump\" is not a step";
         return joined(l);
     }},
};

class ScheduleRefusal : public testing::TestWithParam<Edit> {};

// Status 1, one message on standard error, and not a line of the trace.
TEST_P(ScheduleRefusal, NamesWhereTheFileStopsFittingBeforeAnyLine) {
    const fs::path dir = scratch("refusal");
    const Base b = round_robin_file(dir);
    // The edits index the second line and the line before the last without checks, so a failed
    // recording must stop the test before one is applied.
    ASSERT_GT(b.lines.size(), 20u);
    std::string message;
    const fs::path file = dir / "edited.schedule";
    write_text(file, GetParam().apply(b, &message));
    // The messages are written before the path is known. This replaces every FILE in them, so an
    // edit's message cannot use that word for anything else.
    message = std::regex_replace(message, std::regex("FILE"), file.string());
    const RunResult r =
        run_scheduled(BIKESHARE_BIN, "replay:" + file.string(), {"2", "2", "1", "2"});
    ASSERT_TRUE(r.exited) << "killed by signal " << r.signal;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "bikeshare: " + message + "\n");
}

INSTANTIATE_TEST_SUITE_P(Edits, ScheduleRefusal, testing::ValuesIn(kEdits),
                         [](const testing::TestParamInfo<Edit> &info) {
                             // GoogleTest does not take spaces in a test name, so "cut within a
                             // line" becomes cut_within_a_line. The names must still differ from
                             // each other after this.
                             std::string name;
                             for (char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

struct BadSetting {
    const char *setting;
    const char *chaos;
    const char *message;
};

void PrintTo(const BadSetting &s, std::ostream *os) {
    *os << s.setting;
}

class ScheduleSetting : public testing::TestWithParam<BadSetting> {};

TEST_P(ScheduleSetting, IsRefusedBeforeAnyLine) {
    const BadSetting &s = GetParam();
    const RunResult r = run_scheduled(BIKESHARE_BIN, s.setting, {"2", "2", "1", "2"}, s.chaos);
    ASSERT_TRUE(r.exited) << "killed by signal " << r.signal;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // Compared as it stands: the word FILE in these messages is the program's own text and no path
    // is put in its place.
    EXPECT_EQ(r.err, std::string("bikeshare: ") + s.message + "\n");
}

// The cases cover an unknown verb, a missing file name, a file that cannot be read, one that
// cannot be written, and both variables set. The last records to /dev/null, which can be written,
// so that only the clash of variables is left to refuse.
INSTANTIATE_TEST_SUITE_P(
    Values, ScheduleSetting,
    testing::Values(
        BadSetting{"play:x", "",
                   "BIKESHARE_SCHEDULE is \"play:x\": it must be record:FILE, replay:FILE or "
                   "replay:FILE,record:FILE"},
        BadSetting{"record:", "",
                   "BIKESHARE_SCHEDULE is \"record:\": it must be record:FILE, replay:FILE or "
                   "replay:FILE,record:FILE"},
        BadSetting{"replay:/nonexistent/x.schedule", "",
                   "cannot read the schedule /nonexistent/x.schedule: No such file or directory"},
        BadSetting{"record:/nonexistent/x.schedule", "",
                   "cannot write the schedule to /nonexistent/x.schedule: No such file or "
                   "directory"},
        BadSetting{"record:/dev/null", "3",
                   "BIKESHARE_CHAOS and BIKESHARE_SCHEDULE are both set: a scheduled run takes "
                   "no random pauses; unset one of them"}));

#else

// The plain program reads no schedule: not even one it could not use
// changes its run.
TEST(PlainBuild, IgnoresTheScheduleVariable) {
    // The chaos build refuses a schedule it cannot read, so a normal run with status 0, nothing on
    // standard error and a valid trace shows that the variable had no effect.
    const RunResult r = run_scheduled(BIKESHARE_BIN, "replay:/nonexistent", {"2", "3", "2", "4"});
    ASSERT_TRUE(r.exited) << "killed by signal " << r.signal;
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(trace_violation(tracecheck::Params{2, 3, 2, 4}, r.out), "");
}

#endif

} // namespace
