// The scheduler (src/schedule/scheduler.h) on threads of the test's own,
// driven through the hooks the program's threads call: every kind of wait
// it knows keeps a thread from being chosen, a state where no thread can go
// on is reported as a deadlock with each thread's wait, and the record of
// that run replays to the same deadlock. Each case runs in a child process
// (a death test): the scheduler ends the process it runs in. The program's
// own runs are in e2e/schedule_test.cpp.
#include "schedule_file.h"
#include "scheduler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <semaphore.h>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// Threads by the identities the program gives them: person k is k, the
// truck is the number of persons.
constexpr int kPersons = 2;
constexpr int kTruck = kPersons;

// Objects for the threads to wait on, named as the program names its own.
sem_t never_posted;
int the_lock;
std::uint32_t the_word;

// Named after the test, not the process: a threadsafe death test runs the
// test again in its child, which must find the same files.
std::string temp_file(const char *name) {
    return testing::TempDir() + "scheduler-" +
           testing::UnitTest::GetInstance()->current_test_info()->name() + "-" + name;
}

std::string read_text(const std::string &path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The run every case makes, under BIKESHARE_SCHEDULE=`setting`: the truck takes
// the lock and then waits on a semaphore no one posts; person 0 waits for
// the lock; person 1 sleeps on a futex word no one wakes; the driver joins
// the truck. With the round-robin policy the truck goes first, so that
// every kind of wait is left standing.
void run_to_deadlock(const std::string &setting) {
    const params run{2, kPersons, 1, 2};
    std::string err;
    if (!sched_configure(setting.c_str(), run, &err)) {
        std::fprintf(stderr, "%s\n", err.c_str());
        _exit(3);
    }
    sem_init(&never_posted, 0, 0);
    sched_name("never_posted", &never_posted, 0, 1);
    sched_name("the_lock", &the_lock, 0, 1);
    sched_name("the_word", &the_word, 0, 1);
    std::thread truck([] {
        sched_bind(kTruck);
        sched_point(chaos_step::lock, &the_lock);
        sched_point(chaos_step::sem_wait, &never_posted);
        sched_thread_end();
    });
    sched_started(kTruck);
    std::thread p0([] {
        sched_bind(0);
        sched_point(chaos_step::lock, &the_lock);
        sched_thread_end();
    });
    sched_started(0);
    std::thread p1([] {
        sched_bind(1);
        sched_point(chaos_step::load, &the_word);
        sched_futex_wait(&the_word, 0);
        sched_thread_end();
    });
    sched_started(1);
    sched_join(kTruck);
    // Never reached: the scheduler ends the process at the deadlock, or at
    // a decision that does not fit.
    _exit(4);
}

// `text` as a regular expression that matches it alone, for EXPECT_EXIT.
std::string quoted(const std::string &text) {
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            out += '\\';
        out += c;
    }
    return out;
}

class SchedulerDeadlock : public testing::Test {
  protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

const char *const kDeadlock =
    "bikeshare: deadlock at decision 3: no thread can take a step: main waits to join truck; "
    "truck is blocked on never_posted; p0 waits for the_lock, held by truck; p1 sleeps on "
    "the_word\n";

TEST_F(SchedulerDeadlock, IsReportedWithEveryThreadsWait) {
    const std::string prefix = temp_file("prefix"), record = temp_file("record");
    std::ofstream(prefix) << "bikeshare-schedule 1\nrun 2 2 1 2\nthen default\n";
    EXPECT_EXIT(run_to_deadlock("replay:" + prefix + ",record:" + record),
                testing::ExitedWithCode(1), quoted(kDeadlock));
    // The truck (its lock), then person 1 (its load, after which it sleeps):
    // two decisions, and the third finds no thread to give the step to.
    const std::string text = read_text(record);
    EXPECT_NE(text.find("\n1 truck lock the_lock {truck p0 p1}\n"
                        "2 p1 load the_word {p1}\n"
                        "end deadlock\n"),
              std::string::npos)
        << text;
    std::remove(prefix.c_str());
    std::remove(record.c_str());
}

TEST_F(SchedulerDeadlock, ItsRecordReplaysToTheSameDeadlock) {
    const std::string prefix = temp_file("prefix"), record = temp_file("record");
    std::ofstream(prefix) << "bikeshare-schedule 1\nrun 2 2 1 2\nthen default\n";
    EXPECT_EXIT(run_to_deadlock("replay:" + prefix + ",record:" + record),
                testing::ExitedWithCode(1), quoted(kDeadlock));
    EXPECT_EXIT(run_to_deadlock("replay:" + record), testing::ExitedWithCode(1), quoted(kDeadlock));
    std::remove(prefix.c_str());
    std::remove(record.c_str());
}

// A file that says the truck goes first but gives person 0 the lock first:
// at decision 2 the truck waits for a lock person 0 holds.
TEST_F(SchedulerDeadlock, AReplayThatGivesABlockedThreadTheStepIsRefused) {
    const std::string file = temp_file("misfit");
    std::ofstream(file) << "bikeshare-schedule 1\nrun 2 2 1 2\n1 p0 lock the_lock\n"
                           "2 truck lock the_lock\nend deadlock\n";
    EXPECT_EXIT(run_to_deadlock("replay:" + file), testing::ExitedWithCode(1),
                quoted("bikeshare: the schedule " + file +
                       " does not fit this run: decision 2: truck waits for the_lock, held by "
                       "p0\n"));
    std::remove(file.c_str());
}

} // namespace
