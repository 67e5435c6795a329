#include "scheduler.h"

#include "schedule_file.h"
#include "schedule_policy.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <semaphore.h>
#include <semaphore>
#include <sys/mman.h>
#include <sys/random.h>
#include <unistd.h>
#include <vector>

// DESIGN
//
// Each thread of the run has a record here and a semaphore of its own,
// `go`. The thread that runs holds the turn; every other thread waits on its
// `go`. At a decision the running thread picks the next one, posts that
// thread's `go` and waits on its own, so that exactly one thread runs, and
// each hand-over (a post, then a wait) orders everything the one did before
// everything the other does after. The records, the lock holders, the log
// and the replay's position are therefore touched only by the thread that
// holds the turn, and need no lock of their own. The one exception is a
// thread's start: a new thread runs its first lines while the driver holds
// the turn, so it reports its first point through `arrived`, on which the
// driver waits before it takes another step.

namespace {

enum class life { starting, alive, asleep, ended };

struct sched_thread {
    life state = life::starting;
    chaos_step step = chaos_step::trace_reserve;
    const void *object = nullptr; // what the step acts on
    int join_target = -1;         // for a join: the thread joined
    bool woken = false;           // asleep on a futex word, and woken since
    std::uint64_t asleep_since = 0;
    int locks_held = 0;
    std::binary_semaphore go{0};
};

struct name_entry {
    std::string format; // with one %d for the index, or none
    const char *base;
    std::size_t stride;
    std::size_t count;
};

struct lock_holder {
    const void *lock;
    int thread;
};

// Made once by sched_configure and never freed: threads still waiting on
// their `go` when the process exits must find it whole.
struct scheduler_state {
    params run{};
    int thread_count = 0;
    sched_thread *threads = nullptr;
    int current = kMainThread;
    std::uint64_t decisions = 0;
    std::uint64_t bound = kDefaultBound;
    std::uint64_t sleeps = 0;
    std::vector<lock_holder> holders;
    std::counting_semaphore<> arrived{0};

    // The file replayed, and where the replay stands in it.
    bool replaying = false;
    std::string replay_path;
    schedule_file file;
    std::size_t next = 0;
    const schedule_decision *taken = nullptr; // the file's decision just taken
    policy_state policy;

    // The record: every decision line before the last, then the last one
    // (`pending`, to which a draw adds its value) and its runnable threads.
    bool recording = false;
    std::string record_path;
    int record_fd = -1;
    bool record_written = false;
    std::string header;
    std::string log;
    std::string pending;
    std::string pending_tail;

    // A replay's trace, held in memory until the run is known to fit.
    int held_fd = -1;
    int real_stdout = -1;

