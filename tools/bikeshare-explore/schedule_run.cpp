/*
 * Runs the bikeshare program under chosen schedules and turns what each run leaves on disk into a
 * run_result. Normal runs go through long-lived server processes, one per job: start_run writes a
 * request file and sends a line down a pipe, and next_result polls the pipes, reads the answer and
 * collects that job's files. The list of servers and their busy flags are the state the two share,
 * so every next_result needs an earlier start_run. replay_schedule bypasses the servers and spawns
 * the program directly, but both ways meet in result_of. The last functions work on recorded
 * decisions alone, comparing them with the round robin.
 */
#include "schedule_run.h"

#include "schedule_policy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// A file that cannot be opened gives the same empty string as an empty file; result_of relies on
// this to treat a missing record as no record.
std::string read_file(const std::string &path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[65536];
    ssize_t n;
    // An interrupted read gives n < 0 with EINTR: the loop goes on but appends nothing. End of
    // file or another error ends it, keeping what was read so far.
    while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            text.append(buffer, static_cast<std::size_t>(n));
    close(fd);
    return text;
}

// Removed first, not truncated: on ext4, cutting a file that was just
// written waits for its blocks to be written out.
void write_file(const std::string &path, const std::string &text) {
    unlink(path.c_str());
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    // write may take only part of the text, so `done` counts the bytes accepted and the next call
    // starts from there.
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    close(fd);
}

// Any word other than the two fixed ones is taken as one letter and a number: "p12" gives
// kFirstPerson + 12. std::stoi throws when no digits follow the letter.
int thread_number(const std::string &word) {
    if (word == "main")
        return kMainThread;
    if (word == "truck")
        return kTruckThread;
    return kFirstPerson + std::stoi(word.substr(1));
}

// "{main truck~ p0}" into its threads and their sleep marks.
void read_runnable(const std::string &text, decision_record *d) {
    // Starts past the opening brace. In "{main truck~ p0}" (16 characters) the words end at 5, 12
    // and 15, so pos goes 1, 6, 13, 16 and the loop stops. "{}" gives no threads, since pos + 1 is
    // already its size.
    std::size_t pos = 1;
    while (pos + 1 < text.size()) {
        std::size_t end = text.find_first_of(" }", pos);
        std::string word = text.substr(pos, end - pos);
        const bool asleep = !word.empty() && word.back() == '~';
        if (asleep)
            word.pop_back();
        // The two vectors grow together, so that index k means the same thread in both;
        // default_choice and preemptions depend on it.
        d->runnable.push_back(thread_number(word));
        d->sleeping.push_back(asleep);
        pos = end + 1;
    }
}

run_end end_of(const std::string &outcome) {
    if (outcome == "completed")
        return run_end::completed;
    if (outcome == "deadlock")
        return run_end::deadlock;
    if (outcome == "bound")
        return run_end::bound;
    if (outcome == "crashed")
        return run_end::crashed;
    if (outcome == "misfit")
        return run_end::misfit;
    // An outcome word not listed above counts as a failure.
    return run_end::failed;
}

// Waits for `pid` for at most `limit`; kills it after that. Returns the
// wait status, and sets *timed_out.
int wait_with_limit(pid_t pid, std::chrono::milliseconds limit, bool *timed_out) {
    *timed_out = false;
    // A pidfd becomes readable when the process ends, which lets poll wait for the exit with a
    // time limit; waitpid itself has none.
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd p{pidfd, POLLIN, 0};
        int r;
        while ((r = poll(&p, 1, static_cast<int>(limit.count()))) < 0 && errno == EINTR) {
        }
        if (r == 0) {
            *timed_out = true;
            kill(pid, SIGKILL);
        }
        close(pidfd);
    }
    int status = 0;
    // Reaps the child whether it ended by itself or was killed just above, so no zombie is left.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

std::string request_text(const run_setup &setup, const run_request &request) {
    std::string text = schedule_header(setup.run, setup.bound);
    for (const forced_choice &f : request.forced)
        text += std::to_string(f.decision) + " " + thread_name(f.thread) + "\n";
    text += "then " + policy_words(request.then) + "\n";
    return text;
}

