/*
 * DESIGN
 *
 * A model of the trace's output ring (src/trace_output.cpp) for SPIN:
 * PUBS printing threads publish LINES lines each, init is the driver (it
 * joins them and calls trace_flush, or calls trace_stop while they still
 * print), and the reader at the other end of the pipe may stall. They share
 * what the threads share: the ring's turn words and texts, the room words,
 * next_place, room_wanted, the writer's role, and what the role holder owns
 * (copied, the buffer). Each step below names the function of
 * src/trace_output.cpp it stands for.
 *
 * Sizes are given on the spin command line (model/check.sh does it):
 *   spin -DSLOTS=2 -DBATCH=1 -DPUBS=2 -DLINES=2 -a trace_output.pml
 * SLOTS slots (kSlots, 16384 in the program), the publisher of every
 * BATCH-th place trying the role (kBatch, 32), WAKE how far back from its
 * own place a publisher short of room wants the writer to have copied
 * (kWakeDistance, kSlots / 8; 1 to SLOTS), CHUNK places announced at a time
 * (kRoomChunk, 256; 1 to WAKE) on ROOMS room words (kRoomWords, 256), FLUSH
 * lines buffered before the writer writes (kFlushBytes, a few dozen lines),
 * PUBS publishers of LINES lines each, STALLS times the reader stalls,
 * SPURIOUS spurious wake-ups at most in a run. FAIL=1: a write may fail,
 * once. STOP=1: the driver calls trace_stop while the publishers print, as
 * a thread failure makes it, instead of joining them. TRUCK=1: publisher 0
 * is the truck, which before each of its lines waits in trace_wait_for_room,
 * as its pause between tours ends: wait_for_room for the next place to be
 * handed out, without taking it. With ROOMS=1 every chunk is announced on
 * the same word, so sleepers for later chunks share it with the ones an
 * announcement wakes, which the program's 256 words make rare.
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
 *   - FUTEX_WAKE(word, count) wakes up to `count` sleepers on the word as
 *     one step: all of them for a relay on a room word (INT_MAX), one for an
 *     announcement, for a fill (only the writer sleeps on a turn word) and
 *     for the role (only trace_flush and trace_stop sleep on it, and the
 *     model has one such caller). Which sleeper one wake-up takes is the
 *     kernel's choice: any of them;
 *   - a sleeper may also return without a wake, up to SPURIOUS times a run.
 * The memory orders are not modelled: the model is sequentially consistent,
 * as the program's seq_cst operations on room_wanted and the role make the
 * hand-over between the writer and a publisher short of room, and its
 * acquire and release pairs make the rest.
 *
 * The process. write(2) takes all it is given or, with SHORT=1, any part
 * of it (at least one byte), and waits while the reader stalls;
 * write_buffer goes on with the rest, as the program's loop does. A line is
 * two bytes here, its text and its newline, so a write can end inside a
 * line. Short writes multiply the states, so only the configurations that
 * are about them allow them. A write may
 * instead fail (FAIL=1): the writer goes to fail(), whose message says
 * whether the output ends inside a line, then exit(1). exit() ends every
 * thread, so each body is escaped `unless exited`. A full non-blocking
 * pipe, on which the program's write fails with EAGAIN and its poll waits
 * for room, is a write that waits; an interrupted write, which the program
 * makes again, is no step at all.
 *
 * Properties (model/check.sh runs the searches):
 *   safety: no invalid end state and no assertion violated.
 *   - no invalid end state. Every run
 *     of the model is finite (a wait loop goes round again only when its
 *     word changed or after a spurious wake-up), so a publisher short of
 *     room that waits for ever, or a writer that does, is one left blocked
 *     at an end state while the reader reads: this search finds it without
 *     a fairness assumption;
 *   - each byte written belongs to the next line in place order, and a line
 *     is written whole before the next begins, so every place comes out
 *     once, in order; nothing is written after a failed write, and the
 *     failure's message says that the output ends inside a line exactly
 *     when it does;
 *   - trace_stop has written every place taken before the call when it
 *     returns, and nothing is written after. (Lines placed after the call
 *     may come out before it, written by a writer that held the role when
 *     it was called: the output is still the lines in place order, and the
 *     program's message comes after all of them);
 *   - trace_flush at the end has written every place;
 *   - no lost wake-up (the Watcher): no thread sleeps on a word that
 *     already says what it waits for (its turn reached, its chunk
 *     announced, or the role no longer contended) unless a wake on that
 *     word is still to come: the announcement's own, or the relay that a
 *     sleeper awake after the announcement owes the rest. A publisher short
 *     of room thus sleeps only while the writer has not come to its goal.
 *   no_livelock: no cycle of steps at all (pan -l with no progress label,
 *   so any cycle is one without progress). The first property shows that
 *   every run ends; this one that no thread can spin for ever, polling or
 *   handing the role to and fro, while the others wait, which the safety
 *   search cannot see: a cycle has no end state and breaks no assertion.
 *
 * Ghost state, for the properties only (the program has no such fields):
 * sleeping_on[t] is the word thread t sleeps on (NONE when awake) and
 * waits_for[t] the turn or announcement it waits for; wake_due[w] counts
 * the changes of word w whose wake is still to come, and relay_due[r] is
 * set from an announcement that found a sleeper on room word r until one
 * sleeper passes its wake-up on; out_next is the place of the line being
 * written and out_half whether its text is out and its newline not yet;
 * failed and stopped are set at a failed write and once trace_stop has
 * written its lines; spurious the spurious wake-ups still allowed.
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
#ifndef CHUNK
#define CHUNK 1
#endif
#ifndef ROOMS
#define ROOMS 1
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
#ifndef SHORT
#define SHORT 0
#endif
#ifndef STOP
#define STOP 0
#endif
#ifndef TRUCK
#define TRUCK 0
#endif

#if SLOTS < 1 || WAKE < 1 || WAKE > SLOTS || FLUSH < 1 || BATCH < 1 || CHUNK < 1 || \
    CHUNK > WAKE || ROOMS < 1
#error "SLOTS, BATCH, FLUSH and ROOMS must be at least 1, WAKE 1 to SLOTS, CHUNK 1 to WAKE"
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
/* Word numbers: the turn words 0 .. SLOTS - 1, the role's word ROLE, the
 * room words ROOM0 .. ROOM0 + ROOMS - 1. */
