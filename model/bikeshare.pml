/*
 * DESIGN
 *
 * A model of the running program (src/) for SPIN: the truck and P persons
 * are processes, the driver is init. They share exactly what the threads
 * share: the terminal records, the counting semaphores sem_BikeFree and
 * sem_FreeSlot, one lock per terminal, the finish counter and the barrier,
 * with the program's initial values. Each step below names the function of
 * src/ it stands for; a change to one of them shows where the other must
 * change too.
 *
 * Sizes are given on the spin command line (model/check.sh does it):
 *   spin -DN=2 -DS=2 -DP=1 -DT=1 -a bikeshare.pml
 * N street terminals (2..4), S slots each (at least 2), P persons (1..4),
 * T trips each. -DBLOCKING_TRUCK builds the counter-model whose truck waits on its
 * semaphores instead of trying them.
 *
 * Granularity. One step of the model is one indivisible action of the
 * program: an atomic load or store of a shared counter, a semaphore wait
 * (which only goes on when the value is above 0, then lowers it), a
 * semaphore try (lowers it or fails at once), a post, a lock or an unlock.
 * Two merges keep the state space small without hiding an interleaving:
 *   - the changes a move makes under a terminal's lock (nb_P_waiting and
 *     nb_bikesParked), and the truck's own n_bike change that the program
 *     makes just before taking that lock, are one step inside the lock. The
 *     program writes them one after the other, but the counts are written
 *     only with the lock held, their only unlocked readers (the truck's
 *     threshold tests, a person's STUCK test) read nb_bikesParked alone,
 *     and no other thread reads n_bike;
 *   - the depot stop is one step: nothing but the truck touches the depot's
 *     record or its lock.
 * Sleeps have no step: a model without time already lets every process be
 * delayed for any number of other processes' steps, which is all a sleep
 * can do. Random draws (a person's start and each destination) are free
 * choices among every value the program can draw; the delays they also
 * produce do not matter for the same reason. The trace lines are not
 * modelled; the locks that persons and the truck take to print them are,
 * and so are all the counters the lines print.
 *
 * Properties (model/check.sh runs each search):
 *   - no invalid end state: every process ends and the joins complete;
 *   - in every state (the Invariants process), the invariant's five parts,
 *     each its own assertion: bikes_conserved, counts_in_range,
 *     bike_semaphores_exact and slot_semaphores_exact (a semaphore's value,
 *     the claims made on it and the posts due to it add up to what it
 *     counts), finish_order (no person past the barrier before it counted
 *     itself finished);
 *   - at the end (report_total): the report's total, no bike in a hand;
 *   - ltl truck_ends, and ltl persons_progress (with -DPERSONS_PROGRESS),
 *     both searched with weak fairness.
 *
 * Ghost state, for the properties only (the program has no such fields):
 * claim_bike[i] and claim_slot[i] count the semaphore claims made at
 * terminal i whose count change has not happened yet; due_bike[i] and
 * due_slot[i] count the count changes at terminal i whose post has not
 * happened yet (a put owes sem_BikeFree a post, a take sem_FreeSlot); riding
 * counts the bikes persons hold between their take and their return. Each
 * is a function of where the processes are, so the searches store no more
 * states with it than without.
 */

#ifndef N
#define N 2
#endif
#ifndef S
#define S 2
#endif
#ifndef P
#define P 1
#endif
#ifndef T
#define T 1
#endif

#if N < 2 || N > 4
#error "N must be 2 to 4: a person needs a destination, and the sums below name 4 terminals"
#endif
#if S < 2
#error "S must be at least 2: the bike semaphores start at S - 2"
#endif
#if P < 0 || P > 4 || (P == 0 && !defined(TRACE))
#error "P must be 1 to 4 (0 to 4 with TRACE): the barrier counts P persons, and persons_progress names 4"
#endif

#define NBTERMINALS (N + 1)
#define TOTAL_BIKES (N * (S - 2) + 2)

/* The trace (trace.pml): with -DTRACE the model prints every line the
 * program prints, and narrates its steps with a sentence each ("W ...").
 * Without TRACE these macros leave the model exactly as it is without them.
 *   SAYING(stmt, ...)  stmt, narrated in the same step
 *   SAY(...)           appended to the statements of a step: its sentence
 *   TESTS(cond, ...)   an unlocked test that holds, as an option's guard
 *   FAILS(cond, ...)   the same test failing: the option's else
 *   TRACED(...)        a step only the traced model has
 * ME is the running person's number: init is pid 0, Invariants 1, Truck 2,
 * and person k is started as pid 3 + k. */
