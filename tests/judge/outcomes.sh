#!/bin/bash
# Usage: outcomes.sh JUDGE
#
# The judge's outcomes for input a user can give it: each case below is a
# command line, its settings (environment) and a standard input, with the
# status and the start of the first line (of standard output for 0 and 1,
# of standard error for 2) the judge must give. A bad argument, setting or
# file, or bytes that are no trace, must never give a verdict that is not
# asked for, nor put raw bytes on the terminal; a failure is one line on
# standard error, with nothing on standard output, and leaves nothing in
# TMPDIR or in the cache but finished searches. Fails, saying so, when
# spin or gcc is missing.
set -eu

judge=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
me=outcomes.sh
. "$(dirname "$0")/needs_judge_tools.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/bikeshare-outcomes.XXXXXX")
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT
# The judge's own TMPDIR, to see that it leaves nothing there.
mkdir "$work/tmp"

# A whole run of 2 1 1 4, as the program prints it.
cp "$(dirname "$0")/traces/run-2-1-1-4.txt" "$work/run.txt"
head -n 8 "$work/run.txt" >"$work/cut.txt"
head -c -1 "$work/run.txt" >"$work/no-newline.txt"
sed '4s/terminal 2/terminal 1/' "$work/run.txt" >"$work/back.txt"
printf 'person 0 stops\033[2J\n' >"$work/escape.txt"
mkdir "$work/dir"

