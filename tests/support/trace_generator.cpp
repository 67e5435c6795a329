/*
 * Simulates the bike-share town on one thread and collects the lines it would print. Each round
 * gives every person one step and then sends the truck on a tour, until all persons have stopped;
 * the closing report follows. Persons and truck share the terminals' bike counts, and bikes only
 * move between racks, riders, truck and depot, so their sum stays constant. A fixed seed drives
 * the choice of destinations, which makes the trace repeatable.
 */
#include "trace_generator.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

// The waiting count covers persons who have announced themselves here, to take or to return a
// bike, and have not yet done so.
struct Terminal {
    int bikes = 0;
    int waiting = 0;
};

class Run {
  public:
    // Terminals are numbered from 1, so the vector has one extra entry and index 0 stays unused.
    explicit Run(const Params &p)
        : p_(p), terminals_(static_cast<std::size_t>(p.terminals) + 1),
          persons_(static_cast<std::size_t>(p.persons)) {
        for (int i = 1; i <= p.terminals; ++i)
            terminals_[i].bikes = p.slots - 2;
        // Spreads the persons over the terminals in turn: with 3 terminals, persons 0 to 3 start
        // at 1, 2, 3 and 1.
        for (int k = 0; k < p.persons; ++k)
            persons_[k].at = k % p.terminals + 1;
    }

    // Can be called once per object, since it uses up the state and moves the text out.
    std::string play() {
        int stopped = 0, idle_rounds = 0;
        while (stopped < p_.persons) {
            bool progress = false;
            for (int k = 0; k < p_.persons; ++k) {
                bool was_stopped = persons_[k].phase == Phase::Stopped;
                progress |= step(k);
                stopped += !was_stopped && persons_[k].phase == Phase::Stopped;
            }
            // No tour follows the last stop, so the truck's end line comes directly after that
            // round.
            if (stopped < p_.persons)
                tour();
            idle_rounds = progress ? 0 : idle_rounds + 1;
            // A round in which nobody moves is not yet a deadlock, because the tour after it may
            // bring a bike or free a slot. The eleventh such round in a row gives up with an empty
            // string.
            if (idle_rounds > 10)
                return {};
        }
        out_ += "TRUCK end loop\n***************** CYCLING TERMINATED ***************\n";
        // Persons stop only while standing, after returning their bike, so no bike is on the road
        // here and the three counts add up to the total.
        int town = 0;
        for (int i = 1; i <= p_.terminals; ++i) {
            line("Terminal %d contains %d bikes\n", i, terminals_[i].bikes);
            town += terminals_[i].bikes;
        }
        line("total number of bikes in town: %d, in depot: %d, in truck: %d, total: %d\n", town,
             depot_, load_, town + depot_ + load_);
        // The explicit move is needed because out_ is a member, which a plain return would copy.
        return std::move(out_);
    }

  private:
    enum class Phase { Standing, Getting, Riding, Putting, Stopped };
    struct Person {
        Phase phase = Phase::Standing;
        int at = 1;
        int trips = 0;
    };

    template <class... Args> void line(const char *format, Args... args) {
        char buf[192];
        // snprintf returns the full length even when it truncates, so a line must stay under 192
        // characters for the append to remain inside buf.
        int n = std::snprintf(buf, sizeof buf, format, args...);
        out_.append(buf, static_cast<std::size_t>(n));
    }

    int destination(int from) {
        seed_ = seed_ * 6364136223846793005ULL + 1442695040888963407ULL;
        // Yields 1 to terminals - 1, taken from the upper bits of the state; at least two
        // terminals are needed, or the modulus is zero.
        int j = static_cast<int>((seed_ >> 33) % static_cast<std::uint64_t>(p_.terminals - 1)) + 1;
        // Skips the terminal the person comes from: with 4 terminals and from = 2, the values 1,
        // 2, 3 become 1, 3, 4.
        return j >= from ? j + 1 : j;
    }

