#!/usr/bin/python3
"""The stress database as docs/performance.md describes it: generated and
compiled as `ninja bench_data` does, `orvelt check` on it says exactly what
the page says it reports, with no warning before it."""
import argparse
import re
import subprocess
import sys
import tempfile
from pathlib import Path


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--orvelt", required=True)
    ap.add_argument("--generator", required=True)
    ap.add_argument("--doc", required=True)
    args = ap.parse_args()

    page = Path(args.doc).read_text(encoding="utf-8")
    claim = re.search(r"`orvelt check BUILD/bench-data/STRESS` reports: (.*?)\n\n", page, re.S)
    if not claim:
        print("the page no longer says what check reports on the stress database")
        return 1
    claimed = " ".join(claim.group(1).split()).rstrip(".")

    with tempfile.TemporaryDirectory(prefix="orvelt-stress-") as tmp:
        sources, base = Path(tmp) / "sources", Path(tmp) / "STRESS"
        subprocess.run([sys.executable, args.generator, str(sources)], check=True)
        subprocess.run([args.orvelt, "build", str(sources), "--out", str(base)], check=True)
        check = subprocess.run([args.orvelt, "check", str(base)], capture_output=True, text=True)
    lines = [line.removeprefix(str(base) + ": ") for line in check.stdout.splitlines()]
    if check.returncode != 0 or lines != [claimed]:
        print("orvelt check exited %d and printed:" % check.returncode)
        print("\n".join(lines) + check.stderr)
        print("the page says it reports:\n" + claimed)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
