/*
 * Walks the program model from its initial state, drawing uniformly at each step among the silent
 * successor states and the lines that could be printed next. One state vector carries the walk: a
 * silent step overwrites it with the chosen successor, while a printing step also commits the line
 * to the model and appends its text to the trace. The truck's end line stops the walk, and the
 * report's counts are then read from that last state.
 */
#include "model_walk.h"

#include "program_model.h"

#include <random>
#include <vector>

namespace {

// Far more steps than any run of the sizes walked takes.
constexpr long long kStepBudget = 2'000'000;

} // namespace

std::string model_walk_trace(const tracecheck::Params &params, std::uint64_t seed) {
    using tracecheck::LineKind;
    using tracecheck::ProgramModel;
    using tracecheck::TraceLine;
    if (!ProgramModel::fits(params))
        return "";
    // Every read a step of its own, so that the walk picks its moment.
    ProgramModel model(params, ProgramModel::Options{false});
    const std::size_t words = static_cast<std::size_t>(model.words());
    // `silent` holds whole successor states end to end, `words` entries each, so its size divided
    // by `words` is the number of silent steps.
    std::vector<ProgramModel::Word> state(words), silent;
    model.initial(state.data());
    std::mt19937_64 draw(seed);
    std::string trace;
    bool ended = false;
    for (long long steps = 0; !ended; ++steps) {
        if (steps == kStepBudget)
            return "";
        silent.clear();
        model.silent_steps(state.data(), silent);
        std::vector<ProgramModel::NextLine> lines;
        for (int thread = 0; thread <= model.persons(); ++thread)
            model.next_lines(state.data(), thread, lines);
        std::vector<TraceLine> printing;
        for (const ProgramModel::NextLine &n : lines)
            printing.push_back(n.line);
        const std::size_t options = silent.size() / words + printing.size();
        if (options == 0)
            return ""; // every thread blocked: the model has deadlocked
        const std::size_t pick = std::uniform_int_distribution<std::size_t>(0, options - 1)(draw);
        if (pick < silent.size() / words) {
            std::copy(silent.begin() + pick * words, silent.begin() + (pick + 1) * words,
                      state.begin());
            continue;
        }
        const TraceLine line = printing[pick - silent.size() / words];
        // The successor is built in a buffer of its own, because `print` still reads the current
        // state while writing it.
        std::vector<ProgramModel::Word> next(words);
        model.print(state.data(), line, next.data());
        model.commit(line);
        state = next;
        const std::string text = tracecheck::line_text(line);
        trace += text + "\n";
        ended = line.kind == LineKind::TruckEnd;
    }
    // The persons still pass the barrier; nothing they do prints.
    trace += "***************** CYCLING TERMINATED ***************\n";
    long long town = 0;
    for (int i = 1; i <= params.terminals; ++i) {
        const long long bikes = model.parked(state.data(), i);
        town += bikes;
        trace +=
            "Terminal " + std::to_string(i) + " contains " + std::to_string(bikes) + " bikes\n";
    }
    const long long depot = model.depot(), load = model.truck_load(state.data());
    trace += "total number of bikes in town: " + std::to_string(town) +
             ", in depot: " + std::to_string(depot) + ", in truck: " + std::to_string(load) +
             ", total: " + std::to_string(town + depot + load) + "\n";
    return trace;
}
