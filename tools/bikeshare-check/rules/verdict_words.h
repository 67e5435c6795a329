// The one place that puts a broken rule into words, for standard output and
// for the report page alike.
//
// A verdict is a sentence in the trace's terms: "line L: " and what the line
// shows, what a run could have shown there instead, and the earlier lines
// that make it so. It comes as pieces, so that the page can make every line
// number it cites a link to that line; joined, they are the text the
// checker prints.
#pragma once

#include "breach.h"

#include <string>
#include <vector>

namespace tracecheck {

// A piece of a verdict: text, or a line number the verdict cites (`line`
// is that number, and `text` it in digits).
struct VerdictPiece {
    std::string text;
    long long line = 0; // 0 for plain text
};

// Why line `breach.line` breaks its rule, without "line L: " before it.
std::vector<VerdictPiece> reason_pieces(const Breach &breach);

// The verdict as the checker prints it: "line L: " and the reason's pieces
// joined, one line without a newline.
std::string verdict_text(const Breach &breach);

// How a valid trace was decided, to follow "valid trace: ...: ": "a run
// prints it (decided exactly, over every interleaving)" when the exact
// search followed every run to its end; otherwise that no rule is broken,
// why the search did not decide, and that it is "not proven". Scripts tell
// the two apart by "decided exactly" and "not proven".
std::string valid_decision(const SearchReach &reach);

} // namespace tracecheck