#define ROLE SLOTS
#define ROOM0 (SLOTS + 1)
#define WORDS (ROOM0 + ROOMS)
#define NONE 255
#define NOTEXT 255

/* The turn word's bits, as in the program: lap * 4 + kFilled +
 * kFillSleeper. */
#define FILL_SLEEPER 1
#define FILLED 2
#define empty_for(place) (((place) / SLOTS) * 4)
#define filled_with(place) (empty_for(place) + FILLED)
/* reached(seen, want): the places are few, so the laps never wrap. */
#define reached(seen, want) (((seen) & 254) >= (want))

/* The room word's bits, as in the program: the announcements of its own
 * chunks * 4 + kRoomRelayed + kRoomSleeper. room_goal(place) is the place
 * the writer must have copied up to for a publisher of `place` short of
 * room; chunk n is announced on room word n % ROOMS, which then reads
 * room_lap(n). */
#define ROOM_SLEEPER 1
#define ROOM_RELAYED 2
#define room_goal(place) (((place) - WAKE) / CHUNK * CHUNK + CHUNK)
#define room_of(chunk) ((chunk) % ROOMS)
#define room_lap(chunk) (((chunk) / ROOMS + 1) * 4)
#define room_reached(seen, want) (((seen) & 252) >= (want))

/* trace_output.cpp: the ring and the shared words. */
byte turn[SLOTS];      /* slot::turn */
byte text[SLOTS];      /* slot::text: the place whose line it holds */
byte length[SLOTS];    /* slot::len: the same, written after the text */
byte room[ROOMS];      /* the room words */
byte next_place;
byte room_wanted;
byte role;             /* 0 free, 1 held, 2 held and trace_flush or trace_stop asleep */
/* Owned by the role's holder. */
byte copied;
byte buffered;
byte buf_text[FLUSH];
byte buf_length[FLUSH];
bit cut_line;          /* cut_line: the failed write left a line cut */

