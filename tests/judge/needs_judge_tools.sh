# Sourced by the judge's test scripts: stops the script as skipped (status
# 77, which CTest reads as a skip) when a tool the judge needs is missing,
# saying which and where it comes from. Set `me` to the script's name first.
for tool in spin gcc; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "$me: skipped: '$tool' is not installed, so the judge cannot run;" \
            "tests/install-tools.sh installs it (Debian package $tool)" >&2
        exit 77
    }
done
