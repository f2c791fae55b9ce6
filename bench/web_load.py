#!/usr/bin/env python3
"""Load on `orvelt serve` with wrk, on loopback only.

Starts the server on a free 127.0.0.1 port for each database, and runs wrk
against each kind of request (the server's smallest fixed answer first, the
HTTP floor of this machine in the same run, on the same keep-alive
connections), at 16 and 64 connections for DURATION seconds each, ROUNDS
times round the kinds so that the machine's load falls on each alike.
Prints a Markdown table: the median requests per second (and the range),
the median's share of the floor's, median p50 and p99 latency, errors over
all rounds; and the load average at the start and the end.

usage: bench/web_load.py BUILD [--duration S] [--rounds N] [--connections 16,64] [--threads N]
BUILD holds orvelt, ORVELT.DAT and bench-data/STRESS.DAT (ninja bench_data).
"""
import argparse
import json
import os
import re
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request


def start_server(orvelt, base, threads):
    args = [orvelt, "serve", "--listen", "127.0.0.1:0", "--data", base]
    if threads:
        args += ["--threads", str(threads)]
    proc = subprocess.Popen(args, stderr=subprocess.PIPE, text=True)
    # Notes (a stale index, say) may come before the address.
    said = []
    for line in proc.stderr:
        said.append(line)
        match = re.search(r"serving (http://127\.0\.0\.1:\d+/)", line)
        if match:
            return proc, match.group(1)
    proc.kill()
    sys.exit("orvelt serve did not start: " + "".join(said))


def numbers(sqlite_path, kind, limit):
    db = sqlite3.connect(sqlite_path)
    rows = db.execute(
        "SELECT part_number FROM part_numbers WHERE kind = ? AND replacement IS NOT NULL AND replacement != '' "
        "ORDER BY part_number LIMIT ?", (kind, limit)).fetchall()
    return [r[0] for r in rows]


def query(path, **params):
    pairs = []
    for name, value in params.items():
        for v in value if isinstance(value, list) else [value]:
            pairs.append((name, v))
    return path + "?" + urllib.parse.urlencode(pairs, quote_via=urllib.parse.quote)


def filtered_table(url, table):
    """A page of 50 rows under a range criterion and a picked value."""
    with urllib.request.urlopen(url + f"api/tables/{table}/facets") as r:
        facets = json.load(r)
    wheres = []
    for c in facets["criteria"]:
        if c["op"] == ">=" and len(wheres) == 0:
            wheres.append(f"{c['column']} >= 0")
    for c in facets["criteria"]:
        if "values" in c:
            busiest = max(c["values"], key=lambda v: v["devices"])
            wheres.append(f"{c['column']} = {busiest['value']}")
            break
    return query(f"/api/tables/{table}/rows", where=wheres, limit="50")


def table_page(url, table):
    """The table page under three filters: a lower and an upper bound on two
    number columns (a quarter in from each end of their range) and the
    busiest value of a pick list."""
    with urllib.request.urlopen(url + f"api/tables/{table}/facets") as r:
        facets = json.load(r)
    params = {"t": str(table)}
    numbers = [n for n in facets["numbers"] if n["max"] > n["min"]][:2]
    for n, bound in zip(numbers, ("min", "max")):
        quarter = (n["max"] - n["min"]) / 4
        params[f"{bound}{n['number']}"] = f"{n['min'] + quarter if bound == 'min' else n['max'] - quarter:g}"
    for c in facets["criteria"]:
        if c.get("values"):
            busiest = max(c["values"], key=lambda v: v["devices"])
            params[f"c{c['criterion']}"] = busiest["value"]
            break
    if len(params) != 4:
        sys.exit(f"table {table} lacks two number columns and a pick list for three filters")
    return query("/table", **params)


def lua_script(paths, directory):
    path = os.path.join(directory, f"paths{abs(hash(tuple(paths)))}.lua")
    with open(path, "w") as f:
        f.write("local paths = {\n")
        for p in paths:
            f.write("  " + json.dumps(p) + ",\n")
        f.write("}\nlocal i = 0\nrequest = function()\n  i = i % #paths + 1\n"
                "  return wrk.format(\"GET\", paths[i])\nend\n")
    return path