    int (*stop)() = nullptr;
    bool finished = false;
};

// A record lists the runnable threads of each decision for runs of up to
// this many threads: a run of thousands of persons would write megabytes a
// decision.
constexpr int kMostThreadsShown = 64;

std::atomic<bool> active{false};
scheduler_state *S = nullptr;
// Names are registered as the network is made, scheduled run or not.
std::vector<name_entry> *names = nullptr;

thread_local int my_thread = -1;
thread_local bool arriving = false;

int thread_of_identity(int identity) {
    if (identity < 0)
        return kMainThread;
    if (identity == S->run.nbpersons)
        return kTruckThread;
    return kFirstPerson + identity;
}

std::string name_of(const void *object) {
    const char *p = static_cast<const char *>(object);
    if (names != nullptr)
        for (const name_entry &e : *names) {
            if (p < e.base || p >= e.base + (e.stride == 0 ? 1 : e.stride * e.count))
                continue;
            const std::size_t offset = static_cast<std::size_t>(p - e.base);
            if (e.stride != 0 && offset % e.stride != 0)
                continue;
            if (e.format.find("%d") == std::string::npos)
                return e.format;
            char text[96];
            std::snprintf(text, sizeof text, e.format.c_str(),
                          static_cast<int>(e.stride == 0 ? 0 : offset / e.stride));
            return text;
        }
    // The only futex words not named are the output ring's (futex_word.h).
    return "ring";
}

std::string label(const sched_thread &t) {
    std::string s = step_word(t.step);
    if (t.step == chaos_step::join)
        return s + " " + thread_name(t.join_target);
    if (step_has_object(t.step))
        s += " " + name_of(t.object);
    return s;
}

const lock_holder *holder_of(const void *lock) {
    for (const lock_holder &h : S->holders)
        if (h.lock == lock)
            return &h;
    return nullptr;
}

bool runnable(const sched_thread &t) {
    switch (t.state) {
    case life::starting:
    case life::ended:
        return false;
    case life::asleep:
        return t.woken;
    case life::alive:
        break;
    }
    switch (t.step) {
    case chaos_step::sem_wait: {
        int value = 0;
        sem_getvalue(static_cast<sem_t *>(const_cast<void *>(t.object)), &value);
        return value > 0;
    }
    case chaos_step::lock:
        return holder_of(t.object) == nullptr;
    case chaos_step::join:
        return S->threads[t.join_target].state == life::ended;
    default:
        return true;
    }
}

// Why a thread that is not runnable cannot take its step.
std::string why_blocked(const sched_thread &t) {
    if (t.state == life::starting)
        return "has not started";
    if (t.state == life::asleep)
        return "sleeps on " + name_of(t.object);
    switch (t.step) {
    case chaos_step::sem_wait:
        return "is blocked on " + name_of(t.object);
    case chaos_step::lock: {
        const lock_holder *h = holder_of(t.object);
        return "waits for " + name_of(t.object) + ", held by " + thread_name(h->thread);
    }
    case chaos_step::join:
        return "waits to join " + thread_name(t.join_target);
    default:
        return "cannot go on";
    }
}

std::string runnable_text(const std::vector<int> &ready) {
    std::string s = "{";
    for (int t : ready) {
        if (s.size() > 1)
            s += ' ';
        s += thread_name(t);
        const sched_thread &r = S->threads[t];
        if (r.state == life::alive && r.step == chaos_step::usleep)
            s += '~';
    }
    return s + "}";
}

bool write_all(int fd, const char *data, std::size_t len) {
    while (len > 0) {
        const ssize_t n = write(fd, data, len);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        len -= static_cast<std::size_t>(n);
    }
    return true;
}

// Writes the record once, ending with `outcome`; async-signal-safe but for
// the strings it reads. Returns 0 or the errno of the failure.
int write_record(const char *outcome) {
    if (!S->recording || S->record_written)
        return 0;
    S->record_written = true;
    const char *end = "end ";
    bool ok = write_all(S->record_fd, S->header.data(), S->header.size()) &&
              write_all(S->record_fd, S->log.data(), S->log.size());
    if (ok && !S->pending.empty())
        ok = write_all(S->record_fd, S->pending.data(), S->pending.size()) &&
             write_all(S->record_fd, S->pending_tail.data(), S->pending_tail.size()) &&
             write_all(S->record_fd, "\n", 1);
    ok = ok && write_all(S->record_fd, end, 4) &&
         write_all(S->record_fd, outcome, std::strlen(outcome)) && write_all(S->record_fd, "\n", 1);
    const int error = ok ? 0 : (errno != 0 ? errno : EIO);
    close(S->record_fd);
    return error;
}

// Writes the held trace to the real standard output. Returns 0 or the errno
// of the failure.
int release_output() {
    if (S->held_fd < 0)
        return 0;
    const int held = S->held_fd;
    S->held_fd = -1;
    char buffer[65536];
    off_t at = 0;
    for (;;) {
        const ssize_t n = pread(held, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return 0;
        if (!write_all(S->real_stdout, buffer, static_cast<std::size_t>(n)))
            return errno != 0 ? errno : EIO;
        at += n;
    }
}

std::string decision_text(std::uint64_t n) {
    return "decision " + std::to_string(n);
}

// The replay does not fit: no line of the trace comes out.
[[noreturn]] void misfit(const std::string &why) {
    std::fprintf(stderr, "bikeshare: the schedule %s does not fit this run: %s\n",
                 S->replay_path.c_str(), why.c_str());
    write_record("misfit");
    _exit(1);
}

// How the run ended must be what the replayed file says.
void check_end(const char *outcome) {
    if (!S->replaying)
        return;
    const std::uint64_t taken = S->decisions - (std::strcmp(outcome, "completed") == 0 ? 0 : 1);
    if (S->next < S->file.decisions.size())
        misfit("the run ends (" + std::string(outcome) + ") after decision " +
               std::to_string(taken) + ", but the file goes on to decision " +
               std::to_string(S->file.decisions.back().number));
    if (!S->file.outcome.empty() && S->file.outcome != outcome)
        misfit("the run ends (" + std::string(outcome) + ") after decision " +
               std::to_string(taken) + ", but the file says it ends (" + S->file.outcome + ")");
}

// A deadlock or the bound: the trace so far comes out, then the message.
[[noreturn]] void end_run(const char *outcome, const std::string &message) {
    check_end(outcome);
    // From here on the futex calls are the kernel's: trace_stop may wait.
    active.store(false);
    if (S->stop != nullptr)
        S->stop();
    const int record_error = write_record(outcome);
    release_output();
    std::fprintf(stderr, "bikeshare: %s\n", message.c_str());
    if (record_error != 0)
        std::fprintf(stderr, "bikeshare: cannot write the schedule to %s: %s\n",
                     S->record_path.c_str(), std::strerror(record_error));
    _exit(1);
}

[[noreturn]] void deadlock(std::uint64_t n) {
    std::string waits;
    for (int t = 0; t < S->thread_count; ++t) {
        const sched_thread &r = S->threads[t];
        if (r.state == life::ended)
            continue;
        waits += waits.empty() ? "" : "; ";
        waits += thread_name(t) + " " + why_blocked(r);
    }
    end_run("deadlock",
            "deadlock at " + decision_text(n) + ": no thread can take a step: " + waits);
}

// The file's next decision, checked against the run.
int from_file(const std::vector<int> &ready) {
    const schedule_decision &d = S->file.decisions[S->next];
    const std::string at = decision_text(S->decisions) + ": ";
    const std::string who = thread_name(d.thread);
    const sched_thread &t = S->threads[d.thread];
    if (t.state == life::starting)
        misfit(at + who + " has not started");
    if (t.state == life::ended)
        misfit(at + who + " has ended");
    if (d.has_step) {
        const std::string want =
            std::string(step_word(d.step)) + (d.object.empty() ? "" : " ") + d.object;
        const std::string have = label(t);
        if (have != want)
            misfit(at + who + " is at " + have + ", not at " + want);
    }
    if (!runnable(t))
        misfit(at + who + " " + why_blocked(t));
    if (!d.runnable.empty() && d.runnable != runnable_text(ready))
        misfit(at + "the runnable threads are " + runnable_text(ready) + ", not " + d.runnable);
    S->taken = &d;
    ++S->next;
    return d.thread;
}

void log_decision(int chosen, const std::vector<int> &ready) {
    if (!S->recording)
        return;
    if (!S->pending.empty()) {
        S->log += S->pending;
        S->log += S->pending_tail;
        S->log += '\n';
    }
    S->pending =
        std::to_string(S->decisions) + " " + thread_name(chosen) + " " + label(S->threads[chosen]);
    S->pending_tail = S->thread_count <= kMostThreadsShown ? " " + runnable_text(ready) : "";
}

// The decision at a point reached by thread `me`, which may be runnable,
// blocked, asleep or ended. Returns once `me` is chosen again (at once if
// it is chosen now), or at once for a thread that has ended.
void decide(int me) {
    const std::uint64_t n = ++S->decisions;
    if (n > S->bound)
        end_run("bound", "the run goes past its bound of " + std::to_string(S->bound) +
                             " decisions at " + decision_text(n));
    std::vector<int> ready;
    for (int t = 0; t < S->thread_count; ++t)
        if (runnable(S->threads[t]))
            ready.push_back(t);
    if (ready.empty())
        deadlock(n);

    int chosen;
    S->taken = nullptr;
    if (S->replaying && S->next < S->file.decisions.size() &&
        S->file.decisions[S->next].number == n) {
        chosen = from_file(ready);
    } else if (S->replaying && S->file.then.type == schedule_policy::kind::none) {
        misfit(decision_text(n) + ": the file ends after " + decision_text(n - 1) +
               ", but the run goes on");
    } else {
        const sched_thread &t = S->threads[me];
        const bool me_ready = runnable(t);
        const decision_view view{n, me, me_ready,
                                 me_ready && t.state == life::alive && t.step == chaos_step::usleep,
                                 &ready};
        chosen = policy_choose(&S->policy, view);
    }
    log_decision(chosen, ready);
    S->current = chosen;
    if (chosen == me)
        return;
    const bool ended = S->threads[me].state == life::ended;
    S->threads[chosen].go.release();
    if (!ended)
        S->threads[me].go.acquire();
}

// What a step does to the scheduler's own view, once its thread is chosen.
void take_step(sched_thread &t, int me) {
    if (t.step == chaos_step::lock) {
        S->holders.push_back({t.object, me});
        ++t.locks_held;
    }
}

std::string printable(const std::string &text) {
    std::string out;
    for (char c : text)
        out += (c >= ' ' && c <= '~') ? c : '?';
    return out;
}

bool read_file(const std::string &path, std::string *text, std::string *err) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *err = "cannot read the schedule " + path + ": " + std::strerror(errno);
        return false;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *err = "cannot read the schedule " + path + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        if (n == 0)
            break;
        text->append(buffer, static_cast<std::size_t>(n));
    }
    close(fd);
    return true;
}