#ifdef TRACE
#define SAYING(stmt, ...) d_step { stmt; printf(__VA_ARGS__) }
#define SAY(...) ; printf(__VA_ARGS__)
#define TESTS(cond, ...) d_step { (cond) -> printf(__VA_ARGS__) }
#define FAILS(cond, ...) d_step { !(cond) -> printf(__VA_ARGS__) }
#define TRACED(...) __VA_ARGS__
#define ME (_pid - 3)
#else
#define SAYING(stmt, ...) stmt
#define SAY(...)
#define TESTS(cond, ...) (cond)
#define FAILS(cond, ...) else
#define TRACED(...)
#endif

/* station_state.h: struct city */
typedef city {
    byte nb_bikesParked;
    byte nb_P_waiting
};

/* station_state.cpp: the shared network, index 0 the depot. */
city terminals[NBTERMINALS];
byte sem_BikeFree[NBTERMINALS];
byte sem_FreeSlot[NBTERMINALS];
bool mutex[NBTERMINALS];
byte personsFinished;   /* std::atomic<int> personsFinished */
byte at_barrier;        /* persons inside meeting_barrier_wait(&b) */

/* The Truck record's load; the truck is its only writer. */
byte n_bike;

/* Ghost state (see above). */
byte claim_bike[NBTERMINALS];
byte claim_slot[NBTERMINALS];
byte due_bike[NBTERMINALS];
byte due_slot[NBTERMINALS];
byte riding;

/* The joins of driver.cpp: set by each thread as its last step. */
bool truck_ended;
byte persons_ended;

#if !defined(TRACE) || defined(JUDGE_UNREDUCED)
inline lock(k) {
    atomic { !mutex[k] -> mutex[k] = true }
}

inline unlock(k) {
    mutex[k] = false
}
#else
/* In the traced model every section between lock(k) and unlock(k) is one
 * step (the count changes, or the line's counts and place), so it is
 * already exclusive, and the lock's own steps are left out: any run of the
 * model with them prints what some run without them prints, and the other
 * way round (trace.pml says why; -DJUDGE_UNREDUCED keeps them). */
#define lock(k)
#define unlock(k)
#endif

/* bike_moves.cpp: sem_wait_retrying(&sem_BikeFree[k]), the claim of a bike. */
inline claim_bike_wait(k) {
    atomic { sem_BikeFree[k] > 0 -> sem_BikeFree[k]--; claim_bike[k]++
             SAY("W person %d claims a bike at terminal %d (sem_BikeFree[%d] now %d)\n",
                 ME, k, k, sem_BikeFree[k]) }
}

/* bike_moves.cpp: sem_wait_retrying(&sem_FreeSlot[k]), the claim of a slot. */
inline claim_slot_wait(k) {
    atomic { sem_FreeSlot[k] > 0 -> sem_FreeSlot[k]--; claim_slot[k]++
             SAY("W person %d claims a slot at terminal %d (sem_FreeSlot[%d] now %d)\n",
                 ME, k, k, sem_FreeSlot[k]) }
}

/* bike_moves.cpp: complete_put's sem_post(&sem_BikeFree[k]), the post a
 * put owes. The truck is pid 2 (see ME). */
inline post_bike(k) {
    d_step {
        sem_BikeFree[k]++; due_bike[k]--
        TRACED(; if
               :: _pid == 2 -> printf("W truck posts sem_BikeFree[%d] (now %d)\n", k, sem_BikeFree[k])
               :: else -> printf("W person %d posts sem_BikeFree[%d] (now %d)\n", ME, k, sem_BikeFree[k])
               fi)
    }
}

/* bike_moves.cpp: complete_take's sem_post(&sem_FreeSlot[k]), the post a
 * take owes. */
inline post_slot(k) {
    d_step {
        sem_FreeSlot[k]++; due_slot[k]--
        TRACED(; if
               :: _pid == 2 -> printf("W truck posts sem_FreeSlot[%d] (now %d)\n", k, sem_FreeSlot[k])
               :: else -> printf("W person %d posts sem_FreeSlot[%d] (now %d)\n", ME, k, sem_FreeSlot[k])
               fi)
    }
}

