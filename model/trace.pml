/*
 * DESIGN
 *
 * The trace in the model: included by bikeshare.pml when it is built with
 * -DTRACE, and not read otherwise, so that the proofs' model is unchanged.
 *
 * Every line the program prints is one step of the model, taken where the
 * program takes the line's place in the output (trace_reserve), with the
 * values the program prints:
 *   - "(GET)", "(PUT)" and truck lines take their counts and their place
 *     under the terminal's lock (snapshot_for_line), so their step is inside
 *     the model's lock(i) ... unlock(i) for that line;
 *   - lines printed with no lock (STUCK, leaves, stops, "TRUCK end loop")
 *     take their place in trace_print after formatting, that is after the
 *     unlocked loads of the values they print; those loads are steps of
 *     their own before the line's step;
 *   - the report is printed by the driver after the joins.
 * The unlocked reads that only choose what a line prints (sem_getvalue, the
 * STUCK test, the STUCK line's count) are steps of their own too.
 *
 * A line's step prints "T " and the line. Every other step the trace adds,
 * and the model's steps that matter for it (claims, count changes, posts,
 * the truck's tests), print "W " and one sentence, so that a replayed run
 * reads as a schedule. Verification never runs printf; random simulation
 * (model/random-traces.sh) and a replayed trail (model/judge.sh) do.
 *
 * With -DJUDGE as well, the model prints one given trace and nothing else:
 * it reads the trace when it starts (judge_trace.c), and the step of a line
 * is enabled only while that line is the next one of the trace. The search
 * thus explores exactly the interleavings that print a prefix of the trace.
 * The driver's last step asserts that the trace was not printed whole, so a
 * run that prints it is an assertion violation whose trail is the witness.
 * tr_next, the number of lines printed so far, is the only state the judge
 * adds; the trace itself is in hidden arrays, outside the state vector.
 *
 * The judge prunes free choices and unlocked reads that only decide what a
 * person prints next, and after which the person makes no step that another
 * process can see before that line: the start terminal, the destination,
 * the semaphore value of a "(GET)" or "(PUT)" line, the STUCK line's count
 * and the STUCK test when it would lead to a STUCK line. Such a step is
 * enabled only when it agrees with the person's next line in the trace (its
 * next line is fixed: only the person prints lines with its number). A
 * choice that disagrees would leave the person unable to print anything
 * more, having changed nothing another process reads, which is no more than
 * the person not yet having made the choice. So pruning keeps every prefix
 * of the trace that some interleaving prints, and the judge's "impossible
 * at line L" stays exact. The STUCK test that finds the rack not empty (or
 * not full) is not pruned: the person then announces itself and claims,
 * which other lines can show.
 */

/* The line forms. A line is its form and up to five numbers, a to e, in
 * the order it prints them. */
#define LINE_NONE 0     /* not a line the program prints */
#define LINE_GET 1      /* (GET) person a starts from terminal b (c spokz, d persons waiting, semslotsFree_val : e) */
#define LINE_EMPTY 2    /* person a is STUCK at terminal b: rack empty : c bikes */
#define LINE_BIKE 3     /* person a leaves terminal b by bike */
#define LINE_PUT 4      /* (PUT) person a arrives at terminal b (c spokz, d persons waiting, semBikeFree_val : e) */
#define LINE_FULL 5     /* person a is STUCK at terminal b: rack full : c bikes */
#define LINE_FOOT 6     /* person a leaves terminal b by foot */
#define LINE_STOPS 7    /* person a stops */
#define LINE_REMOVES 8  /* truck removes a bikes at terminal b (c bikes, d persons waiting, e left in truck) */
#define LINE_ADDS 9     /* truck adds a bikes at terminal b (...) */
#define LINE_GETS 10    /* (DEPOT) truck gets a bikes at terminal b (...) */
#define LINE_DEPOSIT 11 /* (DEPOT) truck deposit a bikes at terminal b (...) */
#define LINE_END 12     /* TRUCK end loop */
#define LINE_BANNER 13  /* ***************** CYCLING TERMINATED *************** */
#define LINE_CONTAINS 14 /* Terminal a contains b bikes */
#define LINE_TOTAL 15   /* total number of bikes in town: a, in depot: b, in truck: c, total: d */
#define LINE_BEYOND 16  /* a line past the most the judge reads */

