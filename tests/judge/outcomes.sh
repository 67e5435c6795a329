#!/bin/bash
# Usage: outcomes.sh JUDGE
#
# The judge's outcomes for input a user can give it: each case below is a
# command line and a standard input, with the status and the start of the
# first line (of standard output for 0 and 1, of standard error for 2) the
# judge must give. A bad argument, an unreadable file or bytes that are no
# trace must never give a verdict that is not asked for, nor put raw bytes
# on the terminal. Status 77 (a skip for CTest) when spin or gcc is missing.
set -eu

judge=$1
me=outcomes.sh
. "$(dirname "$0")/needs_judge_tools.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/bikeshare-outcomes.XXXXXX")
trap 'rm -rf "$work"' EXIT

# A whole run of 2 1 1 4, as the program prints it.
cat >"$work/run.txt" <<'TRACE'
(GET) person 0 starts from terminal 1 (2 spokz, 0 persons waiting, semslotsFree_val : 2)
person 0 leaves terminal 1 by bike
truck adds 1 bikes at terminal 1 (2 bikes, 0 persons waiting, 1 left in truck)
(PUT) person 0 arrives at terminal 2 (2 spokz, 0 persons waiting, semBikeFree_val : 2)
person 0 leaves terminal 2 by foot
truck removes 1 bikes at terminal 2 (2 bikes, 0 persons waiting, 2 left in truck)
person 0 stops
TRUCK end loop
***************** CYCLING TERMINATED ***************
Terminal 1 contains 2 bikes
Terminal 2 contains 2 bikes
total number of bikes in town: 4, in depot: 0, in truck: 2, total: 6
TRACE
head -n 8 "$work/run.txt" >"$work/cut.txt"
head -c -1 "$work/run.txt" >"$work/no-newline.txt"
sed '4s/terminal 2/terminal 1/' "$work/run.txt" >"$work/back.txt"
printf 'person 0 stops\033[2J\n' >"$work/escape.txt"
mkdir "$work/dir"

failed=0
# case STATUS "FIRST LINE" STDIN ARGUMENT...
case_() {
    local want_status=$1 want=$2 input=$3 status=0 got
    shift 3
    "$judge" "$@" <"$input" >"$work/out" 2>"$work/err" || status=$?
    if [ "$want_status" = 2 ]; then got=$(head -n1 "$work/err"); else got=$(head -n1 "$work/out"); fi
    case $got in
    "$want"*) [ "$status" = "$want_status" ] || {
        echo "judge.sh $* <${input##*/}: status $status, expected $want_status" >&2
        failed=1
    } ;;
    *)
        echo "judge.sh $* <${input##*/}: got \"$got\" (status $status), expected \"$want\" (status $want_status)" >&2
        failed=1
        ;;
    esac
    if [ "$want_status" = 2 ] && [ -s "$work/out" ]; then
        echo "judge.sh $*: a usage error printed on standard output: $(head -n1 "$work/out")" >&2
        failed=1
    fi
    if grep -q $'\033' "$work/out" "$work/err"; then
        echo "judge.sh $* <${input##*/}: an escape byte of the trace reached the output" >&2
        failed=1
    fi
}

case_ 0 "possible trace: 12 lines" "$work/run.txt" 2 1 1 4
case_ 0 "possible trace: 12 lines" /dev/null 2 1 1 4 "$work/run.txt"
case_ 1 "impossible trace: line 4" "$work/back.txt" 2 1 1 4
case_ 1 "impossible trace: line 9" "$work/cut.txt" 2 1 1 4
case_ 1 "impossible trace: line 12" "$work/no-newline.txt" 2 1 1 4
case_ 1 "impossible trace: line 1" /dev/null 2 1 1 4
case_ 1 "impossible trace: line 1" "$work/escape.txt" 2 1 1 4
# The same run judged for 5 slots, where terminal 1 starts with 3 bikes,
# too few for the truck to remove one.
case_ 1 "impossible trace: line 1" "$work/run.txt" 2 1 1 5
case_ 2 "judge.sh: expected 4 or 5 arguments, got 3" /dev/null 2 1 1
case_ 2 "judge.sh: expected 4 or 5 arguments, got 6" /dev/null 2 1 1 4 a b
case_ 2 "judge.sh: TERMINALS is 5, too large" /dev/null 5 1 1 4
case_ 2 "judge.sh: TERMINALS is 1; it must be at least 2" /dev/null 1 1 1 4
case_ 2 "judge.sh: PERSONS is 5, too large" /dev/null 2 5 1 4
case_ 2 "judge.sh: PERSONS is -1; it must be at least 0" /dev/null 2 -1 1 4
case_ 2 "judge.sh: TRIPS is 21, too large" /dev/null 2 1 21 4
case_ 2 "judge.sh: SLOTS is 9, too large" /dev/null 2 1 1 9
case_ 2 "judge.sh: SLOTS is 1; it must be at least 2" /dev/null 2 1 1 1
case_ 2 'judge.sh: TERMINALS "2x" is not a decimal number' /dev/null 2x 1 1 4
case_ 2 'judge.sh: SLOTS "" is not a decimal number' /dev/null 2 1 1 ""
case_ 2 "judge.sh: cannot read $work/none.txt: No such file or directory" /dev/null 2 1 1 4 "$work/none.txt"
case_ 2 "judge.sh: cannot read $work/dir: Is a directory" /dev/null 2 1 1 4 "$work/dir"
exit $failed
