# Sourced by the judge's test scripts: fails the script (status 1) when a
# tool the judge needs is missing, saying which and where it comes from;
# tests/install-tools.sh installs both. A test that cannot judge has not
# passed. Set `me` to the script's name first.
for tool in spin gcc; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "$me: '$tool' is not installed, so the judge cannot run;" \
            "tests/install-tools.sh installs it (Debian package $tool)" >&2
        exit 1
    }
done
