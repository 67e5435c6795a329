/*
 * Turns the four number arguments into a Params, in two stages: each text is parsed strictly as an
 * int, then the values are checked together against the limits. The first failure decides the
 * message. The limit check stands alone as well, for a Params that did not come from text.
 */
#include "check_params.h"

#include <charconv>
#include <climits>
#include <cstring>

namespace tracecheck {

namespace {

// from_chars skips no spaces and takes no "+", and it reports overflow through ec. Requiring ptr
// == end refuses "12x", where parsing stops at the x.
bool parse_int(const char *text, int &value) {
    const char *end = text + std::strlen(text);
    auto [ptr, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && ptr == end && ptr != text;
}

} // namespace

bool parse_params(const char *const args[4], Params *out, std::string *err) {
    static const char *const names[4] = {"TERMINALS", "PERSONS", "TRIPS", "SLOTS"};
    int values[4];
    for (int k = 0; k < 4; ++k) {
        if (!parse_int(args[k], values[k])) {
            *err = std::string(names[k]) + " must be a whole number that fits an int, got \"" +
                   args[k] + "\"";
            return false;
        }
    }
    const Params p{values[0], values[1], values[2], values[3]};
    if (!params_within_limits(p, err))
        return false;
    *out = p;
    return true;
}

bool params_within_limits(const Params &p, std::string *err) {
    std::string why;
    if (p.terminals < 2) {
        why = "TERMINALS must be at least 2 (a ride needs a terminal other than its start), "
              "got " +
              std::to_string(p.terminals);
    } else if (p.terminals == INT_MAX) {
        why =
            "TERMINALS must leave room for the depot in an int, got " + std::to_string(p.terminals);
    } else if (p.persons < 0) {
        why = "PERSONS must not be negative, got " + std::to_string(p.persons);
    } else if (p.slots < 2) {
        why = "SLOTS must be at least 2 (every terminal starts with SLOTS-2 bikes), got " +
              std::to_string(p.slots);
    } else if (p.total_bikes() > INT_MAX) {
        // Computed in long long: 1000000 terminals with 3000 slots give 2998000002, above INT_MAX.
        // The branches before have already ruled out slots below 2.
        why = "TERMINALS*(SLOTS-2)+2 bikes must fit an int, got " + std::to_string(p.total_bikes());
    } else {
        return true;
    }
    if (err)
        *err = why;
    return false;
}

} // namespace tracecheck
