#!/bin/sh
# Installs the Debian tools the test suite drives and that a fresh machine
# may lack: spin (model checking), chromium (the report page in a real
# browser), groff and man-db (the manual pages). Tools already present are
# left alone, so a second run costs nothing and needs no network.
set -eu

missing=""
need() {
    command -v "$1" >/dev/null 2>&1 || missing="$missing $2"
}
need spin spin
need chromium chromium
need groff groff
need man man-db

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
    echo "install-tools: missing:$missing; install them with your package manager (Debian: apt-get install$missing)" >&2
    exit 1
fi
echo "== installing$missing"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
