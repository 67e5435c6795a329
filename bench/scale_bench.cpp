// scale_bench: what bikeshare runs cost against the sleep-only floor, with
// the trace going where users send it.
//
//   scale_bench --floor PATH --bikeshare PATH [--before PATH] [--checker PATH]
//               [--before-checker PATH] [--to WHERE,...] [--runs N]
//               [--file PATH] ["N P T S" ...]
//
// For each configuration (the five of the scale goals when none is given)
// it runs the floor, and bikeshare (and, when given, a second bikeshare
// binary, "before") once for each place the trace may go:
//   null   standard output is /dev/null;
//   file   a regular file (--file PATH; by default a file in $TMPDIR that
//          is removed at the end);
//   cat    a pipe into cat, which copies it to /dev/null;
//   check  a pipe into bikeshare-check (--checker PATH) with the run's four
//          numbers, which must find the trace valid (--before-checker
//          PATH: the one the "before" runs pipe into, when it is another
//          build's; by default the same).
// --to chooses among them (default: all four with --checker, the first
// three without). Every round runs each of them once, the floor included,
// in an order that rotates from round to round, so that drift in the
// machine's load spreads over all of them.
//
// CPU time (user + system) and peak resident memory are bikeshare's alone,
// from wait4; the reader's CPU is reported in a column of its own. Wall time
// is the whole command's as a user waits for it: from the first fork until
// bikeshare and its reader have both ended. It prints, per program and
// output, the median CPU, the median wall, the slowest wall, the reader's
// median CPU, the largest peak RSS and the ratios against the floor's
// medians (the slowest wall against the floor's median wall). A run that
// does not exit with status 0, or whose reader does not, is reported and
// makes the status 1. Pin it with taskset; the children inherit the CPU set.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct sample {
    double cpu_s;
    double reader_cpu_s;
    double wall_s;
    long rss_kib;
};

// Where a run's standard output goes.
enum class sink { null, file, cat, check };

const char *sink_name(sink s) {
    switch (s) {
    case sink::null:
        return "null";
    case sink::file:
        return "file";
    case sink::cat:
        return "cat";
    case sink::check:
        return "check";
    }
    return "?";
}

struct program {
    std::string label;
    std::string path;
    sink to;
    std::string checker; // for sink::check
    std::vector<sample> samples;
};

struct settings {
    std::string file;
};

