// The --html report of one run of the checker: the file it goes to, and
// the recorder that gathers the page while the trace is checked.
//
// The file is opened before the trace is read, so that a PATH that cannot
// be written is refused before any work, and without emptying it, so that
// a run that fails (an unreadable trace) leaves a file that was there
// untouched; one that did not exist before is removed again, and so it is
// when the run ends for any reason before the page is written.
//
// It is opened without waiting: a FIFO that no process reads is refused at
// once rather than waited on. PATH may not be the file the trace comes
// from, which writing the page would destroy (or, for a pipe, feed into the
// trace), nor the file standard output goes to, where page and verdict
// would garble each other.
#pragma once

#include "check_params.h"
#include "run_observer.h"
#include "run_recorder.h"
#include "trace_checker.h"

#include <optional>
#include <string>

namespace tracecheck {

class ReportPage {
  public:
    ReportPage() = default;
    ReportPage(const ReportPage &) = delete;
    ReportPage &operator=(const ReportPage &) = delete;
    // Discards the page unless write() has succeeded.
    ~ReportPage();

    // Opens `path` for writing, without blocking, on a descriptor above
    // standard error (so that a closed standard output does not become the
    // page). On failure sets *err to what went wrong, with the system's
    // reason, and returns false.
    bool open(const std::string &path, std::string *err);
    // Refuses (false, *err set) when the page's file is the one that
    // `trace_fd` reads.
    bool apart_from(int trace_fd, std::string *err) const;
    // Refuses (false, *err set) when the page's file is the one that
    // `out_fd`, standard output, writes the verdict to.
    bool apart_from_output(int out_fd, std::string *err) const;
    // Starts recording a run of `params`; throws std::bad_alloc like the
    // checker when memory is short.
    void start(const Params &params);
    // What check_stream shows each line to, once started.
    LineObserver *observer() { return observer_ ? &*observer_ : nullptr; }

    // Replaces the file's content with the page of `checker`'s verdict. On
    // failure sets *err, discards the page and returns false.
    bool write(const TraceChecker &checker, std::string *err);
    // Gives up the page: removes the file if this run created it.
    void discard();

  private:
    bool shares_file_with(int fd) const;
    bool write_page(const TraceChecker &checker, std::string *err);

    std::string path_;
    int fd_ = -1;
    bool created_ = false;
    bool written_ = false;
    std::optional<RunRecorder> recorder_;
    std::optional<RunObserver> observer_;
};

} // namespace tracecheck
