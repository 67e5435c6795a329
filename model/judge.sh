#!/bin/bash
# Decides exactly whether some run of the program can print a given trace,
# by an exhaustive SPIN search of the model built with -DTRACE -DJUDGE (see
# trace.pml): each line's step is enabled only while its line is the next
# one of the trace, so the search explores every interleaving that prints a
# prefix of it, and no other.
#
# Usage: model/judge.sh TERMINALS PERSONS TRIPS SLOTS [FILE]
#   The trace is read from FILE, or from standard input without it.
#
# Outcomes:
#   status 0  "possible trace: L lines", then a witness: one schedule that
#             prints the trace, each line between the steps that lead to it
#             (claims, count changes, the values unlocked reads saw, the
#             truck's tests)
#   status 1  "impossible trace: line L": some run prints lines 1 to L - 1,
#             and none of those runs goes on with line L. A line that is no
#             line of the program is impossible where it stands; a trace
#             that stops before the report is impossible at the line after
#             its last; a last line without its newline is not a whole line.
#   status 2  one line on standard error: wrong arguments, sizes beyond the
#             model, an unreadable file, spin or gcc missing, or a search
#             that could not be completed within its limits.
#
# Sizes: TERMINALS 2..4, PERSONS 0..4, TRIPS up to 20, SLOTS 2..8 (see
# sizes.sh); TRIPS 0 or less means no trips, as in the program. The trace is
# read up to 1000 lines.
#
# Environment:
#   BIKESHARE_JUDGE_CACHE  a directory where the compiled search (one per
#                          size) is kept and reused; without it, each call
#                          compiles its own (a few seconds)
#   BIKESHARE_JUDGE_MEMLIM the search's memory limit in MB (default 2048)
#   BIKESHARE_JUDGE_UNREDUCED  when set, searches without the reductions
#                          (trace.pml): the same verdicts, more slowly
#
# pan and its sources are made in a temporary directory (or the cache),
# never in the source tree. No bit-state or hash-compact search is used: a
# verdict is reached only by a complete search.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
me=judge.sh
usage="usage: judge.sh TERMINALS PERSONS TRIPS SLOTS [FILE]"
max_lines=1000
# shellcheck source=sizes.sh
. "$here/sizes.sh"

fail() { sizes_fail "$@"; }

