#!/bin/bash
# Decides exactly whether some schedule of the program's threads, with some
# values of its random draws, prints a given trace, by an exhaustive SPIN
# search of the model built with -DTRACE -DJUDGE (see trace.pml): each
# line's step is enabled only while its line is the next one of the trace,
# so the search explores every interleaving that prints a prefix of it, and
# no other. The draws (start terminals, destinations) are free choices of
# the model, where the program's generator, seeded with 0, gives the k-th
# draw of a run a fixed value: "impossible" holds for the program as it
# is, "possible" says that some schedule prints the trace with the draws
# of the witness, which no schedule of the seeded program may hand out
# (docs/model-checking.md, "What the judge decides", shows a 2 1 1 2 trace
# of each kind).
#
# Usage: model/judge.sh [--schedule OUT] TERMINALS PERSONS TRIPS SLOTS [FILE]
#   The trace is read from FILE, or from standard input without it.
#   Options come before the numbers; "--" ends them.
#   --schedule OUT  for a possible trace, also writes its witness as a
#             replay file for the real program (model/witness_schedule.py):
#             BIKESHARE_SCHEDULE=replay:OUT on a chaos build of bikeshare,
#             with the same numbers, prints the trace byte for byte. OUT is
#             written whole or not at all (a file beside it, renamed over
#             it), and only for a possible trace.
#
# Outcomes:
#   status 0  "possible trace: L lines", then a witness: one schedule, with
#             the draws it makes, that prints the trace, each line between
#             the steps that lead to it (claims, count changes, the values
#             unlocked reads saw, the destinations drawn, the truck's tests)
#   status 1  "impossible trace: line L": some run prints lines 1 to L - 1,
#             and none of those runs goes on with line L. A line that is no
#             line of the program is impossible where it stands; a trace
#             that stops before the report is impossible at the line after
#             its last; a last line without its newline is not a whole line.
#             A line then says why; then the almost-run: one run that
#             prints lines 1 to L - 1, step by step as the witness is, and
#             every line a run that printed them could print as line L
#             ("a run that prints lines 1 to L - 1 could print as line L:",
#             one line each, indented, sorted), as bikeshare-check
#             --explain shows them.
#   status 2  one line on standard error and nothing on standard output:
#             wrong arguments or settings, sizes beyond the model, an
#             unreadable file, spin or gcc missing or failing, a search that
#             could not be completed within its limits, or a verdict that
#             could not be written.
#   128 + N   stopped by signal N (SIGHUP, SIGINT, SIGTERM, or SIGPIPE when
#             the reader of standard output has gone): what the judge
#             started is killed, what it made removed, and nothing printed.
#
# Sizes: TERMINALS 2..4, PERSONS 0..4, TRIPS up to 20, SLOTS 2..8 (see
# sizes.sh); TRIPS 0 or less means no trips, as in the program. The trace is
# read up to 1000 lines.
#
# Environment, each checked before the judge makes anything (a bad value:
# one line on standard error, status 2):
#   BIKESHARE_JUDGE_CACHE  a directory where the compiled search (one per
#                          size) is kept and reused; without it, each call
#                          compiles its own (a few seconds). The judge makes
#                          it (mode 700) when it does not exist; one that
#                          exists must be owned: a directory (a symbolic
#                          link to one is followed) belonging to the user
#                          who runs the judge and writable by no other user,
#                          since the judge runs the programs kept there.
#   BIKESHARE_JUDGE_MEMLIM the search's memory limit in MB, a whole number
#                          from 64 to 1048576 (default 2048)
#   BIKESHARE_JUDGE_UNREDUCED  1 searches without the reductions
#                          (trace.pml): the same verdicts, more slowly;
#                          empty or unset, with them
#   BIKESHARE_JUDGE_ALMOST 0 leaves out the almost-run of an impossible
#                          trace (below), which costs a second search: the
#                          verdict's two lines only, as scripts that read
#                          no more need; empty or unset, with it
#   TMPDIR                 where the work directory is made (default /tmp);
#                          it must have 64 MB free, and so must a file-size
#                          limit (ulimit -f) allow
#   Whatever fails where no check expects it (a disk that fills meanwhile)
#   is one line too: the judge's standard error carries nothing else.
#   Empty is the same as unset for each of them.
#
# pan and its sources are made in a temporary directory (or the cache, in a
# directory of their own renamed into place once complete), never in the
# source tree. spin, gcc and pan run in process groups of their own, each
# waited for in the background, so that a signal is acted on at once. No
# bit-state or hash-compact search is used: a verdict is reached only by a
# complete search.
set -eEu