std::string run_words(const params &p) {
    return std::to_string(p.nbterminals) + " " + std::to_string(p.nbpersons) + " " +
           std::to_string(p.nbtravels) + " " + std::to_string(p.nbslots);
}

void on_crash(int sig) {
    write_record("crashed");
    release_output();
    signal(sig, SIG_DFL);
    raise(sig);
}

void on_exit() {
    // An exit that did not come through sched_finish: a thread that could
    // not be started or joined, a trace that could not be written.
    if (!active.load() || S->finished)
        return;
    S->finished = true;
    write_record("failed");
    release_output();
}

} // namespace

bool sched_configure(const char *value, const params &run, std::string *err) {
    if (value == nullptr)
        return true;
    if (chaos_enabled()) {
        *err = "BIKESHARE_CHAOS and BIKESHARE_SCHEDULE are both set: a scheduled run takes no "
               "random pauses; unset one of them";
        return false;
    }
    const std::string setting = value;
    // File names may hold commas, but for the one before "record:".
    std::string replay, record;
    if (setting.rfind("record:", 0) == 0) {
        record = setting.substr(7);
    } else if (setting.rfind("replay:", 0) == 0) {
        const std::size_t both = setting.rfind(",record:");
        replay = setting.substr(7, both == std::string::npos ? std::string::npos : both - 7);
        if (both != std::string::npos)
            record = setting.substr(both + 8);
    }
    const bool well_formed = (setting.rfind("record:", 0) == 0 && !record.empty()) ||
                             (setting.rfind("replay:", 0) == 0 && !replay.empty() &&
                              (setting.rfind(",record:") == std::string::npos || !record.empty()));
    if (!well_formed) {
        *err = "BIKESHARE_SCHEDULE is \"" + printable(setting) +
               "\": it must be record:FILE, replay:FILE or replay:FILE,record:FILE";
        return false;
    }

    S = new scheduler_state;
    S->run = run;
    if (!replay.empty()) {
        std::string text;
        if (!read_file(replay, &text, err) || !parse_schedule(text, replay, &S->file, err))
            return false;
        const params &f = S->file.run;
        if (f.nbterminals != run.nbterminals || f.nbpersons != run.nbpersons ||
            f.nbtravels != run.nbtravels || f.nbslots != run.nbslots) {
            *err = "the schedule " + replay + " does not fit this run: it is for bikeshare " +
                   run_words(f) + ", not bikeshare " + run_words(run);
            return false;
        }
        S->replaying = true;
        S->replay_path = replay;
        S->bound = S->file.bound;
        policy_start(&S->policy, S->file.then, run.nbpersons + 2);
    }
    if (!record.empty()) {
        S->record_fd = open(record.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (S->record_fd < 0) {
            *err = "cannot write the schedule to " + record + ": " + std::strerror(errno);
            return false;
        }
        S->recording = true;
        S->record_path = record;
        S->header = schedule_header(run, S->bound);
        if (S->replaying) {
            S->header += "# replayed from " + replay;
            if (S->file.then.type != schedule_policy::kind::none)
                S->header += ", then " + policy_words(S->file.then);
            S->header += "\n";
        } else {
            schedule_policy random;
            random.type = schedule_policy::kind::random;
            if (getrandom(&random.seed, sizeof random.seed, 0) != sizeof random.seed)
                random.seed = static_cast<std::uint64_t>(getpid()) * 0x9e3779b97f4a7c15ULL;
            policy_start(&S->policy, random, run.nbpersons + 2);
            S->header += "# decided at random, seed " + std::to_string(random.seed) + "\n";
        }
    }
    if (S->replaying) {
        // Everything the run writes to standard output waits in memory.
        S->real_stdout = fcntl(1, F_DUPFD_CLOEXEC, 3);
        S->held_fd = memfd_create("bikeshare-replay", MFD_CLOEXEC);
        if (S->real_stdout < 0 || S->held_fd < 0 || dup2(S->held_fd, 1) < 0) {
            *err = std::string("cannot hold the replayed trace back: ") + std::strerror(errno);
            return false;
        }
    }

    // One thread runs at a time, so the run stays on the processor it
    // starts on: a hand-over is then a switch there, where waking a thread
    // on another processor costs tens of microseconds more each time.
    if (const int cpu = sched_getcpu(); cpu >= 0) {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
    }

    S->thread_count = run.nbpersons + 2;
    S->threads = new sched_thread[static_cast<std::size_t>(S->thread_count)];
    S->threads[kMainThread].state = life::alive;
    my_thread = kMainThread;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        struct sigaction sa {};
        sa.sa_handler = on_crash;
        sa.sa_flags = SA_RESETHAND;
        sigaction(sig, &sa, nullptr);
    }
    std::atexit(on_exit);
    active.store(true);
    return true;
}

