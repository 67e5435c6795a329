#!/bin/bash
# Checks the SPIN models of this directory exhaustively: each model holds
# each of its properties in every configuration its block below names, each
# counter-model fails as it must, and every fault planted in a copy of a
# model is caught by the property, and within it by the assertion, claim or
# blocked statement, that should catch it.
#
# Prints one line per run: model file, configuration, what ran (real: the
# model itself; a variant's name; planted: a fault), property, the kind of
# search (safety, acceptance or non-progress), states stored, search depth,
# time and result. Exits 0 only when every run came out as its block says;
# 1 otherwise; 2 when spin or gcc is missing.
#
# Usage: model/check.sh [-j JOBS] [--keep] [--only TEXT]
#   -j JOBS      runs that many verifications at once (default 2)
#   --keep       keeps the work directory (pan sources, outputs, error
#                trails and their replays) and prints where it is
#   --only TEXT  makes only the runs whose declaration holds TEXT (a model
#                file, a configuration, a property or a plant's name)
#
# pan is generated and compiled in a temporary directory, never in the
# source tree. Every search is exhaustive: COLLAPSE compresses the states
# without losing any, and no bit-state or hash-compact search is used.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
jobs=2
keep=0
only=""
while [ $# -gt 0 ]; do
    case $1 in
    -j)
        jobs=${2:?"check.sh: -j needs a number"}
        shift 2
        ;;
    --keep)
        keep=1
        shift
        ;;
    --only)
        only=${2:?"check.sh: --only needs a text"}
        shift 2
        ;;
    *)
        echo "usage: $0 [-j JOBS] [--keep] [--only TEXT]" >&2
        exit 2
        ;;
    esac
done

for tool in spin gcc; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "check.sh: '$tool' is not installed, so the models cannot be checked;" \
            "tests/install-tools.sh installs it (Debian package $tool)" >&2
        exit 2
    fi
done

# Memory for one pan, in megabytes; the largest run needs about 1100, and
# two run at once by default.
memlim=2048
# Deep enough for every configuration below; a search cut by it is
# reported as incomplete, never as a pass.
depth=100000

# ---- How a block declares its runs -------------------------------------
#
# A model is one block of declarations, made with these functions:
#
#   model FILE
#       The file, in this directory, that the declarations after it are
#       about.
#   property NAME CFLAGS PANFLAGS [SPINFLAGS]
#       How property NAME is searched: the flags for gcc compiling pan, for
#       pan, and for spin generating it (for a claim compiled only when
#       asked for). The kind of search follows from PANFLAGS: -l is a
#       search for non-progress cycles (CFLAGS must then hold -DNP, and the
#       model progress labels), -a one for acceptance cycles of an ltl
#       claim, anything else a safety search. Weak fairness (-f) needs
#       -DNFAIR in CFLAGS once a model has more than a few processes; pan
#       says how much.
#   variant NAME SPINFLAGS
#       A variant of the model, built with these spin flags (a
#       counter-model).
#   holds CONFIG PROPERTY...
#       The model holds each PROPERTY in configuration CONFIG.
#   fails CONFIG VARIANT PROPERTY CATCHER
#       The variant breaks PROPERTY in CONFIG, and CATCHER (below) is what
#       pan's first error is.
#   plant NAME CONFIG PROPERTY CATCHER SED...
#       A fault planted in a copy of the model by the sed scripts SED, each
#       applied in turn, which the search for PROPERTY must catch in CONFIG
#       with CATCHER. A script that no longer changes the model fails, so
#       that a change to the model's text cannot silently turn a plant, or
#       part of one, into a no-op.
#
# CONFIG is a list of NAME=VALUE words, each passed to spin as -DNAME=VALUE.
# The runs start in the order they are declared, at most JOBS at a time.
#
# CATCHER says what must catch the error, read from pan's first finding and
# from the replay of its trail (spin -t -p):
#   assert:LABEL      an assertion of the model fails: the statement
#                     labelled LABEL (a Promela label, "LABEL:" before it)
#   end:PROC@LABEL    an invalid end state in which a process of proctype
#                     PROC (init for init) is left blocked at the statement
#                     labelled LABEL; other processes may be blocked too
#   claim:NAME        the ltl claim NAME: an acceptance cycle, or the
#                     violation of a safety formula
#   nonprogress       a non-progress cycle
# A label is matched by the proctype and state spin gives it (spin -d), not
# by its line: spin's line numbers drift after a macro call that spans
# lines. Where a model has no label at the statement yet, LABEL may be
# FILE:LINE as spin reports it, a fallback that moves with the model's
# text. CATCHER may name several, split by "|", when each of them is the
# fault (the counter-model's truck blocks at either of its waits). A
# search whose first error is anything else fails the run: a fault caught
# by another assertion, claim or wait than the one named is not shown to be
# caught by that one.