/* The pipe's reader. */
bit reader_reads = 1;

/* The process. */
bit exited;
byte failures = FAIL;

/* Ghost state (see above). */
byte sleeping_on[THREADS] = NONE;
byte waits_for[THREADS];
byte wake_due[WORDS];
bit relay_due[ROOMS];
byte out_next;
bit out_half;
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
        :: (w) < ROLE && turn[w] == (seen) -> sleeping_on[me] = w; waits_for[me] = (want)
        :: (w) >= ROOM0 && room[(w) - ROOM0] == (seen) ->
            sleeping_on[me] = w; waits_for[me] = (want)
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

/* FUTEX_WAKE_PRIVATE(w, INT_MAX): wakes every sleeper on word w. Used
 * inside a d_step. */
inline futex_wake_all(w) {
    for (t : 0 .. THREADS - 1) {
        if
        :: sleeping_on[t] == w -> sleeping_on[t] = NONE; waits_for[t] = 0
        :: else -> skip
        fi
    }
    t = 0
}

/* FUTEX_WAKE_PRIVATE(w, 1): wakes one sleeper on word w, any of them, or
 * none when nobody sleeps there. Settles one wake due on w. */
inline futex_wake_one(w) {
    atomic {
        if
        :: sleeping_on[0] == w -> sleeping_on[0] = NONE; waits_for[0] = 0
        :: THREADS > 1 && sleeping_on[1] == w -> sleeping_on[1] = NONE; waits_for[1] = 0
        :: THREADS > 2 && sleeping_on[2] == w -> sleeping_on[2] = NONE; waits_for[2] = 0
        :: THREADS > 3 && sleeping_on[3] == w -> sleeping_on[3] = NONE; waits_for[3] = 0
        :: else -> skip
        fi;
        wake_due[w]--
    }
}

/* wait_for_fill(s, want): the writer marks the turn word with the
 * sleeper's bit, then sleeps until the slot holds the line it wants. */
inline wait_for_fill(w, want) {
    do
    :: seen = turn[w];
       if
       :: reached(seen, want) -> break
       :: else
       fi;
       if
       :: (seen & FILL_SLEEPER) == 0 ->
           /* turn.compare_exchange_weak(seen, seen | kFillSleeper) */
           d_step {
               if
               :: turn[w] == seen -> turn[w] = seen | FILL_SLEEPER; ok = 1
               :: else -> ok = 0
               fi
           }
       :: else -> ok = 1
       fi;
       if
       :: ok == 1 -> futex_wait(w, seen | FILL_SLEEPER, want)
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
    :: old & FILL_SLEEPER -> futex_wake_one(w)
    :: else
    fi;
    old = 0
}

/* empty_turn(s, place): the slot emptied for the place SLOTS on. Nobody
 * sleeps on it then: only the writer sleeps on a turn word. */
inline empty_turn(w, place) {
    turn[w] = empty_for(place + SLOTS)
}

/* announce_room(chunk): the writer has copied every place below
 * chunk * CHUNK. A marked word is left owing the wake-up of every sleeper,
 * which the first thread to find the announcement takes on, and gets one
 * wake-up; an unmarked one owes what it owed before (nothing, unless an
 * earlier announcement's wake-up is still not taken on). */
