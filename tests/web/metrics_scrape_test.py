#!/usr/bin/python3
"""/metrics as monitoring scrapes it, read with Debian's prometheus_client
parser, and the JSON access log, on a running `orvelt serve`.

Every request goes over one kept-alive connection: the worker that answers
a request counts it before it reads the next one, so a scrape sees every
request sent before it without waiting.
"""
import argparse
import http.client
import json
import os
import re
import select
import signal
import subprocess
import sys
import time

from prometheus_client.parser import text_string_to_metric_families


def fnv1a(paths):
    value = 0xcbf29ce484222325
    for path in paths:
        with open(path, "rb") as f:
            for byte in f.read():
                value = ((value ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return f"{value:016x}"


def start(orvelt, data):
    process = subprocess.Popen([orvelt, "serve", "--data", data, "--listen", "127.0.0.1:0", "--threads", "4",
                                "--access-log", "json"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                               stderr=subprocess.PIPE)
    said = b""
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        if not select.select([process.stderr], [], [], 1.0)[0]:
            continue
        chunk = os.read(process.stderr.fileno(), 4096)
        if not chunk:
            break
        said += chunk
        match = re.search(rb"serving http://127\.0\.0\.1:(\d+)/\n", said)
        if match:
            return process, int(match.group(1)), said
    process.kill()
    sys.exit(f"the server did not come up: {said!r}")


class Checks:
    def __init__(self):
        self.failures = []

    def equal(self, what, got, expected):
        if got != expected:
            self.failures.append(f"{what}: {got!r}, expected {expected!r}")


def samples(text):
    """{(sample name, sorted labels): value} and the families' types."""
    values, types = {}, {}
    for family in text_string_to_metric_families(text):
        types[family.name] = family.type
        for s in family.samples:
            values[(s.name, tuple(sorted(s.labels.items())))] = s.value
    return values, types


def value(values, name, **labels):
    return values.get((name, tuple(sorted(labels.items()))), 0.0)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--orvelt", required=True)
    parser.add_argument("--data", required=True, help="the base name of the data set")
    args = parser.parse_args()
    check = Checks()
    began = time.time()
    process, port, said = start(args.orvelt, args.data)
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)

    def get(path):
        connection.request("GET", path, headers={"User-Agent": "metrics-test"})
        answer = connection.getresponse()
        return answer.status, answer.getheader("Content-Type"), answer.read()

    try:
        status, content_type, body = get("/metrics")
        check.equal("first scrape's status", status, 200)
        check.equal("content type", content_type, "text/plain; version=0.0.4; charset=utf-8")
        before, types = samples(body.decode())
        sent = len(body)
        check.equal("requests type", types.get("orvelt_http_requests"), "counter")
        check.equal("latency type", types.get("orvelt_http_request_duration_seconds"), "histogram")
        for name in ("orvelt_engines", "orvelt_engines_busy", "orvelt_requests_waiting", "orvelt_ready",
                     "orvelt_data_info", "orvelt_data_loaded_timestamp_seconds"):
            check.equal(f"{name} type", types.get(name), "gauge")
        check.equal("reloads type", types.get("orvelt_reloads"), "counter")
        check.equal("rejected type", types.get("orvelt_http_rejected"), "counter")

        for _ in range(5):
            status, _, body = get("/api/lookup?q=2N2222")
            check.equal("lookup status", status, 200)
            sent += len(body)
        for path in ("/no/such/path", "/api/no-such-route"):
            status, _, body = get(path)
            check.equal(f"{path} status", status, 404)
            sent += len(body)
        status, _, body = get("/healthz")
        check.equal("healthz", (status, body), (200, b"ok\n"))
        sent += len(body)
        status, _, body = get("/readyz")
        check.equal("readyz", (status, body), (200, b"ready\n"))
        sent += len(body)

        status, _, body = get("/metrics")
        after, _ = samples(body.decode())
        total = "orvelt_http_requests_total"
        for labels, moved in ((dict(route="/api/lookup", method="GET", status="200"), 5),
                              (dict(route="unmatched", method="GET", status="404"), 2),
                              (dict(route="/healthz", method="GET", status="200"), 1),
                              (dict(route="/readyz", method="GET", status="200"), 1),
                              (dict(route="/metrics", method="GET", status="200"), 1)):
            check.equal(f"requests {labels} moved by", value(after, total, **labels) - value(before, total, **labels),
                        moved)
        histogram = "orvelt_http_request_duration_seconds"
        check.equal("lookup latency count moved by",
                    value(after, histogram + "_count", route="/api/lookup") -
                    value(before, histogram + "_count", route="/api/lookup"), 5)
        buckets = sorted((float(dict(labels)["le"]), v) for (name, labels), v in after.items()
                         if name == histogram + "_bucket" and dict(labels)["route"] == "/api/lookup")
        check.equal("buckets are cumulative", [v for _, v in buckets], sorted(v for _, v in buckets))
        check.equal("+Inf bucket is the count", buckets[-1][1] if buckets else None,
                    value(after, histogram + "_count", route="/api/lookup"))
        if not 0 < value(after, histogram + "_sum", route="/api/lookup") < 5 * 10:
            check.failures.append("lookup latency sum out of range")
        check.equal("bytes moved by", value(after, "orvelt_http_response_bytes_total") -
                    value(before, "orvelt_http_response_bytes_total"), sent)
        # One per worker and one per I/O thread (4).
        check.equal("engines", value(after, "orvelt_engines"), 4 + 4)
        check.equal("engines busy (only the scrape's own work runs)", value(after, "orvelt_engines_busy"), 0)
        check.equal("waiting", value(after, "orvelt_requests_waiting"), 0)
        check.equal("ready", value(after, "orvelt_ready"), 1)
        edition = fnv1a([args.data + ".DAT", args.data + ".CMT"])
        check.equal("edition", value(after, "orvelt_data_info", edition=edition), 1)
        loaded = value(after, "orvelt_data_loaded_timestamp_seconds")
        if not began - 1 <= loaded <= time.time():
            check.failures.append(f"loaded at {loaded}, not between the start ({began}) and now")
        check.equal("reloads", (value(after, "orvelt_reloads_total", outcome="success"),
                                value(after, "orvelt_reloads_total", outcome="failure")), (0, 0))
        check.equal("rejected", value(after, "orvelt_http_rejected_total"), 0)
    finally:
        connection.close()
        process.send_signal(signal.SIGTERM)
        rest = process.stderr.read()
        code = process.wait(timeout=30)
    check.equal("exit code after SIGTERM", code, 0)

    # The access log: one JSON object a line per request, the probes left out.
    lines = [line for line in (said + rest).decode().splitlines() if not line.startswith("orvelt serve:")]
    records = [json.loads(line) for line in lines]
    check.equal("logged targets", [r["target"] for r in records],
                ["/api/lookup?q=2N2222"] * 5 + ["/no/such/path", "/api/no-such-route"])
    if records:
        check.equal("a record's fields", sorted(records[0]), sorted(
            ["time", "remote", "method", "target", "route", "status", "bytes", "micros", "referer", "user_agent"]))
        check.equal("a lookup's record", (records[0]["route"], records[0]["status"], records[0]["remote"],
                                          records[0]["user_agent"]),
                    ("/api/lookup", 200, "127.0.0.1", "metrics-test"))
        if not all(r["micros"] > 0 and r["bytes"] > 0 for r in records):
            check.failures.append("a record without time or bytes")

    for failure in check.failures:
        print("FAILED: " + failure, file=sys.stderr)
    print(f"{len(check.failures)} failures")
    return 1 if check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