declare -A prop_cflags prop_panflags prop_spinflags variant_flags plant_sed
runs=()
current=""

model() {
    current=$1
    if [ ! -f "$here/$current" ]; then
        echo "check.sh: model $here/$current does not exist" >&2
        exit 2
    fi
}
property() {
    prop_cflags[$current:$1]=$2
    prop_panflags[$current:$1]=$3
    prop_spinflags[$current:$1]=${4:-}
}
variant() {
    variant_flags[$current:$1]=$2
}
add_run() {
    [[ $1 == *"$only"* ]] && runs+=("$1")
    return 0
}
holds() {
    local config=$1 prop
    shift
    for prop in "$@"; do
        add_run "$current|$config|real|$prop|holds"
    done
}
fails() {
    add_run "$current|$1|variant:$2|$3|$4"
}
# The sed scripts are kept one to a line.
plant() {
    local name=$1 config=$2 prop=$3 catcher=$4
    shift 4
    plant_sed[$current:$name]=$(printf '%s\n' "$@")
    add_run "$current|$config|plant:$name|$prop|$catcher"
}

# ---- bikeshare.pml: the persons' and the truck's protocol ---------------

model bikeshare.pml

# safety            no invalid end state, and the invariant's five parts in
#                   every state (the watcher's assertions: bikes_conserved,
#                   counts_in_range, bike_semaphores_exact,
#                   slot_semaphores_exact, finish_order), and the report's
#                   total at the end (report_total). pan tries the processes
#                   from the lowest pid up (P_REVERSE), so the watcher (pid
#                   1, after init, which waits at its joins) steps first in
#                   every state: an error is reported in the first state on
#                   the search's path that breaks the invariant, and names
#                   the part that the faulty step broke, not one broken
#                   later as its consequence
# truck_ends        [] (all persons finished -> <> truck ended), -a -f
# persons_progress  no person stranded for ever, -a -f; its claim turns
#                   partial-order reduction off, so it is compiled only
#                   when asked for
property safety "-DNOCLAIM -DP_REVERSE" ""
property truck_ends "-DNFAIR=4" "-a -f -N truck_ends"
property persons_progress "-DNFAIR=4" "-a -f -N persons_progress" "-DPERSONS_PROGRESS"

