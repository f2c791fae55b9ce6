#!/usr/bin/env python3
"""The HTTP stack against nginx's `return 200`, on loopback, in one run.

Starts nginx (Debian's) with a configuration of its own in a temporary
prefix (no root needed, nothing outside the prefix written), answering
`return 200` with the same body as the server's probe, and `orvelt serve`
of each BUILD on the stress database, all on free 127.0.0.1 ports. Then
runs wrk against each target in turn, ROUNDS times round (so that the
machine's load falls on every side alike), at each connection count.
Prints a Markdown table: per target the median and range of requests/s
and p99 over the rounds, and the median as a share of nginx's.

usage: bench/http_floor.py BUILD [OTHER_BUILD ...] [--duration S] [--rounds N]
                           [--connections 16,64] [--nginx-workers N]
Each BUILD holds orvelt and orvelt-serve; the data is the first BUILD's
bench-data/STRESS (ninja bench_data). An older build without /healthz is
measured on /api/health, its smallest fixed answer.
"""
import argparse
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

LOOKUP = "/api/lookup?q=KAE2000"  # a maker's number of the stress database, in table 1


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(url, proc, seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline:
        if proc.poll() is not None:
            sys.exit(f"{url}: the server ended with {proc.returncode}")
        try:
            with urllib.request.urlopen(url, timeout=2) as r:
                return r.status
        except urllib.error.HTTPError as e:
            return e.code
        except OSError:
            time.sleep(0.05)
    sys.exit(f"{url}: no answer in {seconds} s")


def start_nginx(prefix, workers):
    port = free_port()
    conf = os.path.join(prefix, "nginx.conf")
    with open(conf, "w") as f:
        f.write(f"""worker_processes {workers};
daemon off;
pid {prefix}/nginx.pid;
error_log {prefix}/error.log warn;
events {{ worker_connections 4096; }}
http {{
  access_log off;
  client_body_temp_path {prefix}/body;
  proxy_temp_path {prefix}/proxy;
  fastcgi_temp_path {prefix}/fastcgi;
  uwsgi_temp_path {prefix}/uwsgi;
  scgi_temp_path {prefix}/scgi;
  keepalive_requests 1000000;
  server {{
    listen 127.0.0.1:{port};
    location / {{ default_type application/json; return 200 '{{"ok":true}}'; }}
  }}
}}
""")
    nginx = shutil.which("nginx") or "/usr/sbin/nginx"
    proc = subprocess.Popen([nginx, "-p", prefix, "-e", os.path.join(prefix, "error.log"), "-c", conf],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    url = f"http://127.0.0.1:{port}"
    wait_for(url + "/", proc)
    return proc, url


def start_orvelt(build, base):
    proc = subprocess.Popen([os.path.join(build, "orvelt"), "serve", "--listen", "127.0.0.1:0", "--data", base],
                            stderr=subprocess.PIPE, text=True)
    while True:
        line = proc.stderr.readline()
        if not line:
            sys.exit(f"{build}: orvelt serve did not start")
        match = re.search(r"serving (http://127\.0\.0\.1:\d+)/", line)
        if match:
            url = match.group(1)
            wait_for(url + "/api/health", proc)
            return proc, url


def to_ms(text):
    value, unit = re.match(r"([\d.]+)(us|ms|s)", text).groups()
    return float(value) * {"us": 0.001, "ms": 1.0, "s": 1000.0}[unit]


def run_wrk(url, connections, duration):
    out = subprocess.run(["wrk", "-t", str(min(4, connections)), "-c", str(connections), "-d", f"{duration}s",
                          "--latency", url], capture_output=True, text=True, check=True).stdout
    rps = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    p99 = to_ms(re.search(r"\s99%\s+(\S+)", out).group(1))
    errors = 0
    m = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    if m:
        errors += int(m.group(1))
    m = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", out)
    if m:
        errors += sum(int(g) for g in m.groups())
    return rps, p99, errors


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("builds", nargs="+")
    parser.add_argument("--duration", type=int, default=5)
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--connections", default="16,64")
    parser.add_argument("--nginx-workers", default="auto")
    a = parser.parse_args()
    builds = [os.path.abspath(b) for b in a.builds]
    base = os.path.join(builds[0], "bench-data", "STRESS")
    connections = [int(c) for c in a.connections.split(",")]
    procs = []
    with tempfile.TemporaryDirectory(prefix="http-floor-") as prefix:
        try:
            proc, url = start_nginx(prefix, a.nginx_workers)
            procs.append(proc)
            targets = [("nginx `return 200`", url + "/")]
            for build in builds:
                proc, url = start_orvelt(build, base)
                procs.append(proc)
                name = os.path.basename(os.path.dirname(build)) or build
                probe = "/healthz" if wait_for(url + "/healthz", proc) == 200 else "/api/health"
                targets.append((f"{name} `{probe}`", url + probe))
                targets.append((f"{name} lookup", url + LOOKUP))
            with open("/proc/loadavg") as f:
                print(f"load average at the start: {f.read().split()[0]}")
            results = {}
            for c in connections:
                for _ in range(a.rounds):
                    for name, url in targets:
                        results.setdefault((c, name), []).append(run_wrk(url, c, a.duration))
            with open("/proc/loadavg") as f:
                print(f"load average at the end: {f.read().split()[0]}")
        finally:
            for proc in procs:
                proc.terminate()
                proc.wait()
    print(f"\n{a.rounds} rounds of {a.duration} s, wrk -t4; medians (lowest to highest)\n")
    print("| connections | target | requests/s | share of nginx | p99 ms | errors |")
    print("|---:|---|---:|---:|---:|---:|")
    for c in connections:
        floor = statistics.median(r[0] for r in results[(c, targets[0][0])])
        for name, _ in targets:
            runs = results[(c, name)]
            rps = [r[0] for r in runs]
            p99 = [r[1] for r in runs]
            print(f"| {c} | {name} | {statistics.median(rps):,.0f} ({min(rps):,.0f}–{max(rps):,.0f}) "
                  f"| {statistics.median(rps) / floor:.0%} | {statistics.median(p99):.2f} "
                  f"({min(p99):.2f}–{max(p99):.2f}) | {sum(r[2] for r in runs)} |")


if __name__ == "__main__":
    main()
