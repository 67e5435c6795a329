#!/bin/sh
# Makes docs/report.png, the README's picture of a report page, from a real
# run: bikeshare 10 60 30 6, checked with --html, shot in headless Chromium.
#
#   tools/bikeshare-check/page/make-screenshot.sh [BUILD_DIR]
#
# BUILD_DIR (default: build) holds bin/bikeshare and bin/bikeshare-check.
set -eu

root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${1:-"$root/build"}
args="10 60 30 6"

command -v chromium >/dev/null 2>&1 || {
    echo "make-screenshot: chromium is missing; tests/install-tools.sh installs it" >&2
    exit 1
}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shellcheck disable=SC2086
"$build/bin/bikeshare" $args >"$work/trace.txt"
# shellcheck disable=SC2086
"$build/bin/bikeshare-check" --html "$work/report.html" $args "$work/trace.txt" >/dev/null

sandbox=""
[ "$(id -u)" -eq 0 ] && sandbox="--no-sandbox"
mkdir -p "$root/docs"
# shellcheck disable=SC2086
chromium --headless --disable-gpu --disable-quic --no-first-run \
    --disable-background-networking --disable-component-update --disable-sync \
    --hide-scrollbars $sandbox --user-data-dir="$work/profile" \
    --window-size=1300,1700 --screenshot="$root/docs/report.png" \
    "file://$work/report.html" 2>/dev/null
echo "wrote $root/docs/report.png from bikeshare $args"