[ $# -eq 4 ] || [ $# -eq 5 ] || fail "expected 4 or 5 arguments, got $# ($usage)"
read_sizes "$1" "$2" "$3" "$4"
need_spin gcc

work=$(mktemp -d "${TMPDIR:-/tmp}/bikeshare-judge.XXXXXX") || fail "cannot make a temporary directory"
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The trace, read once, up to a little more than the longest trace the
# judge reads: every line a run prints is shorter than 256 bytes, so
# nothing the search can reach is cut.
cap=$(((max_lines + 1) * 256))
if [ $# -eq 5 ]; then
    file=$5
    [ -d "$file" ] && fail "cannot read $file: Is a directory"
    if ! err=$({ : <"$file"; } 2>&1); then
        fail "cannot read $file: ${err##*: }"
    fi
    head -c "$cap" <"$file" >"$work/trace.txt" 2>"$work/err" ||
        fail "cannot read $file: $(sed 's/.*: //' "$work/err")"
else
    head -c "$cap" >"$work/trace.txt" 2>"$work/err" ||
        fail "cannot read standard input: $(sed 's/.*: //' "$work/err")"
fi

# The search for this size: compiled once, and kept in the cache if there
# is one. Its name holds the sizes and a checksum of the model's sources.
memlim=${BIKESHARE_JUDGE_MEMLIM:-2048}
defs="-DN=$n -DS=$s -DP=$p -DT=$t -DTRACE -DJUDGE -DMAX_LINES=$max_lines"
cflags="-O2 -w -DSAFETY -DNOCLAIM -DCOLLAPSE -DMEMLIM=$memlim"
# The same search without its reductions (the judge's pruning, the traced
# model's merged lock steps, SPIN's partial-order reduction): slower, and
# for checking that the reductions change no verdict.
if [ -n "${BIKESHARE_JUDGE_UNREDUCED:-}" ]; then
    defs="$defs -DJUDGE_UNREDUCED"
    cflags="$cflags -DNOREDUCE"
fi
sum=$(cat "$here/bikeshare.pml" "$here/trace.pml" "$here/judge_trace.c" |
    { cat; echo "$defs $cflags"; } | cksum | cut -d' ' -f1)
build() { # directory
    mkdir -p "$1"
    cp "$here/bikeshare.pml" "$here/trace.pml" "$here/judge_trace.c" "$1"
    # shellcheck disable=SC2086 # the flags are words on purpose
    (cd "$1" && spin $defs -a bikeshare.pml >spin.out 2>&1 &&
        gcc $cflags -o pan pan.c >gcc.out 2>&1)
}
if [ -n "${BIKESHARE_JUDGE_CACHE:-}" ]; then
    mkdir -p "$BIKESHARE_JUDGE_CACHE" || fail "cannot make the cache $BIKESHARE_JUDGE_CACHE"
    pan_dir="$BIKESHARE_JUDGE_CACHE/pan-$n-$p-$t-$s-$sum"
    if [ ! -x "$pan_dir/pan" ]; then
        # Built aside and renamed into place, so that judges running at once
        # never see half a build.
        fresh=$(mktemp -d "$BIKESHARE_JUDGE_CACHE/building.XXXXXX")
        build "$fresh" || fail "cannot build the search: $(tail -n1 "$fresh"/*.out)"
        mv -T "$fresh" "$pan_dir" 2>/dev/null || rm -rf "$fresh"
    fi
else
    pan_dir="$work/pan"
    build "$pan_dir" || fail "cannot build the search: $(tail -n1 "$pan_dir"/*.out)"
fi

# The search, from the work directory, where pan reads trace.txt and writes
# its trail. Deep enough for the trace; a search cut by the depth limit is
# made again deeper, never taken as a verdict.
lines_read=$(wc -l <"$work/trace.txt")
depth=$((50000 + 200 * lines_read))
# The hash table: 2^hash slots. Long traces can need millions of states; a
# short one is judged in less time than a large table takes to clear.
hash=20
[ "$lines_read" -gt 60 ] && hash=22
[ "$lines_read" -gt 150 ] && hash=24
cd "$work"
while :; do
    "$pan_dir/pan" -E -n -m"$depth" -w"$hash" >pan.out 2>&1 || true
    grep -q "judge: cannot read" pan.out && fail "cannot read the trace's copy in $work"
    if grep -q 'max search depth too small' pan.out && ! grep -q 'assertion violated (tr_next!=tr_lines)' pan.out; then
        [ "$depth" -ge 20000000 ] && fail "the search goes deeper than $depth steps; not judged"
        depth=$((depth * 8))
        continue
    fi
    break
done

total=$(sed -n 's/^judge: lines //p' pan.out)
best=$(sed -n 's/^judge: printed //p' pan.out | tail -n1)
best=${best:-0}
if grep -q 'assertion violated (tr_next!=tr_lines)' pan.out; then
    "$pan_dir/pan" -r -S -w10 >replay.out 2>&1 || true
    # The witness must print the trace itself: a check on the judge.
    sed -n 's/^T //p' replay.out >replayed.txt
    cmp -s replayed.txt trace.txt || fail "internal error: the witness does not print the trace"
    echo "possible trace: $total lines"
    echo "witness: one schedule that prints it, each line after the steps that lead to it"
    awk '/^T / { printf "line %d: %s\n", ++line, substr($0, 3); next }
         /^W / { print "    " substr($0, 3) }' replay.out
    exit 0
fi
if grep -q 'assertion violated' pan.out; then
    fail "internal error: the model broke its own invariant ($(grep -m1 'assertion violated' pan.out))"
fi
grep -qiE 'out of memory|MEMLIM' pan.out && fail "the search needs more than ${memlim} MB; not judged"
grep -q 'errors: 0' pan.out || fail "internal error: pan gave no result: $(tail -n1 pan.out)"

case $total in
"more than "*)
    if [ "$best" -ge "$max_lines" ]; then
        fail "the first $max_lines lines are possible; the judge reads no more than $max_lines lines"
    fi
    ;;
esac
line=$((best + 1))
echo "impossible trace: line $line"
if [ "$best" -ge "${total#more than }" ]; then
    if [ "$best" -eq 0 ]; then
        echo "the trace is empty, but every run prints lines"
    else
        echo "the trace ends after line $best, but every run that prints lines 1 to $best prints more"
    fi
else
    # The line as cat -v shows it, and no longer than any line a run
    # prints: a trace's bytes never reach the terminal as they are.
    text=$(sed -n "${line}p" trace.txt | cat -v | cut -c1-300)
    if [ "$best" -eq 0 ]; then
        echo "no run starts with line 1: $text"
    else
        echo "some run prints lines 1 to $best, but none of them goes on with line $line: $text"
    fi
fi
exit 1