inline announce_room(chunk) {
    d_step {
        old = room[room_of(chunk)];
        if
        :: old & ROOM_SLEEPER ->
            room[room_of(chunk)] = room_lap(chunk);
            wake_due[ROOM0 + room_of(chunk)]++;
            relay_due[room_of(chunk)] = 1
        :: else ->
            if
            :: (old & ROOM_RELAYED) || (old & 252) == 0 ->
                room[room_of(chunk)] = room_lap(chunk) | ROOM_RELAYED
            :: else -> room[room_of(chunk)] = room_lap(chunk)
            fi
        fi
    }
    if
    :: old & ROOM_SLEEPER -> futex_wake_one(ROOM0 + room_of(chunk))
    :: else
    fi;
    old = 0
}

/* pay_relay(): the wake-up of every sleeper on its room word that a thread
 * took on, if it took one on (relay names the word). */
inline pay_relay() {
    if
    :: relay != NONE ->
        d_step {
            futex_wake_all(ROOM0 + relay);
            relay_due[relay] = 0;
            relay = NONE
        }
    :: else
    fi
}

/* wait_for_room_word(chunk): sleeps until the chunk is announced. A thread
 * that finds an announcement whose wake-up nobody owes takes it on: it
 * pays at once if it must sleep on, or leaves it in `relay` for its caller
 * to pay once its line is published. */
inline wait_for_room_word(chunk) {
    do
    :: seen = room[room_of(chunk)];
       if
       :: (seen & ROOM_RELAYED) == 0 && (seen & 252) != 0 ->
           /* r.fetch_or(kRoomRelayed) */
           d_step {
               old = room[room_of(chunk)];
               room[room_of(chunk)] = old | ROOM_RELAYED
           }
           if
           :: (old & ROOM_RELAYED) == 0 ->
               relay = room_of(chunk);
               if
               :: room_reached(seen, room_lap(chunk)) -> break
               :: else -> pay_relay()
               fi
           :: else
           fi
       :: else ->
           if
           :: room_reached(seen, room_lap(chunk)) -> break
           :: else
           fi;
           if
           :: (seen & ROOM_SLEEPER) == 0 ->
               /* r.compare_exchange_weak(seen, seen | kRoomSleeper) */
               d_step {
                   if
                   :: room[room_of(chunk)] == seen ->
                       room[room_of(chunk)] = seen | ROOM_SLEEPER; ok = 1
                   :: else -> ok = 0
                   fi
               }
           :: else -> ok = 1
           fi;
           if
           :: ok == 1 -> futex_wait(ROOM0 + room_of(chunk), seen | ROOM_SLEEPER, room_lap(chunk))
           :: else
           fi
       fi
    od;
    atomic { seen = 0; ok = 0; old = 0 }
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
    :: c == 2 -> futex_wake_one(ROLE)
    :: else
    fi;
    c = 0
}

/* One byte of the buffer written: byte `i` of the buffer is the text of
 * line i / 2 when i is even, its newline when i is odd. It must be the next
 * byte of the output. */
inline put_byte(i) {
    assert(buf_text[(i) / 2] == out_next && buf_length[(i) / 2] == out_next &&
           out_half == (i) % 2);
    if
    :: out_half == 1 -> out_half = 0; out_next++
    :: else -> out_half = 1
    fi
}

/* write_buffer(): the loop of write(2) calls until the whole buffer is
 * written. Each write takes one byte or more of the rest, and waits while
 * the reader stalls, or fails; a failed write goes to fail(), which prints
 * its message and exits. Role held. */
