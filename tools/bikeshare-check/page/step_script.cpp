/*
 * Holds the stylesheet and the JavaScript that let a reader step through the trace on the report
 * page. The first script block reads the JSON in the page and, when it has every line, rebuilds
 * the state by replaying the decoded lines, going on from a cached state and starting afresh to go
 * back. Clicks, keys and the address's hash lead to open(), which picks a line that can be opened,
 * and show(), which renders it. The second block shows states prepared for the witness's steps. It
 * must run after the first, whose window.stepOpen and window.stepCurrent it uses, and hands back
 * window.witnessShow.
 */
#include "step_script.h"

namespace tracecheck {

// A raw string, so it reaches the page exactly as written. Its selectors are tied to ids and
// classes the script uses: `open` and `about` mark rows, and `prints` is also read by the script,
// which walks back from a step to the previous one with that class. witnessShow copies steps
// together with their class names into a new ol.run-steps list, so `silent` and `prints` are
// styled there as well as under #witness, and `instead` also under #step-run, where a copy of that
// list can be put. Rename a class in both strings and in the markup that carries it.
const char *const kStepStyle = R"(
#step{border:1px solid #c9d3e3;border-radius:4px;padding:6px 12px;margin:14px 0;background:#fafcff}
#step h2{margin-top:6px}
#step-line code{font-weight:600}
#step table{font-size:13px}
#step td,#step th{text-align:left;vertical-align:top}
table.state td:nth-child(3){min-width:11em}
table.around tr{cursor:pointer}
table.around tr.open{background:#dde7f5}
table.around th{text-align:right;font-weight:400;color:#555;font-variant-numeric:tabular-nums}
table.excerpt tbody tr{cursor:pointer}
tr.about td{background:#eef3fa}
.pending{color:#333}
svg.chart{cursor:crosshair}
a.cited-line{font-weight:600}
#witness ol{padding-left:0;list-style:none;font:13px/1.4 ui-monospace,"DejaVu Sans Mono",monospace}
#witness li{padding:0 6px}
#witness li.silent{color:#555;padding-left:34px}
#witness li.prints{font-weight:600;cursor:pointer}
#witness li.open{background:#dde7f5}
#witness li.instead,#step-run li.instead{color:#A50026}
ol.run-steps{padding-left:0;list-style:none;font:13px/1.4 ui-monospace,"DejaVu Sans Mono",monospace}
ol.run-steps li.silent{color:#555;padding-left:28px}
ol.run-steps li.prints{font-weight:600}
)";

// Kinds, in LineKind order: 0 (GET), 1 STUCK empty, 2 leaves by bike,
// 3 (PUT), 4 STUCK full, 5 leaves by foot, 6 stops, 7 removes, 8 adds,
// 9 depot gets, 10 depot deposit, 11 TRUCK end loop, 12-14 the report.
const char *const kStepScript = R"JS(
(function () {
  "use strict";
  var D = JSON.parse(document.getElementById("steps-data").textContent);
  var N = D.n, P = D.p, S = D.s;
  var codes = D.codes === "" ? [] : D.codes.split(";");
  var after = {};
  D.after.forEach(function (a) { after[a[0]] = a[1]; });
  var cited = {}, citedSnap = {};
  D.cited.forEach(function (c) { cited[c[0]] = c[1]; if (c[2]) citedSnap[c[0]] = c[2]; });
  // Without every line, the lines that open: kept ones and cited ones.
  var keptIndex = {};
  if (!D.all) D.kept.forEach(function (n, k) { keptIndex[n] = k; });
  var lastLine = D.all ? codes.length : 0;
  D.after.forEach(function (a) { lastLine = Math.max(lastLine, a[0]); });
  if (!D.all) D.kept.forEach(function (n) { lastLine = Math.max(lastLine, n); });
  var openable = [];
  if (!D.all) {
    var seen = {};
    D.kept.concat(D.cited.map(function (c) { return c[0]; }), D.after.map(function (a) { return a[0]; }))
      .forEach(function (n) { if (!seen[n]) { seen[n] = 1; openable.push(n); } });
    if (D.fault && !seen[D.fault]) openable.push(D.fault);
    openable.sort(function (a, b) { return a - b; });
  }

  function decode(c) {
    if (!c) return null;
    return { k: c.charCodeAt(0) - 97, v: c.length > 1 ? c.slice(1).split(",").map(Number) : [] };
  }
  function textOf(line) {
    var i = 0;
    return D.forms[line.k].replace(/%d/g, function () { return String(line.v[i++]); });
  }
  function codeAt(n) {
    if (D.all) return n >= 1 && n <= codes.length ? codes[n - 1] : null;
    if (n in keptIndex) return codes[keptIndex[n]];
    if (n in cited) return cited[n];
    return null;
  }
  function lineText(n) {
    if (n === D.oddLine) return D.odd;
    var c = codeAt(n);
    if (c) return textOf(decode(c));
    if (n in after) return after[n];
    return null;
  }
  function canOpen(n) {
    if (n < 1 || n > lastLine) return false;
    return D.all || openable.indexOf(n) >= 0;
  }

  // The state after line n, rebuilt from the lines before it.
  function fresh() {
    var st = { line: 0, settled: [], shown: [], sem: [], pend: {}, persons: [],
      load: 2, depot: 0, tourOpen: false, lastT: 0, truckLine: 0, ended: false };
    for (var i = 0; i <= N; ++i) { st.settled.push(S - 2); st.shown.push(null); st.sem.push(null); }
    for (var p = 0; p < P; ++p) st.persons.push({ phase: "has not started", t: 0, since: 0 });
    return st;
  }
  function apply(st, n, L) {
    var v = L.v, q;
    switch (L.k) {
    case 0: case 3:
      st.pend[v[0]] = { put: L.k === 3, t: v[1], since: n, stuck: 0 };
      st.shown[v[1]] = { bikes: v[2], waiting: v[3], line: n };
      st.sem[v[1]] = { slots: L.k === 0, value: v[4], line: n };
      st.persons[v[0]] = { phase: L.k === 0 ? "getting a bike" : "returning its bike", t: v[1], since: n };
      break;
    case 1: case 4:
      q = st.pend[v[0]];
      if (q) q.stuck = n;
      break;
    case 2: case 5:
      delete st.pend[v[0]];
      st.settled[v[1]] += L.k === 2 ? -1 : 1;
      st.persons[v[0]] = { phase: L.k === 2 ? "riding from" : "standing at", t: v[1], since: n };
      break;
    case 6:
      st.persons[v[0]] = { phase: "stopped", t: 0, since: n };
      break;
    case 7: case 8:
      st.settled[v[1]] += L.k === 7 ? -v[0] : v[0];
      st.load = v[4];
      st.shown[v[1]] = { bikes: v[2], waiting: v[3], line: n };
      st.tourOpen = true; st.lastT = v[1]; st.truckLine = n;
      break;
    case 9: case 10:
      st.depot += L.k === 9 ? -v[0] : v[0];
      st.load = v[4];
      st.tourOpen = false; st.lastT = 0; st.truckLine = n;
      break;
    case 11:
      st.ended = true; st.truckLine = n;
      break;
    }
    st.line = n;
  }
  var cache = fresh();
  function stateAfter(n) {
    var upto = Math.min(n, D.checked);
    if (cache.line > upto) cache = fresh();
    for (var k = cache.line + 1; k <= upto; ++k) {
      var L = decode(codes[k - 1]);
      if (L) apply(cache, k, L); else cache.line = k;
    }
    return cache;
  }
  // What a visit of terminal i in progress may have moved there (the
  // checker's TruckRules::pending_at).
  function truckMay(st, i) {
    var silentDepot = st.load === 2 || (st.load <= 1 && st.depot === 0);
    if (P === 0 || st.ended || (st.tourOpen && i <= st.lastT && !silentDepot)) return { remove: 0, add: 0 };
    return { remove: st.load <= 3 ? 4 - st.load : 0, add: st.load };
  }

  function el(tag, text, cls) {
    var e = document.createElement(tag);
    if (text !== undefined && text !== null) e.textContent = text;
    if (cls) e.className = cls;
    return e;
  }
  function lineLink(n, label) {
    var a = el("a", label || ("line " + n));
    a.href = "#line-" + n;
    return a;
  }
  function range(lo, hi) { return lo === hi ? String(lo) : lo + "\u2013" + hi; }
  function plural(n, one, many) { return n + " " + (n === 1 ? one : many); }

  var view = document.getElementById("step-view");
  var current = 0;

  function terminalRow(st, i, about) {
    var tr = el("tr", null, about ? "about" : "");
    var takers = [], returners = [];
    for (var p in st.pend) {
      var q = st.pend[p];
      if (q.t === i) (q.put ? returners : takers).push(+p);
    }
    var may = truckMay(st, i);
    var lo = Math.max(0, st.settled[i] - takers.length - may.remove);
    var hi = Math.min(S, st.settled[i] + returners.length + may.add);
    tr.appendChild(el("td", String(i)));
    tr.appendChild(el("td", range(lo, hi)));
    var shown = el("td");
    if (st.shown[i]) {
      shown.appendChild(document.createTextNode(plural(st.shown[i].bikes, "bike", "bikes") + ", " +
        st.shown[i].waiting + " waiting, at "));
      shown.appendChild(lineLink(st.shown[i].line));
    } else shown.textContent = "none yet (started with " + (S - 2) + ")";
    tr.appendChild(shown);
    // sem_BikeFree never exceeds the count, and is below it by the claims
    // of takers not yet done and of a truck removing there; sem_FreeSlot
    // the same for the free slots.
    tr.appendChild(el("td", range(Math.max(0, lo - takers.length - may.remove), hi)));
    tr.appendChild(el("td", range(Math.max(0, S - hi - returners.length - may.add), S - lo)));
    var pend = el("td", null, "pending");
    var all = takers.map(function (p) { return [p, false]; }).concat(returners.map(function (p) { return [p, true]; }));
    all.forEach(function (x, k) {
      var q = st.pend[x[0]];
      if (k > 0) pend.appendChild(document.createTextNode("; "));
      pend.appendChild(document.createTextNode("person " + x[0] + (x[1] ? " returning, (PUT) at " : " taking, (GET) at ")));
      pend.appendChild(lineLink(q.since));
      if (q.stuck) {
        pend.appendChild(document.createTextNode(", STUCK at "));
        pend.appendChild(lineLink(q.stuck));
      }
    });
    if (!all.length) pend.textContent = "nobody";
    if (may.remove || may.add)
      pend.appendChild(document.createTextNode("; the truck's visit in progress may have " +
        (may.remove ? "removed up to " + may.remove : "") + (may.remove && may.add ? " or " : "") +
        (may.add ? "added up to " + may.add : "")));
    tr.appendChild(pend);
    return tr;
  }

  function truckText(st) {
    var t = "The truck carries " + plural(st.load, "bike", "bikes") + "; the depot holds " + st.depot + ". ";
    if (st.ended) return t + "It has ended its loop.";
    var silentDepot = st.load === 2 || (st.load <= 1 && st.depot === 0);
    var next = silentDepot ? " With that load its depot stop prints nothing, so it may be on a new tour already." :
      " Its depot stop will print a line before its next tour.";
    if (st.tourOpen)
      return t + "Its tour is past terminal " + st.lastT + (st.lastT < N ? ": it may be testing or visiting terminals " +
        (st.lastT + 1) + "\u2013" + N + ", or be at the depot." : ": it is on its way to the depot.") + next;
    return t + (st.truckLine ? "After its depot stop it" : "It") + " may be anywhere on a tour of terminals 1\u2013" + N +
      ", or at the depot, whose stop printed nothing.";
  }

  function show(n) {
    if (!canOpen(n)) return false;
    current = n;
    view.hidden = false;
    var text = lineText(n);
    document.getElementById("step-number").textContent = String(n);
    document.getElementById("step-of").textContent = String(Math.max(lastLine, D.lines));
    document.getElementById("step-text").textContent = text === null ? "(not kept)" : text;
    var status = "";
    if (D.fault && n === D.fault) status = "The checker stopped here: this line breaks a rule. The state is the one before it.";
    else if (D.fault && n > D.fault) status = "Not checked: the checker stopped at line " + D.fault + ". The state is the one before line " + D.fault + ".";
    if (n in cited) status += (status ? " " : "") + "The verdict cites this line.";
    document.getElementById("step-status").textContent = status;
    // The lines around it.
    var around = document.getElementById("step-around");
    around.textContent = "";
    var near = [];
    if (D.all) for (var k = Math.max(1, n - 4); k <= Math.min(lastLine, n + 4); ++k) near.push(k);
    else {
      var at = openable.indexOf(n);
      near = openable.slice(Math.max(0, at - 4), at + 5);
    }
    near.forEach(function (k) {
      var tr = el("tr", null, k === n ? "open" : "");
      tr.dataset.line = k;
      tr.appendChild(el("th", String(k)));
      var td = el("td"), c = el("code", lineText(k));
      td.appendChild(c); tr.appendChild(td);
      around.appendChild(tr);
    });
    // The state after it.
    var L = decode(codeAt(n));
    var about = L && L.k <= 10 && L.v[1] >= 1 && L.v[1] <= N ? L.v[1] : 0;
    var body = document.getElementById("step-terminals");
    body.textContent = "";
    var truck = document.getElementById("step-truck");
    var persons = document.getElementById("step-persons");
    var basis = document.getElementById("step-basis");
    if (D.all) {
      var st = stateAfter(n);
      basis.textContent = n <= D.checked ? "The state after line " + n + ", as the checker knows it from lines 1\u2013" + n + ":"
        : "The state after line " + D.checked + ", the last line the checker accepted:";
      var lo = 1, hi = N;
      if (N > 24) { var c0 = about || 1; lo = Math.max(1, c0 - 3); hi = Math.min(N, lo + 6); lo = Math.max(1, hi - 6); }
      for (var i = lo; i <= hi; ++i) body.appendChild(terminalRow(st, i, i === about));
      document.getElementById("step-terminals-note").textContent = N > 24 ?
        "Terminals " + lo + "\u2013" + hi + " of " + N + ", around the line's terminal." : "";
      truck.textContent = truckText(st);
      persons.textContent = "";
      if (P <= 24) {
        var words = [];
        for (var p = 0; p < P; ++p) {
          var ps = st.persons[p];
          words.push("person " + p + ": " + ps.phase + (ps.t ? " terminal " + ps.t : "") + (ps.since ? " (line " + ps.since + ")" : ""));
        }
        persons.textContent = words.join("; ") + ".";
      }
    } else {
      var s = (n in keptIndex) ? D.snaps[keptIndex[n]] : (citedSnap[n] || null);
      document.getElementById("step-terminals-note").textContent = "";
      persons.textContent = "";
      if (s && about) {
        basis.textContent = "This trace is longer than " + D.allLines + " lines, so the page keeps the first line of each column and the lines the verdict cites. What the checker knew after line " + n + ":";
        var tr = el("tr", null, "about");
        tr.appendChild(el("td", String(about)));
        tr.appendChild(el("td", range(Math.max(0, s[0] - s[1]), Math.min(S, s[0] + s[2]))));
        tr.appendChild(el("td", "\u2014")); tr.appendChild(el("td", "\u2014")); tr.appendChild(el("td", "\u2014"));
        tr.appendChild(el("td", s[1] + " taking, " + s[2] + " returning", "pending"));
        body.appendChild(tr);
      } else basis.textContent = "This trace is longer than " + D.allLines + " lines; the page keeps the state only after the first line of each column and the lines the verdict cites.";
      truck.textContent = s ? "The truck carries " + plural(s[3], "bike", "bikes") + "; the depot holds " + s[4] + "." +
        (s[5] ? " Its tour is past terminal " + s[5] + "." : "") : "";
    }
    document.querySelectorAll("tr.open-line").forEach(function (r) { r.classList.remove("open-line"); });
    markCharts(n);
    if (window.witnessShow) window.witnessShow(n);
    return true;
  }

  // A thin line on every chart at the line opened.
  function markCharts(n) {
    document.querySelectorAll("#stock svg.chart, #truck svg.chart, #persons svg.chart").forEach(function (svg) {
      var m = svg.querySelector("line.step-mark");
      if (!m) {
        m = document.createElementNS("http://www.w3.org/2000/svg", "line");
        m.setAttribute("class", "step-mark");
        m.setAttribute("stroke", "#111");
        m.setAttribute("stroke-width", "1.5");
        m.setAttribute("y1", "0");
        m.setAttribute("y2", svg.viewBox.baseVal.height);
        svg.appendChild(m);
      }
      var x = D.axis.left + (Math.min(n, D.axis.domain) - 0.5) / D.axis.domain * D.axis.plot;
      m.setAttribute("x1", x); m.setAttribute("x2", x);
    });
  }

  function open(n) {
    n = Math.max(1, Math.min(lastLine, n));
    if (!D.all && !canOpen(n)) {
      // The nearest line that opens, at or before n.
      var best = openable[0];
      openable.forEach(function (k) { if (k <= n) best = k; });
      n = best;
    }
    if (show(n) && location.hash !== "#line-" + n) history.replaceState(null, "", "#line-" + n);
  }
  function step(by) {
    if (!current) return;
    if (D.all) { open(current + by); return; }
    var at = openable.indexOf(current);
    if (Math.abs(by) === 1) { var k = openable[at + by]; if (k) open(k); return; }
    // A column on: the next first line of a column.
    var target = current + by;
    open(by > 0 ? (openable.filter(function (k) { return k >= target; })[0] || current) : target);
  }

  document.querySelectorAll("#stock svg.chart, #truck svg.chart, #persons svg.chart").forEach(function (svg) {
    svg.addEventListener("click", function (e) {
      var pt = svg.createSVGPoint();
      pt.x = e.clientX; pt.y = e.clientY;
      var x = pt.matrixTransform(svg.getScreenCTM().inverse()).x;
      var pos = (x - D.axis.left) / D.axis.plot * D.axis.domain;
      if (pos < 0 || pos > D.axis.domain) return;
      var column = Math.floor(pos / D.axis.width);
      open(column * D.axis.width + 1);
      document.getElementById("step").scrollIntoView({ block: "nearest" });
    });
  });
  document.addEventListener("click", function (e) {
    var tr = e.target.closest("table.around tr[data-line]");
    if (tr) { open(+tr.dataset.line); return; }
    // The fault's excerpt: its rows are numbered in their first cell.
    var row = e.target.closest("table.excerpt tbody tr");
    var n = row && row.cells.length ? +row.cells[0].textContent.replace(/,/g, "") : 0;
    if (n) open(n);
  });
  document.addEventListener("keydown", function (e) {
    if (e.altKey || e.ctrlKey || e.metaKey || !current) return;
    var by = { ArrowLeft: -1, ArrowRight: 1, PageUp: -D.axis.width, PageDown: D.axis.width }[e.key];
    if (!by) return;
    e.preventDefault();
    step(by);
  });
  function fromHash() {
    var m = /^#line-(\d+)$/.exec(location.hash);
    if (m) { open(+m[1]); return true; }
    return false;
  }
  window.addEventListener("hashchange", function () {
    if (fromHash()) document.getElementById("step").scrollIntoView({ block: "start" });
  });
  if (!fromHash()) open(D.fault || 1);
  window.stepOpen = open;
  window.stepCurrent = function () { return current; };
})();

// The witness's steps (witness_view.h): the state after a step clicked,
// and the step that prints the line opened above.
(function () {
  "use strict";
  var data = document.getElementById("witness-data");
  var list = document.getElementById("witness-steps");
  if (!data || !list) return;
  var W = JSON.parse(data.textContent);
  var faultLine = JSON.parse(document.getElementById("steps-data").textContent).fault;
  function D_fault() { return faultLine; }
  var box = document.getElementById("witness-state");
  function mark(li) {
    list.querySelectorAll("li.open").forEach(function (x) { x.classList.remove("open"); });
    if (li) li.classList.add("open");
  }
  function stateAfter(k) {
    var v = W.views[k - W.first];
    box.textContent = "";
    if (!v) return;
    var h = document.createElement("p");
    h.textContent = "After step " + (k + 1) + ": the truck " + (v[0] ? "at terminal " + v[0] : "between tours") +
      ", carrying " + v[1] + ", the depot holding " + v[2] + "; the truck " + W.words[v[3]] + ".";
    box.appendChild(h);
    var t = document.createElement("table");
    t.className = "state";
    var head = document.createElement("tr");
    ["terminal", "bikes", "sem_BikeFree", "sem_FreeSlot", "waiting"].forEach(function (x) {
      var th = document.createElement("th"); th.textContent = x; head.appendChild(th);
    });
    t.appendChild(head);
    for (var i = 0; i < W.terminals; ++i) {
      var tr = document.createElement("tr");
      [i + 1].concat(v.slice(4 + 4 * i, 8 + 4 * i)).forEach(function (x) {
        var td = document.createElement("td"); td.textContent = String(x); tr.appendChild(td);
      });
      t.appendChild(tr);
    }
    box.appendChild(t);
    var ps = document.createElement("p"), words = [];
    for (var p = 0; p < W.persons; ++p) {
      var at = 4 + 4 * W.terminals + 2 * p;
      words.push("person " + p + (v[at] ? " (terminal " + v[at] + ")" : "") + ": " + W.words[v[at + 1]]);
    }
    ps.textContent = words.join("; ") + ".";
    box.appendChild(ps);
  }
  list.addEventListener("click", function (e) {
    var li = e.target.closest("li[data-step]");
    if (!li) return;
    mark(li);
    stateAfter(+li.dataset.step);
    if (li.dataset.line && window.stepOpen) window.stepOpen(+li.dataset.line);
  });
  // In the step view: the steps of the run from the line before to line
  // n, or, at an invalid trace's fault, the steps after the last line a
  // run prints and the lines it could print instead.
  var run = document.getElementById("step-run");
  window.witnessShow = function (n) {
    var li = list.querySelector('li[data-line="' + n + '"]');
    var items = list.querySelectorAll("li[data-step]");
    var end = li ? Array.prototype.indexOf.call(items, li) : -1;
    var tail = !li && D_fault() === n;
    if (tail) end = items.length;
    if (run) {
      run.textContent = "";
      var from = end;
      while (from > 0 && !items[from - 1].classList.contains("prints")) --from;
      if (end >= 0 && from < items.length) {
        var p = document.createElement("p");
        p.textContent = tail ? "In the run shown below, after the last line it prints, these steps can come before it prints its next line:"
          : "In the run shown below, the steps that lead to this line:";
        run.appendChild(p);
        var ol = document.createElement("ol");
        ol.className = "run-steps";
        for (var k = from; k <= Math.min(end, items.length - 1); ++k) {
          var x = document.createElement("li");
          x.textContent = items[k].textContent;
          x.className = items[k].className;
          ol.appendChild(x);
        }
        run.appendChild(ol);
      }
      var instead = document.getElementById("witness-instead");
      if (tail && instead) {
        run.appendChild(instead.cloneNode(true)).removeAttribute("id");
        if (instead.nextElementSibling && instead.nextElementSibling.tagName === "UL")
          run.appendChild(instead.nextElementSibling.cloneNode(true));
      }
    }
    if (!li) return;
    mark(li);
    stateAfter(+li.dataset.step);
  };
  if (window.stepCurrent) window.witnessShow(window.stepCurrent());
})();
)JS";

} // namespace tracecheck
