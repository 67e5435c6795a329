#include "trace_checker.h"

#include "message.h"

namespace tracecheck {

namespace {

// The offending text, cut short, with every byte that is not printable
// ASCII shown as \xNN: control bytes, and bytes of 0x80 and above, which a
// terminal would take as part of a character or an escape of its own.
std::string shown(std::string_view text) {
    std::string out;
    for (std::size_t k = 0; k < text.size() && k < 100; ++k) {
        unsigned char c = static_cast<unsigned char>(text[k]);
        if (c < 0x20 || c >= 0x7f) {
            append_byte_escape(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    if (text.size() > 100)
        out += "...";
    return out;
}

} // namespace

TraceChecker::TraceChecker(const Params &params, Engines engines, SearchOptions search)
    : params_(params), ledger_(params.terminals, params.slots - 2), persons_(params),
      truck_(params), report_(params), model_(params, ledger_, truck_),
      search_(params, engines == Engines::CountOnly ? 0 : StateSearch::kMaxStates, search),
      counting_(engines != Engines::ExactOnly) {}

bool TraceChecker::fail(long long line, const std::string &what) {
    violation_ = message("line ", line, ": ", what);
    return false;
}

bool TraceChecker::feed(std::string_view text, bool newline) {
    if (!ok())
        return false;
    ++line_;
    if (!newline) {
        last_line_.reset();
        return fail(line_, "the trace ends in the middle of a line");
    }
    const std::optional<TraceLine> &line = last_line_ = parse_trace_line(text);
    if (!line)
        return fail(line_, "not a trace line: \"" + shown(text) + "\"");
    std::string bad;
    const bool good =
        truck_ended_ ? report_.accept(*line, ledger_, truck_, &bad) : check_running(*line, &bad);
    return good || fail(line_, bad);
}

void TraceChecker::count(bool ok) {
    if (!ok)
        count_ok_ = false;
}

bool TraceChecker::check_running(const TraceLine &line, std::string *err) {
    if (is_report_line(line.kind))
        return broken(err, message("report line \"", line_text(line),
                                   "\" before TRUCK end loop; the report follows it"));
    count_ok_ = true;
    bool recorded;
    if (line.kind == LineKind::TruckEnd) {
        if (int p = persons_.first_unstopped(); p >= 0)
            return broken(err, message("TRUCK end loop before person ", p, " stops; it ",
                                       persons_.progress(p),
                                       ", and the truck ends only after every person has stopped"));
        if (!truck_.check_end(err))
            return false;
        if (counting())
            count(model_.truck_elsewhere(line, line_, &count_err_));
        truck_ended_ = recorded = true;
    } else if (is_person_line(line.kind)) {
        recorded = check_person(line, err);
    } else {
        recorded = check_truck(line, err);
    }
    if (!recorded)
        return false;

    // The line keeps the order of its thread and the truck's replay. While
    // the exact search follows the run, it decides whether the line fits
    // the counts; otherwise the count rules do.
    if (search_.active()) {
        std::string exact_err;
        if (!search_.feed(line, line_, &exact_err))
            return broken(err, count_ok_ ? exact_err : count_err_);
        if (!count_ok_) {
            overruled_at_ = line_;
            counting_ = false;
        }
        return true;
    }
    return count_ok_ || broken(err, count_err_);
}

bool TraceChecker::check_person(const TraceLine &line, std::string *err) {
    if (!persons_.check(line, err))
        return false;
    const int p = line.person(), i = line.terminal();
    std::string *why = &count_err_;
    switch (line.kind) {
    case LineKind::Get:
    case LineKind::Put:
        // The semaphore value was read before this line, over the stretch
        // of counts that lasted until now, which before_change closes. The
        // counts were printed under the terminal's lock, before the person
        // counts itself there.
        if (counting())
            count(model_.semaphore_read(line, line_, why));
        if (counting()) {
            model_.before_change(i, line_);
            count(model_.person_snapshot(line, line_, why));
        }
        persons_.commit(line, ledger_);
        if (counting()) {
            model_.announced(line, line_);
            count(model_.after_change(i, line_, line, why));
        }
        break;
    case LineKind::StuckEmpty:
    case LineKind::StuckFull:
        if (counting())
            count(model_.stuck(line, line_, why));
        persons_.commit(line, ledger_);
        break;
    case LineKind::LeaveByBike:
    case LineKind::LeaveByFoot:
        if (counting())
            model_.person_leaves(line, line_);
        persons_.commit(line, ledger_);
        if (counting())
            count(model_.after_change(i, line_, line, why));
        break;
    default: // Stop
        persons_.commit(line, ledger_);
        break;
    }
    if (counting())
        model_.person_line_done(p, line_);
    return true;
}

bool TraceChecker::check_truck(const TraceLine &line, std::string *err) {
    if (!truck_.check(line, err))
        return false;
    std::string *why = &count_err_;
    if (line.kind != LineKind::TruckRemove && line.kind != LineKind::TruckAdd) {
        if (counting())
            count(model_.truck_elsewhere(line, line_, why));
        truck_.commit(line, ledger_);
        if (counting())
            model_.truck_line_done(line_);
        return true;
    }
    const int i = line.terminal();
    if (counting())
        count(model_.truck_visit(line, line_, why));
    std::string stopped_err;
    const bool stopped = !counting() || model_.truck_stopped(line, line_, &stopped_err);
    // The truck prints a terminal line after its moves there, so they are
    // all in the ledger now; the line shows the counts under the lock.
    if (counting()) {
        model_.before_change(i, line_);
        model_.visit_reported(i, line.kind == LineKind::TruckAdd, line.moved());
    }
    truck_.commit(line, ledger_);
    if (counting())
        count(model_.truck_snapshot(line, line_, why));
    // Judged on the counts before the line, reported after its own counts:
    // a line whose figures are wrong is told so first.
    if (counting() && !stopped) {
        count_err_ = stopped_err;
        count(false);
    }
    if (counting()) {
        model_.truck_line_done(line_);
        count(model_.after_change(i, line_, line, why));
    }
    return true;
}

bool TraceChecker::finish() {
    if (!ok())
        return false;
    if (!truck_ended_) {
        if (int p = persons_.first_unstopped(); p >= 0)
            return fail(line_ + 1, message("the trace ends before TRUCK end loop; person ", p, " ",
                                           persons_.progress(p)));
        return fail(line_ + 1, "the trace ends before TRUCK end loop");
    }
    if (!report_.complete())
        return fail(line_ + 1, "the trace ends before " + report_.next_expected());
    return true;
}

} // namespace tracecheck
