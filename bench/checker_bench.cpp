// How fast bikeshare-check verifies a trace of about a million lines.
//
//   checker_bench                      run the benchmark
//   checker_bench --write-trace FILE   write the trace it checks, to time the
//                                      program itself:
//                                      bikeshare-check 10 100 2500 10 FILE
//
// BM_CheckTraceFromFile checks alone; BM_CheckTraceWithHtml does what
// `bikeshare-check --html PATH` adds: it records the run while checking,
// then renders the page and writes it to a file. Drawing may cost at most
// half again the time of checking alone.
#include "check_stream.h"
#include "html_report.h"
#include "run_observer.h"
#include "run_recorder.h"
#include "trace_generator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <unistd.h>

using namespace tracecheck;

namespace {

// 100 persons making 2500 trips over 10 terminals of 10 slots: 4 lines per
// trip plus the truck's, about 1.05 million lines.
const Params kParams{10, 100, 2500, 10};

const std::string &trace() {
    static const std::string text = generate_trace(kParams);
    return text;
}

// The trace in an unlinked temporary file, read back as the program would.
int trace_fd() {
    static int fd = [] {
        std::FILE *file = std::tmpfile();
        std::fwrite(trace().data(), 1, trace().size(), file);
        std::fflush(file);
        return fileno(file);
    }();
    return fd;
}

void BM_CheckTraceFromFile(benchmark::State &state) {
    int fd = trace_fd();
    long long lines = 0;
    for (auto _ : state) {
        lseek(fd, 0, SEEK_SET);
        StreamVerdict verdict = check_stream(kParams, fd);
        if (verdict.result != StreamVerdict::Result::Valid) {
            state.SkipWithError(verdict.checker.violation().c_str());
            return;
        }
        lines = verdict.checker.lines();
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["lines_per_s"] = benchmark::Counter(
        static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * trace().size()));
}
BENCHMARK(BM_CheckTraceFromFile)->Unit(benchmark::kMillisecond);

void BM_CheckTraceWithHtml(benchmark::State &state) {
    int fd = trace_fd();
    std::FILE *page_file = std::tmpfile();
    std::size_t page_size = 0;
    for (auto _ : state) {
        lseek(fd, 0, SEEK_SET);
        tracecheck::RunRecorder recorder(kParams);
        tracecheck::RunObserver observer(recorder);
        StreamVerdict verdict = check_stream(kParams, fd, &observer);
        if (verdict.result != StreamVerdict::Result::Valid) {
            state.SkipWithError(verdict.checker.violation().c_str());
            return;
        }
        const std::string page = tracecheck::html_report(verdict.checker, recorder,
                                                         observer.excerpt(), &observer.steps());
        std::rewind(page_file);
        std::fwrite(page.data(), 1, page.size(), page_file);
        std::fflush(page_file);
        page_size = page.size();
    }
    std::fclose(page_file);
    state.counters["page_bytes"] = static_cast<double>(page_size);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * trace().size()));
}
BENCHMARK(BM_CheckTraceWithHtml)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-trace") == 0) {
        std::FILE *out = std::fopen(argv[2], "w");
        if (!out) {
            std::perror(argv[2]);
            return 1;
        }
        std::fwrite(trace().data(), 1, trace().size(), out);
        return std::fclose(out) == 0 ? 0 : 1;
    }
    if (trace().empty()) {
        std::fprintf(stderr, "checker_bench: the generated run made no progress\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
