#!/usr/bin/env python3
"""Turns a witness of model/judge.sh into a replay file for the real program.

Usage: model/witness_schedule.py TERMINALS PERSONS TRIPS SLOTS [WITNESS]

The witness (the judge's output for a possible trace: its "line L: ..."
lines and its narrated steps, read from WITNESS or standard input) is one
schedule of the traced model (trace.pml) that prints the trace. This writes
the same schedule as the decisions of the real program's scheduler
(src/schedule/scheduler.h; the file format is in
src/schedule/schedule_file.h) to standard output, so that

    BIKESHARE_SCHEDULE=replay:FILE bikeshare TERMINALS PERSONS TRIPS SLOTS

prints the judged trace byte for byte, from a chaos build.

Each step of the model that another thread can see is one step of the
code, and each names the src/ function it stands for:

    witness (model)                           decision (code)
    the driver starts person k at terminal s  main draw terminal s
    person k reads sem_X[i] = v (sem_getvalue) pk sem_getvalue sem_X[i]
    person k reads n bikes at terminal i ...  pk load terminals[i].nb_bikesParked
    person k counts itself waiting, takes     pk lock mutex[i] (the section
      its bike, parks its bike; a (GET) or      under the lock is one step in
      (PUT) line                                both)
    person k claims a bike / a slot           pk sem_wait sem_BikeFree[i] / sem_FreeSlot[j]
    person k posts sem_X[i]                   pk sem_post sem_X[i]
    person k rides to terminal j              pk draw terminal j
    a STUCK, leaves or stops line             pk trace_reserve
    (its finish, after its stop line)          pk fetch_add personsFinished
    truck reads personsFinished = n           truck load personsFinished
    truck reads n bikes at terminal i ...     truck load terminals[i].nb_bikesParked
    truck claims / truck's try ... fails      truck sem_trywait sem_X[i]
    truck takes / parks a bike; its line      truck lock mutex[i]
    a (DEPOT) line for a bikes                truck lock mutex[0], a + 1 times
                                                (the model's depot stop is one
                                                step: nothing else touches it)
    TRUCK end loop                            truck trace_reserve
    the report's lines                        main trace_reserve

A person's count of itself in personsFinished is a step of both that the
witness does not narrate; the truck's reads of the count place it: before
a read of n, the first n persons to stop have counted themselves (which
ones changes nothing the truck or anyone else sees).

The code has steps no other thread sees and the model has not: a person's
ride and walk (a delay drawn, then a sleep) and the truck's pause between
tours, given right after the step before them, with the shortest delay
and pause; and at the end the persons' barrier and the driver's joins,
given before the report: each person arrives in turn, the last opens the
barrier, each woken person returns, then the driver joins the truck and
every person.

Status 0 with the file written; 2 and one line on standard error when the
witness is not one (no "possible trace" first line, a step this does not
know, a thread beyond the sizes).
"""

import re
import sys

ME = "witness_schedule.py"


def fail(why):
    print(f"{ME}: {why}", file=sys.stderr)
    sys.exit(2)


