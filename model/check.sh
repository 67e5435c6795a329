#!/bin/bash
# Checks the protocol model bikeshare.pml exhaustively with SPIN for every
# configuration below, checks that the counter-model (the truck waiting on
# its semaphores instead of trying them) deadlocks in each of them, and that
# every fault planted in a copy of the model is caught.
#
# Prints one line per run: configuration, model, property, states stored,
# search depth, time and result. Exits 0 only when the real model holds
# every property in every configuration, the counter-model fails in every
# configuration and every planted fault is found; 1 otherwise; 2 when spin
# or gcc is missing.
#
# Usage: model/check.sh [-j JOBS] [--keep]
#   -j JOBS  runs that many verifications at once (default 2)
#   --keep   keeps the work directory (pan sources, outputs, error trails)
#            and prints where it is
#
# pan is generated and compiled in a temporary directory, never in the
# source tree. Every search is exhaustive: COLLAPSE compresses the states
# without losing any, and no bit-state or hash-compact search is used.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
model="$here/bikeshare.pml"
jobs=2
keep=0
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
    *)
        echo "usage: $0 [-j JOBS] [--keep]" >&2
        exit 2
        ;;
    esac
done

for tool in spin gcc; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "check.sh: '$tool' is not installed, so the model cannot be checked;" \
            "tests/install-tools.sh installs it (Debian package $tool)" >&2
        exit 2
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/bikeshare-model.XXXXXX")
if [ "$keep" -eq 1 ]; then
    echo "work directory: $work"
else
    trap 'rm -rf "$work"' EXIT
fi
trap 'exit 130' INT
trap '[ -n "${launcher:-}" ] && kill "$launcher" 2>/dev/null; exit 143' TERM

# N S P T: street terminals, slots, persons, trips. The counter-model's
# deadlock needs S - 1 persons acting at one terminal, so every
# configuration has P >= S - 1. The last field says whether persons_progress
# is checked too: its claim turns partial-order reduction off, which the two
# largest configurations cannot afford within the time this check is given.
configs=(
    "2 2 1 1 progress"
    "2 2 1 3 progress"
    "2 2 2 1 progress"
    "2 2 2 2 progress"
    "2 3 2 1 progress"
    "2 3 2 2 progress"
    "3 2 2 1 progress"
    "3 3 2 1 progress"
    "4 3 2 1 -"
    "2 2 3 1 -"
)

# Properties of the real model:
#   safety            no invalid end state, and the invariants (bikes
#                     conserved, counts in range, semaphores at most what
#                     they count) in every state
#   truck_ends        [] (all persons finished -> <> truck ended), -a -f
#   persons_progress  no person stranded for ever, -a -f
# The counter-model must break safety with an invalid end state, and
# truck_ends with an acceptance cycle.
runs=()
for c in "${configs[@]}"; do
    size=${c% *}
    runs+=("$size real safety" "$size real truck_ends")
    [ "${c##* }" = progress ] && runs+=("$size real persons_progress")
done
for c in "${configs[@]}"; do
    size=${c% *}
    runs+=("$size counter safety" "$size counter truck_ends")
done

# Faults planted in a copy of the model, each of which one property must
# catch: proof that the watcher and the claims are not blind. Each is a sed
# script; one that no longer changes the model is itself a failure, so a
# change to the model's text cannot silently turn a plant into a no-op.
declare -A plant plant_prop plant_finds
plant[bike-not-held]='s/^            riding++$/            skip/'
plant_prop[bike-not-held]=safety plant_finds[bike-not-held]="assertion violated"
plant[truck-takes-unclaimed]='s/:: atomic { sem_BikeFree\[i\] > 0 -> sem_BikeFree\[i\]--; claim_bike\[i\]++ }/:: atomic { claim_bike[i]++ }/'
plant_prop[truck-takes-unclaimed]=safety plant_finds[truck-takes-unclaimed]="assertion violated"
plant[put-without-slot]='s/^        claim_slot_wait(j);$/        claim_slot[j]++;/'
plant_prop[put-without-slot]=safety plant_finds[put-without-slot]="assertion violated"
plant[take-posts-bike]='0,/^        sem_FreeSlot\[i\]++;$/s//        sem_BikeFree[i]++;/'
plant_prop[take-posts-bike]=safety plant_finds[take-posts-bike]="assertion violated"
plant[finish-uncounted]='s/^    personsFinished++;$/    skip;/'
plant_prop[finish-uncounted]=safety plant_finds[finish-uncounted]="assertion violated"
plant[barrier-too-high]='s/at_barrier == P ->/at_barrier == P + 1 ->/'
plant_prop[barrier-too-high]=safety plant_finds[barrier-too-high]="invalid end state"
plant[truck-never-adds]='s/^        :: terminals\[i\].nb_bikesParked <= 1 \&\& n_bike > 0 ->$/        :: false ->/'
plant_prop[truck-never-adds]=persons_progress plant_finds[truck-never-adds]="acceptance cycle"
for name in bike-not-held truck-takes-unclaimed put-without-slot take-posts-bike \
    finish-uncounted barrier-too-high truck-never-adds; do
    runs+=("2 2 2 1 plant:$name ${plant_prop[$name]}")
done

# Memory for one pan, in megabytes; the largest run needs about 1100.
memlim=2048
# Deep enough for every configuration above; a search cut by it is
# reported as incomplete, never as a pass.
depth=100000

