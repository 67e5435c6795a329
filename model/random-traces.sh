#!/bin/bash
# Writes traces of random runs of the model: SPIN's random simulation of
# bikeshare.pml built with -DTRACE, which at every step picks one of the
# steps the processes can take. Such runs reach interleavings that real runs
# almost never show (a person descheduled between its sem_getvalue and its
# line, between its STUCK test and the count it prints, the truck between
# its test and its try), and every one of them is a run of the program's
# protocol, so every trace written must be judged possible.
#
# Usage: model/random-traces.sh [-j JOBS] TERMINALS PERSONS TRIPS SLOTS COUNT DIR [SEED]
#   Writes DIR/trace-1.txt .. DIR/trace-COUNT.txt, each a whole trace (up
#   to the report's total line). SEED (default 1) fixes them: trace K is
#   the simulation with SPIN seed SEED * 1000003 + K, so the same arguments
#   write the same files. -j runs that many simulations at once (default 2).
#   Sizes as for judge.sh (see sizes.sh).
#
# Status 0 when every trace is written; 1 when a simulation did not end
# with the report (a fault of the model); 2 on wrong arguments or when
# spin is missing.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
me=random-traces.sh
usage="usage: random-traces.sh [-j JOBS] TERMINALS PERSONS TRIPS SLOTS COUNT DIR [SEED]"
# shellcheck source=sizes.sh
. "$here/sizes.sh"

jobs=2
if [ "${1:-}" = -j ]; then
    [[ ${2:-} =~ ^[1-9][0-9]{0,2}$ ]] || sizes_fail "-j needs a number of jobs ($usage)"
    jobs=$2
    shift 2
fi
[ $# -eq 6 ] || [ $# -eq 7 ] || sizes_fail "expected 6 or 7 arguments, got $# ($usage)"
read_sizes "$1" "$2" "$3" "$4"
[[ $5 =~ ^[0-9]{1,7}$ ]] || sizes_fail "COUNT \"$5\" is not a number of traces ($usage)"
count=$((10#$5))
dir=$6
seed=${7:-1}
[[ $seed =~ ^[0-9]{1,9}$ ]] || sizes_fail "SEED \"$seed\" is not a number ($usage)"
seed=$((10#$seed))
need_spin
mkdir -p "$dir" 2>/dev/null || sizes_fail "cannot make the directory $dir"
[ -w "$dir" ] || sizes_fail "cannot write to the directory $dir"

work=$(mktemp -d "${TMPDIR:-/tmp}/bikeshare-traces.XXXXXX") || sizes_fail "cannot make a temporary directory"
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
cp "$here/bikeshare.pml" "$here/trace.pml" "$work"

# One simulation: its "T " lines are the trace. A run that does not end
# with the report's total line is a fault of the model, kept for a look.
simulate() { # K
    local k=$1 out="$dir/trace-$1.txt"
    local spin_seed=$(((seed * 1000003 + k) % 2147483647))
    # A directory of its own: spin writes its preprocessed model there.
    local d="$work/$k"
    mkdir "$d"
    (cd "$d" && spin -T -DN="$n" -DS="$s" -DP="$p" -DT="$t" -DTRACE -n"$spin_seed" -u10000000 \
        ../bikeshare.pml >sim.out 2>&1) || true
    sed -n 's/^T //p' "$d/sim.out" >"$out"
    if ! tail -n1 "$out" | grep -q '^total number of bikes in town: '; then
        echo "$me: the simulation with seed $spin_seed did not end with the report;" \
            "its output is in $out.sim" >&2
        cp "$d/sim.out" "$out.sim"
        return 1
    fi
    rm -rf "$d"
}

# In rounds of JOBS simulations, each waited for by its own process id. A
# job that ended before the next one started may already be gone from the
# shell's job table, where `wait -n` looks (it then says 127, taken for a
# failed simulation); `wait PID` still finds its status.
failed=0
pids=()
for ((k = 1; k <= count; k++)); do
    simulate "$k" &
    pids+=($!)
    if [ "${#pids[@]}" -ge "$jobs" ] || [ "$k" -eq "$count" ]; then
        for pid in "${pids[@]}"; do
            wait "$pid" || failed=1
        done
        pids=()
    fi
done
exit $failed
