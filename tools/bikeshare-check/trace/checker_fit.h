// Whether this machine can hold a run of the checker, decided from the
// command line before anything is allocated or read. What the run needs is
// counted by the layers above (checker_run_bytes, rules/check_stream.h).
#pragma once

#include "check_params.h"
#include "machine_limits.h"

#include <optional>
#include <string>

namespace tracecheck {

// Whether a run of `params` that needs `bytes` fits in `physical` memory and
// the `address_space` left: true when they fit every known figure.
// Otherwise sets *err to one line without a newline that names the limit
// and its figure, and returns false.
bool checker_fits(const Params &params, unsigned long long bytes,
                  const std::optional<machine_limits::Limit> &physical,
                  const std::optional<machine_limits::Limit> &address_space, std::string *err);

} // namespace tracecheck