bool sched_active() {
    return active.load(std::memory_order_relaxed);
}

void sched_on_stop(int (*stop)()) {
    if (S != nullptr)
        S->stop = stop;
}

void sched_point(chaos_step step, const void *object) {
    if (!sched_active() || my_thread < 0)
        return;
    const int me = my_thread;
    sched_thread &t = S->threads[me];
    if (step == chaos_step::in_lock)
        return;
    if (step == chaos_step::unlock) {
        auto &h = S->holders;
        h.erase(std::remove_if(h.begin(), h.end(),
                               [&](const lock_holder &l) { return l.lock == object; }),
                h.end());
        --t.locks_held;
        return;
    }
    t.step = step;
    t.object = object;
    if (arriving) {
        // The first point of a new thread: the driver holds the turn and
        // waits for this report (see DESIGN).
        arriving = false;
        t.state = life::alive;
        S->arrived.release();
        t.go.acquire();
    } else {
        // A section under a lock is one step (see CONTRACT).
        const bool waits = step == chaos_step::sem_wait || step == chaos_step::lock;
        if (t.locks_held == 0 || waits)
            decide(me);
    }
    take_step(t, me);
}

void sched_bind(int identity) {
    if (!sched_active())
        return;
    my_thread = thread_of_identity(identity);
    arriving = true;
}

