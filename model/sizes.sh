# The sizes the traced model covers, and the checks of TERMINALS PERSONS
# TRIPS SLOTS that judge.sh, random-traces.sh and mutants.sh share. Sourced
# (bash); `me` names the calling script in messages.
#
# read_sizes TERMINALS PERSONS TRIPS SLOTS sets n, p, t and s, with TRIPS 0
# or less read as 0 (no trips, as in the program), or prints one line to
# standard error and exits with status 2.

max_n=4 # the model's sums name 4 terminals
max_p=4 # the model names 4 persons
max_t=20
max_s=8

sizes_fail() {
    echo "$me: $*" >&2
    exit 2
}

# One argument as a decimal number, into the variable named $1.
sizes_number() { # variable name value
    if ! [[ $3 =~ ^-?[0-9]{1,9}$ ]]; then
        sizes_fail "$2 \"$3\" is not a decimal number"
    fi
    local v=$3 sign=1
    if [ "${v:0:1}" = - ]; then
        sign=-1
        v=${v#-}
    fi
    printf -v "$1" '%d' $((sign * 10#$v))
}

sizes_range() { # name value low high why-high
    if [ "$2" -lt "$3" ]; then
        sizes_fail "$1 is $2; it must be at least $3"
    elif [ "$2" -gt "$4" ]; then
        sizes_fail "$1 is $2, too large: the traced model covers at most $4$5"
    fi
}

read_sizes() {
    sizes_number n TERMINALS "$1"
    sizes_number p PERSONS "$2"
    sizes_number t TRIPS "$3"
    sizes_number s SLOTS "$4"
    sizes_range TERMINALS "$n" 2 "$max_n" " (its sums name 4 terminals)"
    sizes_range PERSONS "$p" 0 "$max_p" " (it names 4 persons)"
    sizes_range SLOTS "$s" 2 "$max_s" ""
    [ "$t" -lt 0 ] && t=0
    sizes_range TRIPS "$t" 0 "$max_t" ""
}

# spin and gcc, or a message saying how to get them.
need_spin() {
    local tool
    for tool in spin "$@"; do
        command -v "$tool" >/dev/null 2>&1 ||
            sizes_fail "'$tool' is not installed; tests/install-tools.sh installs it (Debian package $tool)"
    done
}
