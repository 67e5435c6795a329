/*
 * Turns one Breach into the sentence a reader sees, as text pieces with the cited line numbers
 * kept apart. A BreachWords reads the breach and appends to a single Words buffer: first the
 * rule's own explanation, chosen by the rule's place in the Rule enumeration, then the other lines
 * that may be at fault, how the decision was reached, and other arguments that would fit. Nothing
 * here judges a trace: the wording relies on the checks having filled the fields and citations
 * their rule needs. verdict_text() flattens the pieces into one string.
 */
#include "verdict_words.h"

#include "line_words.h"
#include "message.h"

#include <algorithm>
#include <string_view>

namespace tracecheck {

namespace {

// Builds a verdict's pieces: text runs join, and each cited line number is
// a piece of its own.
class Words {
  public:
    // Takes whatever is neither a std::string nor a C string, such as int and long long, and lets
    // message() format it. For those two the overloads below win, since a non-template is
    // preferred over an equally good template match, so they reach text() without a detour.
    template <class T> Words &operator<<(const T &value) {
        text(message(value));
        return *this;
    }
    Words &operator<<(const std::string &s) {
        text(s);
        return *this;
    }
    // The pointer must not be null, since a string_view is built from it.
    Words &operator<<(const char *s) {
        text(s);
        return *this;
    }
    // A line number, cited.
    Words &ref(long long number) {
        // The number must not be 0: text() takes a last piece whose line is 0 for plain text and
        // would append the next words to it.
        pieces_.push_back({std::to_string(number), number});
        return *this;
    }
    // "line 4"
    Words &line(long long number) { return *this << "line ", ref(number); }
    // "line 4", "lines 3 and 4", "lines 3, 4 and 9": sorted, without repeats.
    Words &lines(std::vector<long long> numbers) {
        std::sort(numbers.begin(), numbers.end());
        numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
        *this << (numbers.size() == 1 ? "line " : "lines ");
        for (std::size_t k = 0; k < numbers.size(); ++k) {
            if (k > 0)
                *this << (k + 1 == numbers.size() ? " and " : ", ");
            ref(numbers[k]);
        }
        return *this;
    }
    // Moves the pieces out, so this is the last call on a Words.
    std::vector<VerdictPiece> take() { return std::move(pieces_); }

  private:
    // Keeps two rules for whoever walks the pieces: no text piece is empty, and no two text pieces
    // stand next to each other.
    void text(std::string_view s) {
        if (s.empty())
            return;
        // A new piece is needed at the very start and after a cited number. Otherwise the words
        // continue the last text, so "line " written in two steps is still one piece.
        if (pieces_.empty() || pieces_.back().line != 0)
            pieces_.push_back({std::string(s), 0});
        else
            pieces_.back().text += s;
    }
    std::vector<VerdictPiece> pieces_;
};

// The line a rule is checked for, in words.
std::string describe(const TraceLine &l) {
    // The default speaks for every kind not listed, so a STUCK line would come out as a depot
    // line. A caller that may hold one has to deal with it first, as deed() does.
    switch (l.kind) {
    case LineKind::Get:
        return message("person ", l.person(), " starts from terminal ", l.terminal());
    case LineKind::Put:
        return message("person ", l.person(), " arrives at terminal ", l.terminal());
    case LineKind::LeaveByBike:
        return message("person ", l.person(), " leaves terminal ", l.terminal(), " by bike");
    case LineKind::LeaveByFoot:
        return message("person ", l.person(), " leaves terminal ", l.terminal(), " by foot");
    case LineKind::TruckRemove:
        return message("truck removes ", l.moved(), " bikes at terminal ", l.terminal());
    case LineKind::TruckAdd:
        return message("truck adds ", l.moved(), " bikes at terminal ", l.terminal());
    case LineKind::TruckEnd:
        return "TRUCK end loop";
    default:
        return "(DEPOT) line";
    }
}

// What a line did, for a line a verdict blames: "person 6 leaves terminal 3
// by bike", "person 2 starts from terminal 1 with 0 bikes parked", "the
// truck adds 2 bikes at terminal 3, leaving 2 there and 0 in the truck".
// `obliged` adds why only the truck's visit in progress explains it.
std::string deed(const CitedLine &c) {
    // Says more than describe(), since a blamed line is judged by the counts it shows: the bikes
    // parked and, for the truck, what stayed on board. Kinds without such counts fall back to
    // describe().
    const TraceLine &l = c.line;
    const std::string parked = message(" with ", bikes(l.bikes()), " parked");
    std::string out;
    switch (l.kind) {
    case LineKind::Get:
    case LineKind::Put:
        out = describe(l) + parked;
        break;
    case LineKind::StuckEmpty:
    case LineKind::StuckFull:
        out = message("person ", l.person(), " is STUCK at terminal ", l.terminal(), " with ",
                      bikes(l.bikes()));
        break;
    case LineKind::TruckRemove:
    case LineKind::TruckAdd:
        out = message("the truck ", l.kind == LineKind::TruckAdd ? "adds " : "removes ",
                      bikes(l.moved()), " at terminal ", l.terminal(), ", leaving ", l.bikes(),
                      " there and ", l.left(), " in the truck");
        break;
    case LineKind::DepotGet:
    case LineKind::DepotDeposit:
        out = message("the truck ", l.kind == LineKind::DepotGet ? "gets " : "deposits ",
                      bikes(l.moved()), " at the depot, leaving ", l.bikes(), " there and ",
                      l.left(), " in the truck");
        break;
    default:
        out = describe(l);
        break;
    }
    // Set on a cited line that itself owes its explanation to the truck. Without the added words a
    // reader could not see why a plain "leaves" line says something about the truck's moves.
    if (!c.obliged)
        return out;
    // A person leaves by bike only after a take and by foot only after a return, so the truck's
    // part was to bring a bike in the first case and to free a slot in the second.
    switch (l.kind) {
    case LineKind::LeaveByBike:
        return out + ", where only the truck could have brought a bike";
    case LineKind::LeaveByFoot:
        return out + ", where only the truck could have made room";
    default:
        return out + ", which only the truck's visit in progress explains";
    }
}

// The offending text, with every byte that is not printable ASCII shown as
// \xNN: control bytes, and bytes of 0x80 and above, which a terminal would
// take as part of a character or an escape of its own.
std::string shown(const std::string &text, bool cut) {
    // The cast to unsigned char makes bytes from 0x80 up compare as 128 to 255 even where char is
    // signed. A tab, 0x09, falls below 0x20 and is escaped, 0x7f is caught by the upper test, and
    // a space, 0x20, stays as it is.
    std::string out;
    for (char ch : text) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x20 || c >= 0x7f)
            append_byte_escape(out, c);
        else
            out += ch;
    }
    // The dots stand for text that was cut off. They are added after the loop, so they are not
    // taken from the offending line.
    return cut ? out + "..." : out;
}

// Meant for person lines: the default answers "a stop line" for LineKind::Stop, and would do so
// for a truck or report line too.
const char *what_line(LineKind kind) {
    switch (kind) {
    case LineKind::Get:
        return "a (GET) line";
    case LineKind::StuckEmpty:
        return "a rack-empty STUCK line";
    case LineKind::LeaveByBike:
        return "a \"leaves by bike\" line";
    case LineKind::Put:
        return "a (PUT) line";
    case LineKind::StuckFull:
        return "a rack-full STUCK line";
    case LineKind::LeaveByFoot:
        return "a \"leaves by foot\" line";
    default:
        return "a stop line";
    }
}