namespace {

// The program started once as a schedule server (src/schedule_server.h),
// which forks a run for each request; ended by closing its input. Each
// server has a directory of its own for its runs' files.
struct server {
    // -1 until server_for has started the process; the destructor then has nothing to close or
    // wait for.
    pid_t pid = -1;
    int to = -1;   // its standard input
    int from = -1; // its standard output
    std::string dir;
    bool busy = false; // a run asked for and not yet answered

    ~server() {
        if (pid < 0)
            return;
        // Closing comes before waiting: the end of its input is what makes the server exit, so
        // waitpid first would block for good.
        close(to);
        close(from);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
};

// Indexed by job and kept until the tool exits, when the destructors end the processes. A started
// server keeps the program, arguments and directory of the setup it was first asked for with, so
// later calls must pass the same ones.
std::vector<std::unique_ptr<server>> servers;

// Starts the program on the run's arguments with BIKESHARE_SCHEDULE set to
// `schedule` (and BIKESHARE_CHAOS unset), its files as `actions` says, and
// destroys `actions`.
pid_t spawn(const run_setup &setup, const std::string &schedule,
            posix_spawn_file_actions_t *actions) {
    std::vector<std::string> env;
    // Old values are dropped so that the one added below is the only BIKESHARE_SCHEDULE; 19 and 16
    // are the lengths of the prefixes with their equals signs.
    for (char **e = environ; *e != nullptr; ++e)
        if (std::strncmp(*e, "BIKESHARE_SCHEDULE=", 19) != 0 &&
            std::strncmp(*e, "BIKESHARE_CHAOS=", 16) != 0)
            env.push_back(*e);
    env.push_back("BIKESHARE_SCHEDULE=" + schedule);
    std::vector<char *> envp;
    // Pointers are taken only once `env` is complete, because a later push_back could move the
    // strings and leave them dangling.
    for (std::string &e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const params &p = setup.run;
    std::string args[5] = {setup.program, std::to_string(p.nbterminals),
                           std::to_string(p.nbpersons), std::to_string(p.nbtravels),
                           std::to_string(p.nbslots)};
    char *argv[6] = {args[0].data(), args[1].data(), args[2].data(),
                     args[3].data(), args[4].data(), nullptr};
    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno, hence strerror(rc) below. The
    // actions are destroyed before the check, so the throwing path releases them too.
    const int rc = posix_spawn(&pid, setup.program.c_str(), actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(actions);
    if (rc != 0)
        throw std::runtime_error("cannot run " + setup.program + ": " + std::strerror(rc));
    return pid;
}

server &server_for(const run_setup &setup, std::size_t job) {
    // Fills the list with unstarted entries up to `job`; only the one asked for gets a process.
    while (servers.size() <= job)
        servers.push_back(std::make_unique<server>());
    server &s = *servers[job];
    if (s.pid >= 0)
        return s;
    s.dir = setup.work_dir + "/job-" + std::to_string(job);
    if (mkdir(s.dir.c_str(), 0700) != 0 && errno != EEXIST)
        throw std::runtime_error("cannot make " + s.dir + ": " + std::strerror(errno));
    int in[2], out[2];
    // Close-on-exec keeps these ends out of servers spawned later. A copy of an earlier server's
    // input held by another would stop it from seeing end of file when its destructor closes `to`.
    // The dup2 copies on 0 and 1 do not carry the flag, so the server keeps those.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    const std::string err = s.dir + "/server.err";
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    s.pid = spawn(setup, "serve:" + s.dir, &actions);
    // The child's ends are closed here so that a server's exit shows up as end of file on `from`,
    // which answer_of reports, rather than as a read that blocks.
    close(in[0]);
    close(out[1]);
    s.to = in[1];
    s.from = out[0];
    // Each server, and every run it forks, on a processor of its own among
    // those this tool may use, taken in turn.
    cpu_set_t allowed;
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 1) {
        const int cpus = CPU_COUNT(&allowed);
        // `want` counts down over the allowed processors only. With 2, 3 and 6 allowed, job 4
        // gives 4 % 3 = 1: processor 2 is passed over and 3 is taken.
        int want = static_cast<int>(job % static_cast<std::size_t>(cpus));
        for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &allowed) && want-- == 0) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cpu, &one);
                // Forked children inherit the affinity, so setting it on the server covers its
                // runs. The result is ignored: a run works without being pinned.
                sched_setaffinity(s.pid, sizeof one, &one);
                break;
            }
    }
    return s;
}

