#!/usr/bin/env python3
"""Runs two builds of the checker side by side on mutants of real traces and
prints every mutant on which their verdicts differ.

The mutants are model/mutants.py's (one change each, of the kinds in its
KINDS), made from real runs of the networks given, which may be far larger
than the exact judge covers. The first checker (--judge) stands where
model/mutants.py has the judge; mutants on which it did not decide every
line exactly (its second line is not "exact search: decided every line")
are counted as undecided and left out of the comparison.

  --same     the two must give the same first line, word for word: how the
             exact search is checked with a reduction off (tests/checker's
             exact-check, with BIKESHARE_SEARCH_OFF, --checker-off);
  (default)  the second is held against the first as against the judge: a
             "false rejection" rejects a line the first accepts, a "miss"
             accepts a line the first rejects (how the count rules,
             count-rules-check, are measured against the exact search).

Usage: tools/compare-checkers.py [-j JOBS] [--seed SEED] [--dir DIR]
           [--runs K] [--same] --judge PATH [--judge-off LIST]
           --checker PATH [--checker-off LIST] --network "N P T S" ... COUNT

Each --network adds real runs of `bikeshare N P T S` (K each, 8 by default)
to the sources; they are kept in DIR/sources and read again from there when
DIR is given again. Mutant k is fixed by SEED, k and the sources. A table
per mutation kind follows the disagreements. Exit status 0 when the two
agree on every decided mutant, 1 when not, 2 on a usage error or when a
tool fails.
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "model"))
import mutants  # noqa: E402  (the mutation kinds and the verdict classes)


def run(cmd, env, timeout=600):
    try:
        return subprocess.run(cmd, capture_output=True, text=True, timeout=timeout, env=env)
    except subprocess.TimeoutExpired:
        return None


def verdict(checker, env, config, path):
    """(("possible", None) or ("impossible", L), first line, decided) or an
    error as (("error", why), "", False)."""
    r = run([checker, *map(str, config), path], env)
    if r is None:
        return ("error", f"{checker} timed out"), "", False
    lines = r.stdout.split("\n")
    first = lines[0]
    decided = len(lines) < 2 or not lines[1].startswith("exact search:") or \
        lines[1] == "exact search: decided every line"
    if r.returncode == 0:
        return ("possible", None), first, decided
    m = re.match(r"line (\d+): ", first)
    if r.returncode == 1 and m:
        return ("impossible", int(m.group(1))), first, decided
    return ("error", f"{checker}: status {r.returncode}: {r.stderr.strip() or first}"), "", False


def make_sources(args, dir_):
    os.makedirs(dir_, exist_ok=True)
    sources = []
    for config in args.networks:
        name = "-".join(map(str, config))
        real = os.path.join(dir_, f"real-{name}")
        if not os.path.isdir(real):
            os.makedirs(real + ".new", exist_ok=True)
            for k in range(1, args.runs + 1):
                r = run([args.bikeshare, *map(str, config)], None, 120)
                if r is None or r.returncode != 0:
                    sys.exit(f"compare-checkers.py: {args.bikeshare} {name} failed")
                with open(os.path.join(real + ".new", f"trace-{k}.txt"), "w") as f:
                    f.write(r.stdout)
            os.rename(real + ".new", real)
        for k in range(1, args.runs + 1):
            path = os.path.join(real, f"trace-{k}.txt")
            with open(path) as f:
                sources.append((config, os.path.relpath(path, dir_), f.read().splitlines()))
    return sources


def one_mutant(index, args, sources, work):
    kind, made = mutants.make_mutant(index, args.seed, sources, work)
    if made is None:
        return index, kind, None
    config, origin, what, path = made
    judge = verdict(args.judge, args.judge_env, config, path)
    checker = verdict(args.checker, args.checker_env, config, path)
    result = {"config": config, "origin": origin, "what": what, "judge": judge,
              "checker": checker, "path": path}
    if judge[0][0] == "error" or checker[0][0] == "error":
        result["outcome"] = "error"
    elif not judge[2] or (args.same and not checker[2]):
        result["outcome"] = "undecided"
    elif args.same:
        result["outcome"] = "agree" if judge[1] == checker[1] else "differ"
    else:
        result["outcome"] = mutants.classify(judge[0], checker[0])
    if result["outcome"] in ("agree", "undecided"):
        os.remove(path)
    return index, kind, result


def env_off(names):
    env = dict(os.environ)
    env["BIKESHARE_SEARCH_OFF"] = names or ""
    return env


def main():
    parser = argparse.ArgumentParser(
        prog="compare-checkers.py",
        description="Runs two checkers side by side on mutants of real traces.")
    mutants.mutant_arguments(parser)
    parser.add_argument("--runs", type=int, default=8, help="real runs per network (8)")
    parser.add_argument("--network", action="append", required=True,
                        help='a network as "TERMINALS PERSONS TRIPS SLOTS" (repeatable)')
    parser.add_argument("--same", action="store_true",
                        help="the two must give the same first line, word for word")
    parser.add_argument("--judge", required=True, help="the checker taken as exact")
    parser.add_argument("--judge-off", help="BIKESHARE_SEARCH_OFF for the judge")
    parser.add_argument("--checker", required=True, help="the checker compared with it")
    parser.add_argument("--checker-off", help="BIKESHARE_SEARCH_OFF for the checker")
    parser.add_argument("--bikeshare", default=os.path.join(ROOT, "build", "bin", "bikeshare"),
                        help="the program (build/bin/bikeshare)")
    args = parser.parse_args()
    try:
        args.networks = [tuple(int(x) for x in n.split()) for n in args.network]
    except ValueError:
        parser.error("--network wants four numbers")
    if any(len(n) != 4 for n in args.networks) or args.count < 0 or args.jobs < 1:
        parser.error("--network wants four numbers, COUNT 0 or more, JOBS at least 1")
    for tool in (args.bikeshare, args.judge, args.checker):
        if not os.access(tool, os.X_OK):
            parser.error(f"{tool} is not an executable; build it or name it")
    args.judge_env = env_off(args.judge_off)
    args.checker_env = env_off(args.checker_off)

    temporary = args.dir is None
    top = args.dir or tempfile.mkdtemp(prefix="bikeshare-compare.")
    os.makedirs(top, exist_ok=True)
    sources = make_sources(args, os.path.join(top, "sources"))
    work = os.path.join(top, "disagreements")
    os.makedirs(work, exist_ok=True)

    classes = ("agree", "differ", "false rejection", "miss", "undecided", "error")
    counts = {k: dict.fromkeys(("mutants",) + classes, 0) for k in mutants.KINDS}
    found = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=args.jobs) as pool:
        futures = [pool.submit(one_mutant, i, args, sources, work) for i in range(args.count)]
        for future in concurrent.futures.as_completed(futures):
            index, kind, result = future.result()
            if result is None:
                continue
            counts[kind]["mutants"] += 1
            counts[kind][result["outcome"]] += 1
            if result["outcome"] not in ("agree", "undecided"):
                found.append((index, kind, result))

    for index, kind, r in sorted(found):
        n, p, t, s = r["config"]
        print(f"{r['outcome']}: mutant {index} ({kind}) of {r['origin']} ({n} {p} {t} {s}): {r['what']}")
        print(f"    judge: {r['judge'][1] or r['judge'][0][1]}")
        print(f"    checker: {r['checker'][1] or r['checker'][0][1]}")
        print(f"    trace: {r['path']}")

    shown = ("mutants", "agree") + (("differ",) if args.same else ("false rejection", "miss")) + \
        ("undecided", "error")
    print(f"{'kind':<14}" + "".join(f"{c:>17}" for c in shown))
    total = dict.fromkeys(shown, 0)
    for kind, c in counts.items():
        print(f"{kind:<14}" + "".join(f"{c[k]:>17}" for k in shown))
        for k in shown:
            total[k] += c[k]
    print(f"{'all':<14}" + "".join(f"{total[k]:>17}" for k in shown))

    errors = sum(c["error"] for c in counts.values())
    if errors:
        print(f"compare-checkers.py: {errors} mutants could not be checked; see above",
              file=sys.stderr)
    if found:
        print(f"disagreements kept in {work}")
    elif temporary:
        shutil.rmtree(top)
    if errors:
        return 2
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
