#!/usr/bin/env python3
"""Stepping through the report page of bikeshare-check --html in headless
Chromium, driven as a reader would: a mouse click on a chart's column, the
arrow and page keys, a click on a link of the verdict.

The browser is driven over its DevTools protocol on a pipe
(--remote-debugging-pipe: commands on descriptor 3, replies on 4, each a
JSON text ended by a NUL byte), so the test needs nothing beyond Python's
standard library. Pages come from a real run of `2 2 1 4`, whose network is
small enough for the checker's exact search, and from that run's trace with
one line edited:
- on the valid page, clicking a column of the heatmap opens that column's
  line, and the arrow and page keys change the line and the state shown,
  each time to what the trace says (the line's text; the count and persons
  waiting its terminal's latest line printed under the lock);
- the page shows the exact search's run with its silent steps, every
  running line of the trace printed by one step;
- on the invalid page every line its verdict cites is a link, clicking one
  opens that line, and the page shows the almost-run: a run that prints the
  lines before the fault and the lines a run could print there instead;
- neither page causes a console message or an exception.

A missing browser is a failure, not a skip: tests/install-tools.sh
installs it.

usage: browser_steps_test.py --bikeshare BIN --check BIN --work DIR
"""
import json
import os
import re
import select
import subprocess
import sys
import tempfile
import time

import browser_test

TIMEOUT = 60  # seconds for any one program, and for the browser's answers

failures = []


def fail(what):
    failures.append(what)
    print("FAIL: " + what, file=sys.stderr)


def expect(cond, what):
    if not cond:
        fail(what)
    return cond


