#!/bin/bash
# Usage: real_runs.sh [-j JOBS] [--networks FILE] MODEL_DIR RUNS BIKESHARE...
#
# Runs each program BIKESHARE RUNS times on each network of FILE (one
# "TERMINALS PERSONS TRIPS SLOTS" a line; real_networks.txt here by
# default), each run under a deadline, and has the judge (MODEL_DIR/judge.sh)
# decide every trace: a real run printed it, so each must be possible. A
# BIKESHARE given as chaos:PATH is a chaos build, and each of its runs gets
# a seed of its own in BIKESHARE_CHAOS: the base plus the run's number, the
# base being this script's own BIKESHARE_CHAOS when set and drawn afresh
# otherwise. The programs are arguments so that builds with other timing
# run the same test. JOBS runs and judgements go at once (default 2).
#
# Prints one line per network and program: the traces, how many the judge
# found possible and impossible, and how many it could not judge (longer
# than it reads, or past its limits), then the totals. A trace that is not
# possible, or a run that failed, is kept in kept-traces/ under the working
# directory with the command that printed it.
#
# Status 0 when every trace is possible, 1 otherwise, 2 on wrong arguments.
# The compiled searches are kept in BIKESHARE_JUDGE_CACHE, or in a cache of
# this run's own without it.
set -euo pipefail

me=real_runs.sh
usage="usage: real_runs.sh [-j JOBS] [--networks FILE] MODEL_DIR RUNS BIKESHARE..."
here=$(cd "$(dirname "$0")" && pwd)
jobs=2
networks=$here/real_networks.txt
bad() {
    echo "$me: $*" >&2
    exit 2
}
while [ $# -gt 0 ]; do
    case $1 in
    -j)
        [[ ${2:-} =~ ^[1-9][0-9]{0,2}$ ]] || bad "-j needs a number of jobs ($usage)"
        jobs=$2
        shift 2
        ;;
    --networks)
        [ -r "${2:-}" ] || bad "cannot read the networks file \"${2:-}\" ($usage)"
        networks=$2
        shift 2
        ;;
    *) break ;;
    esac
done
[ $# -ge 3 ] || bad "expected MODEL_DIR, RUNS and at least one program, got $# arguments ($usage)"
model=$1
runs=$2
shift 2
[ -x "$model/judge.sh" ] || bad "no judge in $model"
[[ $runs =~ ^[1-9][0-9]{0,4}$ ]] || bad "RUNS \"$runs\" is not a number of runs"
. "$here/needs_judge_tools.sh"
programs=()
for program in "$@"; do
    [ -x "${program#chaos:}" ] || bad "cannot run ${program#chaos:}"
    programs+=("$program")
done
base=${BIKESHARE_CHAOS:-$(((SRANDOM << 20) ^ SRANDOM))}
[[ $base =~ ^[0-9]{1,18}$ ]] || bad "BIKESHARE_CHAOS \"$base\" is not a seed"

work=$(mktemp -d "${TMPDIR:-/tmp}/bikeshare-real-runs.XXXXXX")
trap 'rm -rf "$work"' EXIT
export BIKESHARE_JUDGE_CACHE=${BIKESHARE_JUDGE_CACHE:-$work/cache}
mkdir "$work/runs" "$work/outcomes"

# One run, judged: its outcome in $work/outcomes/NUMBER, as
# "NETWORK BUILD OUTCOME", the outcome being possible, impossible,
# unjudged or failed.
judge_run() { # number program n p t s
    local number=$1 program=$2 n=$3 p=$4 t=$5 s=$6 build=plain first status=0
    local trace=$work/runs/$number.txt command=("${program#chaos:}" "$n" "$p" "$t" "$s")
    if [ "${program:0:6}" = chaos: ]; then
        build=chaos
        command=(env "BIKESHARE_CHAOS=$((base + number))" "${command[@]}")
    fi
    echo "${command[*]}" >"$work/runs/$number.command"
    if ! timeout 60 "${command[@]}" >"$trace" 2>"$work/runs/$number.err"; then
        echo "$n-$p-$t-$s $build failed" >"$work/outcomes/$number"
        return
    fi
    first=$(timeout 600 "$model/judge.sh" "$n" "$p" "$t" "$s" "$trace" 2>&1 | head -n1) || status=$?
    echo "$first" >"$work/runs/$number.verdict"
    case $first in
    "possible trace:"*) echo "$n-$p-$t-$s $build possible" ;;
    "impossible trace:"*) echo "$n-$p-$t-$s $build impossible" ;;
    *) echo "$n-$p-$t-$s $build unjudged" ;;
    esac >"$work/outcomes/$number"
    [ "${first:0:16}" = "possible trace: " ] && rm -f "$trace" "$work/runs/$number".*
    return 0
}

number=0
names=()
while read -r n p t s rest; do
    case $n in '' | '#'*) continue ;; esac
    names+=("$n-$p-$t-$s")
    for program in "${programs[@]}"; do
        for ((k = 1; k <= runs; k++)); do
            number=$((number + 1))
            while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
                wait -n || true
            done
            judge_run "$number" "$program" "$n" "$p" "$t" "$s" &
        done
    done
done <"$networks"
wait
[ "$number" -gt 0 ] || bad "$networks lists no network"

# The table: one line per network and build, then the totals.
printf '%-10s %-6s %7s %9s %11s %9s %7s\n' network build traces possible impossible unjudged failed
for name in "${names[@]}"; do
    for build in plain chaos; do
        cat "$work/outcomes/"* | awk -v name="$name" -v build="$build" '
            $1 == name && $2 == build { all++; got[$3]++ }
            END {
                label = name
                gsub("-", " ", label)
                if (all)
                    printf "%-10s %-6s %7d %9d %11d %9d %7d\n", label, build, all,
                        got["possible"], got["impossible"], got["unjudged"], got["failed"]
            }'
    done
done
cat "$work/outcomes/"* | awk '
    { all++; got[$3]++; builds[$2] = 1; nets[$1] = 1 }
    END {
        for (b in builds) nb++
        for (x in nets) nn++
        printf "%-17s %7d %9d %11d %9d %7d\n", "all", all, got["possible"], got["impossible"],
            got["unjudged"], got["failed"]
        printf "%d real traces of %d networks, from %d build%s: %d possible, %d impossible, %d not judged, %d runs failed\n",
            all, nn, nb, (nb > 1 ? "s" : ""), got["possible"], got["impossible"], got["unjudged"], got["failed"]
    }'

bad_runs=$(grep -lv ' possible$' "$work/outcomes/"* || true)
[ -z "$bad_runs" ] && exit 0
mkdir -p kept-traces
kept=$(mktemp -d "$PWD/kept-traces/real-runs.XXXXXX")
for outcome in $bad_runs; do
    k=${outcome##*/}
    cp "$work/runs/$k".* "$kept/" 2>/dev/null || true
    echo "$me: $(cat "$work/runs/$k.command"): $(cut -d' ' -f3 "$outcome")$(
        [ -s "$work/runs/$k.verdict" ] && echo " ($(cat "$work/runs/$k.verdict"))")" >&2
done
echo "$me: the traces that are not possible, and their commands, are in $kept" >&2
exit 1