here=$(cd "$(dirname "$0")" && pwd)
me=judge.sh
usage="usage: judge.sh [--schedule OUT] TERMINALS PERSONS TRIPS SLOTS [FILE]"
max_lines=1000
memlim_low=64
memlim_high=1048576
# shellcheck source=sizes.sh
. "$here/sizes.sh"

# What the judge has made and started, undone on every exit: the work
# directory, a build in the cache not yet renamed into place, and the one
# command running (with its process group when it has one).
work=
fresh=
schedule_out=
schedule_new=
child=
child_group=0

stop_child() {
    [ -n "$child" ] || return 0
    local target=$child
    [ "$child_group" = 1 ] && target=-$child
    kill -TERM -- "$target" 2>/dev/null || true
    wait "$child" 2>/dev/null || true
    # The rest of its group (cc1 under gcc, cpp under spin) ends with it;
    # whatever ignores the signal is killed.
    if [ "$child_group" = 1 ]; then
        local tries
        for ((tries = 0; tries < 40; tries++)); do
            kill -0 -- "$target" 2>/dev/null || break
            sleep 0.05
        done
        kill -KILL -- "$target" 2>/dev/null || true
    fi
    child=
}
clean_up() {
    stop_child
    [ -z "$fresh" ] || rm -rf -- "$fresh"
    [ -z "$work" ] || rm -rf -- "$work"
    [ -z "$schedule_new" ] || rm -f -- "$schedule_new"
    fresh=
    work=
    schedule_new=
}
on_signal() { # signal number
    trap '' HUP INT TERM PIPE
    clean_up
    trap - EXIT
    exit $((128 + $1))
}
trap clean_up EXIT
trap 'on_signal 1' HUP
trap 'on_signal 2' INT
trap 'on_signal 13' PIPE
trap 'on_signal 15' TERM
# A file-size limit (ulimit -f) makes a write fail, said as any failure is,
# rather than killing the judge, or a tool it runs, with nothing cleaned.
trap '' XFSZ

# Standard error is kept on fd 3 for the judge's one line, and nothing else
# reaches it: a tool's own messages go to files, or nowhere.
exec 3>&2 || exec 3>/dev/null
exec 2>/dev/null
fail() {
    clean_up
    echo "$me: $*" >&3
    exit 2
}
sizes_fail() { fail "$@"; }
# A command that fails where no check expects it is one line too (in a
# subshell, the shell that waits for it says it).
on_error() { # line
    [ "$BASH_SUBSHELL" -eq 0 ] || exit 2
    fail "internal error: a command failed at line $1 of judge.sh"
}
trap 'on_error $LINENO' ERR

# Runs a command in the background and waits for it, so that a signal is
# acted on at once (bash runs a trap only after a foreground command ends).
# run_grouped gives the command a process group of its own, which a signal
# then stops whole; run_here keeps it in the judge's group, as a command
# reading standard input must be (from a terminal, a background group would
# be stopped), and passes it standard input. Both return its status.
run_grouped() { # command...
    set -m
    "$@" &
    child=$!
    child_group=1
    set +m
    local status=0
    wait "$child" 2>/dev/null || status=$?
    child=
    return "$status"
}
run_here() { # command...
    "$@" <&0 &
    child=$!
    child_group=0
    local status=0
    wait "$child" 2>/dev/null || status=$?
    child=
    return "$status"
}
# The reason at the end of a tool's message ("...: No such file or
# directory"), as one line of at most 200 bytes, from the text or from the
# file it wrote its standard error to.
reason_of() { # text
    local text
    text=$(printf '%s' "$1" | tail -n1)
    text=${text##*: }
    one_line "${text:-no reason given}"
}
reason_in() { # file
    reason_of "$(cat -- "$1" 2>/dev/null)"
}
# A text as one line of at most 200 bytes, without control bytes.
one_line() { # text
    printf '%s' "$1" | tr -d '\000-\037' | cut -c1-200
}
# Runs a command in the given directory: for run_grouped, which forks.
in_dir() { # directory command...
    cd "$1" || exit 126
    shift
    exec "$@"
}

# Options: they come before the numbers.
while [ $# -gt 0 ]; do
    case $1 in
    --schedule)
        [ $# -ge 2 ] && [ -n "$2" ] || fail "--schedule needs a file to write ($usage)"
        schedule_out=$2
        shift 2
        ;;
    --schedule=*)
        schedule_out=${1#--schedule=}
        [ -n "$schedule_out" ] || fail "--schedule needs a file to write ($usage)"
        shift
        ;;
    --)
        shift
        break
        ;;
    --*) fail "unknown option \"$1\" ($usage)" ;;
    *) break ;;
    esac
