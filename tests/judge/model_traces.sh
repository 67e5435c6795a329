#!/bin/bash
# Usage: model_traces.sh MODEL_DIR COUNT [SEED [JOBS]]
#
# Writes COUNT traces of random runs of the model for each network below
# (MODEL_DIR/random-traces.sh, seeded by SEED, default 1) and fails unless
# the judge (MODEL_DIR/judge.sh) finds every one of them possible: the model
# prints them, so a judge that rejects one is wrong, or the traced model
# and the judge's search do not agree. JOBS traces are judged at once
# (default 2).
set -eu

model=$1
count=$2
seed=${3:-1}
jobs=${4:-2}
here=$(cd "$(dirname "$0")" && pwd)

# TERMINALS PERSONS TRIPS SLOTS: small networks, with no persons, no
# trips, the smallest racks and the largest network the judge covers.
configs=(
    "2 0 1 3"
    "2 2 0 4"
    "2 1 3 2"
    "2 2 1 4"
    "2 2 2 2"
    "2 3 2 2"
    "2 3 2 3"
    "3 3 2 3"
    "2 4 2 3"
    "3 2 3 4"
    "4 3 1 3"
    "4 4 2 4"
)

work=$(mktemp -d "${TMPDIR:-/tmp}/bikeshare-model-traces.XXXXXX")
trap 'rm -rf "$work"' EXIT
for c in "${configs[@]}"; do
    name=${c// /-}
    # shellcheck disable=SC2086 # one word per size
    timeout 300 "$model/random-traces.sh" $c "$count" "$work/$name" "$seed"
    for ((k = 1; k <= count; k++)); do
        echo "$name/trace-$k.txt $c possible" >>"$work/verdicts.txt"
    done
done
"$here/verdicts.sh" "$model/judge.sh" "$work" "$jobs"
