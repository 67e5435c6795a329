// The exact search's run on the report page (search_witness.h): for a
// valid trace a run that prints it, for an invalid one a run that prints
// the lines before its fault and the lines a run could print there
// instead. Every step is listed, the silent ones indented, as
// `bikeshare-check --explain` writes them; a step that prints is a link to
// its line's view, and clicking any step shows the state after it.
#pragma once

#include "search_witness.h"

#include <string>

namespace tracecheck {

// The page lists at most this many steps of the run: the first of a run
// that prints the whole trace, the last of one that stops before the
// faulty line, where it matters. --explain prints them all.
constexpr std::size_t kWitnessSteps = 20000;
// Steps beyond this many are listed without the state after each, which
// would make the page too large.
constexpr std::size_t kWitnessViews = 5000;
// A run of at most this many steps is shown unfolded.
constexpr std::size_t kWitnessOpen = 400;

// The page's section: the list of steps, what a run could print instead,
// and the data of the states after the steps (witness_data).
std::string witness_html(const Witness &witness);

// The states after the steps, for the script, as JSON.
std::string witness_data(const Witness &witness);

} // namespace tracecheck