// What the person prints next, as its progress allows.
std::string expected_next(int person, const PersonProgress &s) {
    // Follows a person's cycle: stand, wait for a bike, ride, wait for a slot, stand again. The
    // result completes "but expected ...", so it holds no verb of its own.
    switch (s.phase) {
    case PersonPhase::Standing:
        // The quota is tested before the terminal. With a quota of 0 a person that never started
        // has terminal 0 and 0 trips, and its next line is the stop line, not a first (GET) line.
        if (s.trips == s.quota)
            return "its stop line";
        // Terminal 0 means that the person has not stood at a street terminal yet, so its first
        // start may be anywhere and no number can be named.
        if (s.terminal == 0)
            return "its first (GET) line";
        return message("its (GET) line at terminal ", s.terminal);
    case PersonPhase::Getting:
        // A person prints at most one STUCK line in a wait, so the alternative is offered only
        // until it has printed one.
        return message("\"person ", person, " leaves terminal ", s.terminal, " by bike\"",
                       s.stuck ? "" : " or a rack-empty STUCK line there");
    case PersonPhase::Riding:
        // While the person rides, the terminal kept is the one it left. The destination is not
        // known before the (PUT) line, so all that can be said is which terminal it cannot be.
        return message("its (PUT) line at a terminal other than ", s.terminal);
    case PersonPhase::Putting:
        return message("\"person ", person, " leaves terminal ", s.terminal, " by foot\"",
                       s.stuck ? "" : " or a rack-full STUCK line there");
    case PersonPhase::Stopped:
        break;
    }
    return "nothing more";
}

// "has made 1 of 2 trips and rides from terminal 3".
std::string progress_words(const PersonProgress &s) {
    // Completes "it ..." or "person 3 ...". The trips are prepared here for the phases that
    // mention them; a stopped person gets "has stopped" alone.
    std::string done = message("has made ", s.trips, " of ", s.quota, " trips");
    switch (s.phase) {
    case PersonPhase::Standing:
        // Before its first trip a person has terminal 0, which is no place to stand at, so the
        // words end after the trips.
        return done + (s.terminal ? message(" and stands at terminal ", s.terminal) : "");
    case PersonPhase::Getting:
        return done + message(" and waits for a bike at terminal ", s.terminal);
    case PersonPhase::Riding:
        return done + message(" and rides from terminal ", s.terminal);
    case PersonPhase::Putting:
        return done + message(" and waits for a slot at terminal ", s.terminal);
    case PersonPhase::Stopped:
        break;
    }
    return "has stopped";
}

// Names the one line the report must go on with: the banner, then the terminals, then the total.
// After the total nothing may follow, which reads as the end of the trace.
std::string report_next_words(const ReportNext &next) {
    switch (next.part) {
    case ReportNext::Part::Banner:
        return "the banner \"" + std::string(line_form(LineKind::Banner)) + "\"";
    case ReportNext::Part::Terminal:
        return message("\"Terminal ", next.terminal, " contains ...\"");
    case ReportNext::Part::Total:
        return "the total line";
    case ReportNext::Part::End:
        break;
    }
    return "the end of the trace";
}

// The words of one breach, after "line L: ".
class BreachWords {
  public:
    // A breach found at the end of the trace need not have a faulty line. line_ is then a default
    // TraceLine, so the say methods can read it without a test, but rules of that sort must not
    // put its values into words.
    explicit BreachWords(const Breach &b) : b_(b), line_(b.faulty.value_or(TraceLine{})) {}

    // The order matters: blame(), decision() and hint() each open with "; " and lean on the
    // sentence say() has begun. take() empties the buffer, so call this once for each object.
    std::vector<VerdictPiece> pieces() {
        say();
        blame();
        decision();
        hint();
        return w_.take();
    }

  private:
    void say();
    void say_person();
    void say_truck();
    void say_report();
    void say_counts();
    void say_exact();

    // "its previous line (line 12)", or "the start" before the truck's first.
    void truck_previous() {
        // The parentheses are needed: a member call binds tighter than <<, and line() has to be
        // called on the Words that << returns. Without a cited previous line the truck has printed
        // none yet.
        if (const CitedLine *c = b_.cited_for(Cause::TruckPrevious))
            (w_ << "its previous line (").line(c->number) << ")";
        else
            w_ << "the start";
    }
    // "persons 1 and 3 (lines 20 and 24)": those between their (GET) line
    // (`takes`) or (PUT) line and leaving the terminal.
    void pending(bool takes);
    // The same for the persons cited for `cause`, n in all.
    void named(Cause cause, int n);
    void pending_both();
    // "person 4 (line 39) printed its (GET) line while terminal 2 held no
    // bike, ...": the persons who cannot have passed their STUCK check.
    void unchecked(int i);
    void truck_words();
    void explain(bool with_truck);
    void owed();
    // "; either line 15 (person 6 leaves terminal 3 by bike, ...) or this
    // line is wrong", for the lines the faulty one contradicts.
    void blame();
    // "; hint: lines 1 to 3 break no rule with SLOTS 6 instead of 5
    // (arguments 5 10 3 6)", for the other arguments the lines fit.
    void hint();
    // "; decided exactly: ..." or "; not proven ...": whether the line named
    // is the first line no run prints, or the first the rules reject.
    void decision();

    // Only a reference: the breach has to outlive this object, as it does in reason_pieces().
    const Breach &b_;
    const TraceLine line_;
    Words w_;
};

// The total comes from the view and not from the citations, because more persons may be pending
// than the breach cites.
void BreachWords::pending(bool takes) {
    named(takes ? Cause::PendingTake : Cause::PendingReturn,
          takes ? b_.view.takers : b_.view.returners);
}

void BreachWords::named(Cause cause, int n) {
    std::vector<std::string> who;
    std::vector<long long> lines;
    // Persons stay in the order of citation while lines() sorts the numbers, so the two lists need
    // not correspond place by place.
    for (const CitedLine &c : b_.cited)
        if (c.cause == cause) {
            who.push_back(std::to_string(c.line.person()));
            lines.push_back(c.number);
        }
    // Singular or plural follows n, the true total, not the number of persons cited: one name out
    // of several still reads "persons".
    w_ << (n == 1 ? "person " : "persons ");
    for (std::size_t k = 0; k < who.size(); ++k)
        w_ << (k == 0                                                             ? ""
               : k + 1 == who.size() && static_cast<std::size_t>(n) <= who.size() ? " and "
                                                                                  : ", ")
           << who[k];
    // This phrase brings the closing "and", which is why the loop above puts a comma before its
    // last name when persons are left over.
    if (static_cast<std::size_t>(n) > who.size())
        w_ << " and " << n - static_cast<int>(who.size()) << " more";
    w_ << " (";
    w_.lines(lines);
    w_ << (static_cast<std::size_t>(n) > who.size() ? ", among others" : "") << ")";
}

