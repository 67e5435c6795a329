/*
 * Splits a trace into lines, feeds them to the checker until it refuses one, and turns a breach
 * into its verdict plus the lines just before it.
 */
#include "trace_proof.h"

#include "trace_checker.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// How many lines before the faulty one a failure shows.
constexpr long long kContextLines = 8;

} // namespace

std::string trace_violation(const tracecheck::Params &params, const std::string &trace) {
    tracecheck::TraceChecker checker(params);
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    while (pos < trace.size()) {
        std::size_t end = trace.find('\n', pos);
        if (end == std::string::npos)
            end = trace.size();
        // The views point into trace, which outlives them, so no line is copied here.
        lines.push_back(std::string_view(trace).substr(pos, end - pos));
        pos = end + 1;
    }
    // A last line without a newline is still fed, but flagged as incomplete.
    const bool cut = !trace.empty() && trace.back() != '\n';
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (!checker.feed(lines[k], !(cut && k + 1 == lines.size())))
            break;
    checker.finish();
    if (checker.ok())
        return "";

    // The line the verdict names may be one past the last line.
    const long long at = checker.breach()->line;
    std::string out = checker.violation() + "\n";
    const long long last = std::min(at, static_cast<long long>(lines.size()));
    for (long long k = std::max(1LL, at - kContextLines); k <= last; ++k)
        out += std::to_string(k) + ": " + std::string(lines[k - 1]) + "\n";
    return out;
}
