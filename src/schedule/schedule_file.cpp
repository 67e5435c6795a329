/*
 * Reads the text of a schedule into a schedule_file, and spells headers, policies, threads and
 * steps in the words the reader uses. parse_schedule goes through the text line by line, splits
 * each line on spaces and fills a local schedule_file, which reaches the caller only once the
 * whole text is accepted. The order is fixed: version line, run line, bound, decisions with rising
 * numbers, then one end or then line. The step table serves both directions, so a step's spelling
 * is changed in one place.
 */
#include "schedule_file.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

struct step_name {
    chaos_step step;
    const char *word;
};

// Every step a file may hold. in_lock and unlock never take a decision: a
// section under a lock is one step, named by its lock.
constexpr step_name kSteps[] = {
    {chaos_step::sem_getvalue, "sem_getvalue"},
    {chaos_step::sem_wait, "sem_wait"},
    {chaos_step::sem_trywait, "sem_trywait"},
    {chaos_step::sem_post, "sem_post"},
    {chaos_step::lock, "lock"},
    {chaos_step::load, "load"},
    {chaos_step::fetch_add, "fetch_add"},
    {chaos_step::barrier, "barrier"},
    {chaos_step::trace_reserve, "trace_reserve"},
    {chaos_step::draw_terminal, "draw terminal"},
    {chaos_step::draw_delay, "draw delay"},
    {chaos_step::draw_pause, "draw pause"},
    {chaos_step::usleep, "usleep"},
    {chaos_step::join, "join"},
    {chaos_step::futex_wait, "futex_wait"},
};

