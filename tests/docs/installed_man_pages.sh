#!/bin/sh
# Usage: installed_man_pages.sh BUILD_DIR
# Installs the build into a fresh prefix with `cmake --install`, then has
# man(1) find each page there through MANPATH, as a user's `man bikeshare`
# would, and render it with groff's warnings on. Fails on a page missing
# from share/man/man1, a page man finds elsewhere, any warning, or a
# rendering without the page's NAME line.
set -u

build=$1
for tool in man groff; do
    if ! command -v $tool >/dev/null 2>&1; then
        echo "installed_man_pages: $tool not found; tests/install-tools.sh installs it" >&2
        exit 1
    fi
done

prefix=$(mktemp -d "${TMPDIR:-/tmp}/bikeshare-install.XXXXXX") || exit 1
trap 'rm -rf "$prefix"' EXIT

if ! out=$(cmake --install "$build" --prefix "$prefix" 2>&1); then
    echo "installed_man_pages: cmake --install failed:" >&2
    echo "$out" >&2
    exit 1
fi

status=0
fail() {
    echo "installed_man_pages: $*" >&2
    status=1
}
for page in bikeshare bikeshare-check; do
    [ -x "$prefix/bin/$page" ] || fail "bin/$page is not installed"
    file="$prefix/share/man/man1/$page.1"
    [ -f "$file" ] || { fail "share/man/man1/$page.1 is not installed"; continue; }

    found=$(MANPATH="$prefix/share/man" man -w "$page" 2>&1)
    [ "$found" = "$file" ] || fail "man -w $page finds \"$found\", not $file"

    text=$(MANPATH="$prefix/share/man" MANWIDTH=80 man --warnings -P cat "$page" 2>"$prefix/err")
    rc=$?
    [ "$rc" -eq 0 ] || fail "man $page exited with $rc"
    [ -s "$prefix/err" ] && fail "man $page warned: $(cat "$prefix/err")"
    # The NAME line, "page - what it does", with man's plain hyphen.
    printf '%s\n' "$text" | grep -q "^ *$page - " || fail "man $page shows no NAME line: $text"
done
exit $status
