/*
 * DESIGN
 *
 * A model of the meeting barrier (src/meeting_barrier.cpp) for SPIN: P
 * persons call meeting_barrier_wait once each, the driver is init. They
 * share what the threads share: the arrival counter and one futex word per
 * group, with the program's initial values. Each step below names the
 * function of src/meeting_barrier.cpp it stands for.
 *
 * Sizes are given on the spin command line (model/check.sh does it):
 *   spin -DP=6 -DG=2 -DF=2 -a meeting_barrier.pml
 * P parties (1..8), groups of G arrivals (kGroup, 64 in the program), each
 * opened group opening F more (kFanOut, 4 in the program), and at most
 * SPURIOUS spurious wake-ups in a run (default 1). With the program's sizes
 * 64 persons or fewer make one group and the tree is never used, so most
 * searches take groups of 1 to 3 with a fan-out of 1 or 2.
 *
 * Granularity. One step of the model is one indivisible action of the
 * program: the fetch_add on the counter, a load or a store of a word, a
 * FUTEX_WAIT, a FUTEX_WAKE. What a person computes from its own values (its
 * group, whether it is last or first of its group, the next child) touches
 * nothing shared, so where those steps are cut changes no interleaving that
 * matters. The futex calls are modelled with the kernel's promises:
 *   - FUTEX_WAIT(word, 0) checks that the word still holds 0 and, if so,
 *     puts the caller to sleep on it, as one step: a FUTEX_WAKE made after
 *     the check finds the caller asleep. If the word holds anything else it
 *     returns at once;
 *   - FUTEX_WAKE(word, INT_MAX) wakes every sleeper on the word, as one
 *     step;
 *   - a sleeper may also return without a wake (a spurious wake-up, or a
 *     signal interrupting the wait), at any moment, up to SPURIOUS times in
 *     a run. A kernel that did so for ever would never let the search end;
 *     one is enough to make the wait loop's re-check matter.
 * The memory orders are not modelled: the model is sequentially consistent,
 * as the acquire and release pairs of the program make it for these words.
 *
 * Arrival order. Person q is the q-th to arrive: its fetch_add waits until
 * the counter reads q. Before its fetch_add a person has done nothing and
 * holds nothing but its thread, and what happens after depends only on
 * the number it drew, so any run of the program is one of the model's with
 * the persons renamed; the properties name no person in particular. It
 * divides the states by up to P! and leaves every interleaving after the
 * arrivals.
 *
 * Properties (model/check.sh runs each search):
 *   - all_pass: every person passes. No invalid end state: every person
 *     returns and the driver's joins complete. Every run of the model is
 *     finite (the wait loop goes round with its word still closed only
 *     after a spurious wake-up), so a person that never passes is one left
 *     blocked at the end, and this search finds it without a fairness
 *     assumption;
 *   - none_early: ltl, no person passes before all have arrived;
 *   - no_lost_wakeup: ltl, no person sleeps on a word that is already open
 *     unless a wake on that word is still to come. A lost wake-up is
 *     caught when it happens, whatever later wake-ups could rescue it;
 *   - no_livelock: no non-progress cycle (spin -DNP, pan -l), without a
 *     fairness assumption. A person's return is the progress label, and
 *     each person returns once, so this is "every run is finite": no
 *     person loops for ever, busy or not, which is what lets all_pass see
 *     every person that never passes as an end state.
 *
 * Ghost state, for the properties only (the program has no such fields):
 * sleeping_on[p] is the word person p sleeps on (NONE when awake), passed
 * counts the persons that have returned, wake_due[g] counts the openers of
 * group g between their store and their wake, and spurious the spurious
 * wake-ups still allowed.
 */

#ifndef P
#define P 6
#endif
#ifndef G
#define G 2
#endif
#ifndef F
#define F 2
#endif
#ifndef SPURIOUS
#define SPURIOUS 1
#endif