# N street terminals, S slots, P persons, T trips, and the properties the
# model must hold in that configuration. persons_progress is left out for
# N=4: without partial-order reduction it costs more than this check is
# given. With P=3 it stores 14 million states in about 900 MB.
sizes=(
    "N=2 S=2 P=1 T=1|safety truck_ends persons_progress"
    "N=2 S=2 P=1 T=3|safety truck_ends persons_progress"
    "N=2 S=2 P=2 T=1|safety truck_ends persons_progress"
    "N=2 S=2 P=2 T=2|safety truck_ends persons_progress"
    "N=2 S=3 P=2 T=1|safety truck_ends persons_progress"
    "N=2 S=3 P=2 T=2|safety truck_ends persons_progress"
    "N=3 S=2 P=2 T=1|safety truck_ends persons_progress"
    "N=3 S=3 P=2 T=1|safety truck_ends persons_progress"
    "N=4 S=3 P=2 T=1|safety truck_ends"
    "N=2 S=2 P=3 T=1|safety truck_ends persons_progress"
)
for size in "${sizes[@]}"; do
    # shellcheck disable=SC2086 # one word per property
    holds "${size%|*}" ${size#*|}
done

# The counter-model: the truck waits on its semaphores instead of trying
# them. In every configuration above it must deadlock (an invalid end
# state) and keep the truck from ending (an acceptance cycle); the deadlock
# needs S - 1 persons acting at one terminal, so every configuration has
# P >= S - 1.
variant counter "-DBLOCKING_TRUCK"
for size in "${sizes[@]}"; do
    fails "${size%|*}" counter safety "end:Truck@waits_for_bike|end:Truck@waits_for_slot"
    fails "${size%|*}" counter truck_ends claim:truck_ends
done

# Faults planted in a copy of the model: proof that each part of the
# watcher's invariant, the end states and the claims are not blind. A
# plant changes what the program does and keeps the ghost counters true to
# what it then does (a claim counted only where a semaphore was lowered, a
# post due until it is made), so that the property catches it, not the
# bookkeeping; bike-not-held alone drops a ghost update, to show that the
# sum reads it.
#
# bike-not-held           a take does not count the bike as held (ghost)
# depot-loads-phantom     the depot stop loads a bike the depot keeps
# take-keeps-waiting      complete_take does not count the person out of
#                         the waiting ones; with T=3 one terminal counts
#                         two waiting where there is one person
# truck-takes-unclaimed   the truck takes a bike without its sem_trywait
# take-posts-bike         a take posts sem_BikeFree instead of
#                         sem_FreeSlot; it breaks both semaphore parts in
#                         one step, and the bike one is asserted first
# put-without-slot        a person parks without waiting for a slot
# finish-uncounted        a person does not count itself finished
# barrier-too-high        the barrier waits for P + 1
# truck-add-never-posts   the truck's add never posts sem_BikeFree, and
# truck-take-never-posts  its take never posts sem_FreeSlot: the post stays
#                         due for ever, which no count shows; the person it
#                         strands does
# truck-never-adds        the truck never adds bikes
# truck-never-stops       the truck's end check never sees every person
#                         finished
plant bike-not-held "N=2 S=2 P=2 T=1" safety assert:bikes_conserved \
    's/^            riding++$/            skip/'
plant depot-loads-phantom "N=2 S=3 P=1 T=1" safety assert:bikes_conserved \
    's/^                    terminals\[0\].nb_bikesParked--$/                    skip/'
plant take-keeps-waiting "N=2 S=2 P=1 T=3" safety assert:counts_in_range \
    's/^            terminals\[i\].nb_P_waiting--;$//'
plant truck-takes-unclaimed "N=2 S=2 P=2 T=1" safety assert:bike_semaphores_exact \
    's/^            :: atomic { sem_BikeFree\[i\] > 0 -> sem_BikeFree\[i\]--; claim_bike\[i\]++ }$/            :: skip/' \
    's/^                claim_bike\[i\]--;$//'
plant take-posts-bike "N=2 S=2 P=2 T=1" safety assert:bike_semaphores_exact \
    's/^        post_slot(i);$/        d_step { sem_BikeFree[i]++; due_slot[i]-- };/'
plant put-without-slot "N=2 S=2 P=2 T=1" safety assert:slot_semaphores_exact \
    's/^        claim_slot_wait(j);$/        skip;/' \
    's/^            claim_slot\[j\]--;$//'
plant finish-uncounted "N=2 S=2 P=2 T=1" safety assert:finish_order \
    's/^    personsFinished++;$/    skip;/'
plant barrier-too-high "N=2 S=2 P=2 T=1" safety end:Person@barrier_wait \
    's/at_barrier == P ->/at_barrier == P + 1 ->/'
plant truck-add-never-posts "N=2 S=2 P=2 T=1" persons_progress claim:persons_progress \
    's/^                post_bike(i)$/                skip/'
plant truck-take-never-posts "N=2 S=2 P=2 T=1" persons_progress claim:persons_progress \
    's/^            post_slot(i)$/            skip/'
plant truck-never-adds "N=2 S=2 P=2 T=1" persons_progress claim:persons_progress \
    's/^        :: terminals\[i\].nb_bikesParked <= 1 \&\& n_bike > 0 ->$/        :: false ->/'
plant truck-never-stops "N=2 S=2 P=2 T=1" truck_ends claim:truck_ends \
    's/TESTS(personsFinished < P,/TESTS(personsFinished <= P,/'

# ---- meeting_barrier.pml: the barrier where persons meet at the end -------

model meeting_barrier.pml

# all_pass        every person passes: no invalid end state
# none_early      ltl: no person passes before all have arrived
# no_lost_wakeup  ltl: no person sleeps on an open word unless a wake on it
#                 is still due
# no_livelock     no non-progress cycle: no run goes on for ever without a
#                 person passing (the progress label), whatever the
#                 scheduler does (no fairness is assumed, so a busy wait
#                 would be one too). A person passes once, so it means that
#                 every run of the model is finite, which is what lets
#                 all_pass find every person that never passes as an end
#                 state.
# The ltl searches leave end states to all_pass (-E), and the model has no
# assertion of its own.
property all_pass "-DNOCLAIM" ""
property none_early "" "-E -N none_early"
property no_lost_wakeup "" "-E -N no_lost_wakeup"
property no_livelock "-DNP" "-l"

# P persons, groups of G, fan-out F, one spurious wake-up at most. The
# program's sizes (groups of 64) never use the tree with a few persons, so
# the searches take small groups: with G=2 F=2, P=5 to 7 give 3 or 4
# groups, the last arrival alone in its group or not; G=1 builds a tree
# three levels deep, F=1 a chain.
for size in "P=1 G=2 F=2" "P=4 G=64 F=4" "P=5 G=2 F=2" "P=6 G=2 F=2" "P=7 G=2 F=2" \
    "P=7 G=1 F=2" "P=6 G=3 F=1"; do
    holds "$size" all_pass none_early no_lost_wakeup no_livelock
done

# waker-skips-group       a first arrival opens one child too few
# leaves-on-any-wake      a sleeper leaves when its wait returns, without
#                         reading its word again: a spurious wake-up lets it
#                         pass early
# sleeps-without-check    FUTEX_WAIT sleeps without checking the word: an
#                         opening between the load and the sleep is missed
# groups-one-short        the tree counts one group too few; with P=6 the
#                         last group holds a sleeper (with P=7 it would hold
#                         only the last arrival, and nothing would show it)
# fan-out-stalls          the fan-out loop never moves to the next child: the
#                         first of group 0 opens group 1 again and again and
#                         never returns, a livelock that leaves group 2
#                         asleep; no end state is reached, so only
#                         no_livelock sees it
plant waker-skips-group "P=6 G=2 F=2" all_pass end:Person@asleep \
    's/:: c <= F \* g + F \&\& c < GROUPS ->/:: c < F * g + F \&\& c < GROUPS ->/'
plant leaves-on-any-wake "P=6 G=2 F=2" none_early claim:none_early \
    's/:: open\[g\] == 0 -> futex_wait(g)$/:: open[g] == 0 -> futex_wait(g); break/'
plant sleeps-without-check "P=6 G=2 F=2" no_lost_wakeup claim:no_lost_wakeup \
    's/^        :: open\[g\] == 0 -> sleeping_on\[me\] = g$/        :: sleeping_on[me] = g/'
plant groups-one-short "P=6 G=2 F=2" all_pass end:Person@asleep \
    's/ \&\& c < GROUPS ->/ \&\& c < GROUPS - 1 ->/'
plant fan-out-stalls "P=6 G=2 F=2" no_livelock nonprogress \
    's/^                c++$/                skip/'

# ---- trace_output.pml: the trace's output ring ----------------------------

model trace_output.pml

# safety        no invalid end state (every run of the model is finite, so
#               this is also "no publisher short of room, and no writer,
#               waits for ever while the reader reads"), and the assertions:
#               every byte written belongs to the next line in place order;
#               nothing written after a failed write or after trace_stop, and
#               the failure's message says whether the output ends inside a
#               line; trace_stop has written every place taken before it;
#               trace_flush at the end has written every place; and the
#               watcher's, no thread asleep on a word that already says what
#               it waits for with no wake on it due.
# no_livelock   a non-progress search (pan -l, no progress labels): no cycle
#               at all, so no thread spins for ever, polling or handing the
#               role to and fro, while the others wait.
# pan is compiled without optimisation (the last -O wins): it compiles in a
# second instead of four, more than the searches lose.
property safety "-DNOCLAIM -O0" ""
property no_livelock "-DNP -O0" "-l"

# SLOTS slots, the role tried at every BATCH-th place, publishers short of
# room sleeping until the writer is WAKE places short of theirs, announced
# CHUNK places at a time on ROOMS room words (default 1: every chunk shares
# the one word), FLUSH lines per write, PUBS publishers of LINES lines, the
# reader stalling STALLS times (default 1), one spurious wake-up (SPURIOUS=0:
# none); SHORT=1 writes that take part of the buffer, FAIL=1 a write that
# may fail, STOP=1 trace_stop while the publishers print, TRUCK=1 publisher
# 0 waiting in trace_wait_for_room before each line. Every configuration has
# more lines than slots, so publishers run short of room. A wake-up passed on
# to other sleepers needs three threads that print: with two, one of them
# holds the role whenever the other sleeps for room. A third publisher, or
# trace_stop beside two publishers, multiplies the states by ten or more
# (the latter stores 14 million), so the three publishers print one line
# each, and trace_stop runs beside one publisher: that covers its wait for a
# place taken before it and a writer that holds the role when it is called.
for size in "SLOTS=2 LINES=2" "SLOTS=2 LINES=3" "SLOTS=2 BATCH=2 LINES=2" \
    "SLOTS=2 WAKE=2 FLUSH=2 LINES=2" "SLOTS=3 WAKE=2 LINES=2" "SLOTS=4 WAKE=3 BATCH=2 LINES=3" \
    "SLOTS=4 WAKE=2 CHUNK=2 LINES=3" "SLOTS=4 WAKE=2 CHUNK=2 ROOMS=2 LINES=3" \
    "SLOTS=1 PUBS=3 LINES=1 STALLS=0" "SLOTS=2 LINES=2 TRUCK=1" "SLOTS=2 LINES=2 FLUSH=2 SHORT=1" \
    "SLOTS=2 LINES=2 FLUSH=2 SHORT=1 FAIL=1" "SLOTS=2 LINES=3 PUBS=1 STOP=1"; do
    holds "$size" safety
done
# The non-progress search where a cycle could hide: the writer's hand-over,
# the chunks' shared word, the wake-up passed on, the truck's wait, short
# writes.
for size in "SLOTS=2 LINES=2" "SLOTS=4 WAKE=2 CHUNK=2 LINES=3" \
    "SLOTS=1 PUBS=3 LINES=1 STALLS=0 SPURIOUS=0" "SLOTS=2 LINES=2 TRUCK=1" \
    "SLOTS=2 LINES=2 FLUSH=2 SHORT=1"; do
    holds "$size" no_livelock
done

# writer-copies-unpublished  copy_ready takes a slot that is empty for its
#                            place as ready: a line not yet (or not wholly)
#                            published is copied out
# place-taken-twice          trace_reserve loads and stores next_place
#                            instead of one fetch_add: two lines get one place
# no-second-look             write_and_release does not read room_wanted
#                            again after releasing the role: a publisher
#                            whose try failed just before sleeps for ever
# announce-without-wake      announce_room does not wake a sleeper on a
#                            marked word: nobody finds the announcement
# relay-never-paid           the thread that took on an announcement's
#                            wake-up of every sleeper does not make it (its
#                            bookkeeping says it did, so the watcher sees the
#                            sleepers it left)
# sleeps-without-check       FUTEX_WAIT sleeps on a room word without checking
#                            it: an announcement between the load and the
#                            sleep is missed
# stop-skips-unpublished     trace_stop writes what is ready and returns
#                            without waiting for the places taken before it
# cut-said-at-line-end       a failed write's message says the output ends
#                            inside a line whenever the buffer was partly
#                            written, though it may have stopped at a line's
#                            end
# Livelocks, which only the non-progress search can see (the safety search
# finds nothing in either):
# writer-retakes-role        write_and_release takes the role back after
#                            every release, whether or not anyone wants room
# polls-for-room             a publisher short of room polls its room word
#                            instead of sleeping on it
# The assertions and waits of this model sit in inlines that several
# places call, where a Promela label cannot stand (a label may appear once
# per proctype), so the plants name them by the FILE:LINE spin reports:
# 495 put_byte's (every byte written is the next of the output), 538 a
# failed write's message, 739 trace_stop's, 788 the watcher's (no lost
# wake-up); 256 a publisher asleep in futex_wait.
plant writer-copies-unpublished "SLOTS=2 LINES=2" safety assert:trace_output.pml:495 \
    's/:: copied < limit \&\& reached(turn\[copied % SLOTS\], filled_with(copied)) ->/:: copied < limit \&\& reached(turn[copied % SLOTS], empty_for(copied)) ->/'
plant place-taken-twice "SLOTS=2 LINES=2" safety assert:trace_output.pml:495 \
    's/d_step { place = next_place; next_place++ }/place = next_place; next_place = place + 1;/'
plant no-second-look "SLOTS=2 LINES=3" safety end:Publisher@trace_output.pml:256 \
    's/^       :: !room_owed(wanted, done_w) -> break$/       :: true -> break/'
plant announce-without-wake "SLOTS=2 LINES=2" safety end:Publisher@trace_output.pml:256 \
    's/^    :: old \& ROOM_SLEEPER -> futex_wake_one(ROOM0 + room_of(chunk))$/    :: old \& ROOM_SLEEPER -> wake_due[ROOM0 + room_of(chunk)]--/'
plant relay-never-paid "SLOTS=1 PUBS=3 LINES=1 STALLS=0" safety assert:trace_output.pml:788 \
    's/^            futex_wake_all(ROOM0 + relay);$/            skip;/'
plant sleeps-without-check "SLOTS=2 LINES=2" safety end:Publisher@trace_output.pml:256 \
    's/^        :: (w) >= ROOM0 \&\& room\[(w) - ROOM0\] == (seen) ->$/        :: (w) >= ROOM0 ->/'
plant stop-skips-unpublished "SLOTS=2 LINES=3 PUBS=1 STOP=1" safety assert:trace_output.pml:739 \
    's/^           :: else -> wait_for_fill(copied % SLOTS, filled_with(copied))$/           :: else -> break/'
plant cut-said-at-line-end "SLOTS=2 LINES=2 FLUSH=2 SHORT=1 FAIL=1" safety assert:trace_output.pml:538 \
    's/^               cut_line = (done > 0 \&\& done % 2 == 1)$/               cut_line = (done > 0)/'
plant writer-retakes-role "SLOTS=2 LINES=2" no_livelock nonprogress \
    's/^       :: !room_owed(wanted, done_w) -> break$/       :: false -> break/'
plant polls-for-room "SLOTS=2 LINES=2" no_livelock nonprogress \
    's/^           :: ok == 1 -> futex_wait(ROOM0 + room_of(chunk), seen | ROOM_SLEEPER, room_lap(chunk))$/           :: ok == 1 -> skip/'

# ---- Running them ---------------------------------------------------------

work=$(mktemp -d "${TMPDIR:-/tmp}/bikeshare-model.XXXXXX")
[ "$keep" -eq 1 ] && echo "work directory: $work"
# However this script ends (a signal, or a reader that closed the pipe), the
# searches still running end with it.
launcher=""
finish() {
    [ -n "$launcher" ] && kill "$launcher" 2>/dev/null
    [ "$keep" -eq 1 ] || rm -rf "$work"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# What caught the error that the search of model file $1 (spin flags $2)
# just found, pan's first finding being $3, in the words of the
# declarations (assert:..., end:...@..., claim:..., nonprogress). It is
# read from the replay of the trail, left in replay.out: the step that
# failed an assertion, the processes blocked at an invalid end state, or
# the never claim. An invalid end state names every blocked process.
caught_by() {
    local file=$1 defs=$2 finding=$3
    # shellcheck disable=SC2086 # the flags are words on purpose
    spin $defs -t -p "$file" >replay.out 2>&1 || true
    if ! grep -q '^spin: trail ends after' replay.out; then
        echo "(the trail did not replay: $(tail -n1 replay.out))"
        return
    fi
    # The model's labels as spin numbers them: "PROCTYPE STATE LABEL". The
    # labels spin gives a meaning of its own (end, progress, accept) name
    # no statement here.
    # shellcheck disable=SC2086
    spin $defs -d "$file" 2>/dev/null |
        awk '$1 == "label" && $2 !~ /^(end|progress|accept)/ {
                 proc = $4; gsub(/[<>]/, "", proc); print proc, $3, $2 }' >labels.out
    case $finding in
    "assertion violated")
        # An ltl claim's assertion fails in the claim's file; a model's is
        # the step printed just after spin's error line.
        if grep -q '^spin: _spin_nvr.tmp:[0-9]*, Error: assertion violated$' replay.out; then
            echo "claim:$(claim_of_replay)"
        else
            sed -n '/, Error: assertion violated$/,$p' replay.out | steps | head -n1 |
                while read -r proc state where; do
                    echo "assert:$(statement "$proc" "$state" "$where")"
                done
        fi
        ;;
    "acceptance cycle") echo "claim:$(claim_of_replay)" ;;
    "non-progress cycle") echo nonprogress ;;
    "invalid end state")
        # The processes where the replay ends, valid end states marked.
        sed -n '/^spin: trail ends after/,$p' replay.out | grep -v '<valid end state>' | steps |
            while read -r proc state where; do
                [ "$proc" = - ] || echo "end:$proc@$(statement "$proc" "$state" "$where")"
            done | sort -u | tr '\n' ' ' | sed 's/ $//'
        echo
        ;;
    *) echo "($finding)" ;;
    esac
}

