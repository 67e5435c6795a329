// count-rules-check TERMINALS PERSONS TRIPS SLOTS FILE
//
// bikeshare-check with its exact search left off: the count rules alone
// judge the running lines, as they do for every network too large for the
// search. Its output and status are bikeshare-check's ("valid trace" and 0,
// "line L: why" and 1, 2 for a usage error), so that model/mutants.py can
// run it in the checker's place (--checker) and measure the count rules
// against the exact judge on the small networks the judge covers. A tool
// for tests only; it is never installed.
#include "check_params.h"
#include "check_stream.h"

#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>

int main(int argc, char **argv) {
    using namespace tracecheck;
    if (argc != 6) {
        std::fprintf(stderr, "usage: count-rules-check TERMINALS PERSONS TRIPS SLOTS FILE\n");
        return 2;
    }
    Params params;
    std::string error;
    if (!parse_params(argv + 1, &params, &error)) {
        std::fprintf(stderr, "count-rules-check: %s\n", error.c_str());
        return 2;
    }
    const int fd = open(argv[5], O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        std::perror(argv[5]);
        return 2;
    }
    StreamVerdict verdict = check_stream(params, fd, nullptr, Engines::CountOnly);
    close(fd);
    switch (verdict.result) {
    case StreamVerdict::Result::ReadError:
        std::fprintf(stderr, "count-rules-check: cannot read %s\n", argv[5]);
        return 2;
    case StreamVerdict::Result::Invalid:
        std::printf("%s\n", verdict.checker.violation().c_str());
        return 1;
    case StreamVerdict::Result::Valid:
        break;
    }
    std::printf("valid trace: %lld lines\n", verdict.checker.lines());
    return 0;
}