#ifdef JUDGE

#ifndef MAX_LINES
#define MAX_LINES 1000
#endif

short tr_next;                        /* lines of the trace printed so far */
hidden short tr_lines;                /* lines in the trace (at most MAX_LINES) */
hidden short tr_kind[MAX_LINES + 1];  /* line x's form; LINE_NONE at tr_lines */
hidden short tr_a[MAX_LINES + 1];
hidden short tr_b[MAX_LINES + 1];
hidden short tr_c[MAX_LINES + 1];
hidden short tr_d[MAX_LINES + 1];
hidden short tr_e[MAX_LINES + 1];
/* tr_nextof[p * (MAX_LINES + 1) + x]: person p's first line at or after
 * line x, or tr_lines. With x = tr_next it is the person's next line. */
hidden short tr_nextof[(P + 1) * (MAX_LINES + 1)];

c_code {
#include "judge_trace.c"
}

/* Reads the trace: the first step of the driver. */
#define LOAD_TRACE c_code { judge_load_trace(); }

/* The next line of the trace is this one. */
#define MATCHES_NEXT(k, a, b, c, d, e) \
    (tr_kind[tr_next] == (k) && tr_a[tr_next] == (a) && tr_b[tr_next] == (b) && \
     tr_c[tr_next] == (c) && tr_d[tr_next] == (d) && tr_e[tr_next] == (e))

/* The line has been printed; judge_trace.c keeps the longest prefix seen. */
#define PRINTED tr_next++; c_code { judge_printed(now.tr_next); }

/* With -DJUDGE_ALMOST as well (model/judge.sh, after an impossible
 * verdict), the search shows how far the trace goes: almost.txt gives a
 * mode and the most lines B a run printed (judge_trace.c). In mode 1 the
 * search asserts once B lines are printed, so that its trail is a run that
 * prints lines 1 to B. In mode 2 a run that printed them may print any
 * line as line B + 1, which judge_trace.c reports once each; no run prints
 * more. Either is searched unreduced, so that no such line is pruned away.
 * The line a step prints is kept in tr_line_k.. tr_line_e for that. */
hidden short tr_target, tr_mode;
hidden short tr_line_k, tr_line_a, tr_line_b, tr_line_c, tr_line_d, tr_line_e;
#ifdef JUDGE_ALMOST
#define NEXT_LINE(k, a, b, c, d, e) \
    (tr_next < tr_target && MATCHES_NEXT(k, a, b, c, d, e) || tr_mode == 2 && tr_next == tr_target)
#define PRINTED_AS(k, a, b, c, d, e) \
    tr_line_k = k; tr_line_a = a; tr_line_b = b; tr_line_c = c; tr_line_d = d; tr_line_e = e; \
    PRINTED; \
    assert(tr_mode != 1 || tr_next != tr_target)
#else
#define NEXT_LINE(k, a, b, c, d, e) MATCHES_NEXT(k, a, b, c, d, e)
#define PRINTED_AS(k, a, b, c, d, e) PRINTED
#endif

/* This person's next line, and a guard kept only by the judge. */
#define MINE tr_nextof[ME * (MAX_LINES + 1) + tr_next]
#define MY_NEXT_IS(k, b) (tr_kind[MINE] == (k) && tr_b[MINE] == (b))
#ifndef JUDGE_UNREDUCED
#define PRUNED_TO(cond) (cond)
#else
#define PRUNED_TO(cond) true
#endif

#else

#define LOAD_TRACE skip
#define NEXT_LINE(k, a, b, c, d, e) true
#define PRINTED skip
#define PRINTED_AS(k, a, b, c, d, e) skip
#define PRUNED_TO(cond) true

#endif

/* ---- driver.cpp: fill_person() ---- */

/* The start terminal as the judge draws it: the terminal of person k's
 * first line when that is a "(GET)" line. Otherwise the person prints
 * nothing before a line it can never print, and any start will do. */
