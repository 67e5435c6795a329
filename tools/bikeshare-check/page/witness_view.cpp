/*
 * Turns a witness into the HTML section that lists a run step by step, followed by a JSON block of
 * states for the page's script. The outcome picks the wording, and the list and the JSON are then
 * built from the same range of steps, so an item's data-step and the JSON's "first" count from the
 * same origin. Phrases go into the JSON through a table of words filled while the views are built.
 * Nothing is kept between calls.
 */
#include "witness_view.h"

#include "html_text.h"
#include "step_view.h"

#include <map>
#include <vector>

namespace tracecheck {

namespace {

// The steps the page lists, [first, last).
struct Listed {
    std::size_t first, last;
};
// A longer run is cut to exactly kWitnessSteps: 25,000 steps with a limit of 20,000 give [5000,
// 25000) for a Prefix outcome and [0, 20000) for the others.
Listed listed(const Witness &witness) {
    const std::size_t n = witness.steps.size();
    if (n <= kWitnessSteps)
        return {0, n};
    return witness.outcome == Witness::Outcome::Prefix ? Listed{n - kWitnessSteps, n}
                                                       : Listed{0, kWitnessSteps};
}

} // namespace

std::string witness_html(const Witness &witness) {
    std::string out = "<section id=\"witness\"><h2>A run, step by step</h2>";
    const std::string before = "lines 1 to " + grouped(witness.last);
    switch (witness.outcome) {
    // Returns a closed section at once, so this outcome has no step list, no witness-state element
    // and no data script.
    case Witness::Outcome::None:
        return out + "<p id=\"witness-none\">No run to show: " + html_escape(witness.none_why) +
               ".</p></section>\n";
    case Witness::Outcome::Run:
        out += "<p id=\"witness-outcome\">The exact search found a run of the program that "
               "prints this trace. Here it is, every step of every thread in the order they "
               "ran, the steps that print nothing indented, each with the values it saw or "
               "left. Click a step to see the state after it; a step that prints opens its "
               "line above.</p>";
        break;
    case Witness::Outcome::Prefix:
        out += "<p id=\"witness-outcome\">No run prints this trace. Here is a run that prints " +
               (witness.last > 0 ? before : std::string("nothing yet")) +
               ", the longest start of it a run prints, step by step, the steps that print "
               "nothing indented; then the lines a run could print as line " +
               grouped(witness.last + 1) + " instead.</p>";
        break;
    }
    // A long run is folded, so that the charts stay close to the view.
    const Listed shown = listed(witness);
    // Counts the whole run, not the listed part: the fold and the summary go by the run's real
    // length.
    const std::size_t all = witness.steps.size();
    out += std::string("<details") + (all <= kWitnessOpen ? " open" : "") + "><summary>" +
           grouped(static_cast<long long>(all)) + " steps";
    // A cut range that starts above 0 has lost its head, so the list is the run's last steps; one
    // that starts at 0 has lost its tail.
    if (shown.last - shown.first < all)
        out += std::string(", of which the page lists the ") +
               (shown.first > 0 ? "last " : "first ") +
               grouped(static_cast<long long>(shown.last - shown.first)) +
               " (<code>bikeshare-check --explain</code> prints them all)";
    out += "</summary><ol id=\"witness-steps\">";
    for (std::size_t k = shown.first; k < shown.last; ++k) {
        const WitnessStep &s = witness.steps[k];
        // The number is the step's index in the whole run: where the first 5,000 steps are cut,
        // the first item carries 5000, not 0.
        out += "<li data-step=\"" + std::to_string(k) + "\"";
        if (s.line > 0)
            out += " class=\"prints\" data-line=\"" + std::to_string(s.line) + "\">line " +
                   grouped(s.line) + ": ";
        else
            out += " class=\"silent\">";
        out += html_escape(s.text) + "</li>";
    }
    // These items get no data-step, since they are not steps of the run and no view belongs to
    // them.
    for (const TraceLine &line : witness.report)
        out += "<li class=\"silent report\">the driver prints: " + html_escape(line_text(line)) +
               "</li>";
    out += "</ol></details>";
    // Alternatives are given only for a Prefix run without report lines; an empty list of them is
    // stated in words rather than shown as an empty list.
    if (witness.outcome == Witness::Outcome::Prefix && witness.report.empty()) {
        if (witness.instead.empty())
            out += "<p id=\"witness-instead\">No run prints a line after " + before +
                   ": every thread has ended or waits for ever.</p>";
        else {
            out += "<p id=\"witness-instead\">A run that prints " + before +
                   " could print as line " + grouped(witness.last + 1) + ":</p><ul>";
            for (const Witness::Next &next : witness.instead)
                out += "<li class=\"instead\"><code>" + html_escape(line_text(next.line)) +
                       "</code></li>";
            out += "</ul>";
        }
    }
    out += "<div id=\"witness-state\"></div></section>\n";
    // A run without steps gets no witness-data element at all, so the script cannot count on
    // finding one.
    if (!witness.steps.empty())
        out += "<script type=\"application/json\" id=\"witness-data\">" + witness_data(witness) +
               "</script>\n";
    return out;
}

std::string witness_data(const Witness &witness) {
    const Listed shown = listed(witness);
    // Views are made for the whole list or for none: 6,000 listed steps exceed kWitnessViews, so
    // last equals first and the loop below does not run. Otherwise they stop at the number of
    // states held. As a cut list is longer than kWitnessViews, first is 0 whenever views are made.
    const std::size_t last = shown.last - shown.first <= kWitnessViews && witness.model
                                 ? std::min(shown.last, witness.states.size())
                                 : shown.first;
    // What the threads are doing repeats from step to step: each phrase is
    // given once, and a view names it by its place in "words". A view is
    // flat: the truck's terminal, load, depot and phrase, then four figures
    // per terminal, then a terminal and a phrase per person.
    std::map<std::string, std::size_t> index;
    // Points at the keys of index, which stay in place as a std::map grows; index must therefore
    // outlive this vector.
    std::vector<const std::string *> words;
    // emplace leaves a known phrase alone and returns its old entry. A new one gets the size of
    // words before it is appended, which is its position there: phrases a, b, a give 0, 1, 0.
    auto word = [&](const std::string &w) {
        const auto [at, fresh] = index.emplace(w, words.size());
        if (fresh)
            words.push_back(&at->first);
        return std::to_string(at->second);
    };
    std::string views;
    for (std::size_t k = shown.first; k < last; ++k) {
        const StateView v = witness.view(k);
        views += k > shown.first ? ",[" : "[";
        views += std::to_string(v.truck_terminal) + "," + std::to_string(v.truck_load) + "," +
                 std::to_string(v.depot) + "," + word(v.truck);
        // With 3 terminals and 2 persons a view has 4 + 12 + 4 = 20 numbers; the counts written
        // below tell a reader where the persons begin.
        for (const StateView::Terminal &t : v.terminals)
            views += "," + std::to_string(t.bikes) + "," + std::to_string(t.bikes_free) + "," +
                     std::to_string(t.slots_free) + "," + std::to_string(t.waiting);
        for (const StateView::Person &p : v.persons)
            views += "," + std::to_string(p.terminal) + "," + word(p.doing);
        views += "]";
    }
    // Put together after the loop because words is complete only then, though it comes before the
    // views in the text. Without a model both counts are 0 and both arrays are empty.
    std::string out =
        "{\"first\":" + std::to_string(shown.first) +
        ",\"terminals\":" + std::to_string(witness.model ? witness.model->params().terminals : 0) +
        ",\"persons\":" + std::to_string(witness.model ? witness.model->persons() : 0) +
        ",\"words\":[";
    for (std::size_t k = 0; k < words.size(); ++k)
        out += (k ? "," : "") + json_string(*words[k]);
    return out + "],\"views\":[" + views + "]}";
}

} // namespace tracecheck
