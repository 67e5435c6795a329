#!/usr/bin/env python3
"""Runs the exact judge (model/judge.sh) and bikeshare-check side by side on
mutants of small real and model traces, and prints every disagreement.

The sources are whole traces of a table of small networks: real runs of the
program and random runs of the model (model/random-traces.sh). Each mutant
changes one source in one way (see KINDS). The judge's verdict is exact, so
a disagreement is always the checker's:

  false rejection  the checker rejects a line that some run prints after the
                   lines before it: the judge accepts the trace, or rejects
                   it at a later line;
  miss             the checker accepts a line that no run prints there: it
                   accepts a trace the judge rejects, or rejects it at a
                   later line than the judge.

Usage: model/mutants.py [-j JOBS] [--seed SEED] [--dir DIR] [--all]
                        [--build DIR | --bikeshare PATH --checker PATH] COUNT

Mutant k is fixed by SEED, k and the sources. Model traces are fixed by the
seed; real runs are not, so the sources are kept in DIR/sources and read
again from there when DIR is given again. Every disagreeing mutant is
written to DIR/disagreements/ (with --all, every mutant to DIR/mutants/,
and the judge's verdicts to DIR/mutants/verdicts.txt, in the form of
tests/traces/verdicts.txt). Without --dir a temporary directory is used,
and kept when there are disagreements.

Exit status: 0 when judge and checker agree on every mutant, 1 when they
disagree on some, 2 on a usage error or when a tool fails.
"""

import argparse
import concurrent.futures
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

# Small networks: TERMINALS PERSONS TRIPS SLOTS. Few slots and several
# persons per terminal make the narrow windows common.
CONFIGS = [
    (2, 2, 1, 4),
    (2, 2, 2, 2),
    (2, 3, 2, 2),
    (2, 3, 2, 3),
    (3, 3, 2, 3),
    (2, 4, 2, 3),
    (3, 2, 3, 4),
    (4, 3, 1, 3),
]
SOURCES_PER_KIND = 4  # real runs and model traces of each network

# How a line is read: its form and the spans of its numbers.
FORMS = {
    "get": r"\(GET\) person (\d+) starts from terminal (\d+) \((\d+) spokz, (\d+) persons waiting, semslotsFree_val : (\d+)\)",
    "empty": r"person (\d+) is STUCK at terminal (\d+): rack empty : (\d+) bikes",
    "bike": r"person (\d+) leaves terminal (\d+) by bike",
    "put": r"\(PUT\) person (\d+) arrives at terminal (\d+) \((\d+) spokz, (\d+) persons waiting, semBikeFree_val : (\d+)\)",
    "full": r"person (\d+) is STUCK at terminal (\d+): rack full : (\d+) bikes",
    "foot": r"person (\d+) leaves terminal (\d+) by foot",
    "stops": r"person (\d+) stops",
    "truck": r"(truck removes|truck adds|\(DEPOT\) truck gets|\(DEPOT\) truck deposit) (\d+) bikes at terminal (\d+) \((\d+) bikes, (\d+) persons waiting, (\d+) left in truck\)",
    "end": r"TRUCK end loop",
    "banner": r"\*+ CYCLING TERMINATED \*+",
    "contains": r"Terminal (\d+) contains (-?\d+) bikes",
    "total": r"total number of bikes in town: (-?\d+), in depot: (-?\d+), in truck: (-?\d+), total: (-?\d+)",
}
FORMS = {k: re.compile("^" + v + "$") for k, v in FORMS.items()}


def parse(line):
    for form, rx in FORMS.items():
        m = rx.match(line)
        if m:
            return form, m
    return None, None


def with_number(line, m, group, delta):
    """The line with number `group` of match m changed by delta."""
    value = int(m.group(group)) + delta
    return line[: m.start(group)] + str(value) + line[m.end(group):]


