#!/usr/bin/python3
"""Runs the README's own command lines in a build tree, as a reader would.

The query commands and `orvelt serve` are taken from the README's code
blocks as written (no --data: the program finds the data beside itself),
with `build/` standing for the build tree under test. The server gets
`--listen 127.0.0.1:0` so that parallel tests never fight over port 8080;
the README's curl lines are then asked of it on the port it took.
"""
import argparse
import json
import os
import re
import select
import shlex
import signal
import subprocess
import sys
import time
import urllib.request

# Commands that only read the data and write to standard output.
READ_ONLY = {"lookup", "search", "xref", "families", "tables", "select", "check"}


def code_lines(readme):
    """The words of each command in the README's indented code blocks."""
    lines = []
    for line in readme.splitlines():
        if not line.startswith("    "):
            continue
        text = line.strip()
        text = re.sub(r"\s+#\s.*$", "", text)
        try:
            lexer = shlex.shlex(text, posix=True, punctuation_chars=";")
            lexer.whitespace_split = True
            words = list(lexer)
        except ValueError:  # not a command line (a CSV line with quotes)
            continue
        command = []
        for word in words + [";"]:
            if word == ";":
                if command:
                    lines.append(command)
                command = []
            else:
                command.append(word)
    return lines


def is_example(words):
    """A command as a reader types it, not a synopsis with placeholders."""
    return not any(w.startswith("[") or w in ("...", "|", "<", ">") or re.fullmatch(r"[A-Z][A-Z-]+", w) for w in words)


def in_tree(words, build):
    return [build + w[len("build"):] if w == "build" or w.startswith("build/") else w for w in words]


def run_command(words, build, failures):
    shown = " ".join(words)
    result = subprocess.run(in_tree(words, build), stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
    if result.returncode != 0 or not result.stdout:
        failures.append(f"{shown}: exit {result.returncode}, {len(result.stdout)} bytes out, "
                        f"said {result.stderr.decode(errors='replace').strip()!r}")
    else:
        print(f"ok: {shown} ({len(result.stdout)} bytes)")


def start_server(words, build):
    process = subprocess.Popen(in_tree(words, build) + ["--listen", "127.0.0.1:0"], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    said = b""
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        ready, _, _ = select.select([process.stderr], [], [], 1.0)
        if not ready:
            continue
        chunk = os.read(process.stderr.fileno(), 4096)
        if not chunk:
            break
        said += chunk
        match = re.search(rb"serving http://127\.0\.0\.1:(\d+)/", said)
        if match:
            return process, int(match.group(1)), said
    process.kill()
    process.wait()
    return None, 0, said


def check_server(words, build, urls, failures):
    shown = " ".join(words)
    process, port, said = start_server(words, build)
    if process is None:
        failures.append(f"{shown}: no URL printed; said {said.decode(errors='replace').strip()!r}")
        return
    try:
        for url in urls:
            asked = re.sub(r"^http://127\.0\.0\.1:8080/", f"http://127.0.0.1:{port}/", url)
            try:
                with urllib.request.urlopen(asked, timeout=30) as answer:
                    body = answer.read()
                    status = answer.status
            except Exception as error:  # noqa: BLE001 - any failure is the test's finding
                failures.append(f"{shown}: curl '{url}': {error}")
                continue
            if status != 200 or not body:
                failures.append(f"{shown}: curl '{url}': status {status}, {len(body)} bytes")
            elif "/api/" in url:
                json.loads(body)
                print(f"ok: {shown}, then curl '{url}' ({len(body)} bytes of JSON)")
            else:
                print(f"ok: {shown}, then curl '{url}' ({len(body)} bytes)")
    finally:
        process.send_signal(signal.SIGTERM)
        code = process.wait(timeout=30)
        if code != 0:
            failures.append(f"{shown}: exit {code} after SIGTERM")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--readme", required=True)
    parser.add_argument("--build", required=True, help="the build tree that build/ stands for")
    args = parser.parse_args()
    with open(args.readme, encoding="utf-8") as f:
        lines = code_lines(f.read())

    commands, servers, urls = [], [], []
    for words in lines:
        if len(words) >= 2 and words[0] == "curl" and words[1].startswith("http://127.0.0.1:8080/"):
            urls.append(words[1])
            continue
        if not words or words[0] != "build/orvelt" or len(words) < 2 or not is_example(words):
            continue
        if words[1] == "serve" and len(words) == 2:
            servers.append(words)
        elif words[1] in READ_ONLY:
            commands.append(words)

    failures = []
    seen = {w[1] for w in commands}
    for needed in ("lookup", "search", "select"):
        if needed not in seen:
            failures.append(f"the README shows no 'build/orvelt {needed}' example any more")
    if not servers:
        failures.append("the README shows no plain 'build/orvelt serve' any more")
    # The page's own address comes first: what a reader opens.
    urls.insert(0, "http://127.0.0.1:8080/")

    for words in commands:
        run_command(words, args.build, failures)
    for words in servers:
        check_server(words, args.build, urls, failures)

    for failure in failures:
        print("FAILED: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