    // One step of person k; false if it had to keep waiting.
    bool step(int k) {
        Person &h = persons_[k];
        Terminal &t = terminals_[h.at];
        switch (h.phase) {
        case Phase::Standing:
            // Tested before each trip, so a quota of 0 stops the person on the first step.
            if (h.trips >= p_.trip_quota()) {
                line("person %d stops\n", k);
                h.phase = Phase::Stopped;
                return true;
            }
            line("(GET) person %d starts from terminal %d (%d spokz, %d persons waiting, "
                 "semslotsFree_val : %d)\n",
                 k, h.at, t.bikes, t.waiting, p_.slots - t.bikes);
            if (t.bikes == 0)
                line("person %d is STUCK at terminal %d: rack empty : %d bikes\n", k, h.at, 0);
            // Counted after the announcement, so the printed number of waiting persons leaves this
            // one out.
            ++t.waiting;
            h.phase = Phase::Getting;
            return true;
        case Phase::Getting:
            // A waiting person prints nothing and retries next round; the STUCK line came once,
            // with the announcement.
            if (t.bikes == 0)
                return false;
            --t.bikes;
            --t.waiting;
            line("person %d leaves terminal %d by bike\n", k, h.at);
            h.phase = Phase::Riding;
            return true;
        case Phase::Riding: {
            h.at = destination(h.at);
            // The reference t still points to the terminal of departure, so the new one is looked
            // up again.
            Terminal &to = terminals_[h.at];
            line("(PUT) person %d arrives at terminal %d (%d spokz, %d persons waiting, "
                 "semBikeFree_val : %d)\n",
                 k, h.at, to.bikes, to.waiting, to.bikes);
            if (to.bikes == p_.slots)
                line("person %d is STUCK at terminal %d: rack full : %d bikes\n", k, h.at,
                     to.bikes);
            ++to.waiting;
            h.phase = Phase::Putting;
            return true;
        }
        case Phase::Putting:
            if (t.bikes == p_.slots)
                return false;
            ++t.bikes;
            --t.waiting;
            line("person %d leaves terminal %d by foot\n", k, h.at);
            ++h.trips;
            h.phase = Phase::Standing;
            return true;
        case Phase::Stopped:
            break;
        }
        return false;
    }

    // One tour by the truck's rules: remove from (nearly) full terminals,
    // add to (nearly) empty ones, then get back to 2 bikes at the depot.
    void tour() {
        const int s = p_.slots;
        for (int i = 1; i <= p_.terminals; ++i) {
            Terminal &t = terminals_[i];
            int before = load_;
            if (t.bikes >= s - 1 && load_ <= 3) {
                // Stops at S - 2 bikes or at a load of 4. With S = 5, a full rack and 2 on the
                // truck, it takes two, leaving 3 in the rack and 4 on the truck.
                while (t.bikes >= s - 1 && load_ <= 3) {
                    --t.bikes;
                    ++load_;
                }
                line("truck removes %d bikes at terminal %d (%d bikes, %d persons waiting, %d "
                     "left in truck)\n",
                     load_ - before, i, t.bikes, t.waiting, load_);
            } else if (t.bikes <= 1 && load_ > 0) {
                // Fills the rack up to 2 bikes or until the truck is empty, so a load of 1 leaves
                // an empty rack with 1.
                while (t.bikes <= 1 && load_ > 0) {
                    ++t.bikes;
                    --load_;
                }
                line("truck adds %d bikes at terminal %d (%d bikes, %d persons waiting, %d left "
                     "in truck)\n",
                     before - load_, i, t.bikes, t.waiting, load_);
            }
        }
        int before = load_;
        // Tops the load up to 2 as far as the depot allows; a load of exactly 2 matches neither
        // branch and prints no depot line.
        if (load_ <= 1 && depot_ > 0) {
            while (load_ <= 1 && depot_ > 0) {
                ++load_;
                --depot_;
            }
            line("(DEPOT) truck gets %d bikes at terminal %d (%d bikes, %d persons waiting, %d "
                 "left in truck)\n",
                 load_ - before, 0, depot_, 0, load_);
        } else if (load_ > 2) {
            depot_ += load_ - 2;
            load_ = 2;
            line("(DEPOT) truck deposit %d bikes at terminal %d (%d bikes, %d persons waiting, %d "
                 "left in truck)\n",
                 before - load_, 0, depot_, 0, load_);
        }
    }

    Params p_;
    std::vector<Terminal> terminals_;
    std::vector<Person> persons_;
    // With S - 2 bikes at each of N terminals, these start values make the total N*(S-2)+2.
    int load_ = 2, depot_ = 0;
    std::uint64_t seed_ = 1;
    std::string out_;
};

} // namespace

std::string generate_trace(const Params &params) {
    return Run(params).play();
}
