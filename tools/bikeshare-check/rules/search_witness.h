// A run the exact search found, step by step: for a valid trace one that
// prints it; for an invalid one, one that prints the lines before the
// faulty line, and the lines a run could print there instead. Every step
// is a step of the program, those that print nothing included (semaphore
// reads, claims, takes, posts, STUCK tests, the truck's tests and moves),
// each with the values it saw or left. bikeshare-check --explain writes it
// as text (write_witness); the report page draws it from these records.
#pragma once

#include "program_model.h"
#include "trace_line.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tracecheck {

struct WitnessStep {
    int thread = 0;     // a person, or the number of persons for the truck
    long long line = 0; // the trace line the step prints; 0 for a silent step
    std::string text;   // the line as printed, or the silent step in words
};

struct Witness {
    enum class Outcome {
        Run,    // the steps print every running line of the trace
        Prefix, // they print lines 1 to `last`; no run prints line last + 1 after them
        None,   // no run to show; `none_why` says why
    };
    Outcome outcome = Outcome::None;
    std::string none_why;
    std::vector<WitnessStep> steps;
    long long last = 0;
    // For Prefix: every line a run that printed lines 1 to `last` could
    // print next, each with its thread.
    struct Next {
        int thread;
        TraceLine line;
    };
    std::vector<Next> instead;
    // The report the driver prints after the run's last step, when the run
    // reaches TRUCK end loop.
    std::vector<TraceLine> report;

    // What the state shows after step k (0 <= k < steps.size()).
    StateView view(std::size_t k) const;

    // The states after each step, for view(): the model that reads them,
    // each state's words, and the depot's count then.
    std::shared_ptr<const ProgramModel> model;
    std::vector<ProgramModel::Word> states;
    std::vector<int> depots;
};

// Writes the witness as text, one line per step: a step that prints "line
// L: " and the line, a silent step indented by four spaces. Each piece goes
// to `write`; false when a write fails.
bool write_witness(const Witness &witness, const std::function<bool(std::string_view)> &write);

} // namespace tracecheck