failed=0
# The settings of the next case, NAME=VALUE each, and a command it runs
# under (prlimit); reset after it.
settings=()
wrap=()
# case STATUS "FIRST LINE" STDIN ARGUMENT..., run from $work, its output
# into $work/out or, with "out=FILE" before it, into FILE. STDIN "closed"
# runs it with standard input closed.
case_() {
    local want_status=$1 want=$2 input=$3 status=0 got to=${out:-$work/out}
    shift 3
    if [ "$input" = closed ]; then
        (cd "$work" && "${wrap[@]}" env TMPDIR="$work/tmp" "${settings[@]}" "$judge" "$@") <&- >"$to" 2>"$work/err" ||
            status=$?
    else
        (cd "$work" && "${wrap[@]}" env TMPDIR="$work/tmp" "${settings[@]}" "$judge" "$@") <"$input" >"$to" 2>"$work/err" ||
            status=$?
    fi
    [ "$to" = "$work/out" ] || : >"$work/out"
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
    if [ "$want_status" = 2 ] && [ "$(wc -l <"$work/err")" != 1 ]; then
        echo "judge.sh $*: its error is not one line: $(head -c 300 "$work/err" | cat -v)" >&2
        failed=1
    elif [ "$want_status" != 2 ] && [ -s "$work/err" ]; then
        echo "judge.sh $*: wrote on standard error: $(head -n1 "$work/err" | cat -v)" >&2
        failed=1
    fi
    if [ -n "$(ls -A "$work/tmp")" ]; then
        echo "judge.sh $*: left in TMPDIR: $(ls -A "$work/tmp" | head -n3)" >&2
        failed=1
        rm -rf "${work:?}/tmp/"*
    fi
    if [ -n "$(ls -d "$work"/*/building.* 2>/dev/null)" ]; then
        echo "judge.sh $*: left a build in its cache: $(ls -d "$work"/*/building.*)" >&2
        failed=1
        rm -rf "$work"/*/building.*
    fi
    settings=()
    wrap=()
    out=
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
case_ 2 "judge.sh: cannot read standard input: Bad file descriptor" closed 2 1 1 4
case_ 2 'judge.sh: unknown option "--witness"' /dev/null --witness 2 1 1 4
case_ 0 "possible trace: 12 lines" "$work/run.txt" -- 2 1 1 4

# --schedule writes a possible trace's witness as a replay file, relative
# to where the judge is started, and nothing for an impossible trace or a
# refused one; its place is checked before any search.
case_ 0 "possible trace: 12 lines" "$work/run.txt" --schedule run.schedule 2 1 1 4
grep -q '^run 2 1 1 4$' "$work/run.schedule" 2>/dev/null || {
    echo "judge.sh --schedule wrote no replay file for a possible trace" >&2
    failed=1
}
[ "$(stat -c %a "$work/run.schedule" 2>/dev/null)" = "$(printf '%o' $((0666 & ~0$(umask))))" ] || {
    echo "the replay file has mode $(stat -c %a "$work/run.schedule" 2>/dev/null), not as the umask gives" >&2
    failed=1
}
case_ 1 "impossible trace: line 4" "$work/back.txt" --schedule back.schedule 2 1 1 4
case_ 0 "possible trace: 12 lines" "$work/run.txt" --schedule="$work/eq.schedule" 2 1 1 4
case_ 2 "judge.sh: --schedule needs a file to write" /dev/null --schedule
case_ 2 "judge.sh: --schedule needs a file to write" /dev/null --schedule= 2 1 1 4
case_ 2 "judge.sh: cannot write the schedule to $work/dir: it is a directory" "$work/run.txt" \
    --schedule "$work/dir" 2 1 1 4
case_ 2 "judge.sh: cannot write the schedule to $work/none/x: no directory $work/none" \
    "$work/run.txt" --schedule "$work/none/x" 2 1 1 4
for f in back.schedule none dir/.x; do
    [ ! -e "$work/$f" ] || {
        echo "judge.sh --schedule left $f behind" >&2
        failed=1
    }
done
[ -z "$(ls -A "$work/dir")" ] && [ -z "$(find "$work" -maxdepth 1 -name '.*.schedule.*')" ] || {
    echo "judge.sh --schedule left a file beside its target" >&2
    failed=1
}

# The verdict is written whole, or the failure said.
out=/dev/full case_ 2 "judge.sh: cannot write the verdict to standard output: No space left on device" \
    "$work/run.txt" 2 1 1 4

# Settings. A memory limit is a number of MB in range, and reaches pan as
# nothing else (no compiler flag); the cache is made, or must be the
# user's own and writable by no one else, since the judge runs the programs
# it keeps there; what is not a setting's value is refused, before any
# build.
settings=(BIKESHARE_JUDGE_CACHE=cache BIKESHARE_JUDGE_MEMLIM=abc)
case_ 2 'judge.sh: BIKESHARE_JUDGE_MEMLIM "abc" is not a memory limit: it must be a whole number of MB from 64 to 1048576' \
    "$work/run.txt" 2 2 2 3
[ -z "$(ls -A "$work/cache" 2>/dev/null)" ] || {
    echo "a refused memory limit left something in the cache: $(ls -A "$work/cache")" >&2
    failed=1
}
for memlim in 63 1048577 "2048 -DBITSTATE" -1 1e3 " 64" 99999999; do
    settings=(BIKESHARE_JUDGE_MEMLIM="$memlim")
    case_ 2 "judge.sh: BIKESHARE_JUDGE_MEMLIM \"$memlim\" is not a memory limit" "$work/run.txt" 2 1 1 4
done
settings=(BIKESHARE_JUDGE_MEMLIM=64)
case_ 0 "possible trace: 12 lines" "$work/run.txt" 2 1 1 4
settings=(BIKESHARE_JUDGE_MEMLIM=)
case_ 0 "possible trace: 12 lines" "$work/run.txt" 2 1 1 4
settings=(BIKESHARE_JUDGE_UNREDUCED=yes)
case_ 2 'judge.sh: BIKESHARE_JUDGE_UNREDUCED "yes" must be 1' "$work/run.txt" 2 1 1 4
settings=(BIKESHARE_JUDGE_UNREDUCED=1)
case_ 0 "possible trace: 12 lines" "$work/run.txt" 2 1 1 4
settings=(BIKESHARE_JUDGE_ALMOST=no)
case_ 2 'judge.sh: BIKESHARE_JUDGE_ALMOST "no" must be 0' "$work/run.txt" 2 1 1 4
settings=(BIKESHARE_JUDGE_ALMOST=0)
case_ 1 "impossible trace: line 4" "$work/back.txt" 2 1 1 4
settings=(TMPDIR="$work/run.txt")
case_ 2 "judge.sh: TMPDIR $work/run.txt is not a directory" "$work/run.txt" 2 1 1 4
# Room for its files: a file-size limit or a TMPDIR too small for them is
# refused before anything is made, rather than met halfway.
wrap=(/usr/bin/prlimit --fsize=1000000)
case_ 2 "judge.sh: the file-size limit (ulimit -f) is 976 KB; the judge needs 64 MB for its files" \
    "$work/run.txt" 2 1 1 4
if /usr/bin/unshare -m true 2>/dev/null; then
    mkdir "$work/small"
    wrap=(/usr/bin/unshare -m sh -c 'mount -t tmpfs -o size=64k tmpfs "$0" && exec "$@"' "$work/small")
    settings=(TMPDIR="$work/small")
    case_ 2 "judge.sh: TMPDIR $work/small has 64 KB free; the judge needs 64 MB there" "$work/run.txt" 2 1 1 4
else
    echo "outcomes.sh: a TMPDIR on a full filesystem is not tried: this user cannot mount a" \
        "small tmpfs in a mount namespace of its own (unshare -m, as root)" >&2
fi

# A relative cache is made where the judge is started, and used from there.
settings=(BIKESHARE_JUDGE_CACHE=made/here)
case_ 0 "possible trace: 12 lines" "$work/run.txt" 2 1 1 4
ls -d "$work"/made/here/pan-2-1-1-4-* >/dev/null 2>&1 || {
    echo "the relative cache made/here holds no search" >&2
    failed=1
}
[ "$(stat -c %a "$work/made/here")" = 700 ] || {
    echo "the cache was made with mode $(stat -c %a "$work/made/here"), not 700" >&2
    failed=1
}
# A link to a directory of the user's own is followed (the search built
# above is found there).
ln -s made/here "$work/link"
settings=(BIKESHARE_JUDGE_CACHE="$work/link")
case_ 0 "possible trace: 12 lines" "$work/run.txt" 2 1 1 4
settings=(BIKESHARE_JUDGE_CACHE="$work/run.txt")
case_ 2 "judge.sh: BIKESHARE_JUDGE_CACHE $work/run.txt is not a directory" "$work/run.txt" 2 1 1 4
settings=(BIKESHARE_JUDGE_CACHE="$work/run.txt/cache")
case_ 2 "judge.sh: cannot make the cache $work/run.txt/cache: Not a directory" "$work/run.txt" 2 1 1 4
mkdir -m 700 "$work/shared"
chmod g+w "$work/shared"
settings=(BIKESHARE_JUDGE_CACHE="$work/shared")
case_ 2 "judge.sh: BIKESHARE_JUDGE_CACHE $work/shared is writable by other users (mode 720)" "$work/run.txt" 2 1 1 4
# Another user's directory: made so as root (as CI runs), and / otherwise.
if [ "$(id -u)" = 0 ]; then
    mkdir -m 700 "$work/theirs"
    chown 65534 "$work/theirs"
    theirs=$work/theirs
    owner=65534
else
    theirs=/
    owner=$(stat -c %u /)
fi
settings=(BIKESHARE_JUDGE_CACHE="$theirs")
case_ 2 "judge.sh: BIKESHARE_JUDGE_CACHE $theirs belongs to user $owner, not to user $(id -u)" "$work/run.txt" 2 1 1 4
exit $failed