// Explains why these persons cannot be counted as waiting yet. Takers face an empty terminal and
// returners a full one; should the view count both, the words speak of the takers. The citations
// come under Cause::Unchecked, apart from the pending ones, since only some of the pending persons
// may be unchecked.
void BreachWords::unchecked(int i) {
    const TerminalView &v = b_.view;
    const bool takers = v.unchecked_takers > 0;
    const int n = takers ? v.unchecked_takers : v.unchecked_returners;
    const bool one = n == 1;
    named(Cause::Unchecked, n);
    w_ << " printed " << (one ? "its " : "their ") << (takers ? "(GET)" : "(PUT)")
       << (one ? " line" : " lines") << " while terminal " << i << " held "
       << (takers ? "no bike" : "no free slot") << ", and " << (takers ? "no bike" : "no free slot")
       << " has been there since, so " << (one ? "its STUCK check" : "their STUCK checks")
       << " can only find " << (takers ? "no bike" : "every slot taken")
       << "; a person that finds that counts itself waiting only after printing its STUCK line, "
       << (one ? "which this one has" : "which these have") << " not";
}

// Joins takers and returners, leaving out a side that has none. If both were 0 it would add
// nothing and leave a gap in the sentence, so it suits only rules that have somebody pending.
void BreachWords::pending_both() {
    if (b_.view.takers > 0)
        pending(true);
    if (b_.view.takers > 0 && b_.view.returners > 0)
        w_ << " and ";
    if (b_.view.returners > 0)
        pending(false);
}

// Tells what the truck may have done unseen at the breach's terminal. The view gives it as a
// signed range: below 0 are bikes removed, above 0 bikes added. The cases run from the strongest
// reason to the weakest: the truck is tied to another terminal, it cannot have acted here, or it
// may have moved so many.
void BreachWords::truck_words() {
    const TerminalView &v = b_.view;
    const CitedLine *bound = b_.cited_for(Cause::Obligation);
    // An obligation at this very terminal does not rule out moves here, so it falls through to the
    // range. b_.obligation is read only when a cited line goes with it.
    if (bound && b_.obligation.terminal != b_.terminal) {
        w_ << "the truck cannot have moved bikes there: ";
        w_.line(bound->number) << " showed counts that only its visit in progress at terminal "
                               << b_.obligation.terminal << " can explain";
        return;
    }
    if (v.truck_least == 0 && v.truck_most == 0) {
        w_ << "the truck cannot have moved bikes there since ";
        truck_previous();
        // The truck visits terminals in increasing order. If at an earlier one its tests would
        // have made it act, and so print a line, whenever it came by, it cannot have got as far as
        // this terminal in silence.
        if (v.truck_stopped_at > 0)
            w_ << ": it comes there only past terminal " << v.truck_stopped_at
               << ", where its tests would have acted at every moment since, with "
               << bikes(b_.load) << " on board";
        return;
    }
    // "from 1 to 3 bikes", "exactly 2 bikes", "up to 4 bikes".
    auto amount = [](long long least, long long most) {
        // Takes amounts that are not negative. When least is 0 the words are "up to", which leaves
        // open that nothing was moved at all.
        if (least == most)
            return "exactly " + bikes(most);
        if (least > 0)
            return message("from ", least, " to ", bikes(most));
        return "up to " + bikes(most);
    };
    w_ << "the truck since ";
    truck_previous();
    w_ << " may have ";
    // Changing the sign also swaps the ends: a range of -3 to -1 reads "removed from 1 to 3
    // bikes". A range of -2 to 2 allows removing nothing, so the smallest amount is held at 0 and
    // it reads "removed up to 2 bikes or added up to 2 bikes".
    if (v.truck_least < 0)
        w_ << "removed " << amount(std::max(0LL, -v.truck_most), -v.truck_least);
    if (v.truck_least < 0 && v.truck_most > 0)
        w_ << " or ";
    if (v.truck_most > 0)
        w_ << "added " << amount(std::max(0LL, v.truck_least), v.truck_most);
    w_ << " there";
}

// Lays out the sum behind a count: the settled figure, then the takes and returns that may or may
// not be done, then the truck. A reader can add these up to the range the verdict states. The
// caller passes false where the truck's unseen moves have no part in the argument.
void BreachWords::explain(bool with_truck) {
    const TerminalView &v = b_.view;
    w_ << (v.this_included ? "the moves reported so far, this one included,"
                           : "the moves reported so far")
       << " leave " << bikes(v.settled) << " there";
    if (v.latest > 0)
        (w_ << " (the latest line about it is ").line(v.latest) << ")";
    if (v.takers > 0) {
        w_ << "; ";
        pending(true);
        w_ << (v.takers == 1 ? " has" : " have")
           << " printed (GET) there and not left by bike yet, so "
           << (v.takers == 1 ? "its take" : "their takes") << " may be done or not";
    }
    // Later counts may prove some pending moves done without telling whose they were, so a number
    // is given and no names.
    if (v.takes_done > 0)
        w_ << " (the counts shown since make at least " << v.takes_done << " done)";
    if (v.returners > 0) {
        w_ << "; ";
        pending(false);
        w_ << (v.returners == 1 ? " has" : " have")
           << " printed (PUT) there and not left by foot yet, so "
           << (v.returners == 1 ? "its return" : "their returns") << " may be done or not";
    }
    if (v.returns_done > 0)
        w_ << " (the counts shown since make at least " << v.returns_done << " done)";
    if (v.takers == 0 && v.returners == 0)
        w_ << "; no person is taking or returning a bike there";
    // Only a one-sided range gets the closing remark. If the truck may have moved bikes both ways
    // there is nothing to rule out, and if it moved none truck_words() has said so.
    if (with_truck) {
        w_ << "; ";
        truck_words();
        if (v.truck_least < 0 && v.truck_most <= 0)
            w_ << ", and cannot have added any";
        if (v.truck_most > 0 && v.truck_least >= 0)
            w_ << ", and cannot have removed any";
    }
}

// A contradiction between two lines does not tell which one is wrong, so the words offer both. The
// list holds the lines the check marked as blamed, not everything the breach cites.
void BreachWords::blame() {
    // These rules say in their own words which line is the other one.
    if (b_.rule == Rule::ObligationUnmet || b_.rule == Rule::ObligationLeftOver ||
        b_.rule == Rule::StuckAfterSaturated)
        return;
    const std::vector<const CitedLine *> blamed = b_.blamed();
    // Some breaches rest on the faulty line alone, and then there is no other line to offer.
    if (blamed.empty())
        return;
    w_ << "; either ";
    for (std::size_t k = 0; k < blamed.size(); ++k) {
        if (k > 0)
            w_ << ", ";
        w_.line(blamed[k]->number) << " (" << deed(*blamed[k]) << ")";
    }
    w_ << " or this line is wrong";
}

// Why the exact search did not decide a trace, for a verdict that is not
// proven.
std::string not_followed(const SearchReach &reach) {
    // Gives a reason for every kind, though Followed should not come here: valid_decision()
    // answers it first, and decision() asks only when the exact search did not decide the breach.
    switch (reach.kind) {
    case SearchReach::Kind::TooLarge:
        return "this network is too large for the exact search";
    case SearchReach::Kind::GaveUp:
        return message("the exact search gave up after line ", reach.after,
                       ", where the states to follow outgrew its bound");
    case SearchReach::Kind::Off:
    case SearchReach::Kind::Followed:
        break;
    }
    return "the exact search was not used";
}

