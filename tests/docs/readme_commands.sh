#!/bin/sh
# Usage: readme_commands.sh SOURCE_DIR BUILD_DIR
#
# Runs the commands of README.md and of the pages in docs/ as a reader
# would, so that a command they show and the tree no longer supports fails
# here. Every line of every ```sh block is one command. The lines run in
# order (the README first, then docs/ by name), each with `sh -c` and a
# deadline, in one throwaway copy of SOURCE_DIR
# without .git or any build directory (what .gitignore leaves out), as in
# a fresh clone. A line fails on a non-zero status, and on CMake's
# "Manually-specified variables were not used" warning, which is what a
# renamed -D option gives.
#
# The README's first command promises the two programs and nothing else,
# on a machine with only a compiler and CMake. It runs as written, with
# GoogleTest and Google Benchmark found where they are installed, and must
# leave build/bin/ holding bikeshare and bikeshare-check alone. Its
# configure step then runs again in build-bare/ with both libraries hidden
# from CMake, and must succeed there too.
#
# Two rules hold for every line: a -j (or --parallel) gives its number,
# since with Makefiles a bare -j starts every job at once; and a command
# writes its files outside the source tree or to a path git ignores (a
# build directory), never where `git status` would list them.
#
# DESTDIR points into the copy, so an install line writes there and not
# under its --prefix.
#
# Seven lines cost too much to run here. They are named below by their
# exact text and checked as follows instead. A named line that the README
# no longer holds fails the test before anything runs, so that a changed
# line is named again (or run) rather than silently left unchecked.
#   suite_line     installs Debian packages, and runs the suite this test
#                  belongs to: four full builds, and this test again. Each
#                  script must exist, be executable and parse. It must be
#                  the README's second command, and .ci/run must hold it
#                  as written, so that CI runs what the README tells.
#   model_line     every SPIN search of the model, minutes of CPU. The
#                  script must exist, be executable and parse.
#   tsan_line,     a second full build, then for the first a ctest run
#   bench_line,    over it and for the others a benchmark run (scale_line's
#   scale_line     takes a few minutes). Only the configure step (up
#                  to the first &&) runs, as written; for bench_line and
#                  scale_line, each --target it builds must then be a
#                  target of that configured build.
#   explore_line   a third full build (the chaos build) and a search of
#                  thousands of runs. Only its configure step runs, as
#                  written; each --target it builds must then be a target
#                  of build-chaos.
#   bigtrace_line  needs the Release benchmark build. It runs as written
#                  with build-release/ standing for BUILD_DIR, the build
#                  under test, which must have the benchmark.
# A line that cannot be checked for want of GoogleTest or Google Benchmark
# fails the test, naming the package, rather than passing unchecked.
set -u

src=$1
build=$2
readme="$src/README.md"
deadline=300

suite_line='tests/install-tools.sh && tests/run_all.sh'
tsan_line='cmake -S . -B build-tsan -DBIKESHARE_SANITIZE=thread && cmake --build build-tsan -j 4 && (cd build-tsan && ctest -j 4)'
bench_line='cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release && cmake --build build-release -j 4 --target checker_bench && build-release/bin/checker_bench'
scale_line='cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release && cmake --build build-release -j 4 --target bikeshare bikeshare-check sleep_floor scale_bench && build-release/bin/scale_bench --floor build-release/bin/sleep_floor --bikeshare build-release/bin/bikeshare --checker build-release/bin/bikeshare-check'
model_line='model/check.sh'
explore_line='cmake -S . -B build-chaos -DBIKESHARE_CHAOS=ON && cmake --build build-chaos -j 4 --target bikeshare-explore && build-chaos/bin/bikeshare-explore --preemptions 2 2 2 1 2'
bigtrace_line='build-release/bin/checker_bench --write-trace build-release/big.trace && time build-release/bin/bikeshare-check 10 100 2500 10 build-release/big.trace'

# A README command that runs the suite would start this test again.
if [ -n "${BIKESHARE_README_COMMANDS:-}" ]; then
    echo "readme_commands: started by a README command; refusing to run the README again" >&2
    exit 1