# Verifies one run and writes its line to $work/<index>.line and its
# outcome (ok or bad) to $work/<index>.status.
run_one() {
    local idx=$1 n=$2 s=$3 p=$4 t=$5 kind=$6 prop=$7
    local d="$work/$idx"
    mkdir "$d"
    cd "$d"
    local want=""
    case $kind in
    real) cp "$model" bikeshare.pml ;;
    counter)
        cp "$model" bikeshare.pml
        want="invalid end state"
        [ "$prop" = truck_ends ] && want="acceptance cycle"
        ;;
    plant:*)
        sed "${plant[${kind#plant:}]}" "$model" >bikeshare.pml
        want=${plant_finds[${kind#plant:}]}
        ;;
    esac

    local defs="-DN=$n -DS=$s -DP=$p -DT=$t"
    [ "$kind" = counter ] && defs="$defs -DBLOCKING_TRUCK"
    # The counter-model's searches stop at their first error within a
    # fraction of a second: compiling pan quickly matters more there.
    local opt=-O1
    [ "$kind" != real ] && opt=-O0
    local cflags="$opt -w -DCOLLAPSE -DMEMLIM=$memlim"
    local panflags="-m$depth -n"
    case $prop in
    safety) cflags="$cflags -DNOCLAIM" ;;
    truck_ends) cflags="$cflags -DNFAIR=4" panflags="$panflags -a -f -N truck_ends" ;;
    persons_progress)
        defs="$defs -DPERSONS_PROGRESS"
        cflags="$cflags -DNFAIR=4"
        panflags="$panflags -a -f -N persons_progress"
        ;;
    esac

    local t0 result status=bad states=- reached=-
    t0=$(date +%s.%N)
    # shellcheck disable=SC2086 # the flags are words on purpose
    if cmp -s "$model" bikeshare.pml && [ "${kind#plant:}" != "$kind" ]; then
        result="ERROR: the planted fault no longer changes the model; update its sed script"
    elif ! spin $defs -a bikeshare.pml >spin.out 2>&1; then
        result="ERROR: spin rejected the model: $(grep -m1 -i error spin.out || tail -n1 spin.out)"
    elif ! gcc $cflags -o pan pan.c >gcc.out 2>&1; then
        result="ERROR: pan did not compile: $(grep -m1 error gcc.out || tail -n1 gcc.out)"
    else
        ./pan $panflags >pan.out 2>&1 &
        pan_pid=$!
        trap 'kill "$pan_pid" 2>/dev/null; exit 130' TERM
        wait "$pan_pid" || true
        local errors found incomplete=""
        errors=$(sed -n 's/.*errors: \([0-9][0-9]*\).*/\1/p' pan.out)
        states=$(awk '/states, stored/ { print $1; exit }' pan.out)
        reached=$(sed -n 's/.*depth reached \([0-9][0-9]*\).*/\1/p' pan.out)
        found=$(sed -n 's/^pan:[0-9]*: \(.*\) (at depth.*/\1/p' pan.out | head -n1)
        # An assertion is named without the expression, which is long.
        found=${found%% (*}
        grep -q 'max search depth too small' pan.out && incomplete="depth limit $depth reached"
        grep -qiE 'out of memory|MEMLIM' pan.out && incomplete="memory limit ${memlim}MB reached"
        if [ -z "$errors" ]; then
            result="ERROR: pan gave no result: $(tail -n1 pan.out)"
        elif [ "$kind" = real ]; then
            if [ "$errors" -eq 0 ] && [ -z "$incomplete" ]; then
                result="holds"
                status=ok
            elif [ "$errors" -eq 0 ]; then
                result="INCOMPLETE: $incomplete"
            else
                result="VIOLATED: $found (rerun with --keep to replay the trail)"
            fi
        else
            if [ "$errors" -gt 0 ] && [ "$found" = "$want" ]; then
                result="fails as it must: $found"
                status=ok
            elif [ "$errors" -gt 0 ]; then
                result="WRONG FAILURE: $found, expected $want"
            else
                result="NOT FOUND: no $want${incomplete:+ ($incomplete)}"
            fi
        fi
    fi
    if [ "${kind#plant:}" != "$kind" ]; then
        result="${kind#plant:}: $result"
        kind=planted
    fi
    printf '%-17s %-8s %-17s %10s %7s %7ss  %s\n' "N=$n S=$s P=$p T=$t" "$kind" "$prop" \
        "${states:--}" "${reached:--}" "$(since "$t0")" "$result" >"$work/$idx.line"
    echo "$status" >"$work/$idx.status"
}

# Seconds since $1 (a date +%s.%N value); bc is not on every machine.
since() {
    awk -v a="$1" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }'
}

printf '%-17s %-8s %-17s %10s %7s %8s  %s\n' configuration model property states depth time result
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
        # shellcheck disable=SC2086 # one word per field
        (run_one "$i" $r) &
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

printf 'total %ss for %d runs\n' "$(since "$start")" "${#runs[@]}"
if [ "$failed" -ne 0 ]; then
    echo "check.sh: FAILED: see the lines above" >&2
    exit 1
fi
echo "check.sh: the model holds in every configuration, the counter-model deadlocks in each," \
    "and every planted fault is caught"
