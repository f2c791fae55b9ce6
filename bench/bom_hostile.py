#!/usr/bin/env python3
"""How long `orvelt bom` takes to refuse hostile workbooks, and the memory it
uses doing so: a zip bomb (300 MB of spaces in one sheet), entity expansion
(a document type declaring entities), 2,001,000 shared strings, 10,001 parts.

    python3 bench/bom_hostile.py BUILD-DIR [--runs N]

Each workbook is written here (Python's zipfile), then refused N times, the
kinds alternating; the wall and CPU time of each run come from wait4 and the
peak memory of one run from /usr/bin/time -v. As an anchor, the same
command on a tidy 5-line workbook (read, answered, written) runs in the
same alternation. Every refusal must end with exit code 2 and its message.
"""

import argparse
import os
import re
import statistics
import subprocess
import sys
import tempfile
import zipfile
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from start_time import run_once  # noqa: E402


def book(path, sheet, shared=None, extra=()):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", "<Types/>")
        z.writestr("xl/workbook.xml",
                   '<workbook xmlns:r="r"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels",
                   '<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>')
        if shared is not None:
            with z.open("xl/sharedStrings.xml", "w", force_zip64=True) as f:
                shared(f)
        if callable(sheet):
            with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as f:
                sheet(f)
        else:
            z.writestr("xl/worksheets/sheet1.xml", sheet)
        for name in extra:
            z.writestr(name, "")


def spaces(f):
    block = b" " * (1 << 20)
    f.write(b"<worksheet><sheetData>")
    for _ in range(300):
        f.write(block)


def strings(f):
    f.write(b"<sst>")
    item = b"<si><t>x</t></si>" * 1000
    for _ in range(2001):
        f.write(item)
    f.write(b"</sst>")


LOL = ('<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol">'
       '<!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">]>')
TIDY = ('<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>Part Number</t></is></c></row>'
        + "".join('<row r="%d"><c r="A%d" t="inlineStr"><is><t>OV2222A</t></is></c></row>' % (i, i)
                  for i in range(2, 7))
        + "</sheetData></worksheet>")

CASES = {
    "zip bomb": (lambda p: book(p, spaces), "inflates to more than"),
    "entity expansion": (lambda p: book(p, LOL + '<worksheet><sheetData/></worksheet>'), "document type"),
    "huge shared strings": (lambda p: book(p, "<worksheet><sheetData/></worksheet>", strings),
                            "shared strings"),
    "too many parts": (lambda p: book(p, "<worksheet><sheetData/></worksheet>", None,
                                      ["x/%d" % i for i in range(10001)]), "parts (limit)"),
    "tidy 5 lines (anchor)": (lambda p: book(p, TIDY), None),
}


def peak_kb(argv):
    done = subprocess.run(["/usr/bin/time", "-v"] + argv, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                          text=True)
    m = re.search(r"Maximum resident set size \(kbytes\): (\d+)", done.stderr)
    return int(m.group(1)) if m else -1


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build", type=Path)
    ap.add_argument("--runs", type=int, default=7)
    args = ap.parse_args(argv)
    build = args.build.resolve()
    work = tempfile.mkdtemp(prefix="orvelt-bom-hostile-")
    commands = {}
    for name, (write, says) in CASES.items():
        path = os.path.join(work, re.sub(r"\W+", "-", name) + ".xlsx")
        write(path)
        argv_ = [str(build / "orvelt"), "bom", path, "--format", "csv", "--data", str(build / "ORVELT")]
        done = subprocess.run(argv_, capture_output=True, text=True)
        expected = 2 if says else 0
        if done.returncode != expected or (says and says not in done.stderr):
            print("bom_hostile: %s: exit %d, %s" % (name, done.returncode, done.stderr.strip()), file=sys.stderr)
            return 1
        commands[name] = (argv_, os.path.getsize(path))
    print("load average: %s" % open("/proc/loadavg").read().strip())
    times = {name: [] for name in commands}
    for _ in range(args.runs):
        for name, (argv_, _) in commands.items():
            times[name].append(run_once(argv_)[:2])
    print("| workbook | file | wall (median, range) | CPU | peak memory |")
    print("|---|---:|---:|---:|---:|")
    for name, (argv_, size) in commands.items():
        walls = [t[0] * 1e3 for t in times[name]]
        cpus = [t[1] * 1e3 for t in times[name]]
        print("| %s | %.1f MB | %.1f ms (%.1f to %.1f) | %.1f ms | %.1f MB |"
              % (name, size / 1e6, statistics.median(walls), min(walls), max(walls), statistics.median(cpus),
                 peak_kb(argv_) / 1024))
    for f in os.listdir(work):
        os.unlink(os.path.join(work, f))
    os.rmdir(work)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