fi
export BIKESHARE_README_COMMANDS=1

work=$(mktemp -d "${TMPDIR:-/tmp}/bikeshare-readme.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT
tree="$work/tree"
mkdir "$tree" "$work/destdir" || exit 1
export DESTDIR="$work/destdir"

status=0
fail() {
    echo "readme_commands: $*" >&2
    status=1
}

commands="$work/commands"
# The README first, then the pages of docs/ it links to, in name order.
set -- "$readme"
for page in "$src"/docs/*.md; do
    [ -f "$page" ] && set -- "$@" "$page"
done
if ! awk '
    FNR == 1        { unclosed(); name = FILENAME; sub(/.*\//, "", name); if (FILENAME ~ /\/docs\//) name = "docs/" name }
    /^```sh[ \t]*$/ { inside = 1; start = FNR; next }
    /^```/          { inside = 0; next }
    inside && /\\$/ { printf "%s:%d: a command continues on the next line; write it on one\n", name, FNR > "/dev/stderr"; bad = 1 }
    inside && NF && $1 !~ /^#/ { print }
    END             { unclosed(); exit bad }
    function unclosed() {
        if (inside) { printf "%s:%d: a ```sh block is not closed\n", name, start > "/dev/stderr"; bad = 1 }
        inside = 0
    }
' "$@" >"$commands"; then
    fail "cannot read the commands of README.md and docs/"
    exit 1
fi
[ -s "$commands" ] || {
    fail "no \`\`\`sh block in $readme"
    exit 1
}
for named in "$suite_line" "$model_line" "$tsan_line" "$bench_line" "$scale_line" "$explore_line" "$bigtrace_line"; do
    grep -qxF -- "$named" "$commands" || fail "this test names a line the README no longer shows: $named"
done
# The README's second command is the suite, and CI runs that same line, so
# what a user is told to run is what CI proves.
[ "$(sed -n 2p "$commands")" = "$suite_line" ] ||
    fail "the README's second command must be the test suite's: $suite_line"
grep -qxF -- "$suite_line" "$src/.ci/run" ||
    fail ".ci/run must run the README's test command as written: $suite_line"
# A -j or --parallel followed by anything but its number (or a shell
# expansion that gives one).
if grep -nE -- '(^|[ (])(-j|--parallel)($|[^ 0-9]| +[^ 0-9"$])' "$commands" >"$work/bare"; then
    sed 's/^/   /' "$work/bare"
    fail "give -j its number: with Makefiles a bare -j starts every job at once"
fi
# Stop before running anything: the changed line may be an expensive one.
[ "$status" -eq 0 ] || exit 1

(cd "$src" && tar --exclude=./.git --exclude='./build*' -cf - .) | tar -C "$tree" -xf - ||
    { fail "cannot copy $src"; exit 1; }
# Files older than this were copied; newer ones were written by a command.
touch "$work/copied"

# Runs one command in the copy; prints its output and fails when it does.
run() {
    echo "== $1"
    (cd "$tree" && timeout "$deadline" sh -c "$1") </dev/null >"$work/out" 2>&1
    rc=$?
    if [ "$rc" -ne 0 ]; then
        tail -n 40 "$work/out"
        if [ "$rc" -eq 124 ]; then
            fail "still running after ${deadline}s: $1"
        else
            fail "exited with $rc: $1"
        fi
        return 1
    fi
    if grep -q "Manually-specified variables were not used" "$work/out"; then
        grep -A4 "Manually-specified variables were not used" "$work/out"
        fail "CMake ignores a variable it was given: $1"
        return 1
    fi
    # What CMake left out, so the log shows which build each line made.
    grep "not found: .* skipped" "$work/out" | sed 's/^/   /'
    return 0
}

# The shell named on a script's #! line (through env or not), sh without one.
interpreter() {
    set -- $(sed -n '1s/^#!//p' "$1")
    [ "${1##*/}" = env ] && shift
    echo "${1:-sh}"
}

