/*
 * Reads a trace once from top to bottom and returns at the first line that breaks a rule. A small
 * state record per person decides whether that person's next line may follow the previous one,
 * while truck and depot lines are checked on their own. The truck's end line switches from this
 * loop to the report, which is then matched line by line at fixed positions. The index k runs
 * through both parts, so messages name the right line.
 */
#include "trace_invariants.h"

#include "trace_line.h"

#include <array>
#include <optional>

using namespace tracecheck;

namespace {

// Removing and adding share TRUCK, and both depot actions share DEPOT, because the rules here
// treat them alike.
enum Kind {
    GET,
    STUCK_EMPTY,
    BY_BIKE,
    PUT,
    STUCK_FULL,
    BY_FOOT,
    STOPS,
    TRUCK,
    DEPOT,
    END,
    BANNER,
    TERMINAL,
    TOTAL,
    NONE
};

struct Parsed {
    Kind kind = NONE;
    // The line's numbers in the order printed: for a person's line v[0] is the person and v[1] the
    // terminal; for a truck or depot line v[1] is the terminal and v[3] the persons waiting.
    std::array<int, 5> v{};
};

// Lines are read with the checker's parser, which knows the exact forms;
// the rules below are this file's own.
Parsed parse(const std::string &line) {
    const std::optional<TraceLine> t = parse_trace_line(line);
    if (!t)
        return {};
    // In the order of LineKind.
    static constexpr Kind kinds[] = {GET,     STUCK_EMPTY, BY_BIKE, PUT,      STUCK_FULL,
                                     BY_FOOT, STOPS,       TRUCK,   TRUCK,    DEPOT,
                                     DEPOT,   END,         BANNER,  TERMINAL, TOTAL};
    return {kinds[static_cast<size_t>(t->kind)], t->v};
}

// Where each person is in its cycle of trips.
struct Rider {
    int trips = 0;
    int at = 0;          // terminal it stands at (0 before its first GET)
    int dest = 0;        // terminal of its current PUT
    // Starting as if a trip had just ended lets the first line be a GET, or a stop at once when no
    // trips are due.
    Kind last = BY_FOOT; // the last line it printed
    bool stopped = false;
};

std::string at_line(size_t k, const std::string &why) {
    // Indexes count from 0 and messages from 1.
    return "line " + std::to_string(k + 1) + ": " + why;
}

} // namespace

std::string check_trace_invariants(const std::vector<std::string> &lines, int N, int P, int T,
                                   int S) {
    // A negative T counts as no trips.
    const int trips = T > 0 ? T : 0;
    std::vector<Rider> riders(static_cast<size_t>(P));
    int stopped = 0;
    size_t k = 0;
    bool ended = false;
    for (; k < lines.size() && !ended; ++k) {
        const Parsed p = parse(lines[k]);
        if (p.kind == NONE)
            return at_line(k, "not a trace line: " + lines[k]);
        if (p.kind == END) {
            if (stopped != P)
                return at_line(k, "truck ends with " + std::to_string(stopped) + " of " +
                                      std::to_string(P) + " persons stopped");
            // The continue still advances k before the loop condition ends the loop, so k then
            // points at the line where the banner belongs.
            ended = true;
            continue;
        }
        if (p.kind == TRUCK || p.kind == DEPOT) {
            if (p.kind == DEPOT && (p.v[1] != 0 || p.v[3] != 0))
                return at_line(k, "depot line not at terminal 0 with nobody waiting");
            if (p.kind == TRUCK && (p.v[1] < 1 || p.v[1] > N))
                return at_line(k, "truck at no street terminal");
            continue;
        }
        if (p.kind == BANNER || p.kind == TERMINAL || p.kind == TOTAL)
            return at_line(k, "report before the truck's end line");
        // Must come before the lookup below, which does not check its index.
        if (p.v[0] < 0 || p.v[0] >= P)
            return at_line(k, "no person " + std::to_string(p.v[0]));
        Rider &r = riders[static_cast<size_t>(p.v[0])];
        if (r.stopped)
            return at_line(k, "line after the person stopped");
        const int t = p.v[1];
        bool fits = false;
        switch (p.kind) {
        case GET:
            // The first GET may be at any street terminal; later ones must be where the last bike
            // was returned.
            fits =
                r.last == BY_FOOT && r.trips < trips && (r.at == 0 ? t >= 1 && t <= N : t == r.at);
            r.at = t;
            break;
        case STUCK_EMPTY:
            fits = r.last == GET && t == r.at;
            break;
        case BY_BIKE:
            // The STUCK line is optional, so both predecessors are accepted. A second STUCK line
            // fails above, because it needs a GET directly before it.
            fits = (r.last == GET || r.last == STUCK_EMPTY) && t == r.at;
            break;
        case PUT:
            // r.at still holds the terminal of departure, so a return to the same terminal is
            // rejected; r.at changes only when the person leaves by foot.
            fits = r.last == BY_BIKE && t != r.at && t >= 1 && t <= N;
            r.dest = t;
            break;
        case STUCK_FULL:
            fits = r.last == PUT && t == r.dest;
            break;
        case BY_FOOT:
            fits = (r.last == PUT || r.last == STUCK_FULL) && t == r.dest;
            r.at = t;
            ++r.trips;
            break;
        case STOPS:
            fits = r.last == BY_FOOT && r.trips == trips;
            r.stopped = true;
            ++stopped;
            break;
        default:
            break;
        }
        // The cases above may have changed the rider already, which does not matter because a
        // misfit ends the check.
        if (!fits)
            return at_line(k,
                           "out of order for person " + std::to_string(p.v[0]) + ": " + lines[k]);
        r.last = p.kind;
    }
    if (!ended)
        return at_line(k, "no \"TRUCK end loop\"");

    // The report: banner, terminals 1..N in order, total, nothing after.
    if (k >= lines.size() || parse(lines[k]).kind != BANNER)
        return at_line(k, "no banner after the truck's end line");
    ++k;
    long long sum = 0;
    for (int i = 1; i <= N; ++i, ++k) {
        // Past the end of the trace an empty Parsed stands in; its kind NONE fails the test below,
        // so a short report is reported at the missing line.
        const Parsed p = k < lines.size() ? parse(lines[k]) : Parsed{};
        if (p.kind != TERMINAL || p.v[0] != i || p.v[1] < 0 || p.v[1] > S)
            return at_line(k, "expected the count of terminal " + std::to_string(i));
        sum += p.v[1];
    }
    const Parsed total = k < lines.size() ? parse(lines[k]) : Parsed{};
    // For N = 3 and S = 5 this is 3 * 3 + 2 = 11; the wider type keeps the product from
    // overflowing int.
    const long long expected = static_cast<long long>(N) * (S - 2) + 2;
    // The values are town, depot, truck and total; town must also equal the sum of the terminal
    // lines just read.
    if (total.kind != TOTAL || total.v[0] != sum ||
        total.v[3] != total.v[0] + total.v[1] + total.v[2] || total.v[3] != expected)
        return at_line(k, "expected a total of " + std::to_string(expected) + " with " +
                              std::to_string(sum) + " in town");
    if (k + 1 != lines.size())
        return at_line(k + 1, "line after the total");
    return "";
}