/* The sum of the street terminals' counts; N is at most 4. */
#define PARKED(k) (k <= N -> terminals[k].nb_bikesParked : 0)
#define PARKED_IN_TOWN (PARKED(1) + PARKED(2) + PARKED(3) + PARKED(4))

/*
 * The safety invariant, in five parts. The watcher (Invariants) asserts
 * each part on its own, so that a search names the part a fault breaks;
 * when one step breaks two parts, the first in this order is named. Each
 * names terminals 1..4 and holds trivially for a terminal beyond N.
 */

/* bikes_conserved: every bike is parked at a street terminal, held by a
 * rider, on the truck or in the depot. */
#define BIKES_CONSERVED \
    (PARKED_IN_TOWN + riding + n_bike + terminals[0].nb_bikesParked == TOTAL_BIKES)

/* counts_in_range: each count within what the network can hold. */
#define COUNTS_OK(k) \
    (k > N -> true : terminals[k].nb_bikesParked <= S && terminals[k].nb_P_waiting <= P)
#define COUNTS_IN_RANGE \
    (COUNTS_OK(1) && COUNTS_OK(2) && COUNTS_OK(3) && COUNTS_OK(4) && \
     n_bike <= 4 && riding <= P && terminals[0].nb_bikesParked <= TOTAL_BIKES)

/* bike_semaphores_exact: sem_BikeFree[k], the claims made on it and the
 * posts due to it add up to the bikes parked at k. */
#define BIKE_SEMAPHORE_OK(k) \
    (k > N -> true : \
        sem_BikeFree[k] + claim_bike[k] + due_bike[k] == terminals[k].nb_bikesParked)
#define BIKE_SEMAPHORES_EXACT \
    (BIKE_SEMAPHORE_OK(1) && BIKE_SEMAPHORE_OK(2) && BIKE_SEMAPHORE_OK(3) && \
     BIKE_SEMAPHORE_OK(4))

/* slot_semaphores_exact: sem_FreeSlot[k], the claims made on it and the
 * posts due to it add up to the slots free at k. */
#define SLOT_SEMAPHORE_OK(k) \
    (k > N -> true : \
        sem_FreeSlot[k] + claim_slot[k] + due_slot[k] + terminals[k].nb_bikesParked == S)
#define SLOT_SEMAPHORES_EXACT \
    (SLOT_SEMAPHORE_OK(1) && SLOT_SEMAPHORE_OK(2) && SLOT_SEMAPHORE_OK(3) && \
     SLOT_SEMAPHORE_OK(4))

/* finish_order: a person reaches the barrier, and leaves it, only once it
 * has counted itself in personsFinished: the truck's end check relies on
 * it. */
#define FINISH_ORDER \
    (persons_ended <= at_barrier && at_barrier <= personsFinished && personsFinished <= P)

#define INVARIANT \
    (BIKES_CONSERVED && COUNTS_IN_RANGE && BIKE_SEMAPHORES_EXACT && SLOT_SEMAPHORES_EXACT && \
     FINISH_ORDER)

#ifdef TRACE
#include "trace.pml"
#endif

/*
 * persons.cpp: Persons(), one person thread. `i` is hab->i_terminals and
 * `trips` hab->nb_travels.
 */
