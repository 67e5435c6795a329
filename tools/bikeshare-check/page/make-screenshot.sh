#!/bin/sh
# Makes the README's two pictures of a report page, from a real run of
# bikeshare 10 200 20 10 shot in headless Chromium:
#   docs/report.png          the page of the run's trace, which is valid,
#                            with a line in the middle opened;
#   docs/report-invalid.png  the page of the same trace with one line
#                            changed: a (GET) line past the middle that
#                            shows 3 bikes more or fewer than its rack held
#                            (and free slots to match), its faulty line
#                            opened.
# Beside each picture it keeps what it was made from, so that a test can
# tell when the checker no longer says what the picture shows
# (tests/docs/screenshot_verdicts.sh):
#   docs/report-trace.txt.gz, docs/report-invalid-trace.txt.gz
#                            the traces, compressed;
#   docs/report.png.txt, docs/report-invalid.png.txt
#                            the checker's arguments on the first line, the
#                            verdict it printed on the second.
#
#   tools/bikeshare-check/page/make-screenshot.sh [BUILD_DIR]
#
# BUILD_DIR (default: build) holds bin/bikeshare and bin/bikeshare-check.
# Everything but the two pictures is written to a temporary directory,
# removed on exit. Each run draws a different run: the threads interleave
# differently every time.
set -eu

root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-"$root/build"}
args="10 200 20 10"
slots=10

for program in bikeshare bikeshare-check; do
    [ -x "$build/bin/$program" ] || {
        echo "make-screenshot: $build/bin/$program is missing; build the programs first" >&2
        exit 1
    }
done
command -v chromium >/dev/null 2>&1 || {
    echo "make-screenshot: chromium is missing; tests/install-tools.sh installs it" >&2
    exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

sandbox=""
[ "$(id -u)" -eq 0 ] && sandbox="--no-sandbox"
# shot PAGE PNG HEIGHT: the top HEIGHT pixels of PAGE, 1300 pixels wide.
shot() {
    # shellcheck disable=SC2086
    chromium --headless --disable-gpu --disable-quic --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --hide-scrollbars $sandbox --user-data-dir="$work/profile" \
        --window-size="1300,$3" --screenshot="$work/shot.png" "file://$1" 2>/dev/null
    [ -s "$work/shot.png" ] || {
        echo "make-screenshot: chromium made no picture of $1" >&2
        exit 1
    }
    mkdir -p "$root/docs"
    mv "$work/shot.png" "$2"
    echo "wrote $2"
}

# keep TRACE NAME VERDICT: the trace a picture docs/NAME.png is made of,
# and the checker's arguments and verdict on it.
keep() {
    gzip -9 -n -c "$1" >"$root/docs/$2-trace.txt.gz"
    printf '%s\n%s\n' "$args" "$3" >"$root/docs/$2.png.txt"
    echo "wrote docs/$2-trace.txt.gz and docs/$2.png.txt"
}

# shellcheck disable=SC2086
"$build/bin/bikeshare" $args >"$work/trace.txt"
# shellcheck disable=SC2086
out=$("$build/bin/bikeshare-check" --html "$work/report.html" $args "$work/trace.txt") || {
    echo "make-screenshot: the checker rejected the run's trace; no picture made" >&2
    exit 1
}
said=$(printf '%s\n' "$out" | head -n 1)
# The whole page: the run, its three charts, the view of a line in the
# middle of the trace, and the summary.
middle=$(($(wc -l <"$work/trace.txt") / 2))
shot "$work/report.html#line-$middle" "$root/docs/report.png" 3400
keep "$work/trace.txt" report "$said"

# The invalid trace. A rack can hold more or fewer bikes than a line says
# while the truck is at it, so the checker may accept a changed line; the
# first candidate it rejects at that very line is used.
lines=$(wc -l <"$work/trace.txt")
candidates=$(awk -v from=$((lines / 2)) 'NR >= from && /^\(GET\) / { print NR; if (++n == 20) exit }' \
    "$work/trace.txt")
for line in $candidates; do
    awk -v at="$line" -v slots="$slots" '
        NR == at {
            match($0, /\([0-9]+ spokz/)
            bikes = substr($0, RSTART + 1, RLENGTH - 7) + 0
            wrong = bikes + 3 <= slots ? bikes + 3 : bikes - 3
            $0 = substr($0, 1, RSTART) wrong substr($0, RSTART + RLENGTH - 6)
            sub(/semslotsFree_val : [0-9]+/, "semslotsFree_val : " (slots - wrong))
        }
        { print }' "$work/trace.txt" >"$work/invalid.txt"
    status=0
    # shellcheck disable=SC2086
    said=$("$build/bin/bikeshare-check" --html "$work/invalid.html" $args "$work/invalid.txt") ||
        status=$?
    case "$status:$said" in
    "1:line $line: "*)
        echo "changed line $line: $said"
        # The verdict, the lines around the fault, the three charts and the
        # view of the faulty line.
        shot "$work/invalid.html" "$root/docs/report-invalid.png" 3300
        keep "$work/invalid.txt" report-invalid "$said"
        exit 0
        ;;
    esac
done
echo "make-screenshot: the checker accepted every changed line tried; no invalid picture made" >&2
exit 1