// The exact search and the rules can both reject a line, but only the search proves that no
// earlier line was already impossible. Without that proof the verdict has to say what stopped the
// search.
void BreachWords::decision() {
    if (b_.decided_by == DecidedBy::ExactSearch) {
        w_ << "; decided exactly: this is the first line no run prints";
        return;
    }
    w_ << "; not proven to be the first line no run prints, since " << not_followed(b_.reach)
       << ": it is the first line the rules reject";
}

// Helps when the trace is right but was checked with the wrong arguments. No clause is written
// when no other arguments were found to fit.
void BreachWords::hint() {
    if (b_.fits.empty())
        return;
    w_ << "; hint: ";
    // The claim reaches only as far as it was tested: the whole trace, or the lines up to and
    // including the one this breach rejects.
    if (b_.fits_whole_trace)
        w_ << "the whole trace breaks";
    else if (b_.line == 1)
        w_ << "line 1 breaks";
    else
        w_ << "lines 1 to " << b_.line << " break";
    w_ << " no rule with ";
    const Params &given = b_.params;
    for (std::size_t k = 0; k < b_.fits.size(); ++k) {
        const Params &p = b_.fits[k];
        // Only the parameters that differ are spelled out, such as "TRIPS 4 instead of 3 and SLOTS
        // 6 instead of 5". The full set follows in the order of the arguments, TERMINALS, PERSONS,
        // TRIPS, SLOTS.
        std::vector<std::string> changed;
        auto differs = [&](const char *name, int value, int was) {
            if (value != was)
                changed.push_back(message(name, " ", value, " instead of ", was));
        };
        differs("TERMINALS", p.terminals, given.terminals);
        differs("PERSONS", p.persons, given.persons);
        differs("TRIPS", p.trips, given.trips);
        differs("SLOTS", p.slots, given.slots);
        w_ << (k == 0 ? "" : ", or with ");
        for (std::size_t c = 0; c < changed.size(); ++c)
            w_ << (c == 0 ? "" : " and ") << changed[c];
        w_ << " (arguments " << p.terminals << " " << p.persons << " " << p.trips << " " << p.slots
           << ")";
    }
}

// Reads the Obligation citation without a test, so it is only for breaches that carry one.
// ObligationUnmet and ObligationLeftOver do: truck_visit() and truck_elsewhere() cite the line
// that made the obligation.
void BreachWords::owed() {
    const CitedLine *since = b_.cited_for(Cause::Obligation);
    const Obligation &o = b_.obligation;
    (w_ << "a run prints ").line(since->number);
    w_ << " (" << quoted(since->line) << ") only if the truck's visit in progress at terminal "
       << o.terminal << " had already " << (o.adds ? "added" : "removed") << " at least "
       << bikes(o.least) << " there";
}

// Picks the family by comparing enumerators, so the order of Rule is part of this code. A new rule
// has to stand between the ends of its family and needs a case in that family's switch; without
// one the default adds no words and the verdict starts with "; ". Everything from ExactFigure on
// belongs to the exact search.
void BreachWords::say() {
    const Rule r = b_.rule;
    if (r >= Rule::PersonUnknown && r <= Rule::PersonEarlyStop)
        return say_person();
    if (r >= Rule::TruckWithoutPersons && r <= Rule::TruckEndsWithoutDepot)
        return say_truck();
    if (r >= Rule::ReportAfterTotal && r <= Rule::TotalSumMismatch)
        return say_report();
    if (r >= Rule::CountOutOfBand && r <= Rule::TruckLoopStops)
        return say_counts();
    if (r >= Rule::ExactFigure)
        return say_exact();
    // What is left concerns the trace as a whole: unreadable text, a trace that stops too soon, or
    // the truck's end and the report out of place.
    switch (r) {
    case Rule::CutLine:
        w_ << "the trace ends in the middle of a line";
        return;
    case Rule::NotATraceLine: {
        // Blanks and a carriage return at the end of a line are hard to see in print, so besides
        // showing the text the words count them and name them.
        w_ << "not a trace line: \"" << shown(b_.text, b_.text_cut) << "\"";
        const LineEnding &e = b_.ending;
        std::vector<std::string> ends;
        if (e.spaces > 0)
            ends.push_back(count_of(e.spaces, "space", "spaces"));
        if (e.tabs > 0)
            ends.push_back(count_of(e.tabs, "tab", "tabs"));
        if (e.carriage_return)
            ends.push_back("a carriage return (\\x0d), as every line of a file saved with CRLF "
                           "(Windows) line endings does");
        if (ends.empty())
            return;
        w_ << ": it ends with ";
        for (std::size_t k = 0; k < ends.size(); ++k)
            w_ << (k == 0 ? "" : k + 1 == ends.size() ? " and " : ", ") << ends[k];
        // Written only if the line without its ending was found to be a trace line. The pronoun
        // follows the number of characters, not of sorts: one tab is "it", two spaces are "them",
        // and so are a space with a carriage return.
        if (e.trace_line_without)
            w_ << "; without "
               << (e.spaces + e.tabs + (e.carriage_return ? 1 : 0) == 1 ? "it" : "them")
               << ", it is a trace line";
        return;
    }
    case Rule::ReportBeforeEnd:
        w_ << "report line \"" << line_text(line_)
           << "\" before TRUCK end loop; the report follows it";
        return;
    case Rule::EndBeforeStop:
        w_ << "TRUCK end loop before person " << b_.person << " stops; it "
           << progress_words(b_.progress)
           << ", and the truck ends only after every person has stopped";
        return;
    case Rule::EndsBeforeTruckEnd:
        w_ << "the trace ends before TRUCK end loop";
        // Persons are numbered from 0, so a negative number means that no person is to be named.
        if (b_.person >= 0)
            w_ << "; person " << b_.person << " " << progress_words(b_.progress);
        return;
    case Rule::EndsInReport:
        w_ << "the trace ends before " << report_next_words(b_.report_next);
        return;
    default:
        return;
    }
}

