#!/bin/sh
# Builds and runs the whole test suite: a plain build with warnings as
# errors, a ThreadSanitizer build and an AddressSanitizer with
# UndefinedBehaviorSanitizer build, each running every test, then a chaos
# build (plain, warnings as errors, random pauses at every step the model
# has; see docs/tests.md) running the stress tests and its own tests. Any
# failure stops the run with a non-zero status. Build trees go to
# build-test/ under the repository. GoogleTest is required here: without it
# the configure step stops and says so, rather than building the programs
# alone and passing with no tests.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# run_suite NAME LABELS [CMAKE OPTION...]: LABELS is a ctest -L regular
# expression, or empty for every test.
run_suite() {
    name=$1
    labels=$2
    shift 2
    dir="$root/build-test/$name"
    echo "== $name build"
    if ! cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBIKESHARE_WERROR=ON \
        -DBIKESHARE_REQUIRE_TESTS=ON "$@" >/dev/null; then
        echo "run_all: cannot configure the $name build (the reason is above)" >&2
        exit 1
    fi
    cmake --build "$dir" -j "$jobs"
    echo "== $name tests${labels:+ labelled $labels}"
    (cd "$dir" && ctest -j "$jobs" --output-on-failure --no-tests=error ${labels:+-L "$labels"})
}

run_suite plain ""
run_suite thread "" -DBIKESHARE_SANITIZE=thread
run_suite address "" -DBIKESHARE_SANITIZE=address
run_suite chaos 'stress|chaos' -DBIKESHARE_CHAOS=ON
echo "== all suites passed"