def person_of(line):
    form, m = parse(line)
    if form in ("get", "empty", "bike", "put", "full", "foot", "stops"):
        return int(m.group(1))
    return None


def is_truck(line):
    return parse(line)[0] == "truck"


# Each mutation takes (lines, rng, slots) and returns (new lines, what it
# did) or None when the source offers nothing to change.


def pick(rng, lines, test):
    found = [i for i, line in enumerate(lines) if test(line)]
    return rng.choice(found) if found else None


def change_number(lines, rng, forms_groups, what):
    """Changes one number of a line: forms_groups maps a form to the groups
    that may change."""
    at = pick(rng, lines, lambda l: parse(l)[0] in forms_groups)
    if at is None:
        return None
    form, m = parse(lines[at])
    group = rng.choice(forms_groups[form])
    delta = rng.choice((-1, 1, 1, 2, -2))
    if int(m.group(group)) + delta < 0:
        delta = -delta
    out = list(lines)
    out[at] = with_number(lines[at], m, group, delta)
    return out, f"line {at + 1}: {what} {m.group(group)} -> {int(m.group(group)) + delta}"


def mutate_count(lines, rng, slots):
    return change_number(
        lines,
        rng,
        {"get": [3], "put": [3], "empty": [3], "full": [3], "truck": [4], "contains": [2],
         "total": [1, 2, 3]},
        "count",
    )


def mutate_waiting(lines, rng, slots):
    return change_number(lines, rng, {"get": [4], "put": [4], "truck": [5]}, "persons waiting")


def mutate_semaphore(lines, rng, slots):
    return change_number(lines, rng, {"get": [5], "put": [5]}, "semaphore value")


def move(lines, rng, at, what):
    if at is None:
        return None
    to = at + rng.choice((-3, -2, -1, 1, 2, 3))
    # Lines stay before the report, which a run prints last.
    report = next((i for i, l in enumerate(lines) if parse(l)[0] == "banner"), len(lines))
    if to < 0 or to >= report or at >= report:
        return None
    out = list(lines)
    line = out.pop(at)
    out.insert(to, line)
    return out, f"{what} line {at + 1} moved to line {to + 1}"


def mutate_move(lines, rng, slots):
    return move(lines, rng, pick(rng, lines, lambda l: parse(l)[0] not in ("banner", "contains", "total")), "a")


def mutate_truck_move(lines, rng, slots):
    return move(lines, rng, pick(rng, lines, is_truck), "truck")


def mutate_stuck_move(lines, rng, slots):
    return move(lines, rng, pick(rng, lines, lambda l: parse(l)[0] in ("empty", "full")), "STUCK")


def mutate_stuck_remove(lines, rng, slots):
    at = pick(rng, lines, lambda l: parse(l)[0] in ("empty", "full"))
    if at is None:
        return None
    return lines[:at] + lines[at + 1:], f"STUCK line {at + 1} removed"


def mutate_stuck_insert(lines, rng, slots):
    """A STUCK line for a person between its (GET) or (PUT) line and its
    leaves line, with the count a real one would likely show."""
    at = pick(rng, lines, lambda l: parse(l)[0] in ("get", "put"))
    if at is None:
        return None
    form, m = parse(lines[at])
    person, terminal = int(m.group(1)), int(m.group(2))
    end = next((i for i in range(at + 1, len(lines)) if person_of(lines[i]) == person), len(lines))
    where = rng.randint(at + 1, end)
    if form == "get":
        count = rng.choice((0, 0, 0, 1, int(m.group(3))))
        line = f"person {person} is STUCK at terminal {terminal}: rack empty : {count} bikes"
    else:
        count = rng.choice((slots, slots, slots, slots - 1, int(m.group(3))))
        line = f"person {person} is STUCK at terminal {terminal}: rack full : {count} bikes"
    return lines[:where] + [line] + lines[where:], f"inserted at line {where + 1}: {line}"