// The place and the trips come from b_.progress, which is where the person stood before the faulty
// line. That is what lets the words set what was expected against what the line shows.
void BreachWords::say_person() {
    const TraceLine &l = line_;
    const int p = l.person(), at = l.terminal();
    const Params &params = b_.params;
    const PersonProgress &s = b_.progress;
    switch (b_.rule) {
    case Rule::PersonUnknown:
        w_ << "person " << p << " does not exist: persons are numbered 0 to " << params.persons - 1;
        return;
    case Rule::PersonTerminalOutOfRange:
        w_ << "person " << p << " at terminal " << at << ", but street terminals are numbered 1 to "
           << params.terminals;
        return;
    case Rule::PersonBikesOutOfRange:
        // One rule covers both ends of the range, so the sign of the count decides which limit is
        // quoted.
        w_ << "person " << p << "'s line at terminal " << at << " shows " << l.bikes()
           << " bikes, but "
           << (l.bikes() < 0 ? std::string("a count of bikes is never below 0")
                             : message("a terminal has only ", params.slots, " slots"));
        return;
    case Rule::PersonSemaphoreOutOfRange:
        // The same upper limit S holds for both semaphores, but a (GET) line shows free slots and
        // a (PUT) line unclaimed bikes, so the unit follows the kind.
        w_ << "person " << p << "'s line at terminal " << at << " shows semaphore value "
           << l.sem_value() << ", but "
           << (l.sem_value() < 0
                   ? std::string("a semaphore's value is never below 0")
                   : message("a terminal of ", params.slots, " slots has at most ", params.slots,
                             l.kind == LineKind::Get ? " free slots" : " unclaimed bikes"));
        return;
    case Rule::PersonAfterStop:
        w_ << "person " << p << ": " << what_line(l.kind) << " after its stop line";
        return;
    case Rule::PersonUnexpectedLine:
        // A stop line names no terminal, so the place is left out for it.
        w_ << "person " << p << ": " << what_line(l.kind)
           << (l.kind == LineKind::Stop ? "" : message(" at terminal ", at)) << ", but expected "
           << expected_next(p, s);
        return;
    case Rule::PersonExtraTrip:
        // The trips count those finished, so the one being started is the next: after 3 of 3 it
        // reads "starts trip 4 but makes exactly 3".
        w_ << "person " << p << " starts trip " << s.trips + 1 << " but makes exactly " << s.quota
           << " (TRIPS)";
        return;
    case Rule::PersonWrongStart:
        w_ << "person " << p << " starts from terminal " << at
           << " but its last trip ended at terminal " << s.terminal;
        return;
    case Rule::PersonSecondStuck:
        w_ << "person " << p << ": a second STUCK line at terminal " << at
           << " in one wait; it prints at most one";
        return;
    case Rule::PersonRideBack:
        w_ << "person " << p << " arrives at terminal " << at
           << ", the terminal it just left by bike; a ride ends at another one";
        return;
    case Rule::PersonEarlyStop:
        w_ << "person " << p << " stops after " << s.trips << " of " << s.quota << " trips (TRIPS)";
        return;
    default:
        return;
    }
}

// The load and the depot in the breach are the figures before the faulty line; load_after and
// depot_after are what the line would make of them. The verb only tells removing from adding, so
// the depot rules choose their own words.
void BreachWords::say_truck() {
    const TraceLine &l = line_;
    const long long moved = l.moved();
    const bool removes = l.kind == LineKind::TruckRemove;
    const char *verb = removes ? "removes" : "adds";
    switch (b_.rule) {
    case Rule::TruckWithoutPersons:
        w_ << "a truck line in a run without persons; the truck ends before its first tour";
        return;
    case Rule::TruckNegativeMove:
        w_ << "the truck moves " << moved << " bikes; a move is never negative";
        return;
    case Rule::TruckTerminalOutOfRange:
        w_ << "truck " << verb << " bikes at terminal " << l.terminal()
           << ", but its tours visit street terminals 1 to " << b_.params.terminals;
        return;
    case Rule::TruckTourOrder:
        // The depot stop is silent with exactly 2 on board, or with fewer and an empty depot. In a
        // breach the load is therefore above 2, and the truck would have deposited, or below 2
        // with bikes in the depot, and it would have got some: holding 1 with 5 in the depot reads
        // "got".
        w_ << "truck at terminal " << l.terminal() << " after terminal " << b_.previous_terminal
           << " with no (DEPOT) line between, holding " << b_.load << " bikes with " << b_.depot
           << " in the depot: a tour visits terminals in increasing order, and the depot stop "
              "ending it would have "
           << (b_.load > 2 ? "deposited" : "got") << " bikes";
        return;
    case Rule::TruckRemovesOverThree:
        w_ << "truck removes bikes holding " << b_.load
           << "; it removes only with at most 3 on board";
        return;
    case Rule::TruckHoldsOverFour:
        // The sum is worked out for the reader: holding 3 and removing 2 makes 5, over the limit
        // of 4.
        w_ << "truck removes " << moved << " bikes holding " << b_.load << ", which makes "
           << b_.load + moved << "; it never holds more than 4";
        return;
    case Rule::TruckAddsEmpty:
        w_ << "truck adds bikes holding none; it adds only with at least 1 on board";
        return;
    case Rule::TruckAddsMoreThanHeld:
        w_ << "truck adds " << moved << " bikes holding only " << b_.load;
        return;
    case Rule::TruckLeftMismatch:
        w_ << "truck shows " << l.left() << " left in truck, expected " << b_.expected << " (held "
           << b_.load << ", " << verb << " " << moved << ")";
        return;
    case Rule::DepotNotTerminalZero:
        w_ << "(DEPOT) line at terminal " << l.terminal() << "; the depot is terminal 0";
        return;
    case Rule::DepotWithPersons:
        w_ << "(DEPOT) line shows " << l.waiting()
           << " persons waiting; persons never use the depot, expected 0";
        return;
    case Rule::DepotMovesNothing:
        w_ << "(DEPOT) line moves " << moved << " bikes; a depot line moves at least 1";
        return;
    case Rule::DepotGetOverOne:
        w_ << "truck gets bikes at the depot holding " << b_.load
           << "; it gets only with at most 1 on board";
        return;
    case Rule::DepotGetMoreThanThere:
        w_ << "truck gets " << moved << " bikes from a depot holding " << b_.depot;
        return;
    case Rule::DepotGetOverTwo:
        w_ << "truck gets " << moved << " bikes holding " << b_.load << ", which makes "
           << b_.load_after << "; a get stops at 2";
        return;
    case Rule::DepotGetStopsEarly:
        // A get may end below 2 only when the depot has run dry. Holding 0, getting 1 and leaving
        // 3 in the depot breaks this, since the truck would have gone on to its second bike.
        w_ << "truck gets " << moved << " bikes holding " << b_.load << " and stops with "
           << b_.load_after << " on board and " << b_.depot_after
           << " in the depot; a get goes on until the truck holds 2 or the depot is empty";
        return;
    case Rule::DepositAtTwoOrLess:
        w_ << "truck deposits bikes holding " << b_.load
           << "; it deposits only with more than 2 on board";
        return;
    case Rule::DepositLeavesNotTwo:
        w_ << "truck deposits " << moved << " bikes holding " << b_.load << ", leaving "
           << b_.load_after << "; a deposit leaves exactly 2";
        return;
    case Rule::DepotCountMismatch:
        w_ << "depot shows " << l.bikes() << " bikes, expected " << b_.expected << " (held "
           << b_.depot << ", truck " << (l.kind == LineKind::DepotGet ? "got " : "deposited ")
           << moved << ")";
        return;
    case Rule::DepotLeftMismatch:
        w_ << "truck shows " << l.left() << " left in truck, expected " << b_.expected;
        return;
    case Rule::TruckEndsWithoutDepot:
        // The last tour is held to the same depot stop as the ones before it, so the choice
        // between "deposited" and "got" is made as in TruckTourOrder.
        w_ << "TRUCK end loop, but its last tour ended holding " << b_.load << " bikes with "
           << b_.depot << " in the depot and no (DEPOT) line; its depot stop would have "
           << (b_.load > 2 ? "deposited" : "got") << " bikes";
        return;
    default:
        return;
    }
}