// Cuts at each single space, so "a  b" gives "a", "" and "b": callers must test a word for empty
// before they look at its first character. The words are views into the line and are valid only as
// long as the schedule's text.
std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> out;
    size_t pos = 0;
    while (pos < line.size()) {
        size_t end = line.find(' ', pos);
        if (end == std::string_view::npos)
            end = line.size();
        out.push_back(line.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

// Accepts plain digits only. from_chars alone would take a minus sign for a signed type, hence the
// loop before it. Twenty digits are enough for the largest 64-bit value, and a number too big for
// T comes back as an error in r.ec, not as a wrapped value.
template <class T> bool number(std::string_view word, T *out) {
    if (word.empty() || word.size() > 20)
        return false;
    for (char c : word)
        if (c < '0' || c > '9')
            return false;
    const auto r = std::from_chars(word.data(), word.data() + word.size(), *out);
    return r.ec == std::errc() && r.ptr == word.data() + word.size();
}

// A signed decimal number, as the run's arguments may be (TRIPS 0 or less
// means none).
bool integer(std::string_view word, int *out) {
    // A lone "-" does not count as negative and goes to number, which refuses it.
    const bool negative = word.size() > 1 && word[0] == '-';
    if (!negative)
        return number(word, out);
    // Held in 64 bits because the magnitude of INT_MIN, 2147483648, is one more than an int can
    // hold; it is negated before the cast.
    long long magnitude = 0;
    if (!number(word.substr(1), &magnitude) || magnitude > 2147483648LL)
        return false;
    *out = static_cast<int>(-magnitude);
    return true;
}

// A word as it may stand in a one-line message.
std::string shown(std::string_view word) {
    std::string out;
    for (char c : word.substr(0, 60))
        out += (c >= ' ' && c <= '~') ? c : '?';
    return word.size() > 60 ? out + "..." : out;
}

bool thread_of(std::string_view word, int persons, int *thread) {
    if (word == "main") {
        *thread = kMainThread;
        return true;
    }
    if (word == "truck") {
        *thread = kTruckThread;
        return true;
    }
    int k = 0;
    // The last test refuses a leading zero, so that each person has one spelling: "p0" passes,
    // "p00" and "p01" do not. With 3 persons the last name accepted is "p2".
    if (word.size() < 2 || word[0] != 'p' || !number(word.substr(1), &k) || k >= persons ||
        (word.size() > 2 && word[1] == '0'))
        return false;
    *thread = kFirstPerson + k;
    return true;
}

// Reads the words after "then", which the caller has already matched: "then pct 7 3 100" gives
// seed 7, depth 3 and steps 100. A refused line may leave some fields of *out written, so the
// caller must drop it on false, as parse_schedule does.
bool policy_of(const std::vector<std::string_view> &w, schedule_policy *out) {
    if (w.size() == 2 && w[1] == "default") {
        out->type = schedule_policy::kind::round_robin;
        return true;
    }
    if (w.size() == 3 && w[1] == "random" && number(w[2], &out->seed)) {
        out->type = schedule_policy::kind::random;
        return true;
    }
    if (w.size() == 5 && w[1] == "pct" && number(w[2], &out->seed) && number(w[3], &out->depth) &&
        out->depth >= 1 && out->depth <= 64 && number(w[4], &out->steps) && out->steps >= 1) {
        out->type = schedule_policy::kind::pct;
        return true;
    }
    return false;
}

constexpr const char *kOutcomes[] = {"completed", "deadlock", "bound",
                                     "failed",    "crashed",  "misfit"};

} // namespace

// The inverse of thread_of: kFirstPerson + 2 gives "p2".
std::string thread_name(int thread) {
    if (thread == kMainThread)
        return "main";
    if (thread == kTruckThread)
        return "truck";
    return "p" + std::to_string(thread - kFirstPerson);
}

const char *step_word(chaos_step step) {
    for (const step_name &s : kSteps)
        if (s.step == step)
            return s.word;
    // Only steps absent from kSteps get here. A new step must be added to that table, or it would
    // be printed as "unlock".
    return step == chaos_step::in_lock ? "in_lock" : "unlock";
}

// Tells the parser whether a word naming the object must follow the step. A new step counts as
// having one unless it is listed here.
bool step_has_object(chaos_step step) {
    switch (step) {
    case chaos_step::trace_reserve:
    case chaos_step::usleep:
    case chaos_step::draw_terminal:
    case chaos_step::draw_delay:
    case chaos_step::draw_pause:
        return false;
    default:
        return true;
    }
}

// Returns true with *out replaced, or false with *out untouched and *err set to a message that
// starts with `name`.
bool parse_schedule(const std::string &text, const std::string &name, schedule_file *out,
                    std::string *err) {
    schedule_file f;
    int line_no = 0;
    bool have_run = false;
    bool ended = false;
    size_t pos = 0;
    // Captures line_no by reference, so a message names the line being read when it is called.
    auto fail = [&](const std::string &why) {
        *err = name + " line " + std::to_string(line_no) + ": " + why;
        return false;
    };
    // The 21 characters include the newline, so "bikeshare-schedule 12" is not taken for version
    // 1.
    if (text.compare(0, 21, "bikeshare-schedule 1\n") != 0) {
        if (text.compare(0, 19, "bikeshare-schedule ") == 0) {
            const size_t nl = text.find('\n');
            *err = name + " is a schedule of version \"" + shown(text.substr(19, nl - 19)) +
                   "\"; this program reads version 1";
        } else {
            *err = name + " is not a schedule: its first line must be \"bikeshare-schedule 1\"";
        }
        return false;
    }
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        ++line_no;
        if (nl == std::string::npos)
            return fail("the line has no newline: the file is cut");
        const std::string_view line(text.data() + pos, nl - pos);
        pos = nl + 1;
        // Blank lines and # lines are skipped but still counted, so reported numbers match the
        // file. They are also allowed after the end line, since this test comes before the one on
        // `ended`.
        if (line_no == 1 || line.empty() || line[0] == '#')
            continue;
        if (ended)
            return fail("nothing may follow the end line");
        const std::vector<std::string_view> w = words_of(line);
        if (w[0] == "run") {
            int n[4];
            if (have_run || !f.decisions.empty())
                return fail("a second run line");
            if (w.size() != 5 || !integer(w[1], &n[0]) || !integer(w[2], &n[1]) ||
                !integer(w[3], &n[2]) || !integer(w[4], &n[3]))
                return fail("\"run\" must be followed by the run's four numbers");
            f.run = params{n[0], n[1], n[2], n[3]};
            have_run = true;
            continue;
        }
        if (!have_run)
            return fail("the run line must come before anything else");
        if (w[0] == "bound") {
            if (!f.decisions.empty() || w.size() != 2 || !number(w[1], &f.bound) || f.bound < 1)
                return fail("\"bound\" must come before the decisions, with a number above 0");
            continue;
        }
        if (w[0] == "end") {
            bool known = false;
            // The size test comes first so that a bare "end" never reads w[1].
            for (const char *o : kOutcomes)
                known = known || (w.size() == 2 && w[1] == o);
            if (!known)
                return fail("\"end\" must be followed by one of completed, deadlock, bound, "
                            "failed, crashed, misfit");
            // A non-empty outcome also marks the file as a whole run, which the numbering check
            // after the loop relies on; a "then" line leaves it empty.
            f.outcome = std::string(w[1]);
            ended = true;
            continue;
        }
        if (w[0] == "then") {
            if (!policy_of(w, &f.then))
                return fail("\"then\" must be followed by default, random SEED or "
                            "pct SEED DEPTH STEPS");
            ended = true;
            continue;
        }

        // A decision.
        schedule_decision d;
        d.line = line_no;
        if (!number(w[0], &d.number) || d.number == 0)
            return fail("\"" + shown(w[0]) + "\" is neither a decision's number nor a keyword");
        // Numbers must rise strictly, which refuses duplicates. Gaps pass here, because only the
        // last line tells whether they are allowed.
        if (!f.decisions.empty() && d.number <= f.decisions.back().number)
            return fail("decision " + shown(w[0]) + " comes after decision " +
                        std::to_string(f.decisions.back().number));
        if (w.size() < 2)
            return fail("a decision needs a thread");
        if (!thread_of(w[1], f.run.nbpersons, &d.thread))
            return fail("\"" + shown(w[1]) + "\" is no thread of a run of " +
                        std::to_string(f.run.nbpersons) + " persons (main, truck, p0 ...)");
        size_t k = 2;
        bool found = false;
        // A third word that opens a brace starts the list of runnable threads, so "12 p0 {p0 p1}"
        // names no step. An empty third word, from a double space, also counts as no step and is
        // then refused by the brace check below.
        d.has_step = w.size() > 2 && !w[2].empty() && w[2][0] != '{';
        if (!d.has_step) {
            // The thread alone: whatever step it is at.
        } else if (w[2] == "draw") {
            if (w.size() < 4)
                return fail("\"draw\" must say what is drawn: terminal, delay or pause");
            // The table holds a draw as one string with a space in it, so the two words are joined
            // before the search.
            const std::string word = "draw " + std::string(w[3]);
            for (const step_name &s : kSteps)
                if (word == s.word) {
                    d.step = s.step;
                    found = true;
                }
            if (!found)
                return fail("\"" + shown(w[3]) + "\" is not drawn: terminal, delay or pause");
            k = 4;
            // The value is optional; has_value tells a draw given as 0 from one with no value.
            if (k < w.size() && !w[k].empty() && w[k][0] != '{') {
                if (!number(w[k], &d.value))
                    return fail("\"" + shown(w[k]) + "\" is not a value for a draw");
                d.has_value = true;
                ++k;
            }
        } else {
            for (const step_name &s : kSteps)
                if (w[2] == s.word) {
                    d.step = s.step;
                    found = true;
                }
            if (!found)
                return fail("\"" + shown(w[2]) + "\" is not a step");
            k = 3;
            if (step_has_object(d.step)) {
                if (k >= w.size() || w[k].empty() || w[k][0] == '{')
                    return fail("\"" + std::string(w[2]) + "\" must name what it acts on");
                d.object = std::string(w[k]);
                ++k;
            }
        }
        if (k < w.size()) {
            // All that may remain is one braced list: its first word must open the brace and the
            // line's last word must close it.
            if (w[k].empty() || w[k][0] != '{' || w.back().empty() || w.back().back() != '}')
                return fail("\"" + shown(w[k]) + "\" is not expected here");
            // Puts back the spaces the split removed, braces included: "{p0" and "p1}" become "{p0
            // p1}".
            for (size_t r = k; r < w.size(); ++r) {
                d.runnable += r > k ? " " : "";
                d.runnable += w[r];
            }
        }
        f.decisions.push_back(std::move(d));
    }
    // Reached without a run line only when the rest of the file is blank or comments, since any
    // other line would have failed in the loop.
    if (!have_run) {
        *err = name + " has no run line: the file is cut";
        return false;
    }
    if (!ended) {
        *err = name + " ends after line " + std::to_string(line_no) +
               " without its end line: the file is cut";
        return false;
    }
    // A whole run lists every decision; a beginning only those it forces.
    if (!f.outcome.empty())
        for (std::size_t k = 0; k < f.decisions.size(); ++k)
            if (f.decisions[k].number != k + 1) {
                // Moves the reported line back from the end of the file to the decision at fault.
                // For decisions 1, 2, 4 the message expects 3 and names the line of 4.
                line_no = f.decisions[k].line;
                return fail("decision " + std::to_string(k + 1) + " expected, not " +
                            std::to_string(f.decisions[k].number) +
                            " (only a file that ends with \"then\" may leave decisions out)");
            }
    *out = std::move(f);
    return true;
}

// Begins with the exact first line parse_schedule demands, so decisions and a closing line can be
// appended directly. The bound line is written only when it differs from kDefaultBound.
std::string schedule_header(const params &run, std::uint64_t bound) {
    std::string h = "bikeshare-schedule 1\nrun " + std::to_string(run.nbterminals) + " " +
                    std::to_string(run.nbpersons) + " " + std::to_string(run.nbtravels) + " " +
                    std::to_string(run.nbslots) + "\n";
    if (bound != kDefaultBound)
        h += "bound " + std::to_string(bound) + "\n";
    return h;
}

// Gives the words policy_of reads, without the leading "then". The kind none has no spelling in a
// file and yields an empty string.
std::string policy_words(const schedule_policy &policy) {
    switch (policy.type) {
    case schedule_policy::kind::round_robin:
        return "default";
    case schedule_policy::kind::random:
        return "random " + std::to_string(policy.seed);
    case schedule_policy::kind::pct:
        return "pct " + std::to_string(policy.seed) + " " + std::to_string(policy.depth) + " " +
               std::to_string(policy.steps);
    case schedule_policy::kind::none:
        break;
    }
    return "";
}
