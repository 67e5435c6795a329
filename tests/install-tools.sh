#!/bin/sh
# Installs every Debian package the test suite needs and a machine may
# lack: the compilers (g++ for the programs and tests, gcc for SPIN's pan),
# cmake and make, GoogleTest and Google Benchmark, clang-format (the format
# test), Python 3 (the browser test), spin (model checking), chromium (the
# report page in a real browser), groff and man-db (the manual pages),
# util-linux (prlimit, setpriv and unshare, for the limits tests and a full
# disk) and procps (pgrep, for the judge's signal test). A package counts as
# there when dpkg has it installed, or when what the suite uses of it is
# found (a command, or a library's header), so a second run, or a machine
# with the tools from elsewhere, costs nothing and needs no network.
# Otherwise it runs `apt-get update`, then `apt-get install -y` with the
# missing packages; without root or apt-get it names them and fails.
set -eu

missing=""
# need PACKAGE THING...: each THING a command, or a file when it starts
# with /, that the suite uses from PACKAGE.
need() {
    package=$1
    shift
    if command -v dpkg-query >/dev/null 2>&1 &&
        [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" = installed ]; then
        return 0
    fi
    for thing in "$@"; do
        case $thing in
        /*) [ -e "$thing" ] || {
            missing="$missing $package"
            return 0
        } ;;
        *) command -v "$thing" >/dev/null 2>&1 || {
            missing="$missing $package"
            return 0
        } ;;
        esac
    done
}
need g++ g++
need gcc gcc
need cmake cmake ctest
need make make
need libgtest-dev /usr/include/gtest/gtest.h
need libbenchmark-dev /usr/include/benchmark/benchmark.h
need clang-format clang-format
need python3 python3
need spin spin
need chromium chromium
need groff groff
need man-db man
need util-linux prlimit setpriv unshare
need procps pgrep

[ -z "$missing" ] && exit 0

if [ "$(id -u)" -ne 0 ] || ! command -v apt-get >/dev/null 2>&1; then
    echo "install-tools: missing:$missing; install them with your package manager (Debian: apt-get install$missing)" >&2
    exit 1
fi
echo "== installing$missing"
apt-get update -qq
# shellcheck disable=SC2086 # one word per package
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
