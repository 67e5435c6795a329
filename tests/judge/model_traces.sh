#!/bin/bash
# Usage: model_traces.sh MODEL_DIR COUNT [SEED [JOBS]]
#
# Writes COUNT traces of random runs of the model for each network of
# networks.txt (MODEL_DIR/random-traces.sh, seeded by SEED, default 1) and
# fails unless the judge (MODEL_DIR/judge.sh) finds every one of them
# possible: the model prints them, so a judge that rejects one is wrong, or
# the traced model and the judge's search do not agree. JOBS traces are
# judged at once (default 2). Fails, saying so, when spin or gcc is
# missing.
set -eu

model=$1
count=$2
seed=${3:-1}
jobs=${4:-2}
here=$(cd "$(dirname "$0")" && pwd)
me=model_traces.sh
. "$(dirname "$0")/needs_judge_tools.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/bikeshare-model-traces.XXXXXX")
trap 'rm -rf "$work"' EXIT
while read -r n p t s; do
    case $n in '' | '#'*) continue ;; esac
    name=$n-$p-$t-$s
    timeout 300 "$model/random-traces.sh" -j "$jobs" "$n" "$p" "$t" "$s" "$count" "$work/$name" "$seed" || {
        echo "model_traces.sh: random-traces.sh failed (status $?) for $n $p $t $s" >&2
        exit 1
    }
    for ((k = 1; k <= count; k++)); do
        echo "$name/trace-$k.txt $n $p $t $s possible" >>"$work/verdicts.txt"
    done
done <"$here/networks.txt"
if ! "$here/verdicts.sh" -j "$jobs" "$model/judge.sh" "$work/verdicts.txt"; then
    echo "model_traces.sh: the traces come again with the same SEED ($seed):" \
        "$model/random-traces.sh N P T S $count DIR $seed" >&2
    exit 1
fi