script_ready() {
    for script in "$@"; do
        if [ ! -f "$tree/$script" ]; then
            fail "$script does not exist"
        elif [ ! -x "$tree/$script" ]; then
            fail "$script is not executable"
        elif ! "$(interpreter "$tree/$script")" -n "$tree/$script"; then
            fail "$script does not parse"
        else
            echo "   $script exists, is executable and parses (not run here)"
        fi
    done
}

# After the README's first command: it built the two programs and nothing
# else, and its configure step needs neither GoogleTest nor Benchmark.
first_command_built() {
    if grep -q "GoogleTest not found" "$work/out"; then
        fail "GoogleTest not found (Debian package libgtest-dev; tests/install-tools.sh installs it): that the first command builds nothing else shows nothing without it"
    fi
    built=$(cd "$tree/build/bin" 2>/dev/null && ls | sort | tr '\n' ' ')
    if [ "$built" = "bikeshare bikeshare-check " ]; then
        echo "   build/bin/ holds bikeshare and bikeshare-check only"
    else
        fail "the first command must build bikeshare and bikeshare-check only; build/bin/ holds: $built"
    fi
    configure=${1%% && *}
    case "$configure" in
    "cmake -S . -B build"*)
        run "$(printf '%s' "$configure" | sed 's/-B build/-B build-bare/') -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON" &&
            echo "   configures with GoogleTest and Google Benchmark hidden"
        ;;
    *) fail "the first command must start by configuring build/ (cmake -S . -B build): $1" ;;
    esac
}

first=1
while IFS= read -r line; do
    case "$line" in
    "$suite_line")
        echo "== $line"
        script_ready tests/install-tools.sh tests/run_all.sh
        ;;
    "$model_line")
        echo "== $line"
        script_ready model/check.sh
        ;;
    "$tsan_line" | "$bench_line" | "$scale_line")
        configure=${line%% && *}
        run "$configure" || continue
        echo "   configured; its build and run are not done here"
        if [ "$line" != "$tsan_line" ]; then
            dir=build-release
            if grep -q "benchmarks skipped" "$work/out"; then
                fail "Google Benchmark not found (Debian package libbenchmark-dev; tests/install-tools.sh installs it): the targets of $line cannot be checked"
                continue
            fi
            for target in $(printf '%s\n' "$line" | grep -o -- '--target [^ ]*' | cut -d' ' -f2); do
                grep -q "/$target\.dir\$" "$tree/$dir/CMakeFiles/TargetDirectories.txt" ||
                    fail "$dir has no target $target: $line"
            done
        fi
        ;;
    "$explore_line")
        run "${line%% && *}" || continue
        echo "   configured; its build and search are not done here"
        for target in $(printf '%s\n' "$line" | grep -o -- '--target [^ ]*' | cut -d' ' -f2); do
            grep -q "/$target\.dir\$" "$tree/build-chaos/CMakeFiles/TargetDirectories.txt" ||
                fail "build-chaos has no target $target: $line"
        done
        ;;
    "$bigtrace_line")
        if [ -x "$build/bin/checker_bench" ]; then
            rm -rf "$tree/build-release" && ln -s "$build" "$tree/build-release" &&
                run "$line" && echo "   run with build-release/ standing for $build"
            rm -f "$tree/build-release/big.trace" "$tree/build-release"
        else
            echo "== $line"
            fail "the build under test has no checker_bench, so this line cannot run: Google Benchmark (Debian package libbenchmark-dev; tests/install-tools.sh installs it) was not found when it was configured"
        fi
        ;;
    *)
        if run "$line" && [ "$first" -eq 1 ]; then
            first_command_built "$line"
        fi
        ;;
    esac
    first=0
done <"$commands"

# What the commands wrote outside the build directories, which git ignores.
written=$(cd "$tree" && find . -path './build*' -prune -o -newer "$work/copied" ! -type d -print)
if [ -n "$written" ]; then
    printf '   %s\n' $written
    fail "the commands wrote into the source tree, where git would list it; write under /tmp or a build directory"
fi

[ "$status" -eq 0 ] && echo "== every README command ran or was checked as above"
exit $status
