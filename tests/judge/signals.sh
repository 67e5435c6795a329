#!/bin/bash
# Usage: signals.sh JUDGE
#
# The judge stopped by a signal in each of its three long phases: reading a
# trace that is slow to come, building its search, and searching. SIGHUP,
# SIGINT and SIGTERM must each stop it at once, whatever it is waiting
# for: it ends with status 128 + the signal's number, having killed what it
# started (spin, gcc and what they run, pan) and removed what it made (its
# work directory in TMPDIR, a build in the cache not yet in place). bash
# runs a trap only once a foreground command has ended, so a judge that
# ran them in the foreground would sit out a search of minutes. A reader
# of the verdict that has gone stops it as SIGPIPE, with nothing left
# behind either; and a failed build is one line of error, with no build
# left in the cache.
#
# The building phase uses a stand-in gcc found first on PATH, which never
# ends by itself (and runs a child of its own, to show that the whole of
# what the judge started is killed); the searching phase, the unreduced
# search of a long trace of 4 4 20 8, which takes minutes and 2 GB when it
# is not stopped. Fails, saying so, when spin or gcc is missing.
set -eu

judge=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
model=$(dirname "$judge")
me=signals.sh
. "$(dirname "$0")/needs_judge_tools.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/bikeshare-signals.XXXXXX")
judge_pid=
finish() {
    # A judge that outlived its case is stopped here, with all it started.
    [ -z "$judge_pid" ] || kill -KILL -- "-$judge_pid" 2>/dev/null || true
    pkill -KILL -f "$work/" 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT
real_gcc=$(command -v gcc)
mkdir "$work/fake" "$work/tmp" "$work/cache"
cat >"$work/fake/gcc" <<'EOF'
#!/bin/sh
# Records itself and a child, then waits for ever; or, with FAKE_GCC_FAILS,
# fails compiling pan as gcc does, in several lines.
if [ -n "${FAKE_GCC_FAILS:-}" ]; then
    case " $* " in *" -E "*) exec "$REAL_GCC" "$@" ;; esac
    echo "pan.c: In function 'main':" >&2
    echo "pan.c:1:1: error: planted by signals.sh" >&2
    echo "compilation terminated." >&2
    exit 1
fi
echo $$ >"$FAKE_DIR/gcc.pid.new" && mv "$FAKE_DIR/gcc.pid.new" "$FAKE_DIR/gcc.pid"
sleep 1000 &
echo $! >"$FAKE_DIR/child.pid.new" && mv "$FAKE_DIR/child.pid.new" "$FAKE_DIR/child.pid"
wait
EOF
chmod +x "$work/fake/gcc"

# A whole run of 2 1 1 4, as the program prints it.
cp "$(dirname "$0")/traces/run-2-1-1-4.txt" "$work/run.txt"
# A long trace of 4 4 20 8, from the model's random simulation.
"$model/random-traces.sh" -j 1 4 4 20 8 1 "$work/long" 7 >/dev/null
long=$work/long/trace-1.txt

failed=0
say() {
    echo "signals.sh: $*" >&2
    failed=1
}

# Is process PID running (a zombie is not)?
running() { # pid
    local state
    state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ]
}
# Waits, up to a deadline, until the condition (a command) holds.
await() { # seconds command...
    local tries=$(($1 * 20))
    shift
    while ((tries-- > 0)); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}
tmp_empty() { [ -z "$(ls -A "$work/tmp")" ]; }
reading() { ls "$work"/tmp/bikeshare-judge.*/trace.txt >/dev/null 2>&1; }
building() { [ -s "$work/fake/gcc.pid" ] && [ -s "$work/fake/child.pid" ]; }
pan_pid() { pgrep -f "^$work/cache/pan-" | head -n1; }
searching() { [ -n "$(pan_pid)" ]; }
judge_ended() { ! running "$judge_pid"; }

