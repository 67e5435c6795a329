// Whether this machine can hold a run of the checker, decided from the
// command line before anything is allocated or read.
//
// The checker keeps records per terminal (TerminalLedger, CountModel) and
// per person (PersonRules, CountModel), and for a small network the exact
// search's states; besides them a run holds only the line being read and
// the piece of the summary being written, both of fixed size. A record kept
// per terminal or per person elsewhere must be counted in
// checker_record_bytes too.
#pragma once

#include "check_params.h"
#include "machine_limits.h"

#include <optional>
#include <string>

namespace tracecheck {

// Bytes of the records the checker allocates for a run of `params`; with
// `witness`, the exact search's witness too (--explain).
unsigned long long checker_record_bytes(const Params &params, bool witness = false);

// Bytes the whole run needs at most: the records, the line being read and
// the piece of the summary being written.
unsigned long long checker_run_bytes(const Params &params, bool witness = false);

// Whether the whole run fits in `physical` memory and the `address_space`
// left: true when they fit every known figure. Otherwise sets *err to one
// line without a newline that names the limit and its figure, and returns
// false.
bool checker_fits(const Params &params, const std::optional<machine_limits::Limit> &physical,
                  const std::optional<machine_limits::Limit> &address_space, std::string *err,
                  bool witness = false);

} // namespace tracecheck
