#include "params.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

const char *const usage_line = "usage: bikeshare TERMINALS PERSONS TRIPS SLOTS";

namespace {

struct limit {
    const char *name;
    long long low;
    long long high;
};

// TERMINALS + 1 must still fit an int: the depot is counted with them.
constexpr limit limits[4] = {
    {"TERMINALS", 2, INT_MAX - 1},
    {"PERSONS", 0, INT_MAX},
    {"TRIPS", INT_MIN, INT_MAX},
    {"SLOTS", 2, INT_MAX},
};

std::string range_of(const limit &l) {
    if (l.low == INT_MIN)
        return "a 32-bit integer";
    return "from " + std::to_string(l.low) + " to " + std::to_string(l.high);
}

// Reads one argument as atoi would, with overflow reported instead of
// undefined: strtoll takes the same leading white space, sign and digits and
// says when the number does not fit.
bool read_one(const char *text, const limit &l, int *out, std::string *err) {
    errno = 0;
    long long value = std::strtoll(text, nullptr, 10);
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        *err = std::string(l.name) + " \"" + text +
               "\" does not fit a 32-bit integer; it must be " + range_of(l);
        return false;
    }
    if (value < l.low || value > l.high) {
        *err = std::string(l.name) + " is " + std::to_string(value) + " (read from \"" + text +
               "\"); it must be " + range_of(l);
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

} // namespace

bool parse_params(const char *const args[4], params *out, std::string *err) {
    int values[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k)
        if (!read_one(args[k], limits[k], &values[k], err))
            return false;
    // Every count in the run is an int, and the closing report adds all the
    // bikes up: the network's total must fit too.
    long long total = static_cast<long long>(values[0]) * (values[3] - 2LL) + 2;
    if (total > INT_MAX) {
        *err = "TERMINALS*(SLOTS-2)+2 = " + std::to_string(total) +
               " bikes does not fit a 32-bit integer (at most " + std::to_string(INT_MAX) +
               "); use fewer terminals or slots";
        return false;
    }
    *out = params{values[0], values[1], values[2], values[3]};
    return true;
}