proctype Person(byte i)
{
    byte j;
    byte trips;
#ifdef TRACE
    byte val;   /* take_bike(), return_bike(): the semaphore value for the line */
    byte seen;  /* the STUCK line's count */
#endif

    do
    :: trips < T ->
        /* take_bike(): the "(GET)" line, printed under mutex[i]. The
         * sem_getvalue before it and the STUCK test after it are unlocked
         * reads that only choose what is printed. */
        TRACED(read_free_slots(i));
        lock(i);
        TRACED(line_get(i));
        unlock(i);
        TRACED(stuck_if_empty(i));
        /* take_bike(): announce_waiting(i) */
        lock(i);
        SAYING(terminals[i].nb_P_waiting++,
               "W person %d counts itself waiting at terminal %d (%d waiting)\n",
               ME, i, terminals[i].nb_P_waiting);
        unlock(i);
        /* take_bike(): sem_wait_retrying(&sem_BikeFree[i]) */
        claim_bike_wait(i);
        /* take_bike(): complete_take(i, -1) */
        lock(i);
        d_step {
            terminals[i].nb_P_waiting--;
            terminals[i].nb_bikesParked--;
            claim_bike[i]--;
            due_slot[i]++;
            riding++
            SAY("W person %d takes its bike at terminal %d (%d bikes, %d waiting)\n",
                ME, i, terminals[i].nb_bikesParked, terminals[i].nb_P_waiting)
        }
        unlock(i);
        post_slot(i);
        TRACED(line_by_bike(i));
        /* person_trip(): draw_destination(), every street terminal but i:
         * draw one of the N - 1 others and skip over i. The ride's usleep
         * has no step. The judge draws the terminal of the person's next
         * line (trace.pml). */
#if defined(JUDGE) && !defined(JUDGE_UNREDUCED)
        destination_of_next_line(i, j);
#else
        atomic {
            j = 1;
            do
            :: j < N - 1 -> j++
            :: break
            od;
            if
            :: j >= i -> j++
            :: else -> skip
            fi
            TRACED(; printf("W person %d rides to terminal %d\n", ME, j))
        }
#endif
        /* return_bike(): the "(PUT)" line under mutex[j]; the
         * sem_getvalue before it and the STUCK test after it only choose
         * what is printed. */
        TRACED(read_free_bikes(j));
        lock(j);
        TRACED(line_put(j));
        unlock(j);
        TRACED(stuck_if_full(j));
        /* return_bike(): announce_waiting(j) */
        lock(j);
        SAYING(terminals[j].nb_P_waiting++,
               "W person %d counts itself waiting at terminal %d (%d waiting)\n",
               ME, j, terminals[j].nb_P_waiting);
        unlock(j);
        /* return_bike(): sem_wait_retrying(&sem_FreeSlot[j]) */
        claim_slot_wait(j);
        /* return_bike(): complete_put(j, -1) */
        lock(j);
        d_step {
            terminals[j].nb_P_waiting--;
            terminals[j].nb_bikesParked++;
            claim_slot[j]--;
            due_bike[j]++;
            riding--
            SAY("W person %d parks its bike at terminal %d (%d bikes, %d waiting)\n",
                ME, j, terminals[j].nb_bikesParked, terminals[j].nb_P_waiting)
        }
        unlock(j);
        post_bike(j);
        TRACED(line_by_foot(j));
        /* person_trip(): the walk's usleep has no step; then i_terminals = j
         * and nb_travels++ (the person's own record). */
        d_step { i = j; j = 0; trips++ }
    :: else -> break
    od;
    /* Persons(): the stop line, then personsFinished.fetch_add(1) */
    TRACED(line_stops());
    personsFinished++;
    /* Persons(): meeting_barrier_wait(&b) for P persons */
    at_barrier++;
barrier_wait:
    atomic { at_barrier == P -> persons_ended++ }
}

/*
 * trucks.cpp: truck_visit(truck, i). Each test of nb_bikesParked is its own
 * unlocked load, as in the program; n_bike is the truck's own.
 */
