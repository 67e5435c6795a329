#!/bin/bash
# Usage: real_runs.sh [--chaos] BIKESHARE MODEL_DIR RUNS [JOBS]
#
# Runs the program BIKESHARE RUNS times on each network of networks.txt,
# each run under a deadline, and fails unless the judge (MODEL_DIR/judge.sh)
# finds every trace possible: a real run printed it. The program is an
# argument so that builds with other timing run the same test. With
# --chaos (a chaos build) every run gets a seed of its own in
# BIKESHARE_CHAOS: the base plus the run's number, the base being this
# script's own BIKESHARE_CHAOS when set and drawn afresh otherwise. JOBS
# traces are judged at once (default 2). A trace the judge rejects is kept
# in kept-traces/ under the working directory, with the command that
# printed it. Status 77 (a skip for CTest) when spin or gcc is missing.
set -euo pipefail

chaos=0
if [ "${1:-}" = --chaos ]; then
    chaos=1
    shift
fi
bikeshare=$1
model=$2
runs=$3
jobs=${4:-2}
here=$(cd "$(dirname "$0")" && pwd)
me=real_runs.sh
. "$(dirname "$0")/needs_judge_tools.sh"
base=
if [ "$chaos" = 1 ]; then
    base=${BIKESHARE_CHAOS:-$(((SRANDOM << 20) ^ SRANDOM))}
    [[ $base =~ ^[0-9]{1,18}$ ]] || {
        echo "real_runs.sh: BIKESHARE_CHAOS \"$base\" is not a seed" >&2
        exit 2
    }
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/bikeshare-real-runs.XXXXXX")
trap 'rm -rf "$work"' EXIT
run=0
while read -r n p t s; do
    case $n in '' | '#'*) continue ;; esac
    name=$n-$p-$t-$s
    mkdir "$work/$name"
    for ((k = 1; k <= runs; k++)); do
        run=$((run + 1))
        command=("$bikeshare" "$n" "$p" "$t" "$s")
        [ "$chaos" = 1 ] && command=(env "BIKESHARE_CHAOS=$((base + run))" "${command[@]}")
        echo "${command[*]}" >"$work/$name/run-$k.command"
        if ! timeout 60 "${command[@]}" >"$work/$name/run-$k.txt"; then
            echo "real_runs.sh: ${command[*]} failed or did not end within 60 s" >&2
            exit 1
        fi
        echo "$name/run-$k.txt $n $p $t $s possible" >>"$work/verdicts.txt"
    done
done <"$here/networks.txt"
if ! "$here/verdicts.sh" -j "$jobs" "$model/judge.sh" "$work/verdicts.txt" | tee "$work/result.txt"; then
    mkdir -p kept-traces
    kept=$(mktemp -d "$PWD/kept-traces/real-runs.XXXXXX")
    sed -n 's|^\([^ ]*\)/\(run-[0-9]*\)\.txt (.*|\1 \2|p' "$work/result.txt" |
        while read -r dir file; do
            trace=${dir##*/}/$file
            cp "$dir/$file.txt" "$kept/${trace//\//-}.txt"
            cp "$dir/$file.command" "$kept/${trace//\//-}.command"
        done
    echo "real_runs.sh: the rejected traces and their commands are in $kept" >&2
    exit 1
fi
