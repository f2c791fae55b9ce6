#!/usr/bin/env python3
"""Writes the answers of a fixed set of queries, to compare a build before and
after a change that must not change any answer.

    python3 bench/answers.py BUILD-DIR OUT-DIR
    diff -r OUT-BEFORE OUT-AFTER

On the sample (BUILD/ORVELT) and, when the bench_data target has made it, the
stress database (BUILD/bench-data/STRESS): the 10,000-key walk with a
snapshot after every screen (with the usual heap and with a 300,000-byte one,
where purges happen all the time), `orvelt lookup` (text and --json,
from several start tables, of numbers drawn from the SQLite export and of
misses), `lookup --csv`, `bom` (CSV, JSON and text, with near misses that
get suggestions), `search`, `xref` and `select`. Each command's standard output,
standard error and exit code go into one file of OUT-DIR. The numbers are
drawn the same way every time, so two runs on the same data list the same
commands.
"""

import argparse
import sqlite3
import subprocess
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
MISSES = ["ZZQ99999X", "0", "A", "2N", "2N2222AX", "~", "zz", "X" * 40, "OV", "00000"]


def numbers(export, step):
    """Every step-th own and competitor number of the export, in a fixed order."""
    db = sqlite3.connect("file:%s?mode=ro" % export, uri=True)
    own = [r[0] for r in db.execute("SELECT part_number FROM part_numbers WHERE kind <> 'competitor' "
                                    "ORDER BY device_table, row")]
    comp = [r[0] for r in db.execute("SELECT competitor FROM cross_references ORDER BY device_table, entry")]
    tables = [r[0] for r in db.execute("SELECT DISTINCT device_table FROM part_numbers ORDER BY device_table")]
    db.close()
    picked = own[::step] + comp[::max(1, step // 3)]
    # Lower case and padded forms reach the same devices through trimming and upper-casing.
    picked += [n.lower() for n in own[1::step * 7]] + ["  %s  " % n for n in comp[2::step * 7]]
    return picked, own, comp, tables


def run(build, out, name, args, stdin=None):
    proc = subprocess.run([str(build / "orvelt")] + args, input=stdin, capture_output=True)
    text = (b"$ orvelt " + " ".join(args).encode() + b"\n" + proc.stdout +
            b"\n--- stderr\n" + proc.stderr + b"\n--- exit %d\n" % proc.returncode)
    # Paths differ between the builds compared; the answers must not.
    text = text.replace(str(out.resolve()).encode(), b"OUT").replace(str(build).encode(), b"BUILD")
    (out / name).write_bytes(text)


def walk(build, out, label, base):
    keys = out / "walk-snaps.keys"
    if not keys.exists():
        subprocess.run([sys.executable, str(HERE / "keys" / "make_walk.py"), "--snaps", str(keys)], check=True)
    for heap in [[], ["--heap", "300000"]]:
        name = "%s-walk%s" % (label, "-heap" if heap else "")
        run(build, out, name, ["--headless", "--data", str(base), "--keys-file", str(keys),
                               "--snapshot", str(out / (name + ".snaps"))] + heap)


def answers(build, out, label, base, export, step, select_cases):
    picked, own, comp, tables = numbers(export, step)
    data = ["--data", str(base)]
    walk(build, out, label, base)
    listed = "\n".join(picked + MISSES).encode() + b"\n"
    starts = [tables[0], tables[len(tables) // 2], tables[-1]]
    for t in starts:
        run(build, out, "%s-lookup-json-t%02d" % (label, t), ["lookup", "--json", "--table", str(t)] + data,
            stdin=listed)
    # Text pages of a few hits and misses, one process each and several in one.
    for i, n in enumerate(picked[::max(1, len(picked) // 12)] + MISSES[:3]):
        run(build, out, "%s-lookup-%02d" % (label, i), ["lookup"] + data + ["--", n])
    run(build, out, "%s-lookup-many" % label, ["lookup", "--table", str(starts[1])] + data + ["--"] + picked[:40])
    for t in starts:
        run(build, out, "%s-lookup-csv-t%02d" % (label, t), ["lookup", "--csv", "--table", str(t)] + data,
            stdin=listed)
    # A bill of materials: the numbers, misses, and near misses that the
    # closest-match rules answer (punctuation, suffixes, prefixes).
    near = []
    for n in picked[::5]:
        near += [n[:2] + "-" + n[2:], n + "TR", n + "PBF", n[:-1], "ZZ" + n[2:]]
    bom = out / ("%s-bom.csv" % label)
    lines = ["Item,Qty,Mfr Part Number"]
    for i, n in enumerate(picked + MISSES + near):
        lines.append('%d,%d,"%s"' % (i + 1, i % 7 + 1, n.replace('"', '""')))
    bom.write_bytes(("\r\n".join(lines) + "\r\n").encode())
    for fmt in ["csv", "json", "text"]:
        for t in [starts[0], starts[-1]]:
            run(build, out, "%s-bom-%s-t%02d" % (label, fmt, t),
                ["bom", str(bom), "--format", fmt, "--table", str(t)] + data)
    texts = ["304", "22", "2N", "A", "ZZQ", own[len(own) // 2][:4], own[-1], comp[len(comp) // 2][1:4]]
    for i, text in enumerate(texts):
        run(build, out, "%s-search-%02d" % (label, i), ["search"] + data + ["--", text])
        run(build, out, "%s-search-json-%02d" % (label, i), ["search", "--json"] + data + ["--", text])
        run(build, out, "%s-search-t%02d-%02d" % (label, starts[1], i),
            ["search", "--table", str(starts[1])] + data + ["--", text])
        run(build, out, "%s-xref-%02d" % (label, i), ["xref"] + data + ["--", text])
        run(build, out, "%s-xref-json-%02d" % (label, i), ["xref", "--json"] + data + ["--", text])
    for i, case in enumerate(select_cases):
        run(build, out, "%s-select-%02d" % (label, i), ["select"] + case + data)
        run(build, out, "%s-select-json-%02d" % (label, i), ["select", "--json"] + case + data)
    run(build, out, "%s-tables" % label, ["tables"] + data)
    run(build, out, "%s-families" % label, ["families"] + data)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build", type=Path)
    ap.add_argument("out", type=Path)
    args = ap.parse_args(argv)
    build = args.build.resolve()
    out = args.out
    out.mkdir(parents=True, exist_ok=True)
    bench = build / "bench-data"
    if not (bench / "ORVELT.sqlite").exists():
        print("answers: %s missing; build the bench_data target" % (bench / "ORVELT.sqlite"), file=sys.stderr)
        return 1
    sample_select = [
        ["--table", "5", "--where", "Vceo (V) >= 80", "--where", "Pd (mW) <= 350"],
        ["--table", "5"],
        ["--table", "23", "--where", "Vz (V) >= 10"],
        ["--table", "1"],
        ["--table", "5", "--where", "Vceo (V) >= 99999"],
    ]
    answers(build, out, "sample", build / "ORVELT", bench / "ORVELT.sqlite", 3, sample_select)
    if (bench / "STRESS.DAT").exists():
        stress_select = [
            ["--table", "1", "--where", "Param 11 >= 1104", "--where", "Param 12 <= 1208"],
            ["--table", "54", "--where", "Param 11 >= 1"],
            ["--table", "7"],
        ]
        answers(build, out, "stress", bench / "STRESS", bench / "STRESS.sqlite", 61, stress_select)
    else:
        print("answers: no stress database; build the bench_data target", file=sys.stderr)
    print("answers: %d files in %s" % (len(list(out.iterdir())), out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
