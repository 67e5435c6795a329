#!/bin/sh
# How far the checker's exact search follows real runs, and what a check
# costs: for each network, COUNT real traces of `bikeshare N P T S`, each
# checked by bikeshare-check held to one core under /usr/bin/time, and by
# exact-check (tests/checker), which says whether the exact search decided
# every line of it.
#
# Usage: bench/exact_reach.sh [-c CORE] [-k DIR] BUILD_DIR COUNT "N P T S"...
#   BUILD_DIR  a build holding bin/bikeshare, bin/bikeshare-check and
#              bin/exact-check
#   -c CORE    the core every check runs on (taskset -c; default 0)
#   -k DIR     keep the traces in DIR/N-P-T-S/ (default: a temporary
#              directory, removed at the end); traces already there are
#              checked again rather than run anew
#
# Prints one line per network: how many traces were decided exactly to the
# end, how many were accepted, and the most memory and seconds one check
# took (the "%M KB %e s" of /usr/bin/time). Status 1 when a trace of a real
# run was rejected, 2 on a usage error or a tool that failed.
set -u

core=0
keep=
while [ $# -gt 0 ]; do
    case $1 in
    -c) core=$2; shift 2 ;;
    -k) keep=$2; shift 2 ;;
    *) break ;;
    esac
done
if [ $# -lt 3 ]; then
    echo "usage: exact_reach.sh [-c CORE] [-k DIR] BUILD_DIR COUNT \"N P T S\"..." >&2
    exit 2
fi
bin=$1/bin
count=$2
shift 2
for tool in bikeshare bikeshare-check exact-check; do
    [ -x "$bin/$tool" ] || { echo "exact_reach.sh: no $bin/$tool; build it" >&2; exit 2; }
done
[ -x /usr/bin/time ] || { echo "exact_reach.sh: /usr/bin/time is needed" >&2; exit 2; }

if [ -n "$keep" ]; then
    work=$keep
    mkdir -p "$work" || exit 2
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/exact-reach.XXXXXX") || exit 2
    trap 'rm -rf "$work"' EXIT
fi

status=0
for network in "$@"; do
    # shellcheck disable=SC2086 # the four numbers, split on purpose
    set -- $network
    dir=$work/$1-$2-$3-$4
    mkdir -p "$dir" || exit 2
    decided=0 valid=0 most_kb=0 most_s=0
    k=1
    while [ "$k" -le "$count" ]; do
        trace=$dir/trace-$k.txt
        if [ ! -s "$trace" ]; then
            "$bin/bikeshare" "$@" > "$trace" || { echo "exact_reach.sh: bikeshare $network failed" >&2; exit 2; }
        fi
        cost=$( { /usr/bin/time -f '%M %e' taskset -c "$core" "$bin/bikeshare-check" "$@" "$trace" > /dev/null; } 2>&1 | tail -n 1)
        kb=${cost% *} s=${cost#* }
        out=$("$bin/exact-check" "$@" "$trace")
        case $out in
        "valid trace"*) valid=$((valid + 1)) ;;
        *) echo "exact_reach.sh: $trace rejected: $(echo "$out" | head -n 1)" >&2; status=1 ;;
        esac
        case $out in
        *"exact search: decided every line"*) decided=$((decided + 1)) ;;
        esac
        [ "$kb" -gt "$most_kb" ] && most_kb=$kb
        most_s=$(echo "$s $most_s" | awk '{print ($1 > $2) ? $1 : $2}')
        k=$((k + 1))
    done
    echo "$network: $decided of $count decided exactly to the end, $valid valid; at most $most_kb KB and $most_s s a check"
done
exit $status
