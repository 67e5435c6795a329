#!/bin/bash
# Usage: almost_runs.sh JUDGE CHECK MANIFEST...
#
# For every trace a manifest (tests/checker/traces/verdicts.txt) calls
# impossible, the judge's almost-run against the checker's (--explain):
# - the judge's run prints lines 1 to L - 1 of the trace, L being its line;
# - the lines it says a run that printed them could print as line L are
#   the ones the checker's exact search says, neither more nor fewer; in
#   the report, where the checker shows the report that follows TRUCK end
#   loop instead, one line of that report.
# The two are independent: a SPIN search of the model, unreduced, and the
# checker's own search of its model of the program. Fails, saying so, when
# spin or gcc is missing.
set -eu

judge=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
check=$2
shift 2
me=almost_runs.sh
. "$(dirname "$0")/needs_judge_tools.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/bikeshare-almost.XXXXXX")
trap 'rm -rf "$work"' EXIT

failed=0 cases=0
# The lines listed after a "could print as line L:" heading, sorted.
could() { # file
    awk '/could print as line [0-9]+:$/ { on = 1; next }
         on && /^    / { print substr($0, 5); next }
         { on = 0 }' "$1" | LC_ALL=C sort
}
for manifest in "$@"; do
    dir=$(dirname "$manifest")
    while read -r file n p t s verdict line; do
        case $file in '' | '#'*) continue ;; esac
        [ "$verdict" = impossible ] || continue
        trace="$dir/$file"
        cases=$((cases + 1))
        status=0
        "$judge" "$n" "$p" "$t" "$s" "$trace" >"$work/judge.out" 2>"$work/judge.err" || status=$?
        if [ "$status" != 1 ]; then
            echo "FAIL: $file: the judge gave status $status: $(head -n1 "$work/judge.err")"
            failed=1
            continue
        fi
        "$check" --explain "$n" "$p" "$t" "$s" "$trace" >"$work/check.out" 2>&1 || true
        sed -n 's/^line [0-9]*: //p' "$work/judge.out" >"$work/printed.txt"
        if ! head -n $((line - 1)) "$trace" | cmp -s - "$work/printed.txt"; then
            echo "FAIL: $file: the judge's almost-run does not print lines 1 to $((line - 1))"
            failed=1
        fi
        could "$work/judge.out" >"$work/judge.could"
        could "$work/check.out" >"$work/check.could"
        awk '/the driver prints:$/ { on = 1; next } on && /^    / { print substr($0, 5) }' \
            "$work/check.out" >"$work/check.report"
        if [ -s "$work/check.report" ]; then
            if [ "$(wc -l <"$work/judge.could")" != 1 ] ||
                ! grep -qxF -f "$work/judge.could" "$work/check.report"; then
                echo "FAIL: $file: at line $line, in the report, the judge's lines are not one of the report's:"
                sed 's/^/    /' "$work/judge.could"
                failed=1
            else
                echo "ok: $file: line $line, in the report: $(cat "$work/judge.could")"
            fi
        elif ! cmp -s "$work/judge.could" "$work/check.could"; then
            echo "FAIL: $file: at line $line the judge and the checker differ on what a run could print:"
            diff "$work/judge.could" "$work/check.could" | sed 's/^/    /'
            failed=1
        elif [ ! -s "$work/judge.could" ] && ! grep -q "^no run prints a line" "$work/judge.out"; then
            echo "FAIL: $file: the judge lists no line a run could print, and does not say so"
            failed=1
        else
            echo "ok: $file: line $line, $(wc -l <"$work/judge.could") lines a run could print instead"
        fi
    done <"$manifest"
done
[ "$cases" -gt 0 ] || {
    echo "FAIL: no impossible trace in $*"
    exit 1
}
exit "$failed"
