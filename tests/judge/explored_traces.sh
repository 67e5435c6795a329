#!/bin/bash
# Usage: explored_traces.sh EXPLORE MODEL_DIR PREEMPTIONS TERMINALS PERSONS TRIPS SLOTS [JOBS]
#
# The code within the model: searches the real program's schedules with
# EXPLORE (a chaos build's bikeshare-explore), every one of cost at most
# PREEMPTIONS, and fails unless the judge (MODEL_DIR/judge.sh) finds each
# distinct trace the search printed possible. A real run printed it, so a
# judge that rejects it is wrong, or the model leaves out a run the code
# has. The search itself must pass too: it checks every trace with the
# checker's rules. JOBS runs and judgements at once (default 2). A trace
# the judge rejects is kept in kept-traces/ under the working directory,
# with the schedule that replays it. Fails, saying so, when spin or gcc
# is missing.
set -euo pipefail

[ $# -eq 7 ] || [ $# -eq 8 ] || {
    echo "usage: explored_traces.sh EXPLORE MODEL_DIR PREEMPTIONS TERMINALS PERSONS TRIPS SLOTS [JOBS]" >&2
    exit 2
}
explore=$1
model=$2
k=$3
n=$4 p=$5 t=$6 s=$7
jobs=${8:-2}
here=$(cd "$(dirname "$0")" && pwd)
me=explored_traces.sh
. "$here/needs_judge_tools.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/bikeshare-explored.XXXXXX")
trap 'rm -rf "$work"' EXIT
if ! "$explore" --preemptions "$k" --jobs "$jobs" --out "$work/traces" "$n" "$p" "$t" "$s" >"$work/explore.out"; then
    cat "$work/explore.out" >&2
    echo "$me: the search of $n $p $t $s found a fault" >&2
    exit 1
fi
cat "$work/explore.out"
count=0
for trace in "$work"/traces/trace-*.txt; do
    echo "traces/${trace##*/} $n $p $t $s possible" >>"$work/verdicts.txt"
    count=$((count + 1))
done
[ "$count" -gt 0 ] || {
    echo "$me: the search wrote no trace" >&2
    exit 1
}
if ! "$here/verdicts.sh" -j "$jobs" "$model/judge.sh" "$work/verdicts.txt" >"$work/verdicts.out"; then
    cat "$work/verdicts.out"
    mkdir -p kept-traces
    # verdicts.sh names each trace that got another verdict first on its line.
    grep -o '^[^ ]*/traces/trace-[0-9]*\.txt' "$work/verdicts.out" | while read -r file; do
        name=explored-$n-$p-$t-$s-$(basename "$file" .txt)
        cp "$file" "kept-traces/$name.txt"
        cp "${file%.txt}.schedule" "kept-traces/$name.schedule"
        echo "$me: kept kept-traces/$name.txt and the schedule that replays it" >&2
    done
    exit 1
fi
cat "$work/verdicts.out"
echo "$me: all $count distinct traces of the search of $n $p $t $s judged possible"