[[noreturn]] void server_stopped(const run_setup &setup, const server &s) {
    throw std::runtime_error("the schedule server of " + setup.program +
                             " has stopped: " + read_file(s.dir + "/server.err"));
}

void ask(const run_setup &setup, server &s) {
    // The limit goes over in milliseconds, "run 2000" for two seconds. The server reports in its
    // answer whether it was exceeded; next_result itself polls without a limit.
    const std::string line = "run " + std::to_string(setup.time_limit.count()) + "\n";
    if (write(s.to, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
        server_stopped(setup, s);
}

// The server's answer: the wait status of the run, and whether it was
// killed at the time limit.
int answer_of(const run_setup &setup, server &s, bool *timed_out) {
    std::string answer;
    char c;
    ssize_t n;
    while ((n = read(s.from, &c, 1)) == 1 && c != '\n')
        answer += c;
    // The answer is rebuilt into the form the wait macros decode: "done 3 0 0" gives 3 << 8 = 768,
    // an exit with status 3, and "done 0 11 0" gives 11, an end by signal 11.
    int status = 0, sig = 0, late = 0;
    if (n != 1 || std::sscanf(answer.c_str(), "done %d %d %d", &status, &sig, &late) != 3)
        server_stopped(setup, s);
    *timed_out = late != 0;
    // The wait status the answer stands for.
    return sig != 0 ? sig : (status & 0xff) << 8;
}

run_result result_of(const std::string &dir, int status, bool timed_out) {
    const std::string rec = dir + "/record.schedule";
    run_result r;
    r.trace = read_file(dir + "/trace.txt");
    r.err = read_file(dir + "/stderr.txt");
    r.record = read_file(rec);
    if (WIFEXITED(status))
        r.status = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        r.signal = WTERMSIG(status);
    schedule_file f;
    std::string why;
    // The time limit is tested first, so a run that was killed is not taken for a crash, and its
    // decisions stay empty even if a record exists.
    if (timed_out) {
        r.end = run_end::timed_out;
    } else if (!r.record.empty() && parse_schedule(r.record, rec, &f, &why)) {
        // With a readable record, its outcome decides how the run ended, whatever the exit status
        // says.
        r.end = end_of(f.outcome);
        r.decisions.reserve(f.decisions.size());
        for (const schedule_decision &d : f.decisions) {
            decision_record x;
            x.chosen = d.thread;
            read_runnable(d.runnable, &x);
            r.decisions.push_back(std::move(x));
        }
    } else {
        // Without a usable record only the wait status is left to go by, and even exit status 0
        // then counts as a failure.
        r.end = r.signal != 0 ? run_end::crashed : run_end::failed;
    }
    return r;
}

} // namespace

bool start_run(const run_setup &setup, const run_request &request, std::size_t *job) {
    const std::size_t jobs = setup.jobs < 1 ? 1 : static_cast<std::size_t>(setup.jobs);
    for (std::size_t j = 0; j < jobs; ++j) {
        server &s = server_for(setup, j);
        if (s.busy)
            continue;
        // The request must be in place before ask tells the server to run. The old record goes
        // too, or a run that wrote none would be read as the previous one. `busy` is set last,
        // since ask may throw.
        write_file(s.dir + "/request.schedule", request_text(setup, request));
        unlink((s.dir + "/record.schedule").c_str());
        ask(setup, s);
        s.busy = true;
        *job = j;
        return true;
    }
    return false;
}

std::size_t next_result(const run_setup &setup, run_result *result) {
    std::vector<pollfd> waiting;
    std::vector<std::size_t> jobs;
    // `waiting` and `jobs` run in parallel, leading from a ready descriptor back to its job.
    for (std::size_t j = 0; j < servers.size(); ++j)
        if (servers[j]->busy) {
            waiting.push_back({servers[j]->from, POLLIN, 0});
            jobs.push_back(j);
        }
    // poll on an empty list with no time limit would not return.
    if (waiting.empty())
        throw std::logic_error("next_result with no run started");
    while (poll(waiting.data(), waiting.size(), -1) < 0 && errno == EINTR) {
    }
    // Takes the lowest ready job; other answers stay in their pipes for the next call. A dead
    // server also sets revents (POLLHUP), and answer_of then throws. The files are read before
    // returning, because the next start_run on this job replaces them.
    for (std::size_t k = 0; k < waiting.size(); ++k)
        if (waiting[k].revents != 0) {
            server &s = *servers[jobs[k]];
            bool timed_out = false;
            const int status = answer_of(setup, s, &timed_out);
            s.busy = false;
            *result = result_of(s.dir, status, timed_out);
            return jobs[k];
        }
    throw std::logic_error("poll returned no answer");
}

run_result run_schedule(const run_setup &setup, const run_request &request) {
    std::size_t job = 0;
    run_setup one = setup;
    // One job restricts start_run to server 0. next_result still looks at all servers, so a run
    // under way on another one could be returned here in its place.
    one.jobs = 1;
    if (!start_run(one, request, &job))
        throw std::logic_error("run_schedule while a run is under way");
    run_result r;
    next_result(one, &r);
    return r;
}

run_result replay_schedule(const run_setup &setup, const std::string &file) {
    const std::string rec = setup.work_dir + "/record.schedule";
    const std::string out = setup.work_dir + "/trace.txt";
    const std::string err = setup.work_dir + "/stderr.txt";
    // Removed beforehand so that result_of cannot pick up files from an earlier replay.
    for (const std::string &f : {rec, out, err})
        unlink(f.c_str());
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = spawn(setup, "replay:" + file + ",record:" + rec, &actions);
    bool timed_out = false;
    const int status = wait_with_limit(pid, setup.time_limit, &timed_out);
    return result_of(setup.work_dir, status, timed_out);
}

int default_choice(const std::vector<decision_record> &decisions, std::size_t index) {
    const decision_record &d = decisions[index];
    // The thread that ran last is the one chosen at the previous decision; before the first
    // decision it is the main thread.
    const int current = index == 0 ? kMainThread : decisions[index - 1].chosen;
    // Both stay false when that thread is not among the runnable ones.
    bool ready = false, asleep = false;
    for (std::size_t k = 0; k < d.runnable.size(); ++k)
        if (d.runnable[k] == current) {
            ready = true;
            asleep = d.sleeping[k];
        }
    // The policy state is fresh on each call, so the answer depends on this decision and the one
    // before it, not on the history of the run.
    policy_state policy;
    schedule_policy given;
    given.type = schedule_policy::kind::round_robin;
    policy_start(&policy, given, 0);
    // Decisions are numbered from 1 in the view but indexed from 0 here.
    const decision_view view{index + 1, current, ready, asleep, &d.runnable};
    return policy_choose(&policy, view);
}

int choice_cost(const std::vector<decision_record> &decisions, std::size_t index, int chosen) {
    return chosen == default_choice(decisions, index) ? 0 : 1;
}

int preemptions(const std::vector<decision_record> &decisions) {
    int total = 0;
    for (std::size_t k = 0; k < decisions.size(); ++k) {
        const decision_record &d = decisions[k];
        const int current = k == 0 ? kMainThread : decisions[k - 1].chosen;
        // If the truck ran last and main and truck are runnable, choosing main counts as one
        // preemption; it counts as none when the truck is marked asleep or is not listed.
        for (std::size_t r = 0; r < d.runnable.size(); ++r)
            if (d.runnable[r] == current && !d.sleeping[r] && d.chosen != current)
                ++total;
    }
    return total;
}

std::vector<forced_choice> deviations(const std::vector<decision_record> &decisions) {
    std::vector<forced_choice> out;
    // Index k becomes decision k + 1, the numbering forced_choice uses, and the order is
    // increasing, as run_request requires.
    for (std::size_t k = 0; k < decisions.size(); ++k)
        if (decisions[k].chosen != default_choice(decisions, k))
            out.push_back({k + 1, decisions[k].chosen});
    return out;
}

std::string end_words(run_end end) {
    switch (end) {
    case run_end::completed:
        return "completed";
    case run_end::deadlock:
        return "a deadlock";
    case run_end::bound:
        return "a run past its bound of decisions";
    case run_end::failed:
        return "a failure";
    case run_end::crashed:
        return "a crash";
    case run_end::misfit:
        return "a schedule that does not fit";
    case run_end::timed_out:
        return "a run past its time limit";
    }
    return "";
}
