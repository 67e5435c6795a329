// Whether this machine can hold the checker's records for a run, decided
// from the command line before anything is allocated or read.
//
// The checker keeps one record per terminal (TerminalLedger) and one per
// person (PersonRules); everything else it holds is small and of fixed
// size. A record kept per terminal or per person elsewhere must be counted
// in checker_record_bytes too.
#pragma once

#include "check_params.h"
#include "machine_limits.h"

#include <optional>
#include <string>

// Bytes of the records the checker allocates for a run of `params`.
unsigned long long checker_record_bytes(const Params &params);

// The reason those records cannot fit in `physical` memory or the
// `address_space` left, as one line without a newline that names the limit
// and its figure; empty when they fit every known figure.
std::string checker_fit_refusal(const Params &params,
                                const std::optional<machine_limits::Limit> &physical,
                                const std::optional<machine_limits::Limit> &address_space);
