#!/usr/bin/env python3
"""The table page's chart on two builds, alternately: the server's answer and
the page in headless chromium.

    python3 bench/chart_page.py OLD-ORVELT NEW-ORVELT DATA [--path PATH] [--runs N]

Starts `orvelt serve` of each binary on DATA (a database path without .DAT)
and asks each in turn, N times: the page over HTTP with gzip (wall time to the
last byte, bytes as sent and unpacked), then the page loaded in chromium (the
navigation's load event end, from the request's start). The same table page without the chart, on the new
build, is the anchor: what the page costs with no chart at all. Prints
medians with the lowest and highest run, the ratios new / old and chart /
anchor, and the load average before and after.
"""

import argparse
import gzip
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service


def start(orvelt, data):
    proc = subprocess.Popen([orvelt, "serve", "--data", data, "--listen", "127.0.0.1:0"],
                            stderr=subprocess.PIPE, text=True)
    deadline = time.time() + 20
    while time.time() < deadline:
        line = proc.stderr.readline()
        m = re.search(r"(http://127\.0\.0\.1:\d+)", line or "")
        if m:
            return proc, m.group(1)
        if not line:
            break
    proc.kill()
    sys.exit(f"{orvelt} serve printed no address")


def fetch(url):
    request = urllib.request.Request(url, headers={"Accept-Encoding": "gzip", "Accept": "text/html"})
    begin = time.perf_counter()
    with urllib.request.urlopen(request) as r:
        body = r.read()
        packed = r.headers.get("Content-Encoding") == "gzip"
    took = time.perf_counter() - begin
    return took, len(body), len(gzip.decompress(body) if packed else body)


def browse(driver, url):
    driver.get(url)
    load = driver.execute_script(
        "var n = performance.getEntriesByType('navigation')[0]; return n.loadEventEnd - n.startTime;")
    return load / 1000


def summary(values):
    return statistics.median(values), min(values), max(values)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("old")
    ap.add_argument("new")
    ap.add_argument("data")
    ap.add_argument("--path", default="/table?t=5&x=3&y=6")
    ap.add_argument("--runs", type=int, default=20)
    ap.add_argument("--chromium", default="/usr/bin/chromium")
    ap.add_argument("--chromedriver", default="/usr/bin/chromedriver")
    a = ap.parse_args()
    anchor = re.sub(r"&(x|y|xscale|yscale)=[^&]*", "", a.path)
    load_before = os.getloadavg()
    servers = {name: start(binary, a.data) for name, binary in (("old", a.old), ("new", a.new))}
    options = webdriver.ChromeOptions()
    options.binary_location = a.chromium
    for flag in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                 "--window-size=1280,1000", "--no-first-run", "--disable-extensions",
                 "--disable-background-networking", "--no-proxy-server",
                 f"--user-data-dir={tempfile.mkdtemp(prefix='orvelt-bench-')}"):
        options.add_argument(flag)
    driver = webdriver.Chrome(service=Service(a.chromedriver), options=options)
    results = {k: {"http": [], "load": []} for k in ("old", "new", "anchor")}
    sizes = {}
    try:
        sides = [("old", a.path), ("new", a.path), ("anchor", anchor)]
        for name, path in sides:  # warm each once
            url = servers["new" if name == "anchor" else name][1] + path
            fetch(url)
            browse(driver, url)
        for _ in range(a.runs):
            for name, path in sides:
                url = servers["new" if name == "anchor" else name][1] + path
                took, sent, unpacked = fetch(url)
                sizes[name] = (sent, unpacked)
                results[name]["http"].append(took)
                results[name]["load"].append(browse(driver, url))
    finally:
        driver.quit()
        for proc, _ in servers.values():
            proc.terminate()
            proc.wait(timeout=10)
    load_after = os.getloadavg()
    print(f"page {a.path} (anchor {anchor}), {a.runs} runs each, alternating")
    print("| side | HTTP+gzip ms | page load ms | bytes sent | bytes unpacked |")
    print("|---|---|---|---|---|")
    for name in ("old", "new", "anchor"):
        cells = []
        for key in ("http", "load"):
            m, lo, hi = summary(results[name][key])
            cells.append(f"{m * 1000:.1f} ({lo * 1000:.1f}-{hi * 1000:.1f})")
        print(f"| {name} | " + " | ".join(cells) + f" | {sizes[name][0]} | {sizes[name][1]} |")
    for key in ("http", "load"):
        new = statistics.median(results["new"][key])
        print(f"{key}: new / old {new / statistics.median(results['old'][key]):.2f}, "
              f"new / anchor {new / statistics.median(results['anchor'][key]):.2f}")
    print("load average before %.2f %.2f %.2f, after %.2f %.2f %.2f" % (*load_before, *load_after))


if __name__ == "__main__":
    main()