inline truck_visit(i) {
    if
    :: TESTS(terminals[i].nb_bikesParked >= S - 1 && n_bike <= 3,
             "W truck reads %d bikes at terminal %d, %d on board: it removes\n",
             terminals[i].nb_bikesParked, i, n_bike) ->
        do
        :: TESTS(terminals[i].nb_bikesParked >= S - 1 && n_bike <= 3,
                 "W truck reads %d bikes at terminal %d, %d on board: it tries for a bike\n",
                 terminals[i].nb_bikesParked, i, n_bike) ->
#ifdef BLOCKING_TRUCK
            /* counter-model: sem_wait instead of sem_try */
waits_for_bike:
            atomic { sem_BikeFree[i] > 0 -> sem_BikeFree[i]--; claim_bike[i]++ }
#else
            /* sem_try(&sem_BikeFree[i]): a claim, or a failed try that
             * ends the loop. The traced model's lines say the same and
             * narrate it; check.sh plants a fault in the plain one. */
            if
#ifdef TRACE
            :: atomic { sem_BikeFree[i] > 0 -> sem_BikeFree[i]--; claim_bike[i]++;
                        printf("W truck claims a bike at terminal %d (sem_BikeFree[%d] now %d)\n",
                               i, i, sem_BikeFree[i]) }
            :: FAILS(sem_BikeFree[i] > 0, "W truck's try on sem_BikeFree[%d] fails\n", i) -> break
#else
            :: atomic { sem_BikeFree[i] > 0 -> sem_BikeFree[i]--; claim_bike[i]++ }
            :: else -> break
#endif
            fi;
#endif
            /* n_bike++ then complete_take(i, 0) */
            lock(i);
            d_step {
                n_bike++;
                terminals[i].nb_bikesParked--;
                claim_bike[i]--;
                due_slot[i]++
                SAY("W truck takes a bike at terminal %d (%d bikes, %d on board)\n",
                    i, terminals[i].nb_bikesParked, n_bike)
            }
            unlock(i);
            post_slot(i)
        :: FAILS(terminals[i].nb_bikesParked >= S - 1 && n_bike <= 3,
                 "W truck reads %d bikes at terminal %d, %d on board: it stops removing\n",
                 terminals[i].nb_bikesParked, i, n_bike) -> break
        od;
        /* print_truck_line("truck removes", ...) under mutex[i] */
        lock(i);
        TRACED(line_removes(i));
        unlock(i)
    :: FAILS(terminals[i].nb_bikesParked >= S - 1 && n_bike <= 3,
             "W truck reads %d bikes at terminal %d, %d on board: no removal\n",
             terminals[i].nb_bikesParked, i, n_bike) ->
        if
#ifdef TRACE
        :: TESTS(terminals[i].nb_bikesParked <= 1 && n_bike > 0,
                 "W truck reads %d bikes at terminal %d, %d on board: it adds\n",
                 terminals[i].nb_bikesParked, i, n_bike) ->
#else
        :: terminals[i].nb_bikesParked <= 1 && n_bike > 0 ->
#endif
            do
            :: TESTS(terminals[i].nb_bikesParked <= 1 && n_bike > 0,
                     "W truck reads %d bikes at terminal %d, %d on board: it tries for a slot\n",
                     terminals[i].nb_bikesParked, i, n_bike) ->
#ifdef BLOCKING_TRUCK
waits_for_slot:
                atomic { sem_FreeSlot[i] > 0 -> sem_FreeSlot[i]--; claim_slot[i]++ }
#else
                /* sem_try(&sem_FreeSlot[i]) */
                if
#ifdef TRACE
                :: atomic { sem_FreeSlot[i] > 0 -> sem_FreeSlot[i]--; claim_slot[i]++;
                            printf("W truck claims a slot at terminal %d (sem_FreeSlot[%d] now %d)\n",
                                   i, i, sem_FreeSlot[i]) }
                :: FAILS(sem_FreeSlot[i] > 0, "W truck's try on sem_FreeSlot[%d] fails\n", i) -> break
#else
                :: atomic { sem_FreeSlot[i] > 0 -> sem_FreeSlot[i]--; claim_slot[i]++ }
                :: else -> break
#endif
                fi;
#endif
                /* n_bike-- then complete_put(i, 0) */
                lock(i);
                d_step {
                    n_bike--;
                    terminals[i].nb_bikesParked++;
                    claim_slot[i]--;
                    due_bike[i]++
                    SAY("W truck parks a bike at terminal %d (%d bikes, %d on board)\n",
                        i, terminals[i].nb_bikesParked, n_bike)
                }
                unlock(i);
                post_bike(i)
            :: FAILS(terminals[i].nb_bikesParked <= 1 && n_bike > 0,
                     "W truck reads %d bikes at terminal %d, %d on board: it stops adding\n",
                     terminals[i].nb_bikesParked, i, n_bike) -> break
            od;
            /* print_truck_line("truck adds", ...) under mutex[i] */
            lock(i);
            TRACED(line_adds(i));
            unlock(i)
        :: FAILS(terminals[i].nb_bikesParked <= 1 && n_bike > 0,
                 "W truck reads %d bikes at terminal %d, %d on board: nothing to do\n",
                 terminals[i].nb_bikesParked, i, n_bike) -> skip
        fi
    fi
}

