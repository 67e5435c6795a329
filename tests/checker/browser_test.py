#!/usr/bin/env python3
"""The report page of bikeshare-check --html, loaded in headless Chromium.

Pages from real runs of the simulator (a row per terminal, and terminals
folded into groups) and from an invalid trace: a real run's trace with one
line changed to hostile text. Each must load with no console message at all
(the page's own script prints none, so any message is an error or comes
from an injected script), and hold no script but its own.
Its DOM must have one heatmap row per terminal or per labelled group, a
summary table folded the same way, an x axis from line 1, the heading of
the heatmap's truck figures, and the truck's lines. For the invalid trace,
the fault must be marked on every chart, inside the plot rather than on its
right edge, with the lines around it shown as text and the trace's length
told. A screenshot of each must show the charts, not a blank window.

Standard library only. A missing browser is a failure, not a skip:
tests/install-tools.sh installs it.

usage: browser_test.py --bikeshare BIN --check BIN --work DIR
"""
import argparse
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

TIMEOUT = 90  # seconds for any one program

# The heatmap's colours for an empty rack, the middle and a full rack.
PALETTE = {(0xA5, 0x00, 0x26), (0x36, 0x4B, 0x9A), (0xF6, 0x7E, 0x4B),
           (0xFA, 0x99, 0x59), (0xFD, 0xB3, 0x66), (0xFE, 0xDA, 0x8B),
           (0xBB, 0xBB, 0xBB), (0xC2, 0xE4, 0xEF), (0x98, 0xCA, 0xE1),
           (0x83, 0xB8, 0xD7), (0x6E, 0xA6, 0xCD)}
# The charts' plot ends this far from the left edge (chart_frame.h).
PLOT_RIGHT = 104 + 960

failures = []


def fail(what):
    failures.append(what)
    print("FAIL: " + what, file=sys.stderr)


def run(argv, stdin=None):
    return subprocess.run(argv, input=stdin, capture_output=True, timeout=TIMEOUT)


def chromium_argv(chromium, profile, *extra):
    argv = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update",
            "--disable-sync", "--hide-scrollbars", "--user-data-dir=" + profile]
    # Chromium's sandbox refuses to start as root.
    if os.geteuid() == 0:
        argv.append("--no-sandbox")
    return argv + list(extra)


def load(chromium, page):
    """The page's DOM after loading, and the console messages it caused."""
    with tempfile.TemporaryDirectory() as profile:
        r = run(chromium_argv(chromium, profile, "--enable-logging=stderr", "--v=1",
                              "--dump-dom", "file://" + page))
    err = r.stderr.decode("utf-8", "replace")
    console = [line for line in err.splitlines() if "CONSOLE" in line]
    return r.returncode, r.stdout.decode("utf-8", "replace"), console


def screenshot(chromium, page, png):
    with tempfile.TemporaryDirectory() as profile:
        r = run(chromium_argv(chromium, profile, "--window-size=1300,1100",
                              "--screenshot=" + png, "file://" + page))
    return r.returncode