def to_ms(text):
    value, unit = re.match(r"([\d.]+)(us|ms|s)", text).groups()
    return float(value) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[unit]


def run_wrk(url, script, connections, duration):
    threads = min(4, connections)
    out = subprocess.run(["wrk", "-t", str(threads), "-c", str(connections), "-d", f"{duration}s", "--latency",
                          "-s", script, url], capture_output=True, text=True, check=True).stdout
    rps = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    p50 = to_ms(re.search(r"\s50%\s+(\S+)", out).group(1))
    p99 = to_ms(re.search(r"\s99%\s+(\S+)", out).group(1))
    errors = 0
    m = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    if m:
        errors += int(m.group(1))
    m = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", out)
    if m:
        errors += sum(int(g) for g in m.groups())
    return rps, p50, p99, errors


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("--duration", type=int, default=10)
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--connections", default="16,64")
    parser.add_argument("--threads", type=int, default=0)
    a = parser.parse_args()
    build = os.path.abspath(a.build)
    orvelt = os.path.join(build, "orvelt")
    databases = [("sample", os.path.join(build, "ORVELT"), os.path.join(build, "bench-data", "ORVELT.sqlite"), "2222"),
                 ("stress", os.path.join(build, "bench-data", "STRESS"),
                  os.path.join(build, "bench-data", "STRESS.sqlite"), "XAA100")]
    connections = [int(c) for c in a.connections.split(",")]
    with open("/proc/loadavg") as f:
        print(f"load average at the start: {f.read().split()[0]}\n")
    print("| database | request | connections | requests/s, median (range) | share of floor | p50 ms | p99 ms | errors |")
    print("|---|---|---|---:|---:|---:|---:|---:|")
    with tempfile.TemporaryDirectory() as work:
        for name, base, export, search in databases:
            if not os.path.exists(base + ".DAT") or not os.path.exists(export):
                print(f"| {name} | missing: build it with ninja bench_data | | | | | | |")
                continue
            proc, url = start_server(orvelt, base, a.threads)
            try:
                makers = numbers(export, "maker", 200)
                competitors = numbers(export, "competitor", 200)
                # Prefixes as a search box sends them while the number is typed.
                prefixes = sorted({n[:k] for n in makers + competitors for k in (2, 3, 4) if len(n) > k})[:200]
                kinds = [
                    ("floor: /api/health", ["/api/health"]),
                    ("lookup, maker's numbers", [query("/api/lookup", q=n) for n in makers]),
                    ("lookup, competitors' numbers", [query("/api/lookup", q=n) for n in competitors]),
                    ("lookup, misses", [query("/api/lookup", q=f"QZX{i:04d}NOPE") for i in range(200)]),
                    ("suggest, prefixes", [query("/api/v1/suggest", q=p) for p in prefixes]),
                    (f"search {search}", [query("/api/search", q=search)]),
                    ("filtered table, 50 rows", [filtered_table(url, 5)]),
                    ("table page, three filters", [table_page(url, 5)]),
                ]
                scripts = [(label, lua_script(paths, work)) for label, paths in kinds]
                for c in connections:
                    runs = {}
                    for _ in range(a.rounds):
                        for label, script in scripts:
                            runs.setdefault(label, []).append(run_wrk(url, script, c, a.duration))
                    floor = statistics.median(r[0] for r in runs[scripts[0][0]])
                    for label, _ in scripts:
                        rps = [r[0] for r in runs[label]]
                        median = statistics.median(rps)
                        spread = f" ({min(rps):,.0f}–{max(rps):,.0f})" if len(rps) > 1 else ""
                        print(f"| {name} | {label} | {c} | {median:,.0f}{spread} | {100 * median / floor:.0f} % | "
                              f"{statistics.median(r[1] for r in runs[label]):.2f} | "
                              f"{statistics.median(r[2] for r in runs[label]):.2f} | "
                              f"{sum(r[3] for r in runs[label])} |", flush=True)
            finally:
                proc.terminate()
                proc.wait(timeout=30)
                time.sleep(0.2)
    with open("/proc/loadavg") as f:
        print(f"\nload average at the end: {f.read().split()[0]}")


if __name__ == "__main__":
    main()