inline start_of_first_line(k, start) {
    if
    :: tr_kind[tr_nextof[k * (MAX_LINES + 1)]] == LINE_GET &&
       tr_b[tr_nextof[k * (MAX_LINES + 1)]] >= 1 && tr_b[tr_nextof[k * (MAX_LINES + 1)]] <= N ->
        start = tr_b[tr_nextof[k * (MAX_LINES + 1)]]
    :: else -> start = 1
    fi
}

/* ---- persons.cpp: take_bike(hab, i) ---- */

/* sem_getvalue(&sem_FreeSlot[i], &val): unlocked, before the line. */
inline read_free_slots(i) {
    d_step {
        PRUNED_TO(MY_NEXT_IS(LINE_GET, i) && tr_e[MINE] == sem_FreeSlot[i]) ->
        val = sem_FreeSlot[i];
        printf("W person %d reads sem_FreeSlot[%d] = %d (sem_getvalue)\n", ME, i, val)
    }
}

/* snapshot_for_line(i), under mutex[i]: the "(GET)" line's counts and
 * place. */
inline line_get(i) {
    d_step {
        NEXT_LINE(LINE_GET, ME, i, terminals[i].nb_bikesParked, terminals[i].nb_P_waiting, val) ->
        printf("T (GET) person %d starts from terminal %d (%d spokz, %d persons waiting, semslotsFree_val : %d)\n",
               ME, i, terminals[i].nb_bikesParked, terminals[i].nb_P_waiting, val);
        PRINTED_AS(LINE_GET, ME, i, terminals[i].nb_bikesParked, terminals[i].nb_P_waiting, val);
        val = 0
    }
}

/* The STUCK test (an unlocked load), then the line's count (a second
 * unlocked load) and the line. */
inline stuck_if_empty(i) {
    if
    :: d_step {
           terminals[i].nb_bikesParked <= 0 && PRUNED_TO(MY_NEXT_IS(LINE_EMPTY, i)) ->
           printf("W person %d reads %d bikes at terminal %d: the rack looks empty\n",
                  ME, terminals[i].nb_bikesParked, i)
       };
       d_step {
           PRUNED_TO(tr_c[MINE] == terminals[i].nb_bikesParked) ->
           seen = terminals[i].nb_bikesParked;
           printf("W person %d reads %d bikes at terminal %d again, for its line\n", ME, seen, i)
       };
       d_step {
           NEXT_LINE(LINE_EMPTY, ME, i, seen, 0, 0) ->
           printf("T person %d is STUCK at terminal %d: rack empty : %d bikes\n", ME, i, seen);
           PRINTED_AS(LINE_EMPTY, ME, i, seen, 0, 0);
           seen = 0
       }
    :: d_step {
           terminals[i].nb_bikesParked > 0 ->
           printf("W person %d reads %d bikes at terminal %d: not empty\n",
                  ME, terminals[i].nb_bikesParked, i)
       }
    fi
}

/* trace_print after complete_take. */
inline line_by_bike(i) {
    d_step {
        NEXT_LINE(LINE_BIKE, ME, i, 0, 0, 0) ->
        printf("T person %d leaves terminal %d by bike\n", ME, i);
        PRINTED_AS(LINE_BIKE, ME, i, 0, 0, 0)
    }
}

/* ---- persons.cpp: return_bike(hab, j) ---- */

/* person_trip(): draw_destination(), as the judge makes it: the terminal of
 * the person's next line, which must be a "(PUT)" line at another street
 * terminal. */
inline destination_of_next_line(i, j) {
    d_step {
        tr_kind[MINE] == LINE_PUT && tr_b[MINE] >= 1 && tr_b[MINE] <= N && tr_b[MINE] != i ->
        j = tr_b[MINE];
        printf("W person %d rides to terminal %d\n", ME, j)
    }
}

/* sem_getvalue(&sem_BikeFree[j], &val): unlocked, before the line. */
inline read_free_bikes(j) {
    d_step {
        PRUNED_TO(MY_NEXT_IS(LINE_PUT, j) && tr_e[MINE] == sem_BikeFree[j]) ->
        val = sem_BikeFree[j];
        printf("W person %d reads sem_BikeFree[%d] = %d (sem_getvalue)\n", ME, j, val)
    }
}

