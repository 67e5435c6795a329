#!/bin/sh
# Usage: man_page_renders.sh PAGE...
# Formats each manual page with every groff warning turned on and fails if
# groff has anything to say: a warning is a page a reader may see wrongly.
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
done
exit $status