def mutate_truck_change(lines, rng, slots):
    """A truck line's bikes moved, bikes left in the truck, or direction
    changed, or a 0-bike visit inserted."""
    at = pick(rng, lines, is_truck)
    if at is None:
        return None
    form, m = parse(lines[at])
    choice = rng.randrange(4)
    out = list(lines)
    if choice == 0:
        return truck_number(lines, rng, at, m, 2, "bikes moved")
    if choice == 1:
        return truck_number(lines, rng, at, m, 6, "left in truck")
    if choice == 2:
        swap = {"truck removes": "truck adds", "truck adds": "truck removes",
                "(DEPOT) truck gets": "(DEPOT) truck deposit",
                "(DEPOT) truck deposit": "(DEPOT) truck gets"}
        out[at] = swap[m.group(1)] + lines[at][m.end(1):]
        return out, f"line {at + 1}: {m.group(1)} -> {swap[m.group(1)]}"
    # A visit that moved nothing, at a street terminal, with that line's
    # figures and the load the truck has there.
    if m.group(1).startswith("(DEPOT)"):
        return None
    verb = rng.choice(("truck removes", "truck adds"))
    line = f"{verb} 0 bikes at terminal {m.group(3)} ({m.group(4)} bikes, {m.group(5)} persons waiting, {m.group(6)} left in truck)"
    where = at + 1
    out.insert(where, line)
    return out, f"inserted at line {where + 1}: {line}"


def truck_number(lines, rng, at, m, group, what):
    delta = rng.choice((-1, 1))
    if int(m.group(group)) + delta < 0:
        delta = 1
    out = list(lines)
    out[at] = with_number(lines[at], m, group, delta)
    return out, f"line {at + 1}: {what} {m.group(group)} -> {int(m.group(group)) + delta}"


KINDS = {
    "count": mutate_count,
    "waiting": mutate_waiting,
    "semaphore": mutate_semaphore,
    "stuck-insert": mutate_stuck_insert,
    "stuck-remove": mutate_stuck_remove,
    "stuck-move": mutate_stuck_move,
    "move": mutate_move,
    "truck-move": mutate_truck_move,
    "truck-change": mutate_truck_change,
}


def run(cmd, timeout, **kw):
    try:
        return subprocess.run(cmd, capture_output=True, text=True, timeout=timeout, **kw)
    except subprocess.TimeoutExpired:
        return None


def make_sources(args, dir_):
    """Whole traces of every network in CONFIGS: real runs and model traces,
    written once under dir_ and read from there afterwards."""
    os.makedirs(dir_, exist_ok=True)
    sources = []
    for config in CONFIGS:
        name = "-".join(map(str, config))
        real = os.path.join(dir_, f"real-{name}")
        if not os.path.isdir(real):
            os.makedirs(real + ".new", exist_ok=True)
            for k in range(1, SOURCES_PER_KIND + 1):
                r = run([args.bikeshare, *map(str, config)], 60)
                if r is None or r.returncode != 0:
                    sys.exit(f"mutants.py: {args.bikeshare} {' '.join(map(str, config))} failed")
                with open(os.path.join(real + ".new", f"trace-{k}.txt"), "w") as f:
                    f.write(r.stdout)
            os.rename(real + ".new", real)
        model = os.path.join(dir_, f"model-{name}")
        if not os.path.isdir(model):
            r = run([os.path.join(HERE, "random-traces.sh"), *map(str, config),
                     str(SOURCES_PER_KIND), model + ".new", str(args.seed)], 300)
            if r is None or r.returncode != 0:
                sys.exit(f"mutants.py: random-traces.sh failed: {r.stderr if r else 'timeout'}")
            os.rename(model + ".new", model)
        for origin in (real, model):
            for k in range(1, SOURCES_PER_KIND + 1):
                path = os.path.join(origin, f"trace-{k}.txt")
                with open(path) as f:
                    sources.append((config, os.path.relpath(path, dir_), f.read().splitlines()))
    return sources