# The steps and process states of a replay on standard input, as
# "PROCTYPE STATE FILE:LINE" (PROCTYPE - for the never claim, init for
# init), from spin's "  9:	proc  3 (Person:1) bikeshare.pml:319 (state 97)".
steps() {
    sed -n 's/^ *[0-9]*:[[:space:]]*proc  *[0-9-][0-9]* (\(.*\):[0-9]*) \([^ ]*:[0-9]*\) (state \([0-9]*\)).*/\1 \3 \2/p' |
        sed 's/^:init: /init /'
}

# The label of state $2 of proctype $1 (init for init), or $3, the FILE:LINE
# that spin gave, where the state has none.
statement() {
    local label
    label=$(awk -v p="$1" -v s="$2" '($1 == p || ($1 == ":init:" && p == "init")) && $2 == s {
                print $3; exit }' labels.out)
    echo "${label:-$3}"
}

# The never claim of the replayed trail: "proc  - (truck_ends:1) ...".
claim_of_replay() {
    sed -n 's/^ *[0-9]*:[[:space:]]*proc  *- (\(.*\):[0-9]*) .*/\1/p' replay.out | tail -n1
}

# Whether what caught the error, $1 (one word or, for an end state, one
# per blocked process), is one of the catchers $2 allows, split by "|";
# prints the one it is.
caught_as() {
    local allowed want
    IFS='|' read -r -a allowed <<<"$2"
    for want in "${allowed[@]}"; do
        if [[ " $1 " == *" $want "* ]]; then
            echo "$want"
            return 0
        fi
    done
    return 1
}