// Covers what follows TRUCK end loop. By then nothing moves any more, so the figures are single
// expected values and not ranges.
void BreachWords::say_report() {
    const TraceLine &l = line_;
    switch (b_.rule) {
    case Rule::ReportAfterTotal:
        w_ << "a line after the total line; the report ends there";
        return;
    case Rule::ReportRunningLine:
        // The last choice stands for the truck's street and depot lines alike.
        w_ << (l.kind == LineKind::TruckEnd ? "a second TRUCK end loop"
               : is_person_line(l.kind)     ? "a person line after TRUCK end loop"
                                            : "a truck line after TRUCK end loop")
           << "; expected " << report_next_words(b_.report_next);
        return;
    case Rule::ReportOutOfOrder:
        w_ << "report line out of order: \"" << line_text(l) << "\", expected "
           << report_next_words(b_.report_next);
        return;
    case Rule::ReportWrongTerminal:
        w_ << "report line for terminal " << l.terminal() << ", expected "
           << report_next_words(b_.report_next);
        return;
    case Rule::ReportBikesOutOfRange:
        w_ << "terminal " << l.terminal() << " contains " << l.bikes() << " bikes, but "
           << (l.bikes() < 0 ? std::string("a count of bikes is never below 0")
                             : message("a terminal has only ", b_.params.slots, " slots"));
        return;
    case Rule::ReportCountMismatch: {
        // Lists the parts of the sum so that it can be redone by hand. With SLOTS 5, 4 taken, 2
        // returned, 1 removed and 3 added it is 3 - 4 + 2 - 1 + 3 = 3.
        const TerminalTally &t = b_.tally;
        w_ << "terminal " << l.terminal() << " contains " << l.bikes() << " bikes, expected "
           << b_.expected << " (" << b_.params.slots - 2 << " at start, " << t.taken << " taken, "
           << t.returned << " returned, " << t.removed << " removed and " << t.added
           << " added by the truck)";
        return;
    }
    case Rule::TotalTownMismatch:
        w_ << "total line shows " << l.in_town()
           << " bikes in town, but the terminal lines add up to " << b_.expected;
        return;
    case Rule::TotalDepotMismatch:
        w_ << "total line shows " << l.in_depot() << " bikes in the depot, expected " << b_.expected
           << " from the truck's depot lines";
        return;
    case Rule::TotalTruckMismatch:
        w_ << "total line shows " << l.in_truck() << " bikes in the truck, expected " << b_.expected
           << " from the truck's lines";
        return;
    case Rule::TotalSumMismatch:
        // Bikes are neither made nor lost: each terminal starts with SLOTS - 2 and the truck with
        // 2, while the depot starts empty. With 5 terminals of 5 slots the total is 5 * 3 + 2 =
        // 17.
        w_ << "total line shows a total of " << l.total() << ", expected " << b_.expected
           << ", the sum of its parts and TERMINALS*(SLOTS-2)+2";
        return;
    default:
        return;
    }
}

