// The --html report of one run of the checker: the file it goes to, and
// the recorder that gathers the page while the trace is checked.
//
// PATH is opened before the trace is read, so that one that cannot take
// the page is refused before any work. A regular file, or a name that does
// not exist yet, is written whole or not at all (whole_file.h): the page
// goes to a new file beside it, made at once, which replaces it only once
// the page is complete. A run that fails or is stopped (an unreadable
// trace, a full disk, a signal) thus leaves a file that was there
// untouched and no new file behind. Anything else (a FIFO with a reader, a
// terminal, /dev/null) takes the page as a stream, written only once the
// page is whole.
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
#include "whole_file.h"

#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace tracecheck {

class ReportPage {
  public:
    ReportPage() = default;
    ReportPage(const ReportPage &) = delete;
    ReportPage &operator=(const ReportPage &) = delete;
    // Discards the page unless write() has succeeded.
    ~ReportPage();

    // Opens `path` for the page, without blocking, on a descriptor above
    // standard error (so that a closed standard output does not become the
    // page): for a regular file or a new name, the new file that will
    // replace it. On failure sets *err to what went wrong, with the
    // system's reason, and returns false.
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

    // Puts the page of `checker`'s verdict in place of the file, with the
    // exact search's run `witness` when there is one. On failure sets *err,
    // discards the page and returns false, leaving a file that was there
    // as it was.
    bool write(const TraceChecker &checker, const Witness *witness, std::string *err);
    // Gives up the page: removes the new file, if there is one.
    void discard();

  private:
    // The new file that replaces the file PATH leads to: `old`, the
    // regular file just opened there, or no file yet (null).
    bool open_whole(const struct stat *old, std::string *err);
    bool write_stream(std::string_view page, int *reason);
    bool shares_file_with(int fd) const;

    std::string path_;
    // The file the page will be, for telling it apart from the trace and
    // standard output: the target that exists, or the new file.
    struct stat identity_ {};
    // A stream's descriptor; -1 when the page is a WholeFile.
    int stream_fd_ = -1;
    WholeFile whole_;
    bool written_ = false;
    std::optional<RunRecorder> recorder_;
    std::optional<RunObserver> observer_;
};

} // namespace tracecheck