def main(argv):
    if len(argv) not in (5, 6):
        fail("usage: witness_schedule.py TERMINALS PERSONS TRIPS SLOTS [WITNESS]")
    try:
        n, p, t, s = (int(a) for a in argv[1:5])
    except ValueError:
        fail("TERMINALS PERSONS TRIPS SLOTS must be numbers")
    try:
        text = open(argv[5]).read() if len(argv) == 6 else sys.stdin.read()
    except OSError as e:
        fail(f"cannot read {argv[5]}: {e.strerror}")
    lines = text.split("\n")
    if not lines or not lines[0].startswith("possible trace: "):
        fail("the input is not a witness: its first line must be \"possible trace: L lines\"")

    out = []  # the decisions, as "THREAD STEP ..." without their numbers
    truck_toured = False

    def person(k, line_no):
        k = int(k)
        if not 0 <= k < p:
            fail(f"line {line_no}: person {k} in a run of {p} persons")
        return f"p{k}"

    # Persons(): the stop line, then personsFinished.fetch_add(1). The
    # witness does not say when each person counts itself finished, but the
    # truck's reads of the count do: before a read of n, n persons have.
    # Which of those who stopped it was changes nothing another thread
    # sees, so they count themselves in the order they stopped, each just
    # before the read that needs it.
    stopped = []
    finished = [0]

    def count_finished(n, line_no):
        if n < finished[0] or n > finished[0] + len(stopped):
            fail(f"line {line_no}: the truck reads {n} persons finished, but {finished[0]} "
                 f"have counted themselves and {len(stopped)} more have stopped")
        while finished[0] < n:
            out.append(f"{stopped.pop(0)} fetch_add personsFinished")
            finished[0] += 1

    def ride_or_walk(who):
        # person_trip(): rand_D() is drawn, then the person sleeps.
        out.append(f"{who} draw delay 1000")
        out.append(f"{who} usleep")

    # A step's thread: "truck" or "person K" (the first groups of WHO).
    who_pattern = r"(truck|person (\d+))"

    def who(m, line_no):
        return "truck" if m[1] == "truck" else person(m[2], line_no)

    semaphore = {"bike": "sem_BikeFree", "slot": "sem_FreeSlot"}

    steps = [
        # Narrated steps of the model (W lines).
        (r"the driver starts person (\d+) at terminal (\d+)",
         lambda m, l: (person(m[1], l), out.append(f"main draw terminal {m[2]}"))),
        (r"person (\d+) reads (sem_\w+)\[(\d+)\] = \d+ \(sem_getvalue\)",
         lambda m, l: out.append(f"{person(m[1], l)} sem_getvalue {m[2]}[{m[3]}]")),
        (who_pattern + r" reads \d+ bikes at terminal (\d+)(, \d+ on board)?(: .*| again, .*)",
         lambda m, l: out.append(f"{who(m, l)} load terminals[{m[3]}].nb_bikesParked")),
        (who_pattern + r" (counts itself waiting|takes its bike|parks its bike|takes a bike|"
         r"parks a bike) at terminal (\d+) .*",
         lambda m, l: out.append(f"{who(m, l)} lock mutex[{m[4]}]")),
        (r"person (\d+) claims a (bike|slot) at terminal (\d+) .*",
         lambda m, l: out.append(f"{person(m[1], l)} sem_wait {semaphore[m[2]]}[{m[3]}]")),
        (r"truck claims a (bike|slot) at terminal (\d+) .*",
         lambda m, l: out.append(f"truck sem_trywait {semaphore[m[1]]}[{m[2]}]")),
        (r"truck's try on (sem_\w+)\[(\d+)\] fails",
         lambda m, l: out.append(f"truck sem_trywait {m[1]}[{m[2]}]")),
        (who_pattern + r" posts (sem_\w+)\[(\d+)\] \(now \d+\)",
         lambda m, l: out.append(f"{who(m, l)} sem_post {m[3]}[{m[4]}]")),
        (r"person (\d+) rides to terminal (\d+)",
         lambda m, l: (out.append(f"{person(m[1], l)} draw terminal {m[2]}"),
                       ride_or_walk(person(m[1], l)))),
        (r"truck reads personsFinished = (\d+): .*", None),  # below
    ]
    trace_lines = [
        (r"\(GET\) person (\d+) starts from terminal (\d+) .*",
         lambda m, l: out.append(f"{person(m[1], l)} lock mutex[{m[2]}]")),
        (r"\(PUT\) person (\d+) arrives at terminal (\d+) .*",
         lambda m, l: out.append(f"{person(m[1], l)} lock mutex[{m[2]}]")),
        (r"person (\d+) is STUCK at terminal \d+: .*|person (\d+) leaves terminal \d+ by bike",
         lambda m, l: out.append(f"{person(m[1] or m[2], l)} trace_reserve")),
        (r"person (\d+) stops",
         lambda m, l: (out.append(f"{person(m[1], l)} trace_reserve"),
                       stopped.append(person(m[1], l)))),
        (r"person (\d+) leaves terminal \d+ by foot",
         lambda m, l: (out.append(f"{person(m[1], l)} trace_reserve"),
                       ride_or_walk(person(m[1], l)))),
        (r"truck (removes|adds) \d+ bikes at terminal (\d+) .*",
         lambda m, l: out.append(f"truck lock mutex[{m[2]}]")),
        (r"\(DEPOT\) truck (gets|deposit) (\d+) bikes at terminal 0 .*",
         lambda m, l: out.extend(["truck lock mutex[0]"] * (int(m[2]) + 1))),
        (r"TRUCK end loop", lambda m, l: out.append("truck trace_reserve")),
        (r"\*+ CYCLING TERMINATED \*+", None),  # below: the end first
        (r"Terminal \d+ contains \d+ bikes|total number of bikes in town: .*",
         lambda m, l: out.append("main trace_reserve")),
    ]

    for line_no, raw in enumerate(lines[1:], start=2):
        if raw == "" or raw.startswith("witness: "):
            continue
        if raw.startswith("    "):
            table, text = steps, raw[4:]
        else:
            m = re.fullmatch(r"line \d+: (.*)", raw)
            if not m:
                fail(f"line {line_no}: neither a step nor a line of the trace: {raw[:80]}")
            table, text = trace_lines, m[1]
        for pattern, act in table:
            m = re.fullmatch(pattern, text)
            if not m:
                continue
            if pattern.startswith("truck reads personsFinished"):
                # The count the truck reads says how many persons have
                # counted themselves finished: those who stopped first.
                count_finished(int(m[1]), line_no)
                # trucks(): the pause between two tours, before each check
                # but the first.
                if truck_toured:
                    out.extend(["truck draw pause 100", "truck usleep"])
                truck_toured = True
                out.append("truck load personsFinished")
            elif pattern.startswith(r"\*+ CYCLING"):
                count_finished(p, line_no)
                # Persons(): meeting_barrier_wait, in turn; the last opens
                # group 0, and the others, asleep on it, return. Then the
                # driver's joins, and its report.
                out.extend(f"p{k} barrier b" for k in range(p))
                out.extend(f"p{k} futex_wait b.open[0]" for k in range(p - 1))
                out.append("main join truck")
                out.extend(f"main join p{k}" for k in range(p))
                out.append("main trace_reserve")
            else:
                act(m, line_no)
            break
        else:
            fail(f"line {line_no}: a step this does not know: {text[:80]}")

    sys.stdout.write(f"bikeshare-schedule 1\nrun {n} {p} {t} {s}\n"
                     "# the schedule of a witness of model/judge.sh\n")
    for k, d in enumerate(out, start=1):
        sys.stdout.write(f"{k} {d}\n")
    sys.stdout.write("end completed\n")


if __name__ == "__main__":
    main(sys.argv)
