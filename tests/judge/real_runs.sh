#!/bin/bash
# Usage: real_runs.sh BIKESHARE MODEL_DIR RUNS [JOBS]
#
# Runs the program BIKESHARE RUNS times on each network below, each run
# under a deadline, and fails unless the judge (MODEL_DIR/judge.sh) finds
# every trace possible: a real run printed it. The program is an argument
# so that builds with other timing (sanitizers, chaos) run the same test;
# the environment reaches the program unchanged. JOBS traces are judged at
# once (default 2).
set -eu

bikeshare=$1
model=$2
runs=$3
jobs=${4:-2}
here=$(cd "$(dirname "$0")" && pwd)

# TERMINALS PERSONS TRIPS SLOTS: small networks with few slots, where
# persons and the truck meet at the same terminals.
configs=(
    "2 0 1 3"
    "2 2 1 4"
    "2 2 2 2"
    "2 3 2 2"
    "2 3 2 3"
    "3 3 2 3"
    "2 4 2 3"
    "3 2 3 4"
    "4 4 2 4"
    "2 4 3 2"
)

work=$(mktemp -d "${TMPDIR:-/tmp}/bikeshare-real-runs.XXXXXX")
trap 'rm -rf "$work"' EXIT
for c in "${configs[@]}"; do
    name=${c// /-}
    mkdir "$work/$name"
    for ((k = 1; k <= runs; k++)); do
        # shellcheck disable=SC2086 # one word per size
        if ! timeout 60 "$bikeshare" $c >"$work/$name/run-$k.txt"; then
            echo "real_runs.sh: $bikeshare $c failed or did not end within 60 s" >&2
            exit 1
        fi
        echo "$name/run-$k.txt $c possible" >>"$work/verdicts.txt"
    done
done
"$here/verdicts.sh" "$model/judge.sh" "$work" "$jobs"
