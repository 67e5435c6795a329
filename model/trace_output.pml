/*
 * DESIGN
 *
 * A model of the trace's output ring (src/trace_output.cpp) for SPIN:
 * PUBS printing threads publish LINES lines each, init is the driver (it
 * joins them and calls trace_flush, or calls trace_stop while they still
 * print), and the reader at the other end of the pipe may stall. They share
 * what the threads share: the ring's turn words and texts, next_place,
 * room_wanted, the writer's role, and what the role holder owns (copied,
 * the buffer). Each step below names the function of src/trace_output.cpp
 * it stands for.
 *
 * Sizes are given on the spin command line (model/check.sh does it):
 *   spin -DSLOTS=2 -DBATCH=1 -DPUBS=2 -DLINES=2 -a trace_output.pml
 * SLOTS slots (kSlots, 16384 in the program), the publisher of every
 * BATCH-th place trying the role (kBatch, 32), WAKE the distance a
 * publisher short of room sleeps back (kWakeDistance, kSlots / 8; 1 to
 * SLOTS), FLUSH lines buffered before the writer writes (kFlushBytes, a few
 * dozen lines), PUBS publishers of LINES lines each, STALLS times the reader
 * stalls, SPURIOUS spurious wake-ups at most in a run. FAIL=1: a write may
 * fail, once. STOP=1: the driver calls trace_stop while the publishers
 * print, as a thread failure makes it, instead of joining them. TRUCK=1:
 * publisher 0 is the truck, which before each of its lines waits in
 * trace_wait_for_room, as its pause between tours ends: wait_for_room for
 * the next place to be handed out, without taking it.
 *
 * Granularity. One step of the model is one indivisible action of the
 * program: the fetch_add of next_place, a load, store, exchange, fetch_or
 * or compare-exchange of a shared word, a FUTEX_WAIT, a FUTEX_WAKE, a
 * write(2). A publisher's copy of its text is two steps (the text, then its
 * length), so that a writer that copies a slot while it is being filled
 * shows a torn line; the writer's copy out is one step. What a thread
 * computes from its own values touches nothing shared. Two compound
 * actions are one step because their effect is made by one atomic
 * operation:
 *   - raising room_wanted (a compare-exchange loop that ends when the word
 *     holds the place or more) takes effect at its successful exchange;
 *   - try_take_role's load before its compare-exchange only spares a
 *     cache-line fight: a load that reads "held" fails as the exchange
 *     would have.
 * The futex calls are modelled with the kernel's promises, as in
 * meeting_barrier.pml:
 *   - FUTEX_WAIT(word, seen) checks that the word still reads `seen` and,
 *     if so, puts the caller to sleep on it, as one step;
 *   - FUTEX_WAKE wakes the sleepers on the word as one step: all of them
 *     for the turn words (INT_MAX), one for the role's word (only
 *     trace_flush and trace_stop sleep on it, and the model has one such
 *     caller, so one is all there can be);
 *   - a sleeper may also return without a wake, up to SPURIOUS times a run.
 * The memory orders are not modelled: the model is sequentially consistent,
 * as the program's seq_cst operations on room_wanted and the role make the
 * hand-over between the writer and a publisher short of room, and its
 * acquire and release pairs make the rest.
 *
 * The process. write(2) to a stalled reader waits until the reader goes
 * on; the reader stalls at most STALLS times and always goes on again. A
 * write that fails sends the writer to fail(): the message, then exit(1).
 * exit() ends every thread, so each body is escaped `unless exited`.
 *
 * Properties (model/check.sh runs the search, safety: no invalid end state
 * and no assertion violated):
 *   - no invalid end state. Every run
 *     of the model is finite (a wait loop goes round again only when its
 *     word changed or after a spurious wake-up), so a publisher short of
 *     room that waits for ever, or a writer that does, is one left blocked
 *     at an end state while the reader reads: this search finds it without
 *     a fairness assumption;
 *   - each line written is whole and the next place in order, so every
 *     place comes out once, in order; nothing is written after a failed
 *     write;
 *   - trace_stop has written every place taken before the call when it
 *     returns, and nothing is written after. (Lines placed after the call
 *     may come out before it, written by a writer that held the role when
 *     it was called: the output is still the lines in place order, and the
 *     program's message comes after all of them);
 *   - trace_flush at the end has written every place;
 *   - no lost wake-up (the Watcher): no thread sleeps on a word that
 *     already says what it waits for (its turn reached, or the role no
 *     longer contended) unless a wake on that word is still to come. A
 *     publisher short of room thus sleeps only while the writer is behind
 *     its mark.
 *
 * Ghost state, for the properties only (the program has no such fields):
 * sleeping_on[t] is the word thread t sleeps on (NONE when awake) and
 * waits_for[t] the turn it waits for; wake_due[w] counts the changes of
 * word w whose wake is still to come; out_next is the place the next line
 * written must hold; failed and stopped are set at a failed write and once
 * trace_stop has written its lines; spurious the spurious wake-ups still
 * allowed.
 */

