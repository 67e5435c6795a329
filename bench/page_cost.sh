#!/bin/sh
# What --html costs the checker, and how large the page is, on a real trace.
#
#   bench/page_cost.sh BIKESHARE CHECK [BASE_CHECK] [T P N S] [ROUNDS]
#
# Runs BIKESHARE T P N S once (default 10 200 20 10) for a trace, then for
# ROUNDS rounds (default 11) times, in turn: CHECK on the trace, CHECK
# --html to a file (which it puts on disk before renaming it into place),
# CHECK --html /dev/null (the page made and written, no disk), and
# BASE_CHECK on it when given (another build, such as the
# one before a change: pass "-" to leave it out). The runs alternate so
# that the machine's load falls on all alike. It prints the median of each
# in milliseconds, --html's cost as a ratio to the check alone, CHECK's
# speed as a ratio to BASE_CHECK's, and the page's size in bytes.
set -eu
[ $# -ge 2 ] || { echo "usage: $0 BIKESHARE CHECK [BASE_CHECK] [T P N S] [ROUNDS]" >&2; exit 2; }
bikeshare=$1 check=$2
base=${3:--}
if [ $# -ge 7 ]; then set -- "$4" "$5" "$6" "$7" "${8:-11}"; else set -- 10 200 20 10 "${4:-11}"; fi
args="$1 $2 $3 $4" rounds=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2086
"$bikeshare" $args >"$work/trace"
lines=$(wc -l <"$work/trace")

# Microseconds that running "$@" takes, its output dropped.
ms() {
    t0=$(date +%s%N)
    "$@" >/dev/null
    t1=$(date +%s%N)
    echo $(((t1 - t0) / 1000))
}
in_ms() { awk -v u="$1" 'BEGIN { printf "%.1f", u / 1000 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: >"$work/plain" ; : >"$work/html" ; : >"$work/null" ; : >"$work/base"
i=0
while [ "$i" -lt "$rounds" ]; do
    # shellcheck disable=SC2086
    ms "$check" $args "$work/trace" >>"$work/plain"
    # shellcheck disable=SC2086
    ms "$check" --html "$work/page.html" $args "$work/trace" >>"$work/html"
    # shellcheck disable=SC2086
    ms "$check" --html /dev/null $args "$work/trace" >>"$work/null"
    if [ "$base" != - ]; then
        # shellcheck disable=SC2086
        ms "$base" $args "$work/trace" >>"$work/base"
    fi
    i=$((i + 1))
done
plain=$(median <"$work/plain")
html=$(median <"$work/html")
null=$(median <"$work/null")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b ? a / b : 0 }'; }
echo "trace: bikeshare $args, $lines lines; medians of $rounds rounds"
echo "check alone:    $(in_ms "$plain") ms"
echo "check --html:   $(in_ms "$html") ms ($(ratio "$html" "$plain")x the check alone), to a file"
echo "                $(in_ms "$null") ms ($(ratio "$null" "$plain")x), to /dev/null"
if [ "$base" != - ]; then
    b=$(median <"$work/base")
    echo "base check:     $(in_ms "$b") ms (the check alone is $(ratio "$plain" "$b")x it)"
fi
echo "page:           $(wc -c <"$work/page.html") bytes"
