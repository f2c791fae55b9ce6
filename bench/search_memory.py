#!/usr/bin/env python3
"""Resident memory of `orvelt serve` around bursts of searches, on loopback.

Starts the server of each build on the stress database on a free 127.0.0.1
port, reads its resident size (VmRSS of /proc/PID/status), then for each
search runs wrk for DURATION seconds while it reads the resident size every
50 ms, and reads it again SETTLE seconds after wrk has ended. The builds
take turns, ROUNDS times. Prints a Markdown table: the answer's size, the
rate, the resident size before the burst, at its peak and after it, and the
peak the kernel recorded (VmHWM), and of the size after, what is the heap's
and the engines' own (RssAnon) and what is pages of the mapped data files
(RssFile).

usage: bench/search_memory.py BUILD [OTHER_BUILD ...] [--duration S] [--connections N]
                              [--rounds N] [--settle S] [--data BASE]
Each BUILD holds orvelt and orvelt-serve; the data is the last BUILD's
bench-data/STRESS (ninja bench_data) unless --data names another.
"""
import argparse
import os
import re
import subprocess
import sys
import threading
import time
import urllib.request

SEARCHES = ["/search?q=A", "/api/search?q=A", "/api/v1/search?q=A"]


def start_server(orvelt, base):
    proc = subprocess.Popen([orvelt, "serve", "--listen", "127.0.0.1:0", "--data", base],
                            stderr=subprocess.PIPE, text=True)
    while True:
        line = proc.stderr.readline()
        if not line:
            sys.exit(f"{orvelt} serve did not start")
        match = re.search(r"serving (http://127\.0\.0\.1:\d+)/", line)
        if match:
            return proc, match.group(1)


def status(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    return 0


def burst(url, path, pid, connections, duration):
    samples = []
    done = threading.Event()

    def sample():
        while not done.is_set():
            samples.append(status(pid, "VmRSS"))
            time.sleep(0.05)

    sampler = threading.Thread(target=sample)
    sampler.start()
    out = subprocess.run(["wrk", "-t", str(min(4, connections)), "-c", str(connections),
                          "-d", f"{duration}s", url + path], capture_output=True, text=True,
                         check=True).stdout
    done.set()
    sampler.join()
    rps = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    errors = 0
    m = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    if m:
        errors += int(m.group(1))
    m = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", out)
    if m:
        errors += sum(int(g) for g in m.groups())
    return rps, max(samples), errors


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("builds", nargs="+")
    parser.add_argument("--duration", type=int, default=10)
    parser.add_argument("--connections", type=int, default=16)
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--settle", type=float, default=2.0)
    parser.add_argument("--data", help="the data set's base name")
    a = parser.parse_args()
    builds = [os.path.abspath(b) for b in a.builds]
    base = a.data or os.path.join(builds[-1], "bench-data", "STRESS")
    with open("/proc/loadavg") as f:
        print(f"load average at the start: {f.read().split()[0]}")
    print("| build | round | request | answer bytes | requests/s | errors | RSS before MB "
          "| RSS peak MB | RSS after MB | VmHWM MB | after: anon / file MB |")
    print("|---|---|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for round_ in range(1, a.rounds + 1):
        for build in builds:
            proc, url = start_server(os.path.join(build, "orvelt"), base)
            try:
                for path in SEARCHES:
                    with urllib.request.urlopen(url + "/api/health") as r:
                        r.read()
                    before = status(proc.pid, "VmRSS")
                    try:
                        with urllib.request.urlopen(url + path) as r:
                            size = len(r.read())
                    except urllib.error.HTTPError as e:
                        size = len(e.read())
                    rps, peak, errors = burst(url, path, proc.pid, a.connections, a.duration)
                    time.sleep(a.settle)
                    after = status(proc.pid, "VmRSS")
                    hwm = status(proc.pid, "VmHWM")
                    anon, file = status(proc.pid, "RssAnon"), status(proc.pid, "RssFile")
                    print(f"| {os.path.basename(os.path.dirname(build)) or build} | {round_} | `{path}` "
                          f"| {size:,} | {rps:,.0f} | {errors} | {before / 1024:.1f} | {peak / 1024:.1f} "
                          f"| {after / 1024:.1f} | {hwm / 1024:.1f} | {anon / 1024:.1f} / {file / 1024:.1f} |",
                          flush=True)
            finally:
                proc.terminate()
                proc.wait()
    with open("/proc/loadavg") as f:
        print(f"load average at the end: {f.read().split()[0]}")


if __name__ == "__main__":
    main()