def judge_verdict(config, path, env):
    """("possible", None) or ("impossible", L), or ("error", message)."""
    r = run([os.path.join(HERE, "judge.sh"), *map(str, config), path], 600, env=env)
    if r is None:
        return "error", "judge.sh timed out"
    first = r.stdout.split("\n", 1)[0]
    if r.returncode == 0 and first.startswith("possible trace:"):
        return "possible", None
    m = re.match(r"impossible trace: line (\d+)$", first)
    if r.returncode == 1 and m:
        return "impossible", int(m.group(1))
    return "error", f"judge.sh: status {r.returncode}: {r.stderr.strip() or first}"


def checker_verdict(checker, config, path):
    r = run([checker, *map(str, config), path], 120)
    if r is None:
        return "error", "bikeshare-check timed out", ""
    first = r.stdout.split("\n", 1)[0]
    if r.returncode == 0:
        return "possible", None, ""
    m = re.match(r"line (\d+): ", first)
    if r.returncode == 1 and m:
        return "impossible", int(m.group(1)), first
    return "error", f"bikeshare-check: status {r.returncode}: {r.stderr.strip() or first}", ""


def classify(judge, checker):
    """agree, false rejection or miss, from the two verdicts."""
    (jv, jl), (cv, cl) = judge, checker
    if jv == "possible":
        return "agree" if cv == "possible" else "false rejection"
    if cv == "possible":
        return "miss"
    if cl == jl:
        return "agree"
    return "false rejection" if cl < jl else "miss"


def make_mutant(index, seed, sources, work):
    """Mutant `index` of the kind its number picks, written to
    work/mutant-INDEX.txt: (kind, (config, origin, what, path)), or (kind,
    None) when no source offers that kind anything to change."""
    rng = random.Random(f"{seed}:{index}")
    kind = list(KINDS)[index % len(KINDS)]
    for _ in range(50):
        config, origin, lines = rng.choice(sources)
        made = KINDS[kind](lines, rng, config[3])
        if made is not None and made[0] != lines:
            break
    else:
        return kind, None
    mutant, what = made
    path = os.path.join(work, f"mutant-{index}.txt")
    with open(path, "w") as f:
        f.write("".join(line + "\n" for line in mutant))
    return kind, (config, origin, what, path)


def one_mutant(index, args, sources, work, env):
    kind, made = make_mutant(index, args.seed, sources, work)
    if made is None:
        return index, kind, None
    config, origin, what, path = made
    judge = judge_verdict(config, path, env)
    checker = checker_verdict(args.checker, config, path)
    result = {"config": config, "origin": origin, "what": what, "judge": judge,
              "checker": checker, "path": path}
    if judge[0] == "error" or checker[0] == "error":
        result["outcome"] = "error"
    else:
        result["outcome"] = classify(judge, checker[:2])
    if result["outcome"] == "agree" and not args.all:
        os.remove(path)
    return index, kind, result


def describe(v):
    if v[0] == "possible":
        return "possible"
    if v[0] == "impossible":
        return f"impossible at line {v[1]}"
    return v[1]


def mutant_arguments(parser):
    """The arguments every tool that makes these mutants takes."""
    parser.add_argument("count", type=int, help="number of mutants")
    parser.add_argument("-j", "--jobs", type=int, default=2, help="mutants judged at once (2)")
    parser.add_argument("--seed", type=int, default=1, help="fixes the mutants (1)")
    parser.add_argument("--dir", help="keeps the sources and the disagreements here")