# One case: the judge started in the phase's way, the signal sent once the
# phase is reached, and what must hold after.
case_() { # phase signal
    local phase=$1 sig=$2 number status ready started=() pan=
    number=$(kill -l "$sig")
    rm -f "$work/fake/"*.pid
    case $phase in
    reading)
        # A writer that sends part of a trace and never ends it.
        mkfifo "$work/fifo"
        exec 3<>"$work/fifo"
        head -n 3 "$work/run.txt" >&3
        ready=reading
        ;;
    building) ready=building ;;
    searching) ready=searching ;;
    esac
    # Job control: the judge gets a process group of its own, and SIGINT
    # is not ignored in it, as it would be for a background command of a
    # script without job control.
    set -m
    case $phase in
    reading)
        env TMPDIR="$work/tmp" BIKESHARE_JUDGE_CACHE="$work/cache" "$judge" 2 1 1 4 \
            <"$work/fifo" >"$work/out" 2>"$work/err" &
        ;;
    building)
        env TMPDIR="$work/tmp" BIKESHARE_JUDGE_CACHE="$work/cache-$sig" PATH="$work/fake:$PATH" \
            FAKE_DIR="$work/fake" "$judge" 2 1 1 4 "$work/run.txt" >"$work/out" 2>"$work/err" &
        ;;
    searching)
        env TMPDIR="$work/tmp" BIKESHARE_JUDGE_CACHE="$work/cache" BIKESHARE_JUDGE_UNREDUCED=1 \
            "$judge" 4 4 20 8 "$long" >"$work/out" 2>"$work/err" &
        ;;
    esac
    judge_pid=$!
    set +m
    if ! await 300 "$ready"; then
        say "$phase: the judge never reached its $phase phase ($(head -n1 "$work/err"))"
        kill -KILL -- "-$judge_pid" 2>/dev/null || true
        judge_pid=
        return
    fi
    if [ "$phase" = building ]; then
        started=("$(cat "$work/fake/gcc.pid")" "$(cat "$work/fake/child.pid")")
    elif [ "$phase" = searching ]; then
        pan=$(pan_pid)
        started=("$pan")
    fi
    kill -s "$sig" "$judge_pid"
    # At once: the search alone would take minutes.
    if ! await 30 judge_ended; then
        say "$phase $sig: the judge still runs 30 s after the signal"
        kill -KILL -- "-$judge_pid" 2>/dev/null || true
    fi
    status=0
    wait "$judge_pid" || status=$?
    judge_pid=
    [ "$status" = $((128 + number)) ] ||
        say "$phase $sig: status $status, expected $((128 + number)) ($(head -n1 "$work/err"))"
    [ ! -s "$work/out" ] && [ ! -s "$work/err" ] ||
        say "$phase $sig: printed \"$(head -n1 "$work/out" "$work/err" | tr '\n' ' ')\""
    local pid
    for pid in "${started[@]}"; do
        # Killed with the judge: gone at once, or left a zombie.
        await 5 eval "! running $pid" || say "$phase $sig: process $pid ($(tr '\0' ' ' <"/proc/$pid/cmdline")) outlived the judge"
    done
    await 5 tmp_empty || say "$phase $sig: left in TMPDIR: $(ls -A "$work/tmp" | head -n3)"
    ls -d "$work"/cache*/building.* >/dev/null 2>&1 &&
        say "$phase $sig: left a build in the cache: $(ls -d "$work"/cache*/building.*)"
    if [ "$phase" = building ] && [ -n "$(ls -A "$work/cache-$sig")" ]; then
        say "$phase $sig: left in the cache: $(ls -A "$work/cache-$sig")"
    fi
    if [ "$phase" = reading ]; then
        exec 3>&-
        rm -f "$work/fifo"
    fi
    rm -rf "${work:?}/tmp/"*
}

for phase in reading building searching; do
    for sig in HUP INT TERM; do
        case_ "$phase" "$sig"
    done
done

# The reader of the verdict has gone: standard output is a pipe that no
# process reads (its read end closed before the judge starts).
mkfifo "$work/fifo"
exec 3<>"$work/fifo" 4>"$work/fifo"
exec 3<&-
status=0
env TMPDIR="$work/tmp" BIKESHARE_JUDGE_CACHE="$work/cache" "$judge" 2 1 1 4 "$work/run.txt" \
    >&4 2>"$work/err" || status=$?
exec 4>&-
[ "$status" = 141 ] || say "a gone reader: status $status, expected 141 ($(head -n1 "$work/err"))"
[ ! -s "$work/err" ] || say "a gone reader: printed \"$(head -n1 "$work/err")\""
tmp_empty || say "a gone reader: left in TMPDIR: $(ls -A "$work/tmp" | head -n3)"

# A build that fails: gcc's error in one line, and nothing in the cache.
status=0
env TMPDIR="$work/tmp" BIKESHARE_JUDGE_CACHE="$work/cache-fails" PATH="$work/fake:$PATH" \
    FAKE_GCC_FAILS=1 REAL_GCC="$real_gcc" "$judge" 2 1 1 4 "$work/run.txt" >"$work/out" 2>"$work/err" ||
    status=$?
[ "$status" = 2 ] || say "a failed build: status $status, expected 2"
[ "$(cat "$work/err")" = "judge.sh: cannot build the search: gcc failed: pan.c:1:1: error: planted by signals.sh" ] ||
    say "a failed build: its error is not the one line expected: $(cat -v "$work/err" | head -c 400)"
[ ! -s "$work/out" ] || say "a failed build: printed on standard output: $(head -n1 "$work/out")"
[ -z "$(ls -A "$work/cache-fails")" ] || say "a failed build: left in the cache: $(ls -A "$work/cache-fails")"
tmp_empty || say "a failed build: left in TMPDIR: $(ls -A "$work/tmp" | head -n3)"

[ "$failed" = 0 ] && echo "signals.sh: every signal stopped the judge at once, with nothing left behind"
exit $failed