# The kind of search pan flags $1 make.
search_kind() {
    case " $1 " in
    *" -l "*) echo non-progress ;;
    *" -a "*) echo acceptance ;;
    *) echo safety ;;
    esac
}

# Verifies run number $1, described by $2 (see the declarations above), and
# writes its line to $work/<index>.line and its outcome (ok or bad) to
# $work/<index>.status.
run_one() {
    local idx=$1 file config kind prop want
    IFS='|' read -r file config kind prop want <<<"$2"
    local d="$work/$idx" source="$here/$file"
    mkdir "$d"
    cd "$d"

    local defs="" word noop=""
    for word in $config; do
        defs="$defs -D$word"
    done
    cp "$source" "$file"
    case $kind in
    variant:*) defs="$defs ${variant_flags[$file:${kind#variant:}]}" ;;
    plant:*)
        local script n=0
        while IFS= read -r script; do
            n=$((n + 1))
            sed "$script" "$file" >planted.pml
            cmp -s "$file" planted.pml && noop="${noop:+$noop, }$n"
            mv planted.pml "$file"
        done <<<"${plant_sed[$file:${kind#plant:}]}"
        ;;
    esac
    defs="$defs ${prop_spinflags[$file:$prop]}"

    # A search that must fail stops at its first error, mostly within a
    # fraction of a second: compiling pan quickly matters more there.
    local opt=-O1
    [ "$want" != holds ] && opt=-O0
    local cflags="$opt -w -DCOLLAPSE -DMEMLIM=$memlim ${prop_cflags[$file:$prop]}"
    local panflags="-m$depth -n ${prop_panflags[$file:$prop]}"

    local t0 result status=bad states=- reached=-
    t0=$(date +%s.%N)
    # shellcheck disable=SC2086 # the flags are words on purpose
    if [ -n "$noop" ]; then
        result="ERROR: sed script $noop of the planted fault no longer changes the model; update it"
    elif ! spin $defs -a "$file" >spin.out 2>&1; then
        result="ERROR: spin rejected the model: $(grep -m1 -i error spin.out || tail -n1 spin.out)"
    elif ! gcc $cflags -o pan pan.c >gcc.out 2>&1; then
        result="ERROR: pan did not compile: $(grep -m1 error gcc.out || tail -n1 gcc.out)"
    else
        ./pan $panflags >pan.out 2>&1 &
        pan_pid=$!
        trap 'kill "$pan_pid" 2>/dev/null; exit 130' TERM
        wait "$pan_pid" || true
        local errors found catcher matched incomplete=""
        errors=$(sed -n 's/.*errors: \([0-9][0-9]*\).*/\1/p' pan.out)
        states=$(awk '/states, stored/ { print $1; exit }' pan.out)
        reached=$(sed -n 's/.*depth reached \([0-9][0-9]*\).*/\1/p' pan.out)
        # An assertion, in the model or in an ltl claim, is named without
        # its expression, which is long.
        found=$(sed -n 's/^pan:[0-9]*: \(.*\) (at depth.*/\1/p' pan.out | head -n1 |
            sed 's/[ !]*(.*//')
        grep -q 'max search depth too small' pan.out && incomplete="depth limit $depth reached"
        grep -qiE 'out of memory|MEMLIM' pan.out && incomplete="memory limit ${memlim}MB reached"
        if [ -n "$errors" ] && [ "$errors" -gt 0 ]; then
            catcher=$(caught_by "$file" "$defs" "$found")
        fi
        if [ -z "$errors" ]; then
            result="ERROR: pan gave no result: $(grep -m1 "^pan: error" pan.out || tail -n1 pan.out)"
        elif [ "$want" = holds ]; then
            if [ "$errors" -eq 0 ] && [ -z "$incomplete" ]; then
                result="holds"
                status=ok
            elif [ "$errors" -eq 0 ]; then
                result="INCOMPLETE: $incomplete"
            else
                result="VIOLATED: $found, $catcher (rerun with --keep to replay the trail)"
            fi
        elif [ "$errors" -gt 0 ] && matched=$(caught_as "$catcher" "$want"); then
            result="caught by $matched ($found)"
            status=ok
        elif [ "$errors" -gt 0 ]; then
            result="WRONG CATCHER: $found, $catcher; expected $want"
        else
            result="NOT FOUND: no error, expected $want${incomplete:+ ($incomplete)}"
        fi
    fi
    case $kind in
    plant:*)
        result="${kind#plant:}: $result"
        kind=planted
        ;;
    variant:*) kind=${kind#variant:} ;;
    esac
    printf '%-19s %-17s %-8s %-17s %-12s %10s %7s %7ss  %s\n' "$file" "$config" "$kind" "$prop" \
        "$(search_kind "$panflags")" "${states:--}" "${reached:--}" "$(since "$t0")" "$result" \
        >"$work/$idx.line"
    echo "$status" >"$work/$idx.status"
}
# Seconds since $1 (a date +%s.%N value); bc is not on every machine.
since() {
    awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }'
}