class Browser:
    """Headless Chromium, one page, driven over the DevTools pipe."""

    def __init__(self, chromium):
        self.profile = tempfile.TemporaryDirectory()
        to_browser_r, self.to_browser = os.pipe()
        self.from_browser, from_browser_w = os.pipe()
        argv = [chromium, "--headless", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--hide-scrollbars", "--window-size=1300,1100",
                "--remote-debugging-pipe", "--user-data-dir=" + self.profile.name]
        if os.geteuid() == 0:
            argv.append("--no-sandbox")  # Chromium's sandbox refuses root

        def pipes():
            # Out of the way first: either end may have number 3 or 4.
            r, w = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(r, 3)
            os.dup2(w, 4)

        self.proc = subprocess.Popen(argv, preexec_fn=pipes, close_fds=False,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.buffer = b""
        self.next_id = 0
        self.session = None
        self.events = []
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget",
                                 {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            self.call(domain + ".enable")

    def close(self):
        try:
            self.call("Browser.close")
        except Exception:
            pass
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self.to_browser)
        os.close(self.from_browser)
        self.profile.cleanup()

    def _message(self, deadline):
        while b"\0" not in self.buffer:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.from_browser], [], [], left)[0]:
                raise TimeoutError("the browser did not answer")
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise EOFError("the browser closed its pipe")
            self.buffer += chunk
        text, _, self.buffer = self.buffer.partition(b"\0")
        return json.loads(text)

    def call(self, method, params=None, session=True):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session and self.session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        deadline = time.monotonic() + TIMEOUT
        while True:
            reply = self._message(deadline)
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply.get("result", {})
            self.events.append(reply)

    def wait_event(self, method):
        deadline = time.monotonic() + TIMEOUT
        while True:
            for k, e in enumerate(self.events):
                if e.get("method") == method:
                    return self.events.pop(k)
            self.events.append(self._message(deadline))

    def open(self, url):
        self.events.clear()
        self.call("Page.navigate", {"url": url})
        self.wait_event("Page.loadEventFired")

    def eval(self, expression):
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True})
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def click(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent",
                      {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    def key(self, name, code):
        for kind in ("rawKeyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", {"type": kind, "key": name, "code": name,
                                                 "windowsVirtualKeyCode": code})

    def complaints(self):
        """Console messages and exceptions the page caused."""
        # A round trip lets events sent before it arrive.
        self.eval("1")
        return [e for e in self.events
                if e.get("method") in ("Runtime.exceptionThrown", "Log.entryAdded",
                                       "Runtime.consoleAPICalled")]


run = browser_test.run


def shown(browser):
    """The line open in the step view, its text, and its terminal's row."""
    return browser.eval("""(function () {
      var about = document.querySelector('#step-terminals tr.about');
      return { line: +document.getElementById('step-number').textContent,
               text: document.getElementById('step-text').textContent,
               row: about ? Array.from(about.cells).map(function (c) { return c.textContent; }) : null,
               state: document.getElementById('step-terminals').textContent +
                      document.getElementById('step-truck').textContent };
    })()""")


def latest_shown(lines, n, terminal):
    """What the latest line up to n printed under terminal's lock."""
    for k in range(n, 0, -1):
        m = re.match(r"\(GET\) person \d+ starts from terminal (\d+) \((\d+) spokz, (\d+) persons"
                     r"|\(PUT\) person \d+ arrives at terminal (\d+) \((\d+) spokz, (\d+) persons"
                     r"|truck (?:removes|adds) \d+ bikes at terminal (\d+) \((\d+) bikes, (\d+) "
                     r"persons", lines[k - 1])
        if m:
            g = [x for x in m.groups() if x is not None]
            if int(g[0]) == terminal:
                return int(g[1]), int(g[2]), k
    return None


def check_state(lines, view, name):
    """The view's line and its terminal's row agree with the trace."""
    n = view["line"]
    expect(view["text"] == lines[n - 1],
           f"{name}: line {n} shows {view['text']!r}, the trace has {lines[n - 1]!r}")
    m = re.search(r"at terminal (\d+)|terminal (\d+)", lines[n - 1])
    if not m or lines[n - 1].startswith("(DEPOT)"):
        return
    terminal = int(m.group(1) or m.group(2))
    if not expect(view["row"] is not None and view["row"][0] == str(terminal),
                  f"{name}: line {n}'s terminal {terminal} is not the row marked: {view['row']}"):
        return
    latest = latest_shown(lines, n, terminal)
    if latest:
        bikes, waiting, k = latest
        want = f"{bikes} bike{'s' if bikes != 1 else ''}, {waiting} waiting, at line {k}"
        expect(view["row"][2] == want,
               f"{name}: after line {n} terminal {terminal} shows {view['row'][2]!r}, "
               f"expected {want!r}")


def column_point(browser, chart, line):
    """Where on screen the middle of `line`'s column of `chart` lies."""
    return browser.eval(f"""(function () {{
      var D = JSON.parse(document.getElementById('steps-data').textContent);
      var svg = document.querySelector('{chart}');
      svg.scrollIntoView({{block: 'center'}});
      var box = svg.getBoundingClientRect(), vb = svg.viewBox.baseVal;
      var col = Math.floor(({line} - 1) / D.axis.width);
      var x = D.axis.left + (col + 0.5) * D.axis.width / D.axis.domain * D.axis.plot;
      return [box.left + x * box.width / vb.width, box.top + box.height / 2,
              col * D.axis.width + 1, D.axis.width];
    }})()""")


def check_valid(browser, page, lines):
    name = "valid 2 2 1 4"
    browser.open("file://" + page)
    running = [k + 1 for k, t in enumerate(lines) if not t.startswith(("*****", "Terminal ",
                                                                        "total number"))]
    target = min(len(running) - 1, len(running) // 2 + 1)
    x, y, first, width = column_point(browser, "#stock svg.chart", target)
    browser.click(x, y)
    view = shown(browser)
    expect(view["line"] == first,
           f"{name}: clicking the column of line {first} opened line {view['line']}")
    check_state(lines, view, name + " after a click")
    before = view
    browser.key("ArrowRight", 39)
    view = shown(browser)
    expect(view["line"] == before["line"] + 1,
           f"{name}: \u2192 went from line {before['line']} to line {view['line']}")
    expect(view["text"] != before["text"] or view["state"] != before["state"],
           f"{name}: \u2192 changed neither the line nor the state shown")
    check_state(lines, view, name + " after \u2192")
    # The state shown changes somewhere along the steps.
    states = {view["state"]}
    for _ in range(3):
        browser.key("ArrowRight", 39)
        view = shown(browser)
        check_state(lines, view, name + " after \u2192")
        states.add(view["state"])
    expect(len(states) > 1, f"{name}: four steps showed one state")
    browser.key("ArrowLeft", 37)
    expect(shown(browser)["line"] == view["line"] - 1, f"{name}: \u2190 did not step back")
    at = shown(browser)["line"]
    browser.key("PageDown", 34)
    expect(shown(browser)["line"] == min(len(lines), at + width),
           f"{name}: Page Down from line {at} did not step one column of {width}")
    browser.key("PageUp", 33)
    expect(shown(browser)["line"] == at, f"{name}: Page Up did not step back one column")

    # The exact search's run, with its silent steps.
    steps = browser.eval("""Array.from(document.querySelectorAll('#witness-steps li')).map(
      function (li) { return [li.classList.contains('prints'), li.dataset.line || '',
                              li.textContent]; })""")
    silent = [s for s in steps if not s[0]]
    printed = [int(s[1]) for s in steps if s[0]]
    expect(printed == running[:len(printed)] and len(printed) == len(running),
           f"{name}: the run's printing steps print lines {printed}, the trace's running "
           f"lines are {running}")
    kinds = ["reads sem_", "claims", "takes its bike", "posts", "STUCK test", "the truck"]
    for word in kinds:
        expect(any(word in s[2] for s in silent), f"{name}: no silent step says {word!r}")
    # A click on a step shows the state after it: after a claim, the
    # semaphore's value the step names.
    claim = browser.eval("""(function () {
      var items = Array.from(document.querySelectorAll('#witness-steps li'));
      var li = items.filter(function (x) { return /claims a bike at terminal \\d+ \\(sem_BikeFree\\[\\d+\\] now \\d+\\)/.test(x.textContent); })[0];
      if (!li) return null;
      li.scrollIntoView({block: 'center'});
      var r = li.getBoundingClientRect();
      return [li.textContent, r.left + 40, r.top + r.height / 2]; })()""")
    if expect(claim, f"{name}: the run has no step that claims a bike"):
        browser.click(claim[1], claim[2])
        m = re.search(r"sem_BikeFree\[(\d+)\] now (\d+)", claim[0])
        row = browser.eval(f"""(function () {{
          var rows = document.querySelectorAll('#witness-state table tr');
          var r = rows[{int(m.group(1))}];
          return r ? Array.from(r.cells).map(function (c) {{ return c.textContent; }}) : null; }})()""")
        expect(row is not None and row[2] == m.group(2),
               f"{name}: after {claim[0]!r} the state shows terminal {m.group(1)} as {row}")
    # The view shows the run's steps that lead to the line opened.
    run_steps = browser.eval("document.querySelectorAll('#step-run li').length")
    expect(run_steps and run_steps >= 1, f"{name}: the view shows no step of the run")
    return browser.complaints()


def check_invalid(browser, page, verdict, fault, lines):
    name = "invalid 2 2 1 4"
    print(f"{name}: {verdict}")
    browser.open("file://" + page)
    # The reason, without how it was decided and any hint, which name
    # ranges of lines rather than lines to look at.
    reason = verdict.split(": ", 1)[1].split("; decided")[0]
    cited = sorted({int(n) for n in re.findall(r"\blines? (\d+)", reason)} |
                   {int(n) for n in re.findall(r"\band (\d+)\b", reason)})
    links = browser.eval("""Array.from(document.querySelectorAll('#verdict a.cited-line')).map(
      function (a) { return [+a.dataset.line, a.getAttribute('href')]; })""")
    expect(sorted({n for n, _ in links}) == cited,
           f"{name}: the verdict cites lines {cited}, the page links {links}")
    for n, href in links:
        expect(href == f"#line-{n}", f"{name}: line {n}'s link is {href!r}")
    if links:
        n = links[0][0]
        point = browser.eval("""(function () {
          var a = document.querySelector('#verdict a.cited-line');
          a.scrollIntoView({block: 'center'});
          var r = a.getBoundingClientRect();
          return [r.left + r.width / 2, r.top + r.height / 2]; })()""")
        browser.click(*point)
        browser.eval("new Promise(function (r) { setTimeout(r, 100); })")
        view = shown(browser)
        expect(view["line"] == n, f"{name}: the link to line {n} opened line {view['line']}")
        check_state(lines, view, name + f" at cited line {n}")
    # The almost-run: a run of the lines before the fault, then what a run
    # could print at the fault instead.
    outcome = browser.eval("document.getElementById('witness-outcome').textContent")
    expect(outcome.startswith("No run prints this trace"), f"{name}: the run says {outcome!r}")
    printed = browser.eval("""Array.from(document.querySelectorAll('#witness-steps li.prints'))
      .map(function (li) { return +li.dataset.line; })""")
    expect(printed == list(range(1, fault)),
           f"{name}: the almost-run prints lines {printed}, not 1 to {fault - 1}")
    instead = browser.eval("""Array.from(document.querySelectorAll('#witness li.instead'))
      .map(function (li) { return li.textContent; })""")
    expect(len(instead) >= 1 and lines[fault - 1] not in instead,
           f"{name}: the lines a run could print at line {fault} instead: {instead}")
    browser.eval(f"location.hash = '#line-{fault}'")
    browser.eval("new Promise(function (r) { setTimeout(r, 100); })")
    at_fault = browser.eval("document.getElementById('step-run').textContent")
    expect(all(t in at_fault for t in instead),
           f"{name}: the view of line {fault} does not list the lines possible instead")
    return browser.complaints()


def mutants(lines):
    """Traces with one figure of one running line changed by one."""
    for k, text in enumerate(lines):
        for m in re.finditer(r"\d+", text):
            for delta in (1, -1):
                value = int(m.group()) + delta
                if value < 0:
                    continue
                edited = text[:m.start()] + str(value) + text[m.end():]
                yield k + 1, lines[:k] + [edited] + lines[k + 1:]


def main():
    args, chromium = browser_test.setup()
    if not chromium:
        return 1
    config = ["2", "2", "1", "4"]
    trace = run([args.bikeshare] + config)
    if trace.returncode != 0:
        print("FAIL: bikeshare " + " ".join(config) + " failed", file=sys.stderr)
        return 1
    lines = trace.stdout.decode().splitlines()
    page = os.path.join(args.work, "steps-valid.html")
    r = run([args.check, "--html", page] + config, trace.stdout)
    if r.returncode != 0 or b"decided exactly" not in r.stdout:
        print("FAIL: the real trace is not decided valid exactly: " + r.stdout.decode(),
              file=sys.stderr)
        return 1
    # The first edit whose verdict cites earlier lines, for the links.
    bad_page = os.path.join(args.work, "steps-invalid.html")
    chosen = None
    for at, edited in mutants(lines):
        text = ("\n".join(edited) + "\n").encode()
        r = run([args.check, "--html", bad_page] + config, text)
        verdict = r.stdout.decode().strip()
        m = re.match(r"line (\d+): ", verdict)
        reason = verdict[m.end():].split("; decided")[0] if m else ""
        if r.returncode == 1 and m and int(m.group(1)) >= 3 and \
                re.search(r"\blines? \d+", reason) and "decided exactly" in verdict:
            chosen = (verdict, int(m.group(1)), edited)
            break
    if not chosen:
        print("FAIL: no edit of the trace gets a verdict that cites lines", file=sys.stderr)
        return 1
    browser = Browser(chromium)
    try:
        for name, complaints in (("valid", check_valid(browser, page, lines)),
                                 ("invalid", check_invalid(browser, bad_page, *chosen))):
            expect(not complaints, f"{name} page: console messages or exceptions: {complaints}")
    finally:
        browser.close()
    for f in failures:
        print("FAIL: " + f)
    print(f"{len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