#if P < 1 || P > 8
#error "P must be 1 to 8: the properties name 8 persons"
#endif
#if G < 1 || F < 1
#error "G and F must be at least 1"
#endif

/* meeting_barrier.cpp: groups_of(P), the words meeting_barrier_init
 * allocates, and `groups`, those in use: arrival k is in group k / G. */
#define WORDS (P / G + 1)
#define GROUPS ((P - 1) / G + 1)
#define NONE 255

/* meeting_barrier.h: struct meeting_barrier */
byte arrived;          /* std::atomic<unsigned> arrived */
bit open[WORDS];       /* the words: 0 closed, 1 open */

/* Ghost state (see above). */
byte sleeping_on[P];
byte passed;
byte wake_due[WORDS];
byte spurious = SPURIOUS;

/*
 * open_group(bar, g): the store of 1, then FUTEX_WAKE_PRIVATE with INT_MAX,
 * which wakes every sleeper on the word. `p` is the caller's own counter.
 */
inline open_group(g) {
    d_step { open[g] = 1; wake_due[g]++ }
    d_step {
        for (p : 0 .. P - 1) {
            if
            :: sleeping_on[p] == g -> sleeping_on[p] = NONE
            :: else -> skip
            fi
        }
        p = 0;
        wake_due[g]--
    }
}

/*
 * FUTEX_WAIT_PRIVATE on word g with 0 expected: sleeps only if the word
 * still holds 0, in the same step, and returns when a wake takes the
 * caller off the word, or spuriously. Returns at once if the word holds 1.
 */
inline futex_wait(g) {
    d_step {
        if
        :: open[g] == 0 -> sleeping_on[me] = g
        :: else -> skip
        fi
    }
asleep:
    if
    :: sleeping_on[me] == NONE
    :: atomic { sleeping_on[me] != NONE && spurious > 0 -> spurious--; sleeping_on[me] = NONE }
    fi
}

/* wait_open(bar, g): while the word reads 0, wait on it. */
inline wait_open(g) {
    do
    :: open[g] == 0 -> futex_wait(g)
    :: else -> break
    od
}

/* meeting_barrier_wait(&b), one person's call. */
proctype Person(byte me)
{
    byte k;
    byte g;
    byte c;
    byte p;

    /* arrived.fetch_add(1, acq_rel); g = k / kGroup. Persons arrive in
     * the order of their numbers (see DESIGN). */
    d_step { arrived == me -> k = arrived; arrived++; g = k / G }
    if
    :: k + 1 == P ->
        /* The last arrival opens the root and returns. */
        open_group(0)
    :: else ->
        wait_open(g);
        if
        :: k % G != 0 -> skip
        :: else ->
            /* The first of its group opens the group's children. */
            c = F * g + 1;
            do
            :: c <= F * g + F && c < GROUPS ->
                open_group(c);
                c++
            :: else -> break
            od
        fi
    fi;
    /* The call returns: the progress the non-progress search looks for. */
progress:
    atomic { passed++; k = 0; g = 0; c = 0 }
}

/* driver.cpp: meeting_barrier_init, the persons' threads, the joins. */
init
{
    byte q;

    atomic {
        for (q : 0 .. P - 1) {
            sleeping_on[q] = NONE
        }
        q = 0;
        for (q : 0 .. P - 1) {
            run Person(q)
        }
        q = 0
    }
    passed == P
}

/* No person passes before every person has arrived. */
ltl none_early { [] (passed == 0 || arrived == P) }

/* Person p, if it exists, sleeps on an open word no wake is due to. The
 * conjunctions are evaluated in order, so no index is read out of range. */
#define LOST(p) \
    (p < P && sleeping_on[p] != NONE && \
     open[sleeping_on[p]] == 1 && wake_due[sleeping_on[p]] == 0)

/* No person sleeps on an open word unless a wake on it is still to come. */
ltl no_lost_wakeup {
    [] !(LOST(0) || LOST(1) || LOST(2) || LOST(3) || LOST(4) || LOST(5) || LOST(6) || LOST(7))
}
