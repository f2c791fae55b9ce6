#!/usr/bin/env python3
"""One command line on two builds, alternately: how a change moves a whole command.

    python3 bench/build_pair.py OLD-BUILD NEW-BUILD [--runs N] -- ARG...

Each ARG may hold {build}, replaced by the build directory of the run
(`{build}/orvelt lookup --data {build}/ORVELT OV2222A`). The two builds run in
turn, N times each, output discarded, so that load on the machine falls on both
alike. Prints, per build, the medians of wall time and CPU time (user + system
of the child, from wait4) with the lowest and highest run, the ratios new / old
and the load average before and after.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path


def run_once(argv):
    start = time.perf_counter()
    proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    return time.perf_counter() - start, usage.ru_utime + usage.ru_stime, os.waitstatus_to_exitcode(status)


def main(argv):
    if "--" not in argv:
        sys.exit("usage: build_pair.py OLD NEW [--runs N] -- ARG...")
    split = argv.index("--")
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("old", type=Path)
    ap.add_argument("new", type=Path)
    ap.add_argument("--runs", type=int, default=300)
    args = ap.parse_args(argv[:split])
    template = argv[split + 1:]
    builds = {"old": args.old.resolve(), "new": args.new.resolve()}
    commands = {name: [a.replace("{build}", str(path)) for a in template] for name, path in builds.items()}
    codes = {name: run_once(cmd)[2] for name, cmd in commands.items()}
    if codes["old"] != codes["new"]:
        print("the builds end differently: %s" % codes, file=sys.stderr)
        return 1
    load_before = open("/proc/loadavg").read().split()[:3]
    results = {name: [] for name in commands}
    for _ in range(args.runs):
        for name, cmd in commands.items():
            results[name].append(run_once(cmd)[:2])
    load_after = open("/proc/loadavg").read().split()[:3]
    print("command: %s (exit code %d), %d runs each, load average %s before, %s after"
          % (" ".join(template), codes["old"], args.runs, " ".join(load_before), " ".join(load_after)))
    medians = {}
    for name, runs in results.items():
        wall = [r[0] * 1000 for r in runs]
        cpu = [r[1] * 1000 for r in runs]
        medians[name] = (statistics.median(wall), statistics.median(cpu))
        print("%-4s wall %.3f ms (%.3f-%.3f)  CPU %.3f ms (%.3f-%.3f)  %s"
              % (name, medians[name][0], min(wall), max(wall), medians[name][1], min(cpu), max(cpu), builds[name]))
    print("new / old: wall %.2f, CPU %.2f" % (medians["new"][0] / medians["old"][0], medians["new"][1] / medians["old"][1]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