def png_pixels(path):
    """Width, height and the RGB pixels of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, header = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    width, height, depth, colour = header[0], header[1], header[2], header[3]
    if depth != 8 or colour not in (2, 6):
        raise ValueError("PNG is not 8-bit RGB or RGBA")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        if kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif kind == 2:
            line = bytearray((a + b) & 255 for a, b in zip(line, prev))
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pred) & 255
        rows.append(line)
        prev = line
    pixels = []
    for line in rows:
        pixels.extend(tuple(line[i:i + 3]) for i in range(0, stride, bpp))
    return width, height, pixels


def check_screenshot(chromium, page, name):
    png = page[:-5] + ".png"
    if screenshot(chromium, page, png) != 0 or not os.path.exists(png):
        fail(name + ": no screenshot")
        return
    width, height, pixels = png_pixels(png)
    colours = {}
    for p in pixels:
        colours[p] = colours.get(p, 0) + 1
    white = colours.get((255, 255, 255), 0)
    ink = 1 - white / len(pixels)
    heat = sum(n for c, n in colours.items() if c in PALETTE)
    print(f"{name}: {width}x{height}, {len(colours)} colours, {ink:.0%} not white, "
          f"{heat} heatmap pixels")
    if len(colours) < 50 or ink < 0.05:
        fail(f"{name}: the screenshot looks blank ({len(colours)} colours, {ink:.1%} ink)")
    if heat < 5000:
        fail(f"{name}: the heatmap's colours cover only {heat} pixels")


def check_moves_axis(dom, name):
    """The truck's moves, onto it above zero and off it below, share one
    scale and one step of ticks: a side too short for a step may carry
    only its own top value."""
    group = re.search(r'<g class="truck-moves">(.*?)</g>', dom, re.S)
    labels = re.findall(r'<text x="[\d.]+" y="([\d.]+)" text-anchor="end">(\d+)</text>',
                        group.group(1)) if group else []
    zero = [float(y) for y, v in labels if v == "0"]
    if len(zero) != 1:
        fail(f"{name}: the truck's moves have no single zero tick: {labels}")
        return
    sides = {-1: [], 1: []}
    for y, v in labels:
        if v != "0":
            offset = float(y) - zero[0]
            sides[1 if offset > 0 else -1].append((int(v), abs(offset)))
    # Pixels per bike; label positions are rounded to a tenth of a pixel.
    scales = [px / v for side in sides.values() for v, px in side]
    if not sides[-1] or not sides[1] or max(scales) - min(scales) > 0.2:
        fail(f"{name}: the truck's moves axis is not one scale both ways: {sides}")
        return
    up, down = sorted(v for v, _ in sides[-1]), sorted(v for v, _ in sides[1])
    short, long_ = sorted((up, down), key=len)
    if up[0] != down[0] and not (len(short) == 1 and short[0] < long_[0]):
        fail(f"{name}: the truck's moves are ticked {up} onto and {down} off: two steps")


def check_page(chromium, page, name, terminals, fault_line=None, trace_lines=None):
    status, dom, console = load(chromium, page)
    if status != 0 or "<svg" not in dom:
        fail(f"{name}: Chromium did not load the page (status {status})")
        return
    for line in console:
        fail(f"{name}: console message: {line}")
    # The page's own scripts: its data and the one that steps through it.
    # Any other, or a second of one, came from the trace's text.
    scripts = re.findall(r"<script[^>]*>", dom)
    own = {'<script type="application/json" id="steps-data">',
           '<script type="application/json" id="witness-data">', "<script>"}
    if "<img" in dom or len(scripts) != len(set(scripts)) or not set(scripts) <= own:
        fail(f"{name}: an element from the trace's text got into the page: {scripts}")
    rows = re.findall(r'<g class="heat-row" data-first="(\d+)" data-last="(\d+)">', dom)
    covered = [(int(a), int(b)) for a, b in rows]
    expected_next = 1
    for first, last in covered:
        if first != expected_next or last < first:
            fail(f"{name}: heatmap row {first}..{last} after terminal {expected_next - 1}")
        expected_next = last + 1
    if expected_next != terminals + 1:
        fail(f"{name}: the heatmap rows cover terminals 1..{expected_next - 1}, not 1..{terminals}")
    grouped = any(first != last for first, last in covered)
    for first, last in covered:
        label = f"{first}\u2013{last}" if first != last else str(first)
        if f">{label}</text>" not in dom:
            fail(f"{name}: heatmap row {first}..{last} has no label {label}")
    print(f"{name}: {len(covered)} heatmap rows" + (" (grouped)" if grouped else ""))
    # The summary table has a row per heatmap row, labelled alike.
    summary = re.search(r'<table class="summary">.*?<tbody>(.*?)</tbody>', dom, re.S)
    labels = re.findall(r"<tr><td>([^<]*)</td>", summary.group(1)) if summary else []
    want = [f"{a}-{b}" if a != b else str(a) for a, b in covered]
    if labels != want:
        fail(f"{name}: the summary's rows {labels[:4]}... do not fold like the heatmap {want[:4]}...")
    # Every chart's axis starts at line 1, not 0.
    for chart in ("heatmap", "truck", "persons"):
        axis = re.search(r'<svg class="chart ' + chart + r'".*?<g class="x-axis">(.*?)</g>', dom,
                         re.S)
        ticks = re.findall(r'text-anchor="middle">([\d,]+)</text>', axis.group(1)) if axis else []
        if not ticks or ticks[0] != "1":
            fail(f"{name}: the {chart} chart's axis starts at {ticks[:1]}, not at line 1")
    if ">bikes the truck</text>" not in dom:
        fail(f"{name}: the heatmap's truck figures have no heading")
    if '<g class="truck-rug">' not in dom or "tours of the truck" in dom:
        fail(f"{name}: the truck chart does not show the truck's lines")
    if "leaves no mark" not in dom:
        fail(f"{name}: the page does not say that silent tours leave no mark")
    check_moves_axis(dom, name)
    marks = re.findall(r'<g class="fault-mark" data-line="(\d+)"><path[^>]* d="M([\d.]+) ', dom)
    if fault_line is None:
        if marks:
            fail(f"{name}: a valid trace's page marks a fault")
    else:
        if len(marks) != 3 or any(int(m) != fault_line for m, _ in marks):
            fail(f"{name}: fault marks {marks}, expected line {fault_line} on the 3 charts")
        if any(float(x) > PLOT_RIGHT - 60 for _, x in marks):
            fail(f"{name}: the fault mark sits at the charts' right edge: {marks}")
        shown = re.search(r'<code id="fault-text">(.*?)</code>', dom, re.S)
        if not shown or "&lt;script&gt;" not in shown.group(1):
            fail(f"{name}: the faulty line is not shown as text")
        numbers = [int(n.replace(",", "")) for n in
                   re.findall(r'<tr(?: class="fault")?><th scope="row">([\d,]+)</th>', dom)]
        if numbers != list(range(fault_line - 4, fault_line + 5)):
            fail(f"{name}: the lines shown around the fault are {numbers}")
        told = f"The trace has {trace_lines:,} lines"
        if told not in dom:
            fail(f"{name}: the page does not say \"{told}\"")
    check_screenshot(chromium, page, name)


def setup():
    """The command line (--bikeshare, --check, --work, the last made) and
    the browser, or None for it, said, when there is none."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--bikeshare", required=True)
    parser.add_argument("--check", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    chromium = os.environ.get("BIKESHARE_CHROMIUM") or shutil.which("chromium")
    if not chromium:
        print("FAIL: chromium not found; tests/install-tools.sh installs it", file=sys.stderr)
        return args, None
    os.makedirs(args.work, exist_ok=True)
    return args, chromium


def main():
    args, chromium = setup()
    if not chromium:
        return 1

    pages = []
    for config in (["6", "20", "8", "5"], ["200", "100", "2", "6"]):
        trace = run([args.bikeshare] + config)
        if trace.returncode != 0:
            fail(f"bikeshare {' '.join(config)} failed: {trace.stderr!r}")
            continue
        name = "run-" + "-".join(config)
        page = os.path.join(args.work, name + ".html")
        checked = run([args.check, "--html", page] + config, trace.stdout)
        if checked.returncode != 0:
            fail(f"{name}: the checker said {checked.stdout!r} {checked.stderr!r}")
            continue
        pages.append((page, name, int(config[0]), None, None))

        if config[0] == "6":
            # Line 150 replaced by text that would run if it were not escaped.
            lines = trace.stdout.split(b"\n")
            lines[149] = (b"person 0 stops<script>console.error('injected')</script>"
                          b" & <img src=x onerror=console.error(1)>")
            bad_page = os.path.join(args.work, "invalid.html")
            bad = run([args.check, "--html", bad_page] + config, b"\n".join(lines))
            if bad.returncode != 1 or not bad.stdout.startswith(b"line 150: "):
                fail(f"invalid trace: status {bad.returncode}, said {bad.stdout!r}")
            else:
                pages.append((bad_page, "invalid", 6, 150, len(lines) - 1))

    for page, name, terminals, fault, length in pages:
        check_page(chromium, page, name, terminals, fault, length)
    if not any(page[1] == "invalid" for page in pages):
        fail("no page of an invalid trace was made")
    if failures:
        print(f"{len(failures)} failures", file=sys.stderr)
        return 1
    print("all report pages passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