done
[ $# -eq 4 ] || [ $# -eq 5 ] || fail "expected 4 or 5 arguments, got $# ($usage)"
read_sizes "$1" "$2" "$3" "$4"

# The replay file's place, checked before any search: a file beside it is
# renamed over it once whole, so its directory must take a new file.
if [ -n "$schedule_out" ]; then
    # The search runs in its work directory: the path is made absolute here.
    case $schedule_out in
    /*) ;;
    *) schedule_out=$PWD/$schedule_out ;;
    esac
    [ -d "$schedule_out" ] && fail "cannot write the schedule to $schedule_out: it is a directory"
    schedule_dir=$(dirname -- "$schedule_out")
    [ -d "$schedule_dir" ] || fail "cannot write the schedule to $schedule_out: no directory $schedule_dir"
    [ -w "$schedule_dir" ] || fail "cannot write the schedule to $schedule_out: $schedule_dir is not writable"
    command -v python3 >/dev/null 2>&1 ||
        fail "'python3' is not installed; tests/install-tools.sh installs it (Debian package python3)"
fi

# ---- the settings ----
memlim=${BIKESHARE_JUDGE_MEMLIM:-2048}
if ! [[ $memlim =~ ^[0-9]{1,7}$ ]] || [ $((10#$memlim)) -lt $memlim_low ] ||
    [ $((10#$memlim)) -gt $memlim_high ]; then
    fail "BIKESHARE_JUDGE_MEMLIM \"$(one_line "$memlim")\"" \
        "is not a memory limit: it must be a whole number of MB from $memlim_low to $memlim_high"
fi
memlim=$((10#$memlim))
unreduced=${BIKESHARE_JUDGE_UNREDUCED:-}
case $unreduced in
'' | 1) ;;
*) fail "BIKESHARE_JUDGE_UNREDUCED \"$(one_line "$unreduced")\"" \
    "must be 1 (search without the reductions) or empty" ;;
esac
almost=${BIKESHARE_JUDGE_ALMOST:-}
case $almost in
'' | 0) ;;
*) fail "BIKESHARE_JUDGE_ALMOST \"$(one_line "$almost")\"" \
    "must be 0 (no almost-run) or empty" ;;
esac
tmp=${TMPDIR:-/tmp}
[ -d "$tmp" ] || fail "TMPDIR $tmp is not a directory"
# Room for the trace's copy, the search's output and trail, the witness, and
# gcc's temporary files: a few MB, so 64 MB leaves a margin.
free_kb=$(df -Pk -- "$tmp" | awk 'NR == 2 { print $4 }') || free_kb=
if [[ $free_kb =~ ^[0-9]+$ ]] && [ "$free_kb" -lt 65536 ]; then
    fail "TMPDIR $tmp has $free_kb KB free; the judge needs 64 MB there"
fi
file_limit=$(ulimit -f) # in KB
if [ "$file_limit" != unlimited ] && [ "$file_limit" -lt 65536 ]; then
    fail "the file-size limit (ulimit -f) is $file_limit KB; the judge needs 64 MB for its files"
fi
# Said after a failure that a full TMPDIR would explain.
if_full() {
    local kb
    kb=$(df -Pk -- "$tmp" | awk 'NR == 2 { print $4 }') || return 0
    if [[ $kb =~ ^[0-9]+$ ]] && [ "$kb" -lt 1024 ]; then
        echo " (TMPDIR $tmp is full: $kb KB free)"
    fi
}
cache=${BIKESHARE_JUDGE_CACHE:-}
if [ -n "$cache" ]; then
    # Absolute, since the search runs from the work directory.
    [ "${cache:0:1}" = / ] || cache=$PWD/$cache
    if [ ! -e "$cache" ] && [ ! -L "$cache" ]; then
        said=$(mkdir -p -m 700 -- "$cache" 2>&1) || fail "cannot make the cache $cache: $(reason_of "$said")"
    fi
    [ -d "$cache" ] || fail "BIKESHARE_JUDGE_CACHE $cache is not a directory"
    owner=$(stat -L -c %u -- "$cache") || fail "cannot read the cache $cache"
    [ "$owner" = "$(id -u)" ] ||
        fail "BIKESHARE_JUDGE_CACHE $cache belongs to user $owner, not to user $(id -u)," \
            "who runs the judge and the programs kept there"
    mode=$(stat -L -c %a -- "$cache") || fail "cannot read the cache $cache"
    (((8#$mode & 8#022) == 0)) ||
        fail "BIKESHARE_JUDGE_CACHE $cache is writable by other users (mode $mode);" \
            "the judge runs the programs kept there"
fi
need_spin gcc

said=$(mktemp -d "$tmp/bikeshare-judge.XXXXXX" 2>&1) ||
    fail "cannot make a temporary directory in $tmp: $(reason_of "$said")"
work=$said
# spin and gcc put their own temporary files here too, so that a signal
# leaves none of them behind.
mkdir "$work/tmp" || fail "cannot write in the work directory $work"

# The trace, read once, up to a little more than the longest trace the
# judge reads: every line a run prints is shorter than 256 bytes, so
# nothing the search can reach is cut.
cap=$(((max_lines + 1) * 256))
source_name="standard input"
[ $# -eq 5 ] && source_name=$5
if ! if [ $# -eq 5 ]; then
    run_here head -c "$cap" -- "$5" >"$work/trace.txt" 2>"$work/err"
else
    run_here head -c "$cap" >"$work/trace.txt" 2>"$work/err"
fi; then
    if grep -qE "error writing|write error" "$work/err"; then
        fail "cannot copy the trace into the work directory $work: $(reason_in "$work/err")"
    fi
    fail "cannot read $source_name: $(reason_in "$work/err")"
fi

# The search for this size: compiled once, and kept in the cache if there
# is one. Its name holds the sizes and a checksum of the model's sources.
defs="-DN=$n -DS=$s -DP=$p -DT=$t -DTRACE -DJUDGE -DMAX_LINES=$max_lines"
cflags="-O2 -w -DSAFETY -DNOCLAIM -DCOLLAPSE -DMEMLIM=$memlim"
# The same search without its reductions (the judge's pruning, the traced
# model's merged lock steps, SPIN's partial-order reduction): slower, and
# for checking that the reductions change no verdict.
if [ "$unreduced" = 1 ]; then
    defs="$defs -DJUDGE_UNREDUCED"
    cflags="$cflags -DNOREDUCE"
fi
sources=("$here/bikeshare.pml" "$here/trace.pml" "$here/judge_trace.c")
for source in "${sources[@]}"; do
    [ -r "$source" ] || fail "cannot read the model's source $source"
done
# Builds the search in a directory; on failure, one line in $build_error.
build() { # directory
    local dir=$1 line
    cp -- "${sources[@]}" "$dir" 2>"$work/err" || {
        build_error="cannot copy the model: $(reason_in "$work/err")"
        return 1
    }
    # shellcheck disable=SC2086 # the flags are words on purpose
    if ! TMPDIR=$work/tmp run_grouped in_dir "$dir" spin $defs -a bikeshare.pml \
        >"$dir/spin.out" 2>&1 || [ ! -s "$dir/pan.c" ]; then
        line=$(grep -m1 -i 'error' "$dir/spin.out" || tail -n1 "$dir/spin.out")
        build_error="spin failed: $(one_line "${line:-no output}")"
        return 1
    fi
    # shellcheck disable=SC2086
    if ! TMPDIR=$work/tmp run_grouped in_dir "$dir" gcc $cflags -o pan pan.c \
        >"$dir/gcc.out" 2>&1; then
        line=$(grep -m1 -i 'error' "$dir/gcc.out" || tail -n1 "$dir/gcc.out")
        build_error="gcc failed: $(one_line "${line:-no output}")"
        return 1
    fi
}
# Sets pan_dir to a directory with the search of $defs and $cflags, built
# now or found in the cache; $1 names it in the work directory.
make_pan() { # name
    local sum
    build_error=
    sum=$({ cat -- "${sources[@]}" && echo "$defs $cflags"; } | cksum)
    sum=${sum%% *}
    if [ -n "$cache" ]; then
        pan_dir="$cache/$1-$n-$p-$t-$s-$sum"
        if [ ! -x "$pan_dir/pan" ]; then
            # Built aside and renamed into place, so that judges running at
            # once never see half a build; a build that fails or is stopped
            # is removed.
            said=$(mktemp -d "$cache/building.XXXXXX" 2>&1) ||
                fail "cannot write in the cache $cache: $(reason_of "$said")"
            fresh=$said
            build "$fresh" || fail "cannot build the search: $build_error"
            # Another judge may have put the same build in place meanwhile.
            mv -T -- "$fresh" "$pan_dir" 2>/dev/null || rm -rf -- "$fresh"
            fresh=
        fi
    else
        pan_dir="$work/$1"
        mkdir "$pan_dir" || fail "cannot write in the work directory $work"
        build "$pan_dir" || fail "cannot build the search: $build_error"
    fi
}
make_pan pan

# After an impossible verdict: a run that prints lines 1 to $best, step by
# step, and every line a run that printed them could print as line
# $best + 1, as the checker's --explain shows them. Both come from the
# search built with -DJUDGE_ALMOST (trace.pml), unreduced so that no line
# is pruned away: once for a shortest trail to where $best lines are
# printed, once in full, for the lines after them. Written to standard
# output; a search that cannot be completed is said in a line instead.
almost_run() {
    local main_dir=$pan_dir
    # REACH lets -i shorten the trail to a run with the fewest steps, rather
    # than the first the search met, full of the truck's idle tours.
    defs="$defs -DJUDGE_ALMOST" cflags="$cflags -DREACH"
    case " $defs " in
    *" -DJUDGE_UNREDUCED "*) ;;
    *) defs="$defs -DJUDGE_UNREDUCED" cflags="$cflags -DNOREDUCE" ;;
    esac
    make_pan almost
    local before="lines 1 to $best"
    if [ "$best" -gt 0 ]; then
        echo "1 $best" >almost.txt
        run_grouped "$pan_dir/pan" -E -n -i -m"$depth" -w"$hash" >almost-run.out 2>&1 || true
        if ! grep -q 'assertion violated ((tr_mode!=1)' almost-run.out; then
            echo "no run to show: the search did not find a run of $before again"
        else
            run_grouped "$pan_dir/pan" -r -S -w10 >almost-run.replay 2>&1 || true
            # The run must print those lines: a check on the judge.
            sed -n 's/^T //p' almost-run.replay >almost-run.txt
            head -n "$best" trace.txt | cmp -s - almost-run.txt ||
                fail "internal error: the almost-run does not print $before$(if_full)"
            echo "a run that prints $before, step by step (indented, the steps that print nothing):"
            awk '/^T / { printf "line %d: %s\n", ++line, substr($0, 3); next }
                 /^W / { print "    " substr($0, 3) }' almost-run.replay
        fi
    fi
    echo "2 $best" >almost.txt
    run_grouped "$pan_dir/pan" -E -n -m"$depth" -w"$hash" >almost-next.out 2>&1 || true
    pan_dir=$main_dir
    if ! grep -q '^pan: elapsed time' almost-next.out || ! grep -q 'errors: 0' almost-next.out ||
        grep -q 'max search depth too small' almost-next.out; then
        echo "the lines a run could print as line $((best + 1)) were not found: the search could not be completed"
        return 0
    fi
    sed -n 's/^judge: could //p' almost-next.out | LC_ALL=C sort -u >almost-next.txt
    if [ ! -s almost-next.txt ]; then
        if [ "$best" -eq 0 ]; then
            echo "no run prints a line"
        else
            echo "no run prints a line after $before: every thread has ended or waits for ever"
        fi
    else
        if [ "$best" -eq 0 ]; then
            echo "a run could print as line 1:"
        else
            echo "a run that prints $before could print as line $((best + 1)):"
        fi
        sed 's/^/    /' almost-next.txt
    fi
}

# The search, from the work directory, where pan reads trace.txt and writes
# its trail. Deep enough for the trace; a search cut by the depth limit is
# made again deeper, never taken as a verdict.
lines_read=$(wc -l <"$work/trace.txt")
depth=$((50000 + 200 * lines_read))
# The hash table: 2^hash slots of 8 bytes. Long traces can need millions
# of states; a short one is judged in less time than a large table takes
# to clear. The table takes at most half the memory limit.
hash=20
[ "$lines_read" -gt 60 ] && hash=22
[ "$lines_read" -gt 150 ] && hash=24
while [ $((8 << hash)) -gt $((memlim << 19)) ]; do
    hash=$((hash - 1))
done
cd "$work" || fail "cannot enter the work directory $work"
while :; do
    run_grouped "$pan_dir/pan" -E -n -m"$depth" -w"$hash" >pan.out 2>&1 || true
    grep -q "judge: cannot read" pan.out && fail "cannot read the trace's copy in $work"
    # pan writes its report last; without it, pan.out was cut short.
    grep -q '^pan: elapsed time' pan.out || fail "pan's report in $work is cut short$(if_full)"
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
# The verdict is written to a file first and copied to standard output at
# the end, so that nothing but a whole verdict is printed.
if grep -q 'assertion violated (tr_next!=tr_lines)' pan.out; then
    run_grouped "$pan_dir/pan" -r -S -w10 >replay.out 2>&1 || true
    # The witness must print the trace itself: a check on the judge.
    sed -n 's/^T //p' replay.out >replayed.txt
    cmp -s replayed.txt trace.txt || fail "internal error: the witness does not print the trace$(if_full)"
    {
        echo "possible trace: $total lines"
        echo "witness: one schedule, with the draws it makes, that prints it; each line after the steps that lead to it"
        awk '/^T / { printf "line %d: %s\n", ++line, substr($0, 3); next }
             /^W / { print "    " substr($0, 3) }' replay.out
    } >verdict.txt || fail "cannot write the verdict in the work directory $work$(if_full)"
    status=0
    if [ -n "$schedule_out" ]; then
        run_here python3 "$here/witness_schedule.py" "$n" "$p" "$t" "$s" verdict.txt \
            >schedule.txt 2>err ||
            fail "internal error: the witness gives no schedule: $(reason_in err)"
        schedule_new=$(mktemp -- "$schedule_dir/.$(basename -- "$schedule_out").XXXXXX" 2>err) ||
            fail "cannot write the schedule to $schedule_out: $(reason_in err)"
        run_here cp -- schedule.txt "$schedule_new" 2>err ||
            fail "cannot write the schedule to $schedule_out: $(reason_in err)"
        # mktemp makes the file for its owner alone; the schedule is an
        # ordinary file, as the umask has it.
        chmod -- "$(printf '%o' $((0666 & ~0$(umask))))" "$schedule_new" 2>err ||
            fail "cannot write the schedule to $schedule_out: $(reason_in err)"
        run_here mv -f -- "$schedule_new" "$schedule_out" 2>err ||
            fail "cannot write the schedule to $schedule_out: $(reason_in err)"
        schedule_new=
    fi
else
    if grep -q 'assertion violated' pan.out; then
        fail "internal error: the model broke its own invariant ($(grep -m1 'assertion violated' pan.out))"
    fi
    grep -qiE 'out of memory|MEMLIM' pan.out && fail "the search needs more than ${memlim} MB; not judged"
    grep -q 'errors: 0' pan.out ||
        fail "internal error: pan gave no result: $(one_line "$(tail -n1 pan.out)")"

    case $total in
    "more than "*)
        if [ "$best" -ge "$max_lines" ]; then
            fail "the first $max_lines lines are possible; the judge reads no more than $max_lines lines"
        fi
        ;;
    esac
    line=$((best + 1))
    {
        echo "impossible trace: line $line"
        if [ "$best" -ge "${total#more than }" ]; then
            if [ "$best" -eq 0 ]; then
                echo "the trace is empty, but every run prints lines"
            else
                echo "the trace ends after line $best, but every run that prints lines 1 to $best prints more"
            fi
        else
            # The line as cat -v shows it, and no longer than any line a
            # run prints: a trace's bytes never reach the terminal as they
            # are.
            text=$(sed -n "${line}p" trace.txt | cat -v | cut -c1-300)
            if [ "$best" -eq 0 ]; then
                echo "no run starts with line 1: $text"
            else
                echo "some run prints lines 1 to $best, but none of them goes on with line $line: $text"
            fi
        fi
    } >verdict.txt || fail "cannot write the verdict in the work directory $work$(if_full)"
    if [ "$almost" != 0 ]; then
        almost_run >>verdict.txt ||
            fail "cannot write the verdict in the work directory $work$(if_full)"
    fi
    status=1
fi
# A reader that has gone (a broken pipe) stops the judge as SIGPIPE does.
out_status=0
run_here cat verdict.txt 2>err || out_status=$?
[ "$out_status" = 141 ] && on_signal 13
[ "$out_status" = 0 ] || fail "cannot write the verdict to standard output: $(reason_in err)"
exit "$status"
