#!/bin/sh
# Usage: man_page_renders.sh PAGE...
# Formats each manual page with every groff warning turned on and fails if
# groff has anything to say: a warning is a page a reader may see wrongly.
# Then renders it 80 columns wide and fails on a hyphenated word: the pages
# quote messages and line forms that a reader copies or searches for whole.
set -u

if ! command -v groff >/dev/null 2>&1; then
    echo "man_page_renders: groff not found; tests/install-tools.sh installs it" >&2
    exit 1
fi
status=0
for page in "$@"; do
    said=$(groff -man -ww -z "$page" 2>&1)
    rc=$?
    if [ "$rc" -ne 0 ] || [ -n "$said" ]; then
        echo "man_page_renders: $page: groff exited with $rc and said:" >&2
        echo "$said" >&2
        status=1
    fi
    # U+2010 is the hyphen groff adds where it breaks a word.
    broken=$(groff -man -Tutf8 -rLL=80n -P-cbou "$page" 2>/dev/null | grep -n "$(printf '\342\200\220')")
    if [ -n "$broken" ]; then
        echo "man_page_renders: $page: words hyphenated at the end of these lines:" >&2
        echo "$broken" >&2
        status=1
    fi
done
exit $status