#ifndef SLOTS
#define SLOTS 2
#endif
#ifndef BATCH
#define BATCH 1
#endif
#ifndef WAKE
#define WAKE 1
#endif
#ifndef FLUSH
#define FLUSH 1
#endif
#ifndef PUBS
#define PUBS 2
#endif
#ifndef LINES
#define LINES 2
#endif
#ifndef STALLS
#define STALLS 1
#endif
#ifndef SPURIOUS
#define SPURIOUS 1
#endif
#ifndef FAIL
#define FAIL 0
#endif
#ifndef STOP
#define STOP 0
#endif
#ifndef TRUCK
#define TRUCK 0
#endif

#if SLOTS < 1 || WAKE < 1 || WAKE > SLOTS || FLUSH < 1 || BATCH < 1
#error "SLOTS, BATCH and FLUSH must be at least 1, and WAKE 1 to SLOTS"
#endif
#if PUBS < 1 || PUBS > 3
#error "PUBS must be 1 to 3: the properties name 4 threads"
#endif

#define PLACES (PUBS * LINES)
/* exit() ends every thread. Only where the model can exit: an escape
 * costs partial-order reduction on every step it covers. */
#if FAIL || STOP
#define EXITS unless { exited }
#else
#define EXITS
#endif
/* Thread numbers: publishers 0 .. PUBS - 1, the driver PUBS. */
#define DRIVER PUBS
#define THREADS (PUBS + 1)
/* Word numbers: the turn words 0 .. SLOTS - 1, the role's word ROLE. */
#define ROLE SLOTS
#define NONE 255
#define NOTEXT 255

/* The turn word's bits, as in the program: lap * 8 + kFilled +
 * kEmptySleeper + kFillSleeper. */
#define FILL_SLEEPER 1
#define EMPTY_SLEEPER 2
#define SLEEPERS 3
#define FILLED 4
#define empty_for(place) (((place) / SLOTS) * 8)
#define filled_with(place) (empty_for(place) + FILLED)
/* reached(seen, want): the places are few, so the laps never wrap. */
#define reached(seen, want) (((seen) & 252) >= (want))

/* trace_output.cpp: the ring and the shared words. */
byte turn[SLOTS];      /* slot::turn */
byte text[SLOTS];      /* slot::text: the place whose line it holds */
byte length[SLOTS];       /* slot::len: the same, written after the text */
byte next_place;
byte room_wanted;
byte role;             /* 0 free, 1 held, 2 held and trace_flush or trace_stop asleep */
/* Owned by the role's holder. */
byte copied;
byte buffered;
byte buf_text[FLUSH];
byte buf_length[FLUSH];

/* The pipe's reader. */
bit reader_reads = 1;

/* The process. */
bit exited;
byte failures = FAIL;

/* Ghost state (see above). */
byte sleeping_on[THREADS] = NONE;
byte waits_for[THREADS];
byte wake_due[SLOTS + 1];
byte out_next;
bit failed;
bit stopped;
byte joined;
byte spurious = SPURIOUS;

/*
 * FUTEX_WAIT_PRIVATE on word w with `seen` expected: sleeps only if the
 * word still reads it, in the same step, and returns when a wake takes the
 * caller off the word, or spuriously.
 */
inline futex_wait(w, seen, want) {
    d_step {
        if
        :: (w) == ROLE && role == (seen) -> sleeping_on[me] = w; waits_for[me] = (want)
        :: (w) != ROLE && turn[w] == (seen) -> sleeping_on[me] = w; waits_for[me] = (want)
        :: else -> skip
        fi
    }
    if
    :: sleeping_on[me] == NONE
    :: d_step {
           sleeping_on[me] != NONE && spurious > 0 ->
           spurious--;
           sleeping_on[me] = NONE;
           waits_for[me] = 0
       }
    fi
}

/* FUTEX_WAKE_PRIVATE on word w: wakes every sleeper on it. */
inline futex_wake(w) {
    d_step {
        for (t : 0 .. THREADS - 1) {
            if
            :: sleeping_on[t] == w -> sleeping_on[t] = NONE; waits_for[t] = 0
            :: else -> skip
            fi
        }
        t = 0;
        wake_due[w]--
    }
}

/* wait_for_turn(s, want): marks the word with the sleeper's bit, then
 * sleeps until the word has come to `want`. */