// Words for the count model, where a count is known only as a range because persons and the truck
// act between their lines. b_.terminal is the place the argument is about, which need not be the
// one the faulty line names. What least, most and expected stand for depends on the rule.
void BreachWords::say_counts() {
    const TraceLine &l = line_;
    const int i = b_.terminal;
    const long long slots = b_.params.slots;
    const TerminalView &v = b_.view;
    switch (b_.rule) {
    case Rule::CountOutOfBand:
        // The line is rejected for what it implies, not for a figure it shows: even the most
        // favourable order of the pending moves leaves the count outside 0 to S.
        w_ << describe(l) << ", but then terminal " << i << " would hold "
           << (b_.below ? std::string("fewer than 0 bikes: a take there found no bike")
                        : message("more bikes than its ", slots,
                                  " slots: a return there found no free slot"))
           << ", since ";
        explain(true);
        return;
    case Rule::CountAboveSlots:
        w_ << subject(l) << " shows " << bikes(l.bikes()) << " parked, but it has " << slots
           << " slots";
        return;
    case Rule::CountShown:
        w_ << subject(l) << " shows " << bikes(l.bikes()) << " parked, but a run could show "
           << count_range(b_.least, b_.most, "bike", "bikes") << " there: ";
        // A truck line reports its own moves in full, so nothing unseen of the truck's is left to
        // explain at that terminal. A person's line may fall in the middle of a visit not reported
        // yet.
        explain(is_person_line(l.kind));
        return;
    case Rule::WaitingNegative:
    case Rule::WaitingNobody:
    case Rule::WaitingTooMany:
    case Rule::WaitingTooManyDone:
    case Rule::WaitingBeforeCheck:
        // The five rules share this opening and differ in the bound and in the reason for it, from
        // a plain impossibility to an argument about single persons.
        w_ << subject(l) << " shows " << count_of(l.waiting(), "person", "persons")
           << " waiting, but ";
        if (b_.rule == Rule::WaitingNegative) {
            w_ << "a count of persons is never below 0";
        } else if (b_.rule == Rule::WaitingNobody) {
            w_ << "a run could show only 0 there: no person has printed (GET) or (PUT) there "
                  "and not left yet";
        } else if (b_.rule == Rule::WaitingTooMany) {
            w_ << "a run could show at most " << b_.most << " there: only ";
            pending_both();
            w_ << " printed (GET) or (PUT) there and did not leave yet";
        } else if (b_.rule == Rule::WaitingTooManyDone) {
            w_ << "a run could show at most " << b_.most << " there: of ";
            pending_both();
            w_ << ", who printed (GET) or (PUT) there and did not leave yet, at least "
               << count_of(v.takes_done + v.returns_done, "has", "have")
               << " taken or returned a bike already, as the counts shown since make plain, "
                  "and a person counts as waiting only until then";
        } else {
            // Two deductions can lower the bound together: persons whose moves are already done,
            // and persons who cannot have counted themselves waiting yet. The first is mentioned
            // only if there are any.
            w_ << "a run could show at most " << b_.most << " there: of ";
            pending_both();
            w_ << ", who printed (GET) or (PUT) there and did not leave yet, ";
            if (v.takes_done + v.returns_done > 0)
                w_ << "at least " << count_of(v.takes_done + v.returns_done, "has", "have")
                   << " taken or returned a bike already, as the counts shown since make "
                      "plain, and ";
            unchecked(i);
        }
        return;
    case Rule::WaitingTooFew: {
        // Here b_.most is not a limit on the figure shown but the number of moves that can have
        // ended a wait since the cited line. If that line showed 3 waiting and at most 1 such move
        // was possible, at least 2 must still be waiting. The rule has to cite a line under
        // Cause::Shown, as it is read without a test.
        const CitedLine *shown = b_.cited_for(Cause::Shown);
        w_ << subject(l) << " shows " << count_of(l.waiting(), "person", "persons")
           << " waiting, but a run could show at least " << b_.least << " there: ";
        w_.line(shown->number);
        w_ << " showed " << count_of(shown->line.waiting(), "person", "persons")
           << " waiting there, a person counted waiting stays counted until its take or return "
              "is done, and since then at most "
           << count_of(b_.most, "such move", "such moves")
           << " can have been done there (those reported since, and those pending that the count "
              "shown allows)";
        return;
    }
    case Rule::SemaphoreFreeSlots:
    case Rule::SemaphoreUnclaimed: {
        // The two semaphores mirror each other, so one text serves both. The figures come from
        // semaphore_read(): for free slots, with S = 5, at most 4 slots in use and at least 2
        // bikes parked, a run could show 5 - 4 = 1 to 5 - 2 = 3.
        const bool get = b_.rule == Rule::SemaphoreFreeSlots;
        const char *one = get ? "free slot" : "unclaimed bike";
        const char *many = get ? "free slots" : "unclaimed bikes";
        w_ << subject(l) << " shows " << count_of(l.sem_value(), one, many)
           << (get ? " (semslotsFree_val)" : " (semBikeFree_val)") << ", but a run could show "
           << count_range(b_.least, b_.most, one, many) << " there: the person read it ";
        // The value is read without the lock at some moment before the line is printed, so the
        // window opens at the person's previous line, or at the start if it has none.
        if (const CitedLine *from = b_.cited_for(Cause::PersonPrevious))
            (w_ << "after its previous line (").line(from->number) << ")";
        else
            w_ << "after the start";
        // Figures the words can check against the count range: the sum of
        // the bikes and of the slots held, or the bikes not claimed.
        const bool truck = b_.claims > 0;
        // b_.expected means different things for the two rules: the most slots in use for a (GET),
        // the fewest unclaimed bikes for a (PUT). The truck's one claim is already counted in it,
        // so the words must say whether it is there.
        w_ << ", and meanwhile terminal " << i << " held "
           << count_range(b_.counts_least, b_.counts_most, "bike", "bikes");
        if (get)
            w_ << "; its bikes and the slots held there by moves not done yet never came to more "
                  "than "
               << b_.expected << " (the moves reported there, every return announced there"
               << (truck ? " and one move of the truck's" : ", and no truck visit") << ")";
        else
            w_ << "; its bikes not claimed by a move not done yet never came to fewer than "
               << b_.expected << " (the moves reported there less every take announced there"
               << (truck ? ", and one move of the truck's" : ", and no truck visit") << ")";
        return;
    }
    case Rule::StuckAfterSaturated: {
        const bool empty = l.kind == LineKind::StuckEmpty;
        // Both the Saturated and the Announced citation are read without a test; stuck() adds the
        // two whenever it reports this rule.
        const long long saturated = b_.cited_for(Cause::Saturated)->number;
        w_ << "person " << l.person() << " is STUCK at terminal " << i << ", but ";
        w_.line(saturated);
        w_ << ", after the person's " << (empty ? "(GET)" : "(PUT)") << " line (";
        w_.line(b_.cited_for(Cause::Announced)->number);
        w_ << "), counted as waiting every person there who had not taken or returned a bike "
              "yet, this one included, and a person counts itself waiting only after its STUCK "
              "check: a run could not print this STUCK line after ";
        w_.line(saturated);
        return;
    }
    case Rule::StuckNotEmpty:
    case Rule::StuckNotFull:
    case Rule::StuckCount: {
        // Each rule writes its own start and then shares the ending, which gives the counts held
        // since the person's (GET) or (PUT) line. Those counts leave out the person's own move,
        // since it comes only after the STUCK line.
        const bool empty = l.kind == LineKind::StuckEmpty;
        w_ << "person " << l.person() << " is STUCK at terminal " << i;
        if (b_.rule == Rule::StuckNotEmpty)
            w_ << ": rack empty, but a run prints that only after reading 0 bikes there, and ";
        else if (b_.rule == Rule::StuckNotFull)
            w_ << ": rack full, but a run prints that only after reading " << bikes(slots)
               << " there (every slot taken), and ";
        else
            w_ << " with " << bikes(l.bikes()) << ", but a run could show "
               << count_range(b_.counts_least, b_.counts_most, "bike", "bikes") << " there: ";
        w_ << "since the person's " << (empty ? "(GET)" : "(PUT)") << " line (";
        w_.line(b_.cited_for(Cause::Announced)->number);
        w_ << ") terminal " << i << " held "
           << count_range(b_.counts_least, b_.counts_most, "bike", "bikes");
        return;
    }
    case Rule::SilentPassEmpty:
    case Rule::SilentPassFull:
    case Rule::SilentPass:
        // The faulty line is the later one that shows the truck beyond terminal i, so describe()
        // and i speak of different places.
        w_ << describe(l) << ", so the truck passed terminal " << i << " without a line since ";
        truck_previous();
        w_ << ", holding " << bikes(b_.load)
           << "; but with that load it passes a terminal without a line only if it ";
        // An empty truck can only remove and one holding 4 can only add, so each faces a single
        // test. With 1 to 3 on board it must fail both: with SLOTS 5 it removes from 4 bikes up
        // and adds at 1 or none, so a silent pass needs a reading of at most 3 and then one of 2
        // or more.
        if (b_.rule == Rule::SilentPassEmpty)
            w_ << "reads fewer than " << bikes(slots - 1)
               << " there (else it removes), and all that time terminal " << i << " held at least "
               << bikes(slots - 1);
        else if (b_.rule == Rule::SilentPassFull)
            w_ << "reads 2 bikes or more there (else it adds), and all that time terminal " << i
               << " held at most 1 bike";
        else
            w_ << "reads at most " << bikes(slots - 2)
               << " there (else it removes) and then 2 or more (else it adds), and terminal " << i
               << " never held so few and then so many";
        w_ << ": ";
        explain(false);
        return;
    case Rule::ObligationUnmet:
    case Rule::ObligationLeftOver: {
        // Unmet by the truck's next line, or left over at a (DEPOT) line or
        // TRUCK end loop.
        const bool next = b_.rule == Rule::ObligationUnmet;
        // Two lines contradict each other here and the text names both itself, which is why
        // blame() leaves these rules alone.
        w_ << describe(l) << ", but ";
        owed();
        w_ << (next ? "; this is the truck's next line, and it reports another visit: either this "
                      "line or "
                    : "; the truck ends its visit there with a line before any other, and no "
                      "truck line reported it: either ");
        w_.line(b_.cited_for(Cause::Obligation)->number)
            << (next ? " is not what a run prints" : " or a truck line is missing or wrong");
        return;
    }
    case Rule::RemoveThreshold:
        // The test is made before any bike is moved, so a line reporting 0 bikes still proves that
        // the truck read a high count: 4 or more with SLOTS 5.
        w_ << describe(l) << ", but the truck removes (even 0 bikes) only after reading at least "
           << bikes(slots - 1) << " there, and since ";
        truck_previous();
        w_ << " terminal " << i << " never held as many: ";
        explain(false);
        return;
    case Rule::AddThreshold:
        // With 2 slots the two thresholds meet at 1 bike. The removal's test comes first and takes
        // that case while the truck has room, so only a reading of 0 leads it to add.
        w_ << describe(l) << ", but the truck adds (even 0 bikes) only after reading "
           << (b_.two_slots ? "0 bikes" : "at most 1 bike") << " there"
           << (b_.two_slots ? " (with 2 slots, 1 bike makes it remove)" : "") << ", and since ";
        truck_previous();
        w_ << " terminal " << i << " never held as few: ";
        explain(false);
        return;
    case Rule::TruckLoopStops: {
        const bool adds = l.kind == LineKind::TruckAdd;
        // The truck's loop ends early only if somebody interferes. With SLOTS 5, a removal that
        // leaves 4 bikes there and 3 on board should have gone on, as should an adding that leaves
        // 1 there with 2 on board; with no person around nothing explains the stop.
        w_ << describe(l) << " and stops with " << bikes(l.bikes()) << " there and " << l.left()
           << " on board, but no person was at terminal " << i << " since the truck's ";
        if (const CitedLine *c = b_.cited_for(Cause::TruckPrevious))
            (w_ << "previous line (").line(c->number) << ")";
        else
            w_ << "start";
        w_ << ", so nothing could change its count or claim its " << (adds ? "slots" : "bikes")
           << ", and the truck goes on "
           << (adds ? std::string("adding while the terminal holds 1 bike or none and it has one")
                    : message("removing while the terminal holds ", slots - 1,
                              " bikes or more and it holds 3 or fewer"));
        return;
    }
    default:
        return;
    }
}