/* snapshot_for_line(j), under mutex[j]: the "(PUT)" line. */
inline line_put(j) {
    d_step {
        NEXT_LINE(LINE_PUT, ME, j, terminals[j].nb_bikesParked, terminals[j].nb_P_waiting, val) ->
        printf("T (PUT) person %d arrives at terminal %d (%d spokz, %d persons waiting, semBikeFree_val : %d)\n",
               ME, j, terminals[j].nb_bikesParked, terminals[j].nb_P_waiting, val);
        PRINTED_AS(LINE_PUT, ME, j, terminals[j].nb_bikesParked, terminals[j].nb_P_waiting, val);
        val = 0
    }
}

/* The rack-full test, then the line's count and the line. */
inline stuck_if_full(j) {
    if
    :: d_step {
           terminals[j].nb_bikesParked >= S && PRUNED_TO(MY_NEXT_IS(LINE_FULL, j)) ->
           printf("W person %d reads %d bikes at terminal %d: the rack looks full\n",
                  ME, terminals[j].nb_bikesParked, j)
       };
       d_step {
           PRUNED_TO(tr_c[MINE] == terminals[j].nb_bikesParked) ->
           seen = terminals[j].nb_bikesParked;
           printf("W person %d reads %d bikes at terminal %d again, for its line\n", ME, seen, j)
       };
       d_step {
           NEXT_LINE(LINE_FULL, ME, j, seen, 0, 0) ->
           printf("T person %d is STUCK at terminal %d: rack full : %d bikes\n", ME, j, seen);
           PRINTED_AS(LINE_FULL, ME, j, seen, 0, 0);
           seen = 0
       }
    :: d_step {
           terminals[j].nb_bikesParked < S ->
           printf("W person %d reads %d bikes at terminal %d: not full\n",
                  ME, terminals[j].nb_bikesParked, j)
       }
    fi
}

/* trace_print after complete_put. */
inline line_by_foot(j) {
    d_step {
        NEXT_LINE(LINE_FOOT, ME, j, 0, 0, 0) ->
        printf("T person %d leaves terminal %d by foot\n", ME, j);
        PRINTED_AS(LINE_FOOT, ME, j, 0, 0, 0)
    }
}

/* Persons(): the stop line, before personsFinished.fetch_add(1). */
inline line_stops() {
    d_step {
        NEXT_LINE(LINE_STOPS, ME, 0, 0, 0, 0) ->
        printf("T person %d stops\n", ME);
        PRINTED_AS(LINE_STOPS, ME, 0, 0, 0, 0)
    }
}

/* ---- trucks.cpp ----
 * tmp_nbBikes is the truck's load when its current visit or depot stop
 * began. The program sets it there; the model sets it after each truck
 * line, which is the same value: the load changes only in a remove or add
 * loop or a depot stop that changes something, and each of those prints
 * its line before the truck moves on. */

/* print_truck_line("truck removes", ...): snapshot_for_line(i) under
 * mutex[i]. */
inline line_removes(i) {
    d_step {
        NEXT_LINE(LINE_REMOVES, n_bike - tmp_nbBikes, i, terminals[i].nb_bikesParked,
                  terminals[i].nb_P_waiting, n_bike) ->
        printf("T truck removes %d bikes at terminal %d (%d bikes, %d persons waiting, %d left in truck)\n",
               n_bike - tmp_nbBikes, i, terminals[i].nb_bikesParked, terminals[i].nb_P_waiting, n_bike);
        PRINTED_AS(LINE_REMOVES, n_bike - tmp_nbBikes, i, terminals[i].nb_bikesParked, terminals[i].nb_P_waiting, n_bike);
        tmp_nbBikes = n_bike
    }
}

