#!/usr/bin/env python3
"""Ratios ours / SQLite from a run of bench_sqlite_compare:

    bench_sqlite_compare --benchmark_format=json --benchmark_repetitions=5 > run.json
    python3 bench/ratios.py run.json

Pairs DB/QUERY/ours with every DB/QUERY/sqlite* side of the same query (as
the export is opened, immutable, with and without the schema read) and the
in-memory hash map (DB/QUERY/hash_map) of the lookups, on CPU
time: the median of the repetitions, with the lowest and highest of them as
the spread. One line per pair; a pair whose answers differed is named on
standard error and the script exits 1.
"""

import json
import statistics
import sys

UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def main(argv):
    with open(argv[0], encoding="utf-8") as f:
        run = json.load(f)
    runs, errors = {}, 0
    for b in run["benchmarks"]:
        if b.get("error_occurred"):
            print("%s: %s" % (b["name"], b.get("error_message", "error")), file=sys.stderr)
            errors += 1
            continue
        if b.get("run_type", "iteration") != "iteration":
            continue
        name = b.get("run_name", b["name"])
        runs.setdefault(name, []).append(b["cpu_time"] * UNITS[b["time_unit"]])
    print("%-48s %-18s %22s %22s %7s" % ("query", "SQLite side", "ours us (min-max)", "SQLite us (min-max)",
                                        "ratio"))

    def shown(times):
        return "%.2f (%.2f-%.2f)" % (statistics.median(times) * 1e6, min(times) * 1e6, max(times) * 1e6)

    for name in sorted(runs):
        if not name.endswith("/ours"):
            continue
        base = name[: -len("/ours")]
        ours = runs[name]
        others = [n for n in runs if n.startswith(base + "/sqlite") or n == base + "/hash_map"]
        for other in sorted(others):
            theirs = runs[other]
            print("%-48s %-18s %22s %22s %7.2f" % (base, other[len(base) + 1:], shown(ours), shown(theirs),
                                                  statistics.median(ours) / statistics.median(theirs)))
    return 1 if errors else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
