/*
 * Wraps the program in an env command that carries the schedule and chaos settings, and hands it
 * to run_program. Recording builds on that: it replays a short schedule that goes straight to the
 * default policy, then reads back what the run saved.
 */
#include "scheduled_run.h"

#include <fstream>
#include <sstream>

using namespace std::chrono_literals;

RunResult run_scheduled(const std::string &program, const std::string &schedule,
                        const std::vector<std::string> &args, const std::string &chaos) {
    // run_program takes no environment, so env supplies it; -u drops a BIKESHARE_CHAOS inherited
    // from the test's own process.
    std::vector<std::string> argv{"/usr/bin/env", "-u", "BIKESHARE_CHAOS"};
    if (!chaos.empty())
        argv.push_back("BIKESHARE_CHAOS=" + chaos);
    argv.push_back("BIKESHARE_SCHEDULE=" + schedule);
    argv.push_back(program);
    argv.insert(argv.end(), args.begin(), args.end());
    return run_program(argv, 120s);
}

std::string record_round_robin(const std::string &program, const std::filesystem::path &dir,
                               const std::vector<std::string> &args) {
    const std::filesystem::path prefix = dir / "round-robin.prefix";
    const std::filesystem::path record = dir / "round-robin.schedule";
    // The temporary stream closes at the end of this statement, so the prefix is on disk before
    // the child starts; at() throws if args has fewer than four entries.
    std::ofstream(prefix) << "bikeshare-schedule 1\nrun " << args.at(0) << " " << args.at(1) << " "
                          << args.at(2) << " " << args.at(3) << "\nthen default\n";
    const RunResult r =
        run_scheduled(program, "replay:" + prefix.string() + ",record:" + record.string(), args);
    return r.exited && r.status == 0 ? read_text(record) : std::string();
}

std::string read_text(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
