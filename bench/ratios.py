#!/usr/bin/env python3
"""Ratios ours / SQLite from a run of bench_sqlite_compare:

    bench_sqlite_compare --benchmark_format=json --benchmark_repetitions=5 > run.json
    python3 bench/ratios.py run.json

Pairs DB/QUERY/ours with DB/QUERY/sqlite, on CPU time (the median of the
repetitions when there are any), and prints one line per pair.
"""

import json
import sys


def main(argv):
    with open(argv[0], encoding="utf-8") as f:
        run = json.load(f)
    times = {}
    for b in run["benchmarks"]:
        if b.get("error_occurred"):
            print("%s: %s" % (b["name"], b.get("error_message", "error")), file=sys.stderr)
            continue
        kind = b.get("aggregate_name")
        name = b.get("run_name", b["name"])
        if kind not in (None, "median"):
            continue
        # A median, once there is one, wins over the single runs.
        if kind is None and name in times and times[name][1] == "median":
            continue
        times[name] = (b["cpu_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]],
                       kind or "run")
    print("%-40s %12s %12s %8s" % ("query", "ours (us)", "sqlite (us)", "ratio"))
    for name in sorted(times):
        if not name.endswith("/ours"):
            continue
        base = name[: -len("/ours")]
        other = times.get(base + "/sqlite")
        if other is None:
            continue
        ratio = times[name][0] / other[0]
        print("%-40s %12.2f %12.2f %8.2f" % (base, times[name][0] * 1e6, other[0] * 1e6, ratio))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