// A number a line shows, and how to say it.
struct Figure {
    int index;        // in TraceLine::v
    const char *one;  // unit for 1
    const char *many; // unit for other counts
};

// Names the unit of one figure of a line. Index 4 means free slots on a (GET) line, unclaimed
// bikes on a (PUT) line and the truck's load on a truck line. Index 0 has to come with a truck
// line, since on a person's line that place holds the person's number.
Figure figure_of(LineKind kind, int index) {
    switch (index) {
    case 0:
        return kind == LineKind::TruckRemove ? Figure{0, "bike removed", "bikes removed"}
                                             : Figure{0, "bike added", "bikes added"};
    case 2:
        return {2, "bike parked", "bikes parked"};
    case 3:
        return {3, "person waiting", "persons waiting"};
    default:
        if (kind == LineKind::Get)
            return {4, "free slot (semslotsFree_val)", "free slots (semslotsFree_val)"};
        if (kind == LineKind::Put)
            return {4, "unclaimed bike (semBikeFree_val)", "unclaimed bikes (semBikeFree_val)"};
        return {4, "bike left in the truck", "bikes left in the truck"};
    }
}

// The exact search knows what a run could print but has no single rule to quote, so the words list
// the possibilities. The cases end in break and not in return, because the citations after the
// switch belong to all of them.
void BreachWords::say_exact() {
    const TraceLine &l = line_;
    const bool person = is_person_line(l.kind);
    const std::string who = person ? "person " + std::to_string(l.person()) : "the truck";
    switch (b_.rule) {
    case Rule::ExactFigure: {
        const Figure f = figure_of(l.kind, b_.figure);
        // A single possible value is given with its unit. Several are listed as bare numbers,
        // since the unit was just named with the figure shown.
        w_ << subject(l) << " shows " << count_of(l.v[f.index], f.one, f.many)
           << ", but a run could show only "
           << (b_.values.size() == 1 ? count_of(b_.values[0], f.one, f.many) : one_of(b_.values))
           << " here";
        break;
    }
    case Rule::ExactOtherLine:
        w_ << "no run prints " << quoted(l) << " here; it could print instead "
           << quoted_choices(b_.could);
        break;
    case Rule::ExactNextLine:
        w_ << "no run prints " << quoted(l) << " here: " << who << "'s next line could only be "
           << quoted_choices(b_.could);
        break;
    default: // ExactNoLineNext
        // No line is possible because the thread is in the middle of something. The search may
        // leave several such states open, and they are joined as "a, b or c".
        w_ << "no run prints " << quoted(l) << " here: " << who
           << " could print no line at this point, since it ";
        for (std::size_t k = 0; k < b_.doing.size(); ++k)
            w_ << (k == 0 ? "" : k + 1 == b_.doing.size() ? " or " : ", ") << b_.doing[k];
        break;
    }
    // The latest lines about the terminal and the thread's previous line.
    std::vector<long long> recent;
    for (const CitedLine &c : b_.cited)
        if (c.cause == Cause::Recent)
            recent.push_back(c.number);
    // Either citation may be missing. The second clause opens with "; " or ", and " depending on
    // whether the first was written.
    const CitedLine *previous = b_.cited_for(Cause::ThreadPrevious);
    if (!recent.empty()) {
        w_ << "; the latest " << (recent.size() == 1 ? "line" : "lines") << " about terminal "
           << l.terminal() << (recent.size() == 1 ? " is " : " are ");
        w_.lines(recent);
    }
    if (previous) {
        w_ << (recent.empty() ? "; " : ", and ") << (person ? "the person's" : "the truck's")
           << " previous line is ";
        w_.line(previous->number);
    }
}

} // namespace

// Returns the first citation for the cause, or null. The pointer leads into cited, so it holds
// only while that vector is left unchanged. Several rules read it without a test and depend on
// their check having cited the line.
const CitedLine *Breach::cited_for(Cause cause) const {
    for (const CitedLine &c : cited)
        if (c.cause == cause)
            return &c;
    return nullptr;
}

std::vector<const CitedLine *> Breach::blamed() const {
    std::vector<const CitedLine *> out;
    // One line may be cited for several causes. Only the first blamed entry for a number is kept,
    // so a verdict does not offer the same line twice.
    for (const CitedLine &c : cited)
        if (c.blamed && std::none_of(out.begin(), out.end(),
                                     [&](const CitedLine *o) { return o->number == c.number; }))
            out.push_back(&c);
    // Citations stand in the order the check found them; the reader gets them in the order of the
    // trace.
    std::sort(out.begin(), out.end(),
              [](const CitedLine *a, const CitedLine *b) { return a->number < b->number; });
    return out;
}

// Gathers everyone the breach concerns: the person of the faulty line, the person named on its own
// and those of the cited person lines. Truck and report lines are skipped, because they have no
// person to ask for.
std::vector<int> Breach::persons() const {
    std::vector<int> out;
    if (faulty && is_person_line(faulty->kind))
        out.push_back(faulty->person());
    if (person >= 0)
        out.push_back(person);
    for (const CitedLine &c : cited)
        if (is_person_line(c.line.kind))
            out.push_back(c.line.person());
    // The same person often has several cited lines. Sorting brings the repeats together, which
    // unique() needs to drop them.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The reason alone, without the leading "line L: ", for a caller that wants to treat the cited
// numbers apart from the text.
std::vector<VerdictPiece> reason_pieces(const Breach &breach) {
    return BreachWords(breach).pieces();
}

// The counterpart for a trace that broke no rule. That alone proves little, since the rules may
// miss a fault, so only a search followed to the end allows the strong statement.
std::string valid_decision(const SearchReach &reach) {
    if (reach.kind == SearchReach::Kind::Followed)
        return "a run prints it (decided exactly, over every interleaving)";
    return "no rule is broken; " + not_followed(reach) +
           ", so it is not proven that a run prints it";
}

// A cited number is also kept as the text of its piece, so joining the texts gives the full
// sentence.
std::string verdict_text(const Breach &breach) {
    std::string out = message("line ", breach.line, ": ");
    for (const VerdictPiece &piece : reason_pieces(breach))
        out += piece.text;
    return out;
}

} // namespace tracecheck
