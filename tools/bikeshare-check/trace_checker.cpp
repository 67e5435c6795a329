/*
 * Judges a trace one line at a time and stops at the first line that breaks a rule, keeping a
 * message with its number. Lines must be fed in order, and finish called after the last. Until the
 * truck's end line, person and truck lines are checked against their own rules and then committed
 * to a shared ledger of terminal tallies; after it, every line goes to the report rules, which
 * read that ledger and the truck. Counts printed at a terminal are held to a range, because moves
 * can be under way that the trace has not yet reported.
 */
#include "trace_checker.h"

#include "message.h"

#include <algorithm>

namespace {

// The offending text, cut short and with control bytes made visible.
std::string shown(std::string_view text) {
    // The limit counts bytes of the input, not of the output, which escapes can make longer.
    std::string out;
    for (std::size_t k = 0; k < text.size() && k < 100; ++k) {
        // Without the cast, a byte from 0x80 up would be negative where char is signed, and would
        // be escaped as a control byte.
        unsigned char c = static_cast<unsigned char>(text[k]);
        if (c < 0x20 || c == 0x7f) {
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

TraceChecker::TraceChecker(const Params &params)
    : params_(params), ledger_(params.terminals, params.slots - 2), persons_(params),
      truck_(params), report_(params) {}

// Returns false so that feed and finish can return its result directly. Both test ok() before
// anything else, so a later call does not replace the first violation.
bool TraceChecker::fail(long long line, const std::string &what) {
    violation_ = message("line ", line, ": ", what);
    return false;
}

bool TraceChecker::feed(std::string_view text) {
    if (!ok())
        return false;
    ++line_;
    const std::optional<TraceLine> &line = last_line_ = parse_trace_line(text);
    if (!line)
        return fail(line_, "not a trace line: \"" + shown(text) + "\"");
    std::optional<std::string> bad =
        truck_ended_ ? report_.accept(*line, ledger_, truck_) : check_running(*line);
    return bad ? fail(line_, *bad) : true;
}

std::optional<std::string> TraceChecker::check_running(const TraceLine &line) {
    if (is_report_line(line.kind))
        return message("report line \"", line_form(line.kind),
                       "\" before TRUCK end loop; the report follows it");
    if (line.kind == LineKind::TruckEnd) {
        // Persons come before the truck's own end rules, so a person still under way is what gets
        // reported when both are broken.
        if (int p = persons_.first_unstopped(); p >= 0)
            return message("TRUCK end loop before person ", p, " stops; it ", persons_.progress(p),
                           ", and the truck ends only after every person has stopped");
        if (auto bad = truck_.check_end())
            return bad;
        // From the next line on, feed sends everything to report_, so a late person or truck line
        // is judged there.
        truck_ended_ = true;
        return std::nullopt;
    }
    if (is_person_line(line.kind)) {
        if (auto bad = persons_.check(line))
            return bad;
        // The counts are checked before the commit, so the tallies do not yet include this line. A
        // line that fails leaves the ledger unchanged.
        if (line.kind == LineKind::Get || line.kind == LineKind::Put)
            if (auto bad = check_locked_counts(line))
                return bad;
        persons_.commit(line, ledger_);
        return std::nullopt;
    }
    if (auto bad = truck_.check(line))
        return bad;
    truck_.commit(line, ledger_);
    // The truck prints a terminal line after its moves there, so they are
    // all in the ledger now.
    if (line.kind == LineKind::TruckRemove || line.kind == LineKind::TruckAdd)
        return check_locked_counts(line);
    return std::nullopt;
}

std::optional<std::string> TraceChecker::check_locked_counts(const TraceLine &line) const {
    // Person and truck terminal lines alike: terminal, bikes, persons waiting.
    const int terminal = line.v[1], bikes = line.v[2], waiting = line.v[3];
    const TerminalTally &t = ledger_.at(terminal);
    const int announced = t.getting + t.putting;
    if (waiting < 0 || waiting > announced)
        return message("terminal ", terminal, " shows ", waiting, " persons waiting, but only ",
                       announced, " persons have announced themselves there and not yet left");
    if (bikes < 0 || bikes > params_.slots)
        return message("terminal ", terminal, " shows ", bikes, " bikes, outside 0..",
                       params_.slots, " (SLOTS)");
    // A truck line reports its own visit as done; a person's line may fall
    // in the middle of a visit by the truck.
    TruckPending truck = is_person_line(line.kind) ? truck_.pending_at(terminal) : TruckPending{};
    const long long settled = ledger_.settled(terminal);
    // The lowest count assumes that every announced take and truck removal has happened and no
    // return; the highest assumes the reverse. With SLOTS 10, 8 settled, 2 getting, 3 putting and
    // a truck that may add 1, the range is 6..10, as 12 is cut to SLOTS.
    const long long low = std::max<long long>(0, settled - t.getting - truck.may_remove);
    const long long high = std::min<long long>(params_.slots, settled + t.putting + truck.may_add);
    if (bikes < low || bikes > high)
        return message("terminal ", terminal, " shows ", bikes, " bikes, but the trace allows ",
                       low, "..", high, " here: ", settled, " after the moves reported so far, ",
                       t.getting, " takes and ", t.putting, " returns announced, truck may ",
                       "remove ", truck.may_remove, " or add ", truck.may_add);
    return std::nullopt;
}

bool TraceChecker::finish(bool newline_at_end) {
    if (!ok())
        return false;
    if (!newline_at_end && line_ > 0)
        return fail(line_, "the last line has no newline; the trace was cut short");
    if (!truck_ended_) {
        // What is missing would have stood on the line after the last one read, hence line_ + 1.
        if (int p = persons_.first_unstopped(); p >= 0)
            return fail(line_ + 1, message("the trace ends before TRUCK end loop; person ", p, " ",
                                           persons_.progress(p)));
        return fail(line_ + 1, "the trace ends before TRUCK end loop");
    }
    if (!report_.complete())
        return fail(line_ + 1, "the trace ends before " + report_.next_expected());
    return true;
}
