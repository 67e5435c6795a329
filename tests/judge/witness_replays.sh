#!/bin/bash
# Usage: witness_replays.sh BIKESHARE MODEL_DIR COUNT [SEED [JOBS]]
#
# The model within the code: for each network of networks.txt, writes COUNT
# traces of random runs of the model (MODEL_DIR/random-traces.sh, seeded by
# SEED, default 1), has the judge find each possible and write its witness
# as a replay file (judge.sh --schedule, by MODEL_DIR/witness_schedule.py),
# and replays it on the real program BIKESHARE (a chaos build). It fails unless
# every replay prints the model's trace byte for byte: each step of the
# model is a step of the code, and the code can take them in the model's
# order. JOBS traces at once (default 2). A trace that does not replay is
# kept in kept-traces/ under the working directory, with its witness, its
# replay file and what the replay printed. Fails, saying so, when spin,
# gcc or python3 is missing.
set -euo pipefail

[ $# -ge 3 ] && [ $# -le 5 ] || {
    echo "usage: witness_replays.sh BIKESHARE MODEL_DIR COUNT [SEED [JOBS]]" >&2
    exit 2
}
bikeshare=$1
model=$2
count=$3
seed=${4:-1}
jobs=${5:-2}
here=$(cd "$(dirname "$0")" && pwd)
me=witness_replays.sh
. "$here/needs_judge_tools.sh"
command -v python3 >/dev/null 2>&1 || {
    echo "$me: python3 is needed (tests/install-tools.sh installs it)" >&2
    exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/bikeshare-witnesses.XXXXXX")
trap 'rm -rf "$work"' EXIT

# One trace: judged, its witness turned into a schedule, replayed, compared.
replay_one() { # DIR K N P T S
    local d=$1 k=$2 n=$3 p=$4 t=$5 s=$6 why=
    local trace=$d/trace-$k.txt
    if ! timeout 300 "$model/judge.sh" --schedule "$d/schedule-$k.txt" "$n" "$p" "$t" "$s" "$trace" \
        >"$d/witness-$k.txt" 2>&1; then
        why="the judge does not find it possible: $(head -n1 "$d/witness-$k.txt")"
    elif [ ! -s "$d/schedule-$k.txt" ]; then
        why="the judge wrote no schedule for its witness"
    elif ! BIKESHARE_SCHEDULE="replay:$d/schedule-$k.txt" timeout 60 "$bikeshare" "$n" "$p" "$t" "$s" \
        >"$d/replayed-$k.txt" 2>"$d/replay-$k.err"; then
        why="the replay failed: $(head -n1 "$d/replay-$k.err")"
    elif ! cmp -s "$trace" "$d/replayed-$k.txt"; then
        why="the replay prints another trace, from line $(cmp "$trace" "$d/replayed-$k.txt" | sed -n 's/.* line \([0-9]*\).*/\1/p')"
    fi
    if [ -n "$why" ]; then
        echo "$n $p $t $s trace $k: $why" >"$d/result-$k"
        mkdir -p kept-traces
        for f in trace witness schedule replayed; do
            [ -f "$d/$f-$k.txt" ] && cp "$d/$f-$k.txt" "kept-traces/witness-$n-$p-$t-$s-$k-$f.txt"
        done
    else
        echo ok >"$d/result-$k"
    fi
}

while read -r n p t s; do
    case $n in '' | '#'*) continue ;; esac
    d=$work/$n-$p-$t-$s
    timeout 300 "$model/random-traces.sh" -j "$jobs" "$n" "$p" "$t" "$s" "$count" "$d" "$seed" || {
        echo "$me: random-traces.sh failed for $n $p $t $s" >&2
        exit 1
    }
    for ((k = 1; k <= count; k++)); do
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
            wait -n || true
        done
        replay_one "$d" "$k" "$n" "$p" "$t" "$s" &
    done
    wait
done <"$here/networks.txt"

total=$(cat "$work"/*/result-* | wc -l)
bad=$(cat "$work"/*/result-* | grep -vc '^ok$' || true)
cat "$work"/*/result-* | grep -v '^ok$' || true
echo "$me: $((total - bad)) of $total model traces replayed byte for byte on the real program"
[ "$total" -gt 0 ] && [ "$bad" -eq 0 ]