inline wait_for_turn(w, want, mine) {
    do
    :: seen = turn[w];
       if
       :: reached(seen, want) -> break
       :: else
       fi;
       if
       :: (seen & mine) == 0 ->
           /* turn.compare_exchange_weak(seen, seen | mine) */
           d_step {
               if
               :: turn[w] == seen -> turn[w] = seen | mine; ok = 1
               :: else -> ok = 0
               fi
           }
       :: else -> ok = 1
       fi;
       if
       :: ok == 1 -> futex_wait(w, seen | mine, want)
       :: else
       fi
    od;
    atomic { seen = 0; ok = 0 }
}

/* fill_turn(s): the publisher's last step; wakes the writer if it sleeps
 * on the slot. */
inline fill_turn(w) {
    d_step {
        old = turn[w];
        turn[w] = turn[w] | FILLED;
        if
        :: old & FILL_SLEEPER -> wake_due[w]++
        :: else
        fi
    }
    if
    :: old & FILL_SLEEPER -> futex_wake(w)
    :: else
    fi;
    old = 0
}

/* empty_turn(s, place): the slot emptied for the place SLOTS on; wakes
 * every sleeper on it. */
inline empty_turn(w, place) {
    d_step {
        old = turn[w];
        turn[w] = empty_for(place + SLOTS);
        if
        :: old & SLEEPERS -> wake_due[w]++
        :: else
        fi
    }
    if
    :: old & SLEEPERS -> futex_wake(w)
    :: else
    fi;
    old = 0
}

/* try_take_role(): the try that never waits. */
inline try_take_role(got) {
    d_step {
        if
        :: role == 0 -> role = 1; got = 1
        :: else -> got = 0
        fi
    }
}

/* take_role(): the three-state futex lock. */
inline take_role() {
    d_step {
        c = role;
        if
        :: role == 0 -> role = 1
        :: else
        fi
    }
    if
    :: c == 0
    :: else ->
        if
        :: c != 2 -> d_step { c = role; role = 2 }
        :: else
        fi;
        do
        :: c != 0 ->
            futex_wait(ROLE, 2, 0);
            d_step { c = role; role = 2 }
        :: else -> break
        od
    fi;
    c = 0
}

/* release_role(): wakes one sleeper when one may be asleep. */
inline release_role() {
    d_step {
        c = role;
        role = 0;
        if
        :: c == 2 -> wake_due[ROLE]++
        :: else
        fi
    }
    if
    :: c == 2 -> futex_wake(ROLE)
    :: else
    fi;
    c = 0
}

/* write_buffer(): write(2) of the whole buffer, which waits while the
 * reader stalls, or fails; a failed write goes to fail(), which prints its
 * message and exits. Role held. */
inline write_buffer() {
    if
    :: atomic {
           reader_reads ->
           assert(!failed && !stopped);
           for (i : 0 .. buffered - 1) {
               /* Whole and in place order. */
               assert(buf_text[i] == out_next && buf_length[i] == out_next);
               out_next++
           }
           i = 0;
           buffered = 0
       }
    :: atomic { failures > 0 -> failures--; failed = 1 };
       /* fail(): trace_report_failure, then exit(1). */
       exited = 1
    fi
}

/* copy_ready(write_all, limit): copies every filled slot below `limit` in
 * place order into the buffer, emptying it, and writes whenever the
 * buffer holds FLUSH lines. Role held. */
inline copy_ready(write_all, limit) {
    do
    :: copied < limit && reached(turn[copied % SLOTS], filled_with(copied)) ->
        d_step {
            buf_text[buffered] = text[copied % SLOTS];
            buf_length[buffered] = length[copied % SLOTS];
            buffered++
        }
        empty_turn(copied % SLOTS, copied);
        copied++;
        if
        :: buffered >= FLUSH -> write_buffer()
        :: else
        fi
    :: else -> break
    od;
    if
    :: write_all && buffered > 0 -> write_buffer()
    :: else
    fi
}

/* copy_until(upto): copies until place `upto` is copied, sleeping on the
 * first place not yet published. Role held. */
inline copy_until(upto) {
    do
    :: copy_ready(0, 255);
       if
       :: copied > upto -> break
       :: else -> wait_for_turn(copied % SLOTS, filled_with(copied), FILL_SLEEPER)
       fi
    od
}

/* write_and_release(): writes what is ready and releases the role, once
 * every publisher that found its slot full will wake; then looks at
 * room_wanted again. Role held. */
inline write_and_release() {
    do
    :: do
       :: copy_ready(0, 255);
          wanted = room_wanted;
          if
          :: wanted < copied + WAKE -> break
          :: else -> copy_until(wanted - WAKE)
          fi
       od;
       done = copied;
       release_role();
       wanted = room_wanted;
       if
       :: wanted < done + WAKE -> break
       :: else ->
           try_take_role(got);
           if
           :: got == 0 -> break
           :: else
           fi
       fi
    od;
    atomic { wanted = 0; done = 0; got = 0 }
}

