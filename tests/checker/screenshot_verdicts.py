#!/usr/bin/env python3
"""The README's pictures of report pages still show what the checker says.

tools/bikeshare-check/page/make-screenshot.sh keeps, beside each picture
docs/NAME.png, the trace it was made from (docs/NAME-trace.txt.gz) and
docs/NAME.png.txt: the checker's arguments, then the verdict it printed
when the picture was shot. For each picture this checks the trace again
with today's checker and fails when
- its verdict is not the one kept, word for word, or
- the page it makes today does not quote that verdict in its verdict box
  (the reason of an invalid trace, how a valid one was decided).
Either means the picture shows what the checker no longer says: run
make-screenshot.sh again.

usage: screenshot_verdicts.py --check BIN --docs DIR
"""
import argparse
import glob
import gzip
import html
import os
import re
import subprocess
import sys
import tempfile


def page_verdict(page):
    """The text of the page's verdict box."""
    m = re.search(r'<(p|div) class="verdict[^"]*" id="verdict">(.*?)</\1>', page, re.S)
    if not m:
        return None
    return html.unescape(re.sub(r"<[^>]+>", "", m.group(2)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--check", required=True)
    parser.add_argument("--docs", required=True)
    args = parser.parse_args()
    failures = []
    pictures = sorted(glob.glob(os.path.join(args.docs, "*.png")))
    if not pictures:
        failures.append(f"no pictures in {args.docs}")
    for picture in pictures:
        name = os.path.basename(picture)[:-4]
        kept = picture + ".txt"
        trace_path = os.path.join(args.docs, name + "-trace.txt.gz")
        if not os.path.exists(kept) or not os.path.exists(trace_path):
            failures.append(f"{name}.png: no {os.path.basename(kept)} or "
                            f"{os.path.basename(trace_path)} beside it")
            continue
        with open(kept) as f:
            numbers, said = f.read().splitlines()[:2]
        with gzip.open(trace_path, "rb") as f:
            trace = f.read()
        with tempfile.TemporaryDirectory() as work:
            page_path = os.path.join(work, "page.html")
            r = subprocess.run([args.check, "--html", page_path] + numbers.split(), input=trace,
                               capture_output=True, timeout=120)
            today = r.stdout.decode().split("\n", 1)[0]
            with open(page_path) as f:
                page = f.read()
        print(f"{name}.png: {today}")
        if today != said:
            failures.append(f"{name}.png shows the verdict {said!r}, the checker says {today!r} "
                            "today: run tools/bikeshare-check/page/make-screenshot.sh")
            continue
        box = page_verdict(page)
        m = re.match(r"line [\d]+: (.*)", said)
        quoted = m.group(1) if m else said.rsplit(" slots: ", 1)[-1]
        if box is None or quoted not in box:
            failures.append(f"{name}.png: today's page does not quote {quoted!r}; "
                            f"its verdict box says {box!r}")
    for f in failures:
        print("FAIL: " + f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
