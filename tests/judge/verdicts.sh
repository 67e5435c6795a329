#!/bin/bash
# Usage: verdicts.sh [-j JOBS] JUDGE MANIFEST...
#
# Runs the judge JUDGE (model/judge.sh) on every trace listed in each
# MANIFEST and fails unless it gives each the verdict recorded there. A
# line of a manifest is
#   FILE TERMINALS PERSONS TRIPS SLOTS possible
#   FILE TERMINALS PERSONS TRIPS SLOTS impossible LINE
# with FILE relative to the manifest's directory; blank lines and lines
# starting with # are skipped. The checker's fixture test reads the same
# manifests. JOBS traces are judged at once (default 2), each under a
# deadline. A trace of a network larger than the model covers (the judge
# refuses its size) is left to the checker's own fixture test and counted
# apart. Prints one line per trace that gets another verdict, then a
# count.
#
# Status 0 when every trace got its verdict, 1 otherwise (spin or gcc
# missing, so that the judge cannot run at all, included).
set -eu

jobs=2
if [ "${1:-}" = -j ]; then
    jobs=$2
    shift 2
fi
[ $# -ge 2 ] || {
    echo "usage: verdicts.sh [-j JOBS] JUDGE MANIFEST..." >&2
    exit 2
}
judge=$1
shift
me=verdicts.sh
. "$(dirname "$0")/needs_judge_tools.sh"
out=$(mktemp -d "${TMPDIR:-/tmp}/bikeshare-verdicts.XXXXXX")
trap 'rm -rf "$out"' EXIT

# One manifest line: judged, and the outcome in $out/<number>.
check() { # number path n p t s verdict [line]
    local number=$1 path=$2 n=$3 p=$4 t=$5 s=$6 want=$7 got
    [ "$want" = impossible ] && want="impossible trace: line $8"
    [ "$want" = possible ] && want="possible trace:"
    got=$(timeout 300 "$judge" "$n" "$p" "$t" "$s" "$path" 2>&1 | head -n1) || true
    case $got in
    "$want"*) echo ok >"$out/$number" ;;
    "judge.sh: "*", too large: "*) echo beyond >"$out/$number" ;;
    *) echo "$path ($n $p $t $s): expected \"$want\", got \"${got:-nothing (timed out?)}\"" >"$out/$number" ;;
    esac
}

number=0
for manifest in "$@"; do
    [ -r "$manifest" ] || {
        echo "verdicts.sh: cannot read $manifest" >&2
        exit 1
    }
    dir=$(dirname "$manifest")
    while read -r file n p t s verdict line; do
        case $file in '' | '#'*) continue ;; esac
        case $verdict in
        possible) ;;
        impossible) [[ $line =~ ^[1-9][0-9]*$ ]] || {
            echo "verdicts.sh: $manifest: $file: impossible needs a line number" >&2
            exit 1
        } ;;
        *)
            echo "verdicts.sh: $manifest: $file: verdict \"$verdict\" is neither possible nor impossible" >&2
            exit 1
            ;;
        esac
        number=$((number + 1))
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
            wait -n || true
        done
        check "$number" "$dir/$file" "$n" "$p" "$t" "$s" "$verdict" "$line" &
    done <"$manifest"
done
wait

[ "$number" -gt 0 ] || {
    echo "verdicts.sh: the manifests list no trace" >&2
    exit 1
}
beyond=$(cat "$out"/* | grep -c '^beyond$' || true)
bad=$(cat "$out"/* | grep -v '^beyond$' | grep -vc '^ok$' || true)
cat "$out"/* | grep -v '^ok$' | grep -v '^beyond$' || true
judged=$((number - beyond))
echo "$((judged - bad)) of $judged traces got their recorded verdict" \
    "($beyond more are of networks larger than the model)"
[ "$judged" -gt 0 ] && [ "$bad" -eq 0 ]
