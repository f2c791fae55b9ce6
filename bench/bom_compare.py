#!/usr/bin/env python3
"""A bill of materials of 100,000 lines through `orvelt bom`, against one
`sqlite3` process answering the same lookups on the SQLite export: the list
imported into a temporary table and answered by one prepared statement (a
join on the indexed part-number list).

    python3 bench/bom_compare.py BUILD-DIR [--runs N] [--lines N] [--misses F] [--xlsx]

Runs on BUILD-DIR/bench-data/STRESS (the bench_data target makes it). The
list mixes the maker's numbers, competitors' numbers and misses (a fraction
F, default 0.02), typed in either case, with a quantity and a quoted
reference-designator column. Before timing, both answers are compared line
by line: match (a suggestion counts as a miss), replacement, table, table
name and compatibility. The two commands then run alternately; each run's
wall time and CPU time (user + system, from wait4) are taken, and the peak
memory of one run of each from /usr/bin/time -v. With --xlsx the program
reads the same list saved as a workbook (openpyxl, write-only), while
sqlite3 still imports the CSV.
"""

import argparse
import csv
import io
import random
import re
import sqlite3
import statistics
import subprocess
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from start_time import alternate  # noqa: E402

QUERY = """\
SELECT b.Item, b.Qty, b."Ref Des", b.MPN,
       CASE WHEN p.kind = 'maker' THEN 'maker'
            WHEN p.kind = 'competitor' AND p.replacement <> '' THEN 'replacement'
            WHEN p.kind = 'competitor' THEN 'no-replacement'
            ELSE 'miss' END,
       coalesce(p.replacement, ''), coalesce(p.device_table, ''), coalesce(t.name, ''),
       coalesce(p.compatibility, '')
FROM temp.bom AS b
LEFT JOIN part_numbers AS p ON p.part_number = trim(b.MPN)
LEFT JOIN device_tables AS t ON t.device_table = p.device_table
ORDER BY b.rowid;"""


def make_bom(export, path, lines, misses, seed=1):
    db = sqlite3.connect("file:%s?mode=ro" % export, uri=True)
    numbers = [r[0] for r in db.execute("SELECT part_number FROM part_numbers ORDER BY part_number")]
    rng = random.Random(seed)
    with open(path, "w", newline="") as out:
        w = csv.writer(out, lineterminator="\r\n")
        w.writerow(["Item", "Qty", "Ref Des", "MPN"])
        for i in range(lines):
            if rng.random() < misses:
                number = "ZQ%d" % rng.randrange(10**6)
            else:
                number = rng.choice(numbers)
                if rng.random() < 0.3:
                    number = number.lower()
            refs = ",".join("R%d" % (i * 3 + k) for k in range(rng.randrange(1, 4)))
            w.writerow([i + 1, rng.randrange(1, 50), refs, number])


def make_workbook(bom, path):
    import openpyxl
    book = openpyxl.Workbook(write_only=True)
    sheet = book.create_sheet("BOM")
    with open(bom, newline="") as f:
        for i, row in enumerate(csv.reader(f)):
            sheet.append(row if i == 0 else [int(row[0]), int(row[1]), row[2], row[3]])
    book.save(path)


def peer_argv(export, bom):
    return ["sqlite3", "-batch", "-readonly", "-csv", str(export),
            ".import --csv --schema temp %s bom" % bom, QUERY]


def ours_argv(build, data, bom):
    return [str(build / "orvelt"), "bom", str(bom), "--format", "csv", "--data", str(data)]


def answers_ours(text):
    rows = list(csv.reader(io.StringIO(text)))
    head = rows[0]
    at = {name: head.index(name) for name in head}
    out = []
    for r in rows[1:]:
        match = r[at["match"]]
        if match in ("suggested", "not-found"):
            match = "miss"
        out.append((r[0], match, r[at["orvelt_part"]], r[at["table"]], r[at["table_name"]], r[at["compatibility"]]))
    return out


def answers_peer(text):
    return [(r[0], r[4], r[5], r[6], r[7], r[8]) for r in csv.reader(io.StringIO(text))]


def answers_found(rows):
    """(found a device, table) of each line of ours."""
    return [(r[1] in ("maker", "replacement"), r[3] if r[1] in ("maker", "replacement") else "") for r in rows]


def answers_tuned(text):
    out = []
    for line in text.splitlines():
        table, _, row = line.partition("|")
        found = line != "" and row != "0"
        out.append((found, table if found else ""))
    return out


def run_with_input(argv, path):
    """(wall seconds, cpu seconds) of one run reading path, output discarded."""
    import os
    import time
    with open(path, "rb") as stdin:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, stdin=stdin, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
    return time.perf_counter() - start, usage.ru_utime + usage.ru_stime


