// The --html report of one run of the checker: the file it goes to, and
// the recorder that gathers the page while the trace is checked.
//
// The file is opened before the trace is read, so that a PATH that cannot
// be written is refused before any work, and without emptying it, so that
// a run that fails (an unreadable trace) leaves a file that was there
// untouched; one that did not exist before is removed again, and so it is
// when the run ends for any reason before the page is written. PATH may
// not be the trace file itself, which writing the page would destroy.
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

    // Opens `path` for writing. On failure returns false and sets `error`
    // to what went wrong, with the system's reason.
    bool open(const std::string &path, std::string &error);
    // Refuses (false, `error` set) when the page's file is the one that
    // `trace_fd` reads.
    bool apart_from(int trace_fd, std::string &error) const;
    // Starts recording a run of `params`; throws std::bad_alloc like the
    // checker when memory is short.
    void start(const Params &params);
    // What check_stream shows each line to, once started.
    LineObserver *observer() { return observer_ ? &*observer_ : nullptr; }

    // Replaces the file's content with the page of `checker`'s verdict. On
    // failure returns false, sets `error` and discards the page.
    bool write(const TraceChecker &checker, std::string &error);
    // Gives up the page: removes the file if this run created it.
    void discard();

  private:
    bool write_page(const TraceChecker &checker, std::string &error);

    std::string path_;
    int fd_ = -1;
    bool created_ = false;
    bool written_ = false;
    std::optional<RunRecorder> recorder_;
    std::optional<RunObserver> observer_;
};

} // namespace tracecheck
