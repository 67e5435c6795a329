// The words verdicts are made of: counts with their unit, sets of possible
// values, a trace line quoted. Verdicts speak in the
// trace's own terms (bikes, slots, persons, the truck), never in the
// checker's bookkeeping.
#pragma once

#include "trace_line.h"

#include <string>
#include <vector>

namespace tracecheck {

// "1 bike", "3 bikes"; "1 person", "2 persons"; "1 free slot", ...
std::string count_of(long long n, const char *one, const char *many);
inline std::string bikes(long long n) {
    return count_of(n, "bike", "bikes");
}

// The values in words, smallest first: "2", "0 or 1", "0, 1 or 3", and
// "any number from 2 to 9" for a long run of consecutive values. `values`
// need not be sorted and may repeat.
std::string one_of(std::vector<long long> values);

// "only 2 bikes", "from 0 to 3 bikes", "no count at all" (lo > hi): what a
// run could show, in words.
std::string count_range(long long lo, long long hi, const char *one, const char *many);

// Whose line it is and where: "person 1's (PUT) line at terminal 1", "the
// truck's line at terminal 2".
std::string subject(const TraceLine &line);

// The line as printed, in double quotes.
std::string quoted(const TraceLine &line);

// The lines quoted and joined by "or": at most `most` of them, then how
// many more there are.
std::string quoted_choices(const std::vector<TraceLine> &lines, std::size_t most = 3);

} // namespace tracecheck