/* wait_for_room(place, s): returns once the slot of `place` is empty for
 * it; writer = 1 if this thread then holds the role. */
inline wait_for_room(place) {
    writer = 0;
    if
    :: reached(turn[place % SLOTS], empty_for(place))
    :: else ->
        d_step {
            if
            :: room_wanted < place -> room_wanted = place
            :: else
            fi
        }
        try_take_role(got);
        if
        :: got == 1 ->
            copy_until(place - SLOTS);
            writer = 1
        :: else ->
            /* The holder of the role copies the line WAKE places back
             * before it releases the role. */
            wait_for_turn((place - WAKE) % SLOTS, empty_for(place - WAKE + SLOTS),
                          EMPTY_SLEEPER)
        fi;
        got = 0
    fi
}

/* trace_print(...) LINES times: trace_reserve, then trace_publish. */
proctype Publisher(byte me)
{
    byte k, place, seen, ok, old, c, wanted, done, got, writer, i, t;

    {
        do
        :: k < LINES ->
#if TRUCK
            /* The truck's pause ends with trace_wait_for_room(): */
            if
            :: me == 0 ->
                place = next_place;
                wait_for_room(place);
                if
                :: writer == 1 -> write_and_release()
                :: else
                fi;
                d_step { writer = 0; place = 0 }
            :: else
            fi;
#endif
            /* trace_reserve(): next_place.fetch_add(1) */
            d_step { place = next_place; next_place++ }
            /* trace_publish(place, ...) */
            wait_for_room(place);
            text[place % SLOTS] = place;
            length[place % SLOTS] = place;
            fill_turn(place % SLOTS);
            /* Only the publisher of every BATCH-th place tries the role,
             * unless it holds it already. */
            if
            :: writer == 1 -> write_and_release()
            :: else ->
                if
                :: (place + 1) % BATCH == 0 ->
                    try_take_role(got);
                    if
                    :: got == 1 -> write_and_release()
                    :: else
                    fi
                :: else
                fi
            fi;
            d_step { k++; writer = 0; got = 0 }
        :: else -> break
        od;
        /* The thread ends: the driver's join of it can return. */
        joined++
    } EXITS
}

/* driver.cpp: the threads, then trace_flush after the joins; or, with
 * STOP, trace_stop while they print, the message, and exit(1). */
init
{
    byte me = DRIVER;
    byte q, taken, seen, ok, old, c, i, t;

    atomic {
        for (q : 0 .. SLOTS - 1) {
            text[q] = NOTEXT;
            length[q] = NOTEXT
        }
        q = 0;
        for (q : 0 .. PUBS - 1) {
            run Publisher(q)
        }
        q = 0
    }
    {
#if STOP
        /* trace_stop() */
        taken = next_place;
        take_role();
        do
        :: copy_ready(0, taken);
           if
           :: copied >= taken -> break
           :: else -> wait_for_turn(copied % SLOTS, filled_with(copied), FILL_SLEEPER)
           fi
        od;
        if
        :: buffered > 0 -> write_buffer()
        :: else
        fi;
        assert(out_next >= taken);
        stopped = 1;
        /* perror(what); exit(1) */
        exited = 1
#else
        /* The joins. */
        joined == PUBS;
        /* trace_flush() */
        take_role();
        copy_ready(1, 255);
        release_role();
        assert(out_next == PLACES)
#endif
    } EXITS
}

/* The reader of the pipe: stalls, and goes on again. */
active proctype Reader()
{
    byte n = STALLS;

    do
    :: n > 0 -> reader_reads = 0; n--; reader_reads = 1
    :: else -> break
    od
}

/* Thread t, if it exists, sleeps on a word that already says what it waits
 * for, and no wake on that word is due. The conjunctions are evaluated in
 * order, so no index is read out of range. */
#define LOST(t) \
    (t < THREADS && sleeping_on[t] != NONE && wake_due[sleeping_on[t]] == 0 && \
     ((sleeping_on[t] == ROLE && role != 2) || \
      (sleeping_on[t] != ROLE && reached(turn[sleeping_on[t]], waits_for[t]))))

/* No thread sleeps on a word that already says what it waits for unless a
 * wake on it is still to come. The watcher's one step is enabled in every
 * state where some thread is so left asleep, so the search takes it there:
 * a lost wake-up is caught when it happens, whatever later wake-ups could
 * rescue it. */
#define ANY_LOST (LOST(0) || LOST(1) || LOST(2) || LOST(3))

active proctype Watcher()
{
end:
    atomic { ANY_LOST -> assert(!ANY_LOST) }
}
