// Many scheduled runs from one process, for tools/bikeshare-explore, which
// makes thousands of short runs: a fork costs a fraction of starting the
// program again (its libraries, and the output ring, which it maps and
// fills once).
//
// CONTRACT
//
// With BIKESHARE_SCHEDULE=serve:DIR the program (a chaos build, after
// reading its arguments and opening the output ring) reads requests from
// standard input, one a line, and answers each on standard output:
//
//   run MILLISECONDS   ->   done STATUS SIGNAL TIMEDOUT
//
// For each request it forks. The child is one run with
// BIKESHARE_SCHEDULE=replay:DIR/request.schedule,record:DIR/record.schedule,
// its standard output in DIR/trace.txt and its standard error in
// DIR/stderr.txt, and goes on from sched_serve as that run. The server
// waits for it, for at most MILLISECONDS (then kills it: TIMEDOUT 1), and
// answers with its exit status (-1 if a signal ended it) and that signal
// (0 if none). At the end of its input the server exits with status 0; a
// line it cannot read ends it with status 1 and a message.
#pragma once

#include <string>

// Serves requests in `dir` (see CONTRACT). Returns only in a child, with
// BIKESHARE_SCHEDULE set for its run.
void sched_serve(const std::string &dir);
