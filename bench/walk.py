#!/usr/bin/env python3
"""CPU time and peak memory of the 10,000-key walk (bench/keys/walk.keys)
run headless on the stress database.

    python3 bench/walk.py BUILD-DIR [--runs N] [--keys FILE] [--data BASE]

Defaults: BUILD-DIR/orvelt on BUILD-DIR/bench-data/STRESS (the bench_data
target makes it). Each run's CPU time (user + system) comes from wait4 of the
program; its peak resident set from `/usr/bin/time -v` wrapped round it (the
peak wait4 gives a child of this script can be the script's own size, which
the child had before it started the program). Prints the median CPU time and the largest peak over the
runs, against the goals of 1 s and 16 MB; exits 1 when a goal is missed or
a run does not end at a key wait with its keys used up (exit code 3).
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
CPU_GOAL_S = 1.0
RSS_GOAL_KB = 16 * 1024
TIME = "/usr/bin/time"


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build", type=Path)
    ap.add_argument("--runs", type=int, default=10)
    ap.add_argument("--keys", type=Path, default=HERE / "keys" / "walk.keys")
    ap.add_argument("--data", type=Path)
    args = ap.parse_args(argv)

    build = args.build.resolve()
    data = args.data or build / "bench-data" / "STRESS"
    argv_ = [str(build / "orvelt"), "--headless", "--data", str(data), "--keys-file", str(args.keys)]
    if not os.access(TIME, os.X_OK):
        print("walk: %s is needed for the peak memory (Debian package time)" % TIME, file=sys.stderr)
        return 1
    cpu, rss = [], []
    for _ in range(args.runs):
        proc = subprocess.Popen(argv_, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
        _, status, usage = os.wait4(proc.pid, 0)
        code = os.waitstatus_to_exitcode(status)
        if code != 3:
            print("walk: %s ended with %d, not 3" % (" ".join(argv_), code), file=sys.stderr)
            return 1
        cpu.append(usage.ru_utime + usage.ru_stime)
        timed = subprocess.run([TIME, "-v"] + argv_, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
        peak = re.search(rb"Maximum resident set size \(kbytes\): (\d+)", timed.stderr)
        if timed.returncode != 3 or peak is None:
            print("walk: %s -v %s ended with %d" % (TIME, " ".join(argv_), timed.returncode), file=sys.stderr)
            return 1
        rss.append(int(peak.group(1)))
    median = statistics.median(cpu)
    peak = max(rss)
    print("walk: %d runs; CPU median %.3f s (min %.3f, max %.3f; goal < %.1f s); peak RSS %.1f MB (goal < %d MB)"
          % (args.runs, median, min(cpu), max(cpu), CPU_GOAL_S, peak / 1024, RSS_GOAL_KB // 1024))
    return 0 if median < CPU_GOAL_S and peak < RSS_GOAL_KB else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