inline write_buffer() {
    done = 0;
    do
    :: done < 2 * buffered ->
        if
        :: atomic {
               reader_reads ->
               assert(!failed && !stopped);
#if SHORT
               /* n bytes, 1 to what is left */
               n = 1;
               do
               :: done + n < 2 * buffered -> n++
               :: break
               od;
#else
               n = 2 * buffered - done;
#endif
               for (i : done .. done + n - 1) {
                   put_byte(i)
               }
               i = 0;
               done = done + n;
               n = 0
           }
        :: atomic {
               failures > 0 -> failures--; failed = 1;
               /* cut_line = done > 0 && buffer[done - 1] != '\n' */
               cut_line = (done > 0 && done % 2 == 1)
           };
           /* fail(): trace_report_failure, then exit(1). Its message
            * says that the output ends inside a line when it does. */
           assert(cut_line == out_half);
           exited = 1
        fi
    :: else -> break
    od;
    atomic { buffered = 0; done = 0 }
}

/* copy_ready(write_all, limit): copies every filled slot below `limit` in
 * place order into the buffer, emptying it and announcing each chunk it
 * completes, and writes whenever the buffer holds FLUSH lines. Role held. */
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
        :: copied % CHUNK == 0 -> announce_room(copied / CHUNK)
        :: else
        fi;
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
       :: else -> wait_for_fill(copied % SLOTS, filled_with(copied))
       fi
    od
}

/* room_owed(wanted, done): a publisher short of room sleeps for a goal not
 * yet announced. */
#define room_owed(wanted, done) ((wanted) >= SLOTS && room_goal(wanted) > (done))

/* write_and_release(): writes what is ready and releases the role, once
 * the goal of every publisher that found its slot full is announced; then
 * looks at room_wanted again. Role held. */
inline write_and_release() {
    do
    :: do
       :: copy_ready(0, 255);
          wanted = room_wanted;
          if
          :: !room_owed(wanted, copied) -> break
          :: else -> copy_until(room_goal(wanted) - 1)
          fi
       od;
       done_w = copied;
       release_role();
       wanted = room_wanted;
       if
       :: !room_owed(wanted, done_w) -> break
       :: else ->
           try_take_role(got);
           if
           :: got == 0 -> break
           :: else
           fi
       fi
    od;
    atomic { wanted = 0; done_w = 0; got = 0 }
}

/* wait_for_room(place, s): returns once the slot of `place` is empty for
 * it; writer = 1 if this thread then holds the role. */
inline wait_for_room(place) {
    writer = 0;
    do
    :: reached(turn[place % SLOTS], empty_for(place)) -> break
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
            pay_relay();
            copy_until(place - SLOTS);
            writer = 1;
            got = 0;
            break
        :: else ->
            /* The holder of the role announces the goal before it
             * releases the role. */
            pay_relay();
            wait_for_room_word(room_goal(place) / CHUNK)
        fi
    od
}

/* trace_print(...) LINES times: trace_reserve, then trace_publish. */
proctype Publisher(byte me)
{
    byte k, place, seen, ok, old, c, wanted, done_w, done, n, got, writer, i, t;
    byte relay = NONE;

    {
        do
        :: k < LINES ->
#if TRUCK
            /* The truck's pause ends with trace_wait_for_room(): */
            if
            :: me == 0 ->
                place = next_place;
                wait_for_room(place);
                pay_relay();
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
            pay_relay();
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
    byte q, taken, seen, ok, old, c, done, n, i, t;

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
           :: else -> wait_for_fill(copied % SLOTS, filled_with(copied))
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
 * for, and no wake on that word is due: neither a wake-up of its changer
 * nor, on a room word, the relay of a sleeper awake after the
 * announcement. The conjunctions are evaluated in order, so no index is
 * read out of range. */
#define LOST(t) \
    (t < THREADS && sleeping_on[t] != NONE && wake_due[sleeping_on[t]] == 0 && \
     ((sleeping_on[t] == ROLE && role != 2) || \
      (sleeping_on[t] < ROLE && reached(turn[sleeping_on[t]], waits_for[t])) || \
      (sleeping_on[t] >= ROOM0 && relay_due[sleeping_on[t] - ROOM0] == 0 && \
       room_reached(room[sleeping_on[t] - ROOM0], waits_for[t]))))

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