double cpu_seconds(const rusage &ru) {
    return static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
           static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

std::vector<char *> argv_of(const std::string &path, const std::vector<std::string> &args) {
    std::vector<char *> argv{const_cast<char *>(path.c_str())};
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

// Starts `argv` with standard input `in` and standard output `out` (-1:
// inherited). Every descriptor the bench opens is close-on-exec, so the
// child holds no other end of a pipe. Returns the pid, or -1.
pid_t start(std::vector<char *> argv, int in, int out) {
    const pid_t pid = fork();
    if (pid < 0) {
        perror("scale_bench: fork");
        return -1;
    }
    if (pid == 0) {
        if ((in >= 0 && dup2(in, 0) < 0) || (out >= 0 && dup2(out, 1) < 0))
            _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

bool reaped_ok(const char *what, pid_t pid, rusage *ru) {
    int status = 0;
    if (wait4(pid, &status, 0, ru) < 0) {
        perror("scale_bench: wait4");
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "scale_bench: %s failed (%s %d)\n", what,
                WIFEXITED(status) ? "status" : "signal",
                WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        return false;
    }
    return true;
}

// One run of `p` with `args`, its output sent where p.to says.
bool run_once(const program &p, const std::vector<std::string> &args, const settings &set,
              sample *out) {
    *out = sample{};
    const auto begin = std::chrono::steady_clock::now();
    bool ok = true;
    if (p.to == sink::null || p.to == sink::file) {
        const int fd = p.to == sink::null
                           ? open("/dev/null", O_WRONLY | O_CLOEXEC)
                           : open(set.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) {
            perror("scale_bench: output");
            return false;
        }
        const pid_t pid = start(argv_of(p.path, args), -1, fd);
        close(fd);
        rusage ru{};
        ok = pid > 0 && reaped_ok(p.path.c_str(), pid, &ru);
        out->cpu_s = cpu_seconds(ru);
        out->rss_kib = ru.ru_maxrss;
    } else {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            perror("scale_bench: pipe");
            return false;
        }
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        std::vector<std::string> reader_args;
        std::string reader = "cat";
        if (p.to == sink::check) {
            reader = p.checker;
            reader_args = args;
        }
        const pid_t rpid = start(argv_of(reader, reader_args), fds[0], null);
        const pid_t pid = start(argv_of(p.path, args), -1, fds[1]);
        close(fds[0]);
        close(fds[1]);
        close(null);
        rusage ru{}, rru{};
        ok = pid > 0 && reaped_ok(p.path.c_str(), pid, &ru);
        ok = rpid > 0 && reaped_ok(reader.c_str(), rpid, &rru) && ok;
        out->cpu_s = cpu_seconds(ru);
        out->reader_cpu_s = cpu_seconds(rru);
        out->rss_kib = ru.ru_maxrss;
    }
    out->wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    return ok;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct summary {
    double cpu, reader_cpu, wall, slowest;
    long rss_kib;
};

summary summarise(const std::vector<sample> &s) {
    std::vector<double> cpu, reader, wall;
    long rss = 0;
    for (const auto &x : s) {
        cpu.push_back(x.cpu_s);
        reader.push_back(x.reader_cpu_s);
        wall.push_back(x.wall_s);
        rss = std::max(rss, x.rss_kib);
    }
    return {median(cpu), median(reader), median(wall), *std::max_element(wall.begin(), wall.end()),
            rss};
}

std::vector<std::string> split(const std::string &text, char sep) {
    std::vector<std::string> words;
    std::string w;
    std::istringstream in(text);
    while (std::getline(in, w, sep))
        if (!w.empty())
            words.push_back(w);
    return words;
}

[[noreturn]] void usage() {
    fprintf(stderr,
            "usage: scale_bench --floor PATH --bikeshare PATH [--before PATH] [--checker PATH]\n"
            "                   [--before-checker PATH] [--to null,file,cat,check] [--runs N]\n"
            "                   [--file PATH] [\"N P T S\" ...]\n");
    exit(2);
}

} // namespace

int main(int argc, char *argv[]) {
    std::string floor_path, after_path, before_path, checker, before_checker, to;
    settings set;
    int runs = 5;
    std::vector<std::string> configs;
    for (int k = 1; k < argc; ++k) {
        const std::string a = argv[k];
        auto value = [&]() -> std::string {
            if (k + 1 >= argc)
                usage();
            return argv[++k];
        };
        if (a == "--floor")
            floor_path = value();
        else if (a == "--bikeshare")
            after_path = value();
        else if (a == "--before")
            before_path = value();
        else if (a == "--checker")
            checker = value();
        else if (a == "--before-checker")
            before_checker = value();
        else if (a == "--to")
            to = value();
        else if (a == "--runs")
            runs = atoi(value().c_str());
        else if (a == "--file")
            set.file = value();
        else if (a.rfind("--", 0) == 0)
            usage();
        else
            configs.push_back(a);
    }
    if (floor_path.empty() || after_path.empty() || runs < 1)
        usage();
    if (to.empty())
        to = checker.empty() ? "null,file,cat" : "null,file,cat,check";
    if (before_checker.empty())
        before_checker = checker;
    std::vector<sink> sinks;
    for (const std::string &w : split(to, ',')) {
        const sink all[] = {sink::null, sink::file, sink::cat, sink::check};
        const auto s =
            std::find_if(std::begin(all), std::end(all), [&](sink x) { return w == sink_name(x); });
        if (s == std::end(all) || (*s == sink::check && checker.empty()))
            usage();
        sinks.push_back(*s);
    }
    std::string temp_file;
    if (set.file.empty()) {
        const char *dir = getenv("TMPDIR");
        temp_file = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/scale_bench." +
                    std::to_string(getpid()) + ".trace";
        set.file = temp_file;
    }
    if (configs.empty())
        configs = {"10 200 20 10", "50 2000 10 10", "200 8000 30 10", "1000 30000 2 10",
                   "20 20 50 6"};

    bool ok = true;
    printf("%-16s %-9s %-5s %8s %8s %8s %8s %8s %7s %7s %7s\n", "run", "program", "to", "cpu s",
           "wall s", "slowest", "rdr cpu", "rss MiB", "cpu/fl", "wall/fl", "slow/fl");
    for (const auto &config : configs) {
        const std::vector<std::string> args = split(config, ' ');
        if (args.size() != 4)
            usage();
        std::vector<program> programs{{"floor", floor_path, sink::null, {}, {}}};
        for (sink s : sinks) {
            programs.push_back({"bikeshare", after_path, s, checker, {}});
            if (!before_path.empty())
                programs.push_back({"before", before_path, s, before_checker, {}});
        }
        for (int r = 0; r < runs; ++r) {
            for (size_t k = 0; k < programs.size(); ++k) {
                program &p = programs[(k + static_cast<size_t>(r)) % programs.size()];
                sample s{};
                if (!run_once(p, args, set, &s))
                    ok = false;
                p.samples.push_back(s);
            }
        }
        const summary fl = summarise(programs[0].samples);
        for (const auto &p : programs) {
            const summary s = summarise(p.samples);
            printf("%-16s %-9s %-5s %8.3f %8.3f %8.3f %8.3f %8.1f %6.2fx %6.2fx %6.2fx\n",
                   config.c_str(), p.label.c_str(), p.label == "floor" ? "-" : sink_name(p.to),
                   s.cpu, s.wall, s.slowest, s.reader_cpu, static_cast<double>(s.rss_kib) / 1024,
                   s.cpu / fl.cpu, s.wall / fl.wall, s.slowest / fl.wall);
        }
        fflush(stdout);
    }
    if (!temp_file.empty())
        unlink(temp_file.c_str());
    return ok ? 0 : 1;
}
