#!/usr/bin/env python3
"""Whole process, start to the first key wait: `orvelt --headless --keys ''`
on a data set against the `sqlite3` shell answering one part-number query on
its SQLite export.

    python3 bench/start_time.py BUILD-DIR [--runs N] [--data BASE] [--sqlite FILE] [--number TEXT]

Defaults: BUILD-DIR/orvelt on BUILD-DIR/ORVELT (the sample) against
BUILD-DIR/bench-data/ORVELT.sqlite (the bench_data target makes it). The two
commands run alternately, so that load on the machine falls on both alike;
each run's wall time and its CPU time (user + system, from wait4) are taken.
Prints the medians and the ratios ours / sqlite.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path


def run_once(argv):
    """(wall seconds, cpu seconds, exit code) of one run, output discarded."""
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.perf_counter() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    return wall, usage.ru_utime + usage.ru_stime, proc.returncode


def alternate(commands, runs):
    """Each command in turn, runs times, so that load falls on all alike:
    {name: [(wall, cpu), ...]}."""
    results = {name: [] for name in commands}
    for _ in range(runs):
        for name, argv in commands.items():
            results[name].append(run_once(argv)[:2])
    return results


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build", type=Path)
    ap.add_argument("--runs", type=int, default=300)
    ap.add_argument("--data", type=Path, help="base name of the data set (default BUILD/ORVELT)")
    ap.add_argument("--sqlite", type=Path, help="its SQLite export (default BUILD/bench-data/ORVELT.sqlite)")
    ap.add_argument("--number", default="OV2222A", help="the part number sqlite3 looks up")
    args = ap.parse_args(argv)

    build = args.build.resolve()
    data = args.data or build / "ORVELT"
    export = args.sqlite or build / "bench-data" / "ORVELT.sqlite"
    ours = [str(build / "orvelt"), "--headless", "--data", str(data), "--keys", ""]
    query = ("SELECT kind, device_table, row FROM part_numbers WHERE part_number = '%s' COLLATE NOCASE LIMIT 1;"
             % args.number.replace("'", "''"))
    peer = ["sqlite3", "-batch", "-readonly", str(export), query]

    # Both must do their job: ours ends at the first key wait with 3.
    _, _, code = run_once(ours)
    if code != 3:
        print("start_time: %s ended with %d, not 3 (first key wait)" % (" ".join(ours), code), file=sys.stderr)
        return 1
    answer = subprocess.run(peer, capture_output=True, text=True)
    if answer.returncode != 0 or not answer.stdout.strip():
        print("start_time: sqlite3 gave no answer: %s" % answer.stderr.strip(), file=sys.stderr)
        return 1

    results = alternate({"ours": ours, "sqlite": peer}, args.runs)

    medians = {}
    for name, runs in results.items():
        medians[name] = (statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs))
        print("%-7s wall %8.3f ms   cpu %8.3f ms   (median of %d runs)"
              % (name, medians[name][0] * 1e3, medians[name][1] * 1e3, args.runs))
    print("ratio ours / sqlite: wall %.2f, cpu %.2f"
          % (medians["ours"][0] / medians["sqlite"][0],
             medians["ours"][1] / medians["sqlite"][1] if medians["sqlite"][1] else float("nan")))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
