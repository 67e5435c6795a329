// A thread that cannot be started ends the run while the threads already
// started go on printing. With standard output and standard error in one
// file, the lines printed before the failure come out whole and before the
// message, and nothing comes after it.
#include "bikeshare_run.h"
#include "trace_line.h"

#include <gtest/gtest.h>

namespace {

// Each thread's stack is 8 MiB of private writable memory, which a data
// limit counts (and the program does not check up front), so only some
// dozens of the persons can start under the limit, and they print while the
// driver is still starting the others.
TEST(ThreadFailureOutput, PrintedLinesComeOutWholeBeforeTheMessage) {
    const RunResult r =
        run_shell("ulimit -s 8192 && ulimit -d 400000 && exec " BIKESHARE_BIN " 2 1000 3 4 2>&1");
    ASSERT_FALSE(r.timed_out);
    ASSERT_TRUE(r.exited) << "killed by signal " << r.signal;
    EXPECT_EQ(r.status, 1);
    ASSERT_FALSE(r.out.empty());
    ASSERT_EQ(r.out.back(), '\n') << "the output ends inside a line";
    const std::vector<std::string> lines = split_lines(r.out);
    EXPECT_EQ(lines.back(), "thread creation error: Resource temporarily unavailable");
    for (size_t n = 0; n + 1 < lines.size(); ++n)
        ASSERT_TRUE(parse_trace_line(lines[n]).has_value())
            << "line " << n + 1 << " is not a whole trace line: " << lines[n];
}

} // namespace