void sched_thread_end() {
    if (!sched_active() || my_thread < 0)
        return;
    sched_thread &t = S->threads[my_thread];
    t.state = life::ended;
    if (arriving) {
        arriving = false;
        S->arrived.release();
        return;
    }
    decide(my_thread);
}

void sched_started(int) {
    if (sched_active())
        S->arrived.acquire();
}

void sched_join(int identity) {
    if (!sched_active() || my_thread < 0)
        return;
    sched_thread &t = S->threads[my_thread];
    t.step = chaos_step::join;
    t.object = nullptr;
    t.join_target = thread_of_identity(identity);
    decide(my_thread);
}

int sched_drawn(int value, int lo, int count) {
    if (!sched_active() || my_thread < 0)
        return value;
    int v = value;
    if (S->taken != nullptr && S->taken->has_value) {
        v = S->taken->value;
        if (v < lo || v - lo >= count)
            misfit(decision_text(S->decisions) + ": " + thread_name(my_thread) + " draws " +
                   std::to_string(lo) + " to " + std::to_string(lo + count - 1) + ", not " +
                   std::to_string(v));
    }
    S->taken = nullptr;
    if (S->recording)
        S->pending += " " + std::to_string(v);
    return v;
}

bool sched_futex_wait(std::uint32_t *word, std::uint32_t seen) {
    if (!sched_active() || my_thread < 0)
        return false;
    if (std::atomic_ref<std::uint32_t>(*word).load() != seen)
        return true;
    const int me = my_thread;
    sched_thread &t = S->threads[me];
    t.state = life::asleep;
    t.step = chaos_step::futex_wait;
    t.object = word;
    t.woken = false;
    t.asleep_since = ++S->sleeps;
    decide(me);
    t.state = life::alive;
    return true;
}