if [ ${#runs[@]} -eq 0 ]; then
    echo "check.sh: no run is declared with '$only' in it" >&2
    exit 2
fi
printf '%-19s %-17s %-8s %-17s %-12s %10s %7s %8s  %s\n' \
    "model file" configuration run property search states depth time result
start=$(date +%s.%N)

# Starts the runs, at most $jobs at a time, while the loop below prints the
# finished lines in order.
(
    trap 'kill $(jobs -p) 2>/dev/null; exit 130' TERM
    i=0
    for r in "${runs[@]}"; do
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
            wait -n || true
        done
        (run_one "$i" "$r") &
        i=$((i + 1))
    done
    wait
) &
launcher=$!

failed=0
for ((i = 0; i < ${#runs[@]}; i++)); do
    while [ ! -e "$work/$i.status" ]; do
        if ! kill -0 "$launcher" 2>/dev/null && [ ! -e "$work/$i.status" ]; then
            echo "check.sh: run $i (${runs[$i]}) ended without a result" >&2
            failed=1
            break
        fi
        sleep 0.1
    done
    [ -e "$work/$i.line" ] && cat "$work/$i.line"
    [ "$(cat "$work/$i.status" 2>/dev/null)" = ok ] || failed=1
done
wait "$launcher" || true
launcher=""

printf 'total %ss for %d runs\n' "$(since "$start")" "${#runs[@]}"
if [ "$failed" -ne 0 ]; then
    echo "check.sh: FAILED: see the lines above" >&2
    exit 1
fi
if [ -n "$only" ]; then
    echo "check.sh: the runs declared with '$only' in them came out as declared"
else
    echo "check.sh: every model holds its properties in every configuration, and every" \
        "counter-model and planted fault is caught by what its declaration names"
fi