def main():
    parser = argparse.ArgumentParser(
        prog="mutants.py",
        description="Runs judge.sh and bikeshare-check side by side on mutants of small traces.")
    mutant_arguments(parser)
    parser.add_argument("--all", action="store_true",
                        help="keeps every mutant, with the judge's verdicts in DIR/mutants/verdicts.txt")
    parser.add_argument("--build", default=os.path.join(ROOT, "build"),
                        help="build directory holding bin/bikeshare and bin/bikeshare-check")
    parser.add_argument("--bikeshare", help="the program (default BUILD/bin/bikeshare)")
    parser.add_argument("--checker", help="the checker (default BUILD/bin/bikeshare-check)")
    args = parser.parse_args()
    args.bikeshare = args.bikeshare or os.path.join(args.build, "bin", "bikeshare")
    args.checker = args.checker or os.path.join(args.build, "bin", "bikeshare-check")
    if args.count < 0 or args.jobs < 1:
        parser.error("COUNT must be 0 or more and JOBS at least 1")
    for tool in (args.bikeshare, args.checker):
        if not os.access(tool, os.X_OK):
            parser.error(f"{tool} is not an executable; build it or name it")

    temporary = args.dir is None
    top = args.dir or tempfile.mkdtemp(prefix="bikeshare-mutants.")
    os.makedirs(top, exist_ok=True)
    sources = make_sources(args, os.path.join(top, "sources"))
    work = os.path.join(top, "mutants" if args.all else "disagreements")
    os.makedirs(work, exist_ok=True)
    env = dict(os.environ)
    env.setdefault("BIKESHARE_JUDGE_CACHE", os.path.join(top, "judge-cache"))
    # Only the verdict is compared: the almost-run would cost a second search.
    env.setdefault("BIKESHARE_JUDGE_ALMOST", "0")

    counts = {k: {"mutants": 0, "agree": 0, "false rejection": 0, "miss": 0, "error": 0}
              for k in KINDS}
    found = []
    kept = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(one_mutant, i, args, sources, work, env) for i in range(args.count)]
        for future in concurrent.futures.as_completed(futures):
            index, kind, result = future.result()
            if result is None:
                continue
            counts[kind]["mutants"] += 1
            counts[kind][result["outcome"]] += 1
            kept.append((index, kind, result))
            if result["outcome"] != "agree":
                found.append((index, kind, result))

    if args.all:
        # The manifest form of tests/traces/verdicts.txt.
        with open(os.path.join(work, "verdicts.txt"), "w") as f:
            for index, kind, r in sorted(kept):
                v = r["judge"]
                if v[0] == "error":
                    continue
                verdict = "possible" if v[0] == "possible" else f"impossible {v[1]}"
                f.write(f"{os.path.basename(r['path'])} {' '.join(map(str, r['config']))} {verdict}\n")

    for index, kind, r in sorted(found):
        n, p, t, s = r["config"]
        print(f"{r['outcome']}: mutant {index} ({kind}) of {r['origin']} ({n} {p} {t} {s}): {r['what']}")
        print(f"    judge: {describe(r['judge'])}")
        checker = describe(r["checker"])
        if r["checker"][0] == "impossible":
            checker = r["checker"][2]
        print(f"    checker: {checker}")
        print(f"    trace: {r['path']}")

    print(f"{'kind':<14}{'mutants':>9}{'agree':>8}{'false rejections':>18}{'misses':>8}{'errors':>8}")
    total = {k: 0 for k in ("mutants", "agree", "false rejection", "miss", "error")}
    for kind, c in counts.items():
        print(f"{kind:<14}{c['mutants']:>9}{c['agree']:>8}{c['false rejection']:>18}{c['miss']:>8}{c['error']:>8}")
        for k in total:
            total[k] += c[k]
    print(f"{'all':<14}{total['mutants']:>9}{total['agree']:>8}{total['false rejection']:>18}{total['miss']:>8}{total['error']:>8}")

    if total["error"]:
        print(f"mutants.py: {total['error']} mutants could not be judged; see above", file=sys.stderr)
    if found:
        print(f"disagreements kept in {work}")
    elif temporary:
        shutil.rmtree(top)
    if total["error"]:
        return 2
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