/* trucks.cpp: trucks(), the truck thread. */
proctype Truck()
{
    byte i;
#ifdef TRACE
    byte tmp_nbBikes = 2;   /* trucks.cpp: the load when the visit began */
#endif

    do
    :: TESTS(personsFinished < P, "W truck reads personsFinished = %d: it tours\n",
             personsFinished) ->
        /* truck_tour(): terminals 1..N in order */
        i = 1;
        do
        :: i <= N ->
            truck_visit(i);
            i++
        :: else -> break
        od;
        i = 0;
        /* truck_depot_stop(): one step, see DESIGN */
        d_step {
            if
            :: n_bike <= 1 ->
                do
                :: n_bike <= 1 && terminals[0].nb_bikesParked > 0 ->
                    n_bike++;
                    terminals[0].nb_bikesParked--
                :: else -> break
                od
            :: n_bike > 2 ->
                do
                :: n_bike > 2 ->
                    n_bike--;
                    terminals[0].nb_bikesParked++
                :: else -> break
                od
            :: else -> skip
            fi
        };
        TRACED(line_depot())
        /* trucks(): the pause's usleep has no step */
    :: FAILS(personsFinished < P,
             "W truck reads personsFinished = %d: every person has finished\n",
             personsFinished) -> break
    od;
    /* "TRUCK end loop", and the thread returns */
    TRACED(line_end());
    truck_ended = true
}

/* Watches every state: the invariant holds wherever the system is. Its one
 * step is enabled only where a part is broken, and there it asserts the
 * parts in order, each under its own label, for check.sh to name. It waits
 * at a valid end state, so it never counts as a process left blocked. */
proctype Invariants()
{
end:
    atomic {
        !(INVARIANT) ->
bikes_conserved:
        assert(BIKES_CONSERVED);
counts_in_range:
        assert(COUNTS_IN_RANGE);
bike_semaphores_exact:
        assert(BIKE_SEMAPHORES_EXACT);
slot_semaphores_exact:
        assert(SLOT_SEMAPHORES_EXACT);
finish_order:
        assert(FINISH_ORDER)
    }
}

/* driver.cpp: run_simulation() */
init
{
    byte k;
    byte start;

    /* network_create(), fill_truck() */
    atomic {
        for (k : 0 .. N) {
            terminals[k].nb_bikesParked = S - 2;
            sem_BikeFree[k] = S - 2;
            sem_FreeSlot[k] = 2
        }
        terminals[0].nb_bikesParked = 0;
        n_bike = 2;
        k = 0;
        TRACED(LOAD_TRACE)
    }
    run Invariants();
    /* pthread_create for the truck, before any person record is filled */
    run Truck();
    /* fill_person() draws each start terminal, then pthread_create */
    for (k : 0 .. P - 1) {
        atomic {
#if defined(JUDGE) && !defined(JUDGE_UNREDUCED)
            /* the terminal of the person's first line (trace.pml) */
            start_of_first_line(k, start);
#else
            start = 1;
            do
            :: start < N -> start++
            :: break
            od;
#endif
            run Person(start);
            TRACED(printf("W the driver starts person %d at terminal %d\n", k, start));
            start = 0
        }
    }
    /* the joins: the truck first, then every person */
    truck_ended;
    persons_ended == P;
    /* print_report(): its lines, the report's total, and no bike left in a
     * hand */
    TRACED(report());
report_total:
    assert(PARKED_IN_TOWN + terminals[0].nb_bikesParked + n_bike == TOTAL_BIKES && riding == 0)
#if defined(JUDGE) && !defined(JUDGE_ALMOST)
    /* The whole trace printed: the judge's witness ends here. (Searching
     * how far an impossible trace goes, a run may end on a line of its
     * own.) */
    ; assert(tr_next != tr_lines)
#endif
}

/* The truck always ends once every person has finished. */
ltl truck_ends { [] (personsFinished == P -> <> truck_ended) }

#ifdef PERSONS_PROGRESS
/*
 * No person is stranded: at every point, later, either every person has
 * passed the barrier or some person can take a step. A run that breaks it
 * ends with every unfinished person waiting for ever on a semaphore, a lock
 * or the barrier that nothing will open again, whatever the truck does.
 * With a scheduler that runs a thread that is able to run infinitely often
 * (strong fairness), it means every person finishes; weak fairness alone
 * cannot promise that, since the truck may take a lock or a bike just before
 * each of a waiting person's turns. Person k runs as pid 3 + k (init is 0,
 * Invariants 1, Truck 2). enabled() turns partial-order reduction off, so
 * this claim is compiled only when asked for.
 */
#define PERSON_ENABLED(k) (k < P && enabled(3 + k))
ltl persons_progress {
    [] <> (persons_ended == P ||
           PERSON_ENABLED(0) || PERSON_ENABLED(1) || PERSON_ENABLED(2) || PERSON_ENABLED(3))
}
#endif
