#!/bin/sh
# Makes the README's two pictures of a report page, from a real run of
# bikeshare 10 200 20 10 shot in headless Chromium:
#   docs/report.png          the page of the run's trace, which is valid;
#   docs/report-invalid.png  the page of the same trace with one line
#                            changed: a (GET) line past the middle that
#                            shows 3 bikes more or fewer than its rack held
#                            (and free slots to match).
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

# shellcheck disable=SC2086
"$build/bin/bikeshare" $args >"$work/trace.txt"
# shellcheck disable=SC2086
"$build/bin/bikeshare-check" --html "$work/report.html" $args "$work/trace.txt" >/dev/null || {
    echo "make-screenshot: the checker rejected the run's trace; no picture made" >&2
    exit 1
}
# The whole page: the run, its three charts and the summary.
shot "$work/report.html" "$root/docs/report.png" 2680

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
        # The verdict, the lines around the fault and the three charts.
        shot "$work/invalid.html" "$root/docs/report-invalid.png" 2580
        exit 0
        ;;
    esac
done
echo "make-screenshot: the checker accepted every changed line tried; no invalid picture made" >&2
exit 1