bool sched_futex_wake(std::uint32_t *word, int count) {
    if (!sched_active() || my_thread < 0)
        return false;
    for (int woken = 0; woken < count; ++woken) {
        sched_thread *first = nullptr;
        for (int k = 0; k < S->thread_count; ++k) {
            sched_thread &t = S->threads[k];
            if (t.state == life::asleep && !t.woken && t.object == word &&
                (first == nullptr || t.asleep_since < first->asleep_since))
                first = &t;
        }
        if (first == nullptr)
            break;
        first->woken = true;
    }
    return true;
}

void sched_name(const char *format, const void *base, std::size_t stride, std::size_t count) {
    if (names == nullptr)
        names = new std::vector<name_entry>;
    // A network made again (tests) names its new arrays in place of the old.
    names->erase(std::remove_if(names->begin(), names->end(),
                                [&](const name_entry &e) { return e.format == format; }),
                 names->end());
    names->push_back({format, static_cast<const char *>(base), stride, count});
}

int sched_finish(int status) {
    if (!sched_active())
        return status;
    const char *outcome = status == 0 ? "completed" : "failed";
    check_end(outcome);
    S->finished = true;
    active.store(false);
    if (const int error = write_record(outcome); error != 0) {
        std::fprintf(stderr, "bikeshare: cannot write the schedule to %s: %s\n",
                     S->record_path.c_str(), std::strerror(error));
        status = 1;
    }
    if (const int error = release_output(); error != 0) {
        std::fprintf(stderr, "bikeshare: cannot write the trace to standard output: %s\n",
                     std::strerror(error));
        status = 1;
    }
    return status;
}