def peak_kb(argv, stdin_path=None):
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    done = subprocess.run(["/usr/bin/time", "-v"] + argv, stdin=stdin, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", done.stderr)
    return int(m.group(1)) if m else -1


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build", type=Path)
    ap.add_argument("--runs", type=int, default=11)
    ap.add_argument("--lines", type=int, default=100000)
    ap.add_argument("--misses", type=float, default=0.02)
    ap.add_argument("--xlsx", action="store_true", help="the program reads the list as a workbook")
    ap.add_argument("--anchor", choices=["sqlite", "tuned"], default="sqlite")
    args = ap.parse_args(argv)

    build = args.build.resolve()
    data = build / "bench-data" / "STRESS"
    export = build / "bench-data" / "STRESS.sqlite"
    bom = build / "bench-data" / ("bom-%d.csv" % args.lines)
    make_bom(export, bom, args.lines, args.misses)
    given = bom
    if args.xlsx:
        given = bom.with_suffix(".xlsx")
        make_workbook(bom, given)
    ours = ours_argv(build, data, given)
    if args.anchor == "tuned":
        return against_tuned(build, data, bom, ours, args)
    peer = peer_argv(export, bom)

    mine = subprocess.run(ours, capture_output=True, text=True)
    theirs = subprocess.run(peer, capture_output=True, text=True)
    if theirs.returncode != 0:
        print("bom_compare: sqlite3 failed: %s" % theirs.stderr.strip(), file=sys.stderr)
        return 1
    a, b = answers_ours(mine.stdout), answers_peer(theirs.stdout)
    if len(a) != args.lines or a != b:
        bad = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
        print("bom_compare: the answers differ (%d and %d lines; first at %d: %s / %s)"
              % (len(a), len(b), bad, a[bad] if bad < len(a) else None, b[bad] if bad < len(b) else None),
              file=sys.stderr)
        return 1
    print("answers: %d lines, the same on both sides (%s)" % (len(a), mine.stderr.strip()))

    print("load average before: %s" % open("/proc/loadavg").read().strip())
    results = alternate({"ours": ours, "sqlite": peer}, args.runs)
    medians = {}
    for name, runs in results.items():
        walls = [r[0] for r in runs]
        cpus = [r[1] for r in runs]
        medians[name] = (statistics.median(walls), statistics.median(cpus))
        print("%-7s wall %8.1f ms (%.1f..%.1f)   cpu %8.1f ms (%.1f..%.1f)   (median, range of %d runs)"
              % (name, medians[name][0] * 1e3, min(walls) * 1e3, max(walls) * 1e3, medians[name][1] * 1e3,
                 min(cpus) * 1e3, max(cpus) * 1e3, args.runs))
    print("ratio ours / sqlite: wall %.2f, cpu %.2f"
          % (medians["ours"][0] / medians["sqlite"][0], medians["ours"][1] / medians["sqlite"][1]))
    print("peak memory: ours %d kB, sqlite3 %d kB (/usr/bin/time -v)" % (peak_kb(ours), peak_kb(peer)))
    print("load average after: %s" % open("/proc/loadavg").read().strip())
    return 0


def against_tuned(build, data, bom, ours, args):
    numbers = bom.with_suffix(".numbers")
    with open(bom, newline="") as f:
        rows = list(csv.reader(f))
    numbers.write_text("".join(r[3] + "\n" for r in rows[1:]))
    tuned = [str(build / "bench" / "bench_tuned_lookup"), str(data) + ".tuned.sqlite", "-"]
    mine = subprocess.run(ours, capture_output=True, text=True)
    with open(numbers, "rb") as stdin:
        theirs = subprocess.run(tuned, stdin=stdin, capture_output=True, text=True)
    ours_rows = list(csv.reader(io.StringIO(mine.stdout)))
    head = ours_rows[0]
    at = {name: head.index(name) for name in head}
    a = answers_found([(r[0], r[at["match"]], r[at["orvelt_part"]], r[at["table"]]) for r in ours_rows[1:]])
    b = answers_tuned(theirs.stdout)
    if len(a) != args.lines or a != b:
        bad = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
        print("bom_compare: the answers differ (%d and %d lines; first at %d: %s / %s)"
              % (len(a), len(b), bad, a[bad] if bad < len(a) else None, b[bad] if bad < len(b) else None),
              file=sys.stderr)
        return 1
    print("answers: %d lines, the same devices on both sides (%s)" % (len(a), mine.stderr.strip()))
    results = {"ours": [], "tuned": []}
    for _ in range(args.runs):
        results["ours"].append(run_with_input(ours, "/dev/null"))
        results["tuned"].append(run_with_input(tuned, numbers))
    medians = {}
    for name, runs in results.items():
        walls = [r[0] for r in runs]
        cpus = [r[1] for r in runs]
        medians[name] = (statistics.median(walls), statistics.median(cpus))
        print("%-7s wall %8.1f ms (%.1f..%.1f)   cpu %8.1f ms (%.1f..%.1f)   (median, range of %d runs)"
              % (name, medians[name][0] * 1e3, min(walls) * 1e3, max(walls) * 1e3, medians[name][1] * 1e3,
                 min(cpus) * 1e3, max(cpus) * 1e3, args.runs))
    print("ratio ours / tuned: wall %.2f, cpu %.2f"
          % (medians["ours"][0] / medians["tuned"][0], medians["ours"][1] / medians["tuned"][1]))
    print("peak memory: ours %d kB, tuned %d kB (/usr/bin/time -v)" % (peak_kb(ours), peak_kb(tuned, numbers)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