/* print_truck_line("truck adds", ...) */
inline line_adds(i) {
    d_step {
        NEXT_LINE(LINE_ADDS, tmp_nbBikes - n_bike, i, terminals[i].nb_bikesParked,
                  terminals[i].nb_P_waiting, n_bike) ->
        printf("T truck adds %d bikes at terminal %d (%d bikes, %d persons waiting, %d left in truck)\n",
               tmp_nbBikes - n_bike, i, terminals[i].nb_bikesParked, terminals[i].nb_P_waiting, n_bike);
        PRINTED_AS(LINE_ADDS, tmp_nbBikes - n_bike, i, terminals[i].nb_bikesParked, terminals[i].nb_P_waiting, n_bike);
        tmp_nbBikes = n_bike
    }
}

/* truck_depot_stop(): its line, if the stop moved bikes. mutex[0] is taken
 * by no one else, so the line's lock and place are one step. */
inline line_depot() {
    if
    :: d_step {
           n_bike > tmp_nbBikes &&
           NEXT_LINE(LINE_GETS, n_bike - tmp_nbBikes, 0, terminals[0].nb_bikesParked, 0, n_bike) ->
           printf("T (DEPOT) truck gets %d bikes at terminal 0 (%d bikes, 0 persons waiting, %d left in truck)\n",
                  n_bike - tmp_nbBikes, terminals[0].nb_bikesParked, n_bike);
           PRINTED_AS(LINE_GETS, n_bike - tmp_nbBikes, 0, terminals[0].nb_bikesParked, 0, n_bike);
           tmp_nbBikes = n_bike
       }
    :: d_step {
           n_bike < tmp_nbBikes &&
           NEXT_LINE(LINE_DEPOSIT, tmp_nbBikes - n_bike, 0, terminals[0].nb_bikesParked, 0, n_bike) ->
           printf("T (DEPOT) truck deposit %d bikes at terminal 0 (%d bikes, 0 persons waiting, %d left in truck)\n",
                  tmp_nbBikes - n_bike, terminals[0].nb_bikesParked, n_bike);
           PRINTED_AS(LINE_DEPOSIT, tmp_nbBikes - n_bike, 0, terminals[0].nb_bikesParked, 0, n_bike);
           tmp_nbBikes = n_bike
       }
    :: n_bike == tmp_nbBikes
    fi
}

/* trucks(): after the loop. A jump target, so atomic rather than d_step. */
inline line_end() {
    atomic {
        NEXT_LINE(LINE_END, 0, 0, 0, 0, 0) ->
        printf("T TRUCK end loop\n");
        PRINTED_AS(LINE_END, 0, 0, 0, 0, 0)
    }
}

/* ---- report.cpp: print_report(), after the joins; k is the driver's ---- */
inline report() {
    atomic {
        NEXT_LINE(LINE_BANNER, 0, 0, 0, 0, 0) ->
        printf("T ***************** CYCLING TERMINATED ***************\n");
        PRINTED_AS(LINE_BANNER, 0, 0, 0, 0, 0)
    };
    k = 1;
    do
    :: k <= N ->
        d_step {
            NEXT_LINE(LINE_CONTAINS, k, terminals[k].nb_bikesParked, 0, 0, 0) ->
            printf("T Terminal %d contains %d bikes\n", k, terminals[k].nb_bikesParked);
            PRINTED_AS(LINE_CONTAINS, k, terminals[k].nb_bikesParked, 0, 0, 0)
        };
        k++
    :: else -> break
    od;
    atomic {
        NEXT_LINE(LINE_TOTAL, PARKED_IN_TOWN, terminals[0].nb_bikesParked, n_bike,
                  PARKED_IN_TOWN + terminals[0].nb_bikesParked + n_bike, 0) ->
        printf("T total number of bikes in town: %d, in depot: %d, in truck: %d, total: %d\n",
               PARKED_IN_TOWN, terminals[0].nb_bikesParked, n_bike,
               PARKED_IN_TOWN + terminals[0].nb_bikesParked + n_bike);
        PRINTED_AS(LINE_TOTAL, PARKED_IN_TOWN, terminals[0].nb_bikesParked, n_bike, PARKED_IN_TOWN + terminals[0].nb_bikesParked + n_bike, 0)
    }
}
