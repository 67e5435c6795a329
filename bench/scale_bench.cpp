// scale_bench: what bikeshare runs cost against the sleep-only floor.
//
//   scale_bench --floor PATH --bikeshare PATH [--before PATH] [--runs N]
//               [--output FILE] ["N P T S" ...]
//
// For each configuration (the five of the scale goals when none is given)
// it runs the floor, bikeshare and, when given, a second bikeshare binary
// ("before"), alternating them run after run and rotating which goes first,
// so that drift in the machine's load spreads over all of them. Each run's
// standard output goes to FILE (/dev/null by default). CPU time (user +
// system) and peak resident memory come from wait4; wall time is measured
// around the child from fork to reaping. It prints, per program, the median
// CPU, the median wall, the slowest wall, the largest peak RSS and the
// ratios against the floor's medians (the slowest wall against the floor's
// median wall). A run that does not exit with status 0 is reported and makes
// the status 1. Pin it with taskset; the children inherit the CPU set.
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
    double wall_s;
    long rss_kib;
};

struct program {
    std::string label;
    std::string path;
    std::vector<sample> samples;
};

bool run_once(const std::string &path, const std::vector<std::string> &args,
              const std::string &output, sample *out) {
    std::vector<char *> argv{const_cast<char *>(path.c_str())};
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        perror("scale_bench: fork");
        return false;
    }
    if (pid == 0) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || dup2(fd, 1) < 0)
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage ru{};
    if (wait4(pid, &status, 0, &ru) < 0) {
        perror("scale_bench: wait4");
        return false;
    }
    const auto end = std::chrono::steady_clock::now();
    out->wall_s = std::chrono::duration<double>(end - start).count();
    out->cpu_s = static_cast<double>(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
                 static_cast<double>(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
    out->rss_kib = ru.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fprintf(stderr, "scale_bench: %s failed (%s %d)\n", path.c_str(),
                WIFEXITED(status) ? "status" : "signal",
                WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        return false;
    }
    return true;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct summary {
    double cpu, wall, slowest;
    long rss_kib;
};

summary summarise(const std::vector<sample> &s) {
    std::vector<double> cpu, wall;
    long rss = 0;
    for (const auto &x : s) {
        cpu.push_back(x.cpu_s);
        wall.push_back(x.wall_s);
        rss = std::max(rss, x.rss_kib);
    }
    return {median(cpu), median(wall), *std::max_element(wall.begin(), wall.end()), rss};
}

std::vector<std::string> split_words(const std::string &text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

[[noreturn]] void usage() {
    fprintf(stderr, "usage: scale_bench --floor PATH --bikeshare PATH [--before PATH] [--runs N] "
                    "[--output FILE] [\"N P T S\" ...]\n");
    exit(2);
}

} // namespace

int main(int argc, char *argv[]) {
    std::string floor_path, after_path, before_path, output = "/dev/null";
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
        else if (a == "--runs")
            runs = atoi(value().c_str());
        else if (a == "--output")
            output = value();
        else if (a.rfind("--", 0) == 0)
            usage();
        else
            configs.push_back(a);
    }
    if (floor_path.empty() || after_path.empty() || runs < 1)
        usage();
    if (configs.empty())
        configs = {"10 200 20 10", "50 2000 10 10", "200 8000 30 10", "1000 30000 2 10",
                   "20 20 50 6"};

    bool ok = true;
    printf("%-16s %-9s %9s %9s %9s %9s %8s %8s %8s\n", "run", "program", "cpu s", "wall s",
           "slowest", "rss MiB", "cpu/fl", "wall/fl", "slow/fl");
    for (const auto &config : configs) {
        const std::vector<std::string> args = split_words(config);
        if (args.size() != 4)
            usage();
        std::vector<program> programs{{"floor", floor_path, {}}, {"bikeshare", after_path, {}}};
        if (!before_path.empty())
            programs.push_back({"before", before_path, {}});
        for (int r = 0; r < runs; ++r) {
            for (size_t k = 0; k < programs.size(); ++k) {
                program &p = programs[(k + static_cast<size_t>(r)) % programs.size()];
                sample s{};
                if (!run_once(p.path, args, output, &s))
                    ok = false;
                p.samples.push_back(s);
            }
        }
        const summary fl = summarise(programs[0].samples);
        for (const auto &p : programs) {
            const summary s = summarise(p.samples);
            printf("%-16s %-9s %9.3f %9.3f %9.3f %9.1f %7.2fx %7.2fx %7.2fx\n", config.c_str(),
                   p.label.c_str(), s.cpu, s.wall, s.slowest, static_cast<double>(s.rss_kib) / 1024,
                   s.cpu / fl.cpu, s.wall / fl.wall, s.slowest / fl.wall);
        }
        fflush(stdout);
    }
    return ok ? 0 : 1;
}
