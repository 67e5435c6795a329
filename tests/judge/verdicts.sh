#!/bin/bash
# Usage: verdicts.sh JUDGE DIR [JOBS]
#
# Runs the judge JUDGE (model/judge.sh) on every trace listed in
# DIR/verdicts.txt and fails unless it gives each the verdict recorded
# there. A line of the manifest is
#   FILE TERMINALS PERSONS TRIPS SLOTS possible
#   FILE TERMINALS PERSONS TRIPS SLOTS impossible LINE
# with FILE relative to DIR; blank lines and lines starting with # are
# skipped. JOBS traces are judged at once (default 2), each under a
# deadline. Prints one line per trace that gets another verdict, then a
# count.
set -eu

judge=$1
dir=$2
jobs=${3:-2}
manifest="$dir/verdicts.txt"
[ -r "$manifest" ] || {
    echo "verdicts.sh: cannot read $manifest" >&2
    exit 1
}
out=$(mktemp -d "${TMPDIR:-/tmp}/bikeshare-verdicts.XXXXXX")
trap 'rm -rf "$out"' EXIT

# One manifest line: judged, and the outcome in $out/<line number>.
check() { # number file n p t s verdict [line]
    number=$1 file=$2 n=$3 p=$4 t=$5 s=$6 want=$7
    [ "$want" = impossible ] && want="impossible trace: line $8"
    [ "$want" = possible ] && want="possible trace:"
    got=$(timeout 300 "$judge" "$n" "$p" "$t" "$s" "$dir/$file" 2>&1 | head -n1) || true
    case $got in
    "$want"*) echo ok >"$out/$number" ;;
    *) echo "$file ($n $p $t $s): expected \"$want\", got \"$got\"" >"$out/$number" ;;
    esac
}

number=0
while read -r file n p t s verdict line; do
    case $file in '' | '#'*) continue ;; esac
    number=$((number + 1))
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do
        wait -n || true
    done
    check "$number" "$file" "$n" "$p" "$t" "$s" "$verdict" "${line:-}" &
done <"$manifest"
wait

[ "$number" -gt 0 ] || {
    echo "verdicts.sh: $manifest lists no trace" >&2
    exit 1
}
bad=$(cat "$out"/* | grep -vc '^ok$' || true)
cat "$out"/* | grep -v '^ok$' || true
echo "$((number - bad)) of $number traces got their recorded verdict"
[ "$bad" -eq 0 ]
