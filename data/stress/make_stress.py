#!/usr/bin/env python3
"""Writes the sources of the stress database: every table number 1 to 54
filled to the row limit, each row as wide as a table hunk allows, and the
cross-reference tables filled to their limit.

    python3 data/stress/make_stress.py OUT-DIR [--rows N] [--xrefs N] [--values N]

then `orvelt build OUT-DIR --out BASE`. The menus, help lines, category
pages and the start picture are copied from the sample sources, so every
screen of the program has its texts. The output depends only on the options.
"""

import argparse
import csv
import json
import random
import shutil
import sys
from pathlib import Path

SAMPLE = Path(__file__).resolve().parent.parent / "sample"

# The tables whose cross references carry compatibility words.
XREF_TABLES = [5, 8, 12, 20, 23, 34, 37, 41, 47, 49, 50, 52]

# Limits of the database format (docs/database-sources.md).
MAX_ROWS = 4095
MAX_COMPAT_XREFS = 682      # one compatibility member: 2048 bytes, 3 per entry

PACKAGES = ["TO-92", "TO-220", "SOT-23", "SO-8", "DIP-14", "DIP-16", "TO-3", "SOT-89"]
MATERIALS = ["Si", "Ge", "GaAs", "SiC"]
APPLICATIONS = ["General purpose", "Switching", "Audio", "RF", "Power", "Low noise", "High voltage", "Driver"]
PINS = ["Yes", "No", "*", ""]
ELECTRICAL = ["I", "FE", "E", ""]
REMARKS = ["", "", "Hermetic", "Lead-free", "Tape and reel", "Matched pair", "Obsolete", "Second source"]
SUFFIXES = ["", "A", "B"]


def letters(t):
    """Two letters naming table t, so that every table has its own prefix."""
    return chr(ord("A") + (t - 1) // 26) + chr(ord("A") + (t - 1) % 26)


def part_number(t, i):
    """Part number of row i (0-based) of table t: unique in the whole database."""
    return "X%s%d%s" % (letters(t), 1000 + (i // len(SUFFIXES)) * 3, SUFFIXES[i % len(SUFFIXES)])


def competitor_number(t, k):
    return "K%s%d%s" % (letters(t), 2000 + (k // 2) * 7, ["", "C"][k % 2])


def number_columns():
    """Columns 10 to 31: numbers, except 10, a list column."""
    return list(range(11, 32))


def table_structure(t, xrefs):
    columns = [
        {"column": 4, "key": "polarity", "kind": "text"},
        {"column": 5, "key": "package", "kind": "text"},
        {"column": 6, "key": "material", "kind": "text"},
        {"column": 7, "key": "price", "kind": "number", "format": {"chars": 3, "decimals": 2}},
        {"column": 8, "key": "milsmd", "kind": "text"},
        {"column": 9, "key": "notes", "kind": "footnotes"},
        {"column": 10, "key": "app", "kind": "list", "heading": ["Application", "Application", ""]},
    ]
    for c in number_columns():
        columns.append({"column": c, "key": "p%d" % c, "kind": "number",
                        "heading": ["Param %d" % c, "Param", "%d" % c]})
    display = ["polarity", "package", "app", "price", "milsmd"] + ["p%d" % c for c in number_columns()]
    display = display[:29] + [{"key": "material", "hidden": True}]
    table = {
        "number": t,
        "title": "Stress table %d" % t,
        "title_grid": ["Stress", "table %d" % t],
        "rows": "rows/t%02d.csv" % t,
        "columns": columns,
        "display": display,
        "criteria": [
            {"key": "p11", "operator": 6},
            {"key": "p12", "operator": 0},
            {"key": "package", "operator": 7},
            {"key": "p13", "operator": 2},
            {"key": "polarity", "operator": 1},
            {"key": "app", "operator": 7},
            {"key": "p14", "operator": 4},
            {"key": "price", "operator": 2},
        ],
        "footnotes": ["Stress note one", "Stress note two"],
    }
    if xrefs:
        table["crossrefs"] = "xref/t%02d.csv" % t
    return table


def part_chars(row, replaced):
    """Characters the part-number column needs for this row: the grid shows
    characters + 1 cells, and a number takes a space and its footnote marks
    (those without a column), and in the cross-reference grid a space before
    it when it replaces a competitor's number."""
    marks = [n for n in row[6].split() if ":" not in n]
    cells = len(row[0]) + (len(marks) + 1 if marks else 0) + (row[0] in replaced)
    return cells - 1


def write_rows(path, t, rows, values, wide, rnd, replaced=frozenset()):
    """Writes the rows; gives the part-number characters that show them whole."""
    chars = 0
    keys = ["part", "polarity", "package", "material", "price", "milsmd", "notes", "app"] + \
           ["p%d" % c for c in number_columns()]
    with open(path, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(keys)
        for i in range(rows):
            row = [part_number(t, i),
                   "NP"[rnd.randrange(2)],
                   rnd.choice(PACKAGES),
                   rnd.choice(MATERIALS),
                   "%.2f" % (0.05 * (1 + rnd.randrange(values))),
                   rnd.choice(["", "MIL", "SMD"]),
                   rnd.choice(["", "", "a", "b", "a 11:b"]),
                   rnd.choice(APPLICATIONS)]
            for n, c in enumerate(number_columns()):
                spread = 2 * values + 1 if n < wide else values
                row.append(str(c * 100 + rnd.randrange(spread)))
            w.writerow(row)
            chars = max(chars, part_chars(row, replaced))
    return chars


def write_xrefs(path, t, rows, count, rnd):
    with open(path, "w", newline="", encoding="utf-8") as f:
        w = csv.writer(f, lineterminator="\n")
        w.writerow(["competitor", "replacement", "link", "pin", "electrical", "remark"])
        for k in range(count):
            w.writerow([competitor_number(t, k), part_number(t, (k * 6) % rows), rnd.randrange(4),
                        rnd.choice(PINS), rnd.choice(ELECTRICAL), rnd.choice(REMARKS)])


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("out", type=Path)
    ap.add_argument("--rows", type=int, default=MAX_ROWS, help="rows per table (at most 4095)")
    ap.add_argument("--xrefs", type=int, default=MAX_COMPAT_XREFS,
                    help="cross references per cross-reference table (at most 682)")
    ap.add_argument("--values", type=int, default=7,
                    help="different values per number column (sets the row width in bits)")
    ap.add_argument("--wide", type=int, default=18,
                    help="number of columns with twice as many values and one more (one bit wider)")
    args = ap.parse_args(argv)

    out = args.out
    (out / "rows").mkdir(parents=True, exist_ok=True)
    (out / "xref").mkdir(parents=True, exist_ok=True)
    (out / "texts").mkdir(parents=True, exist_ok=True)
    for kind in ("kind3.txt", "kind4.txt", "kind6.txt", "kind17.txt"):
        shutil.copyfile(SAMPLE / "texts" / kind, out / "texts" / kind)
    shutil.copyfile(SAMPLE / "splash.pbm", out / "splash.pbm")

    rnd = random.Random(20240611)
    tables = []
    for t in range(1, 55):
        xrefs = args.xrefs if t in XREF_TABLES else 0
        table = table_structure(t, xrefs)
        replaced = {part_number(t, (k * 6) % args.rows) for k in range(xrefs)}
        table["part_format"] = {"chars": write_rows(out / "rows" / ("t%02d.csv" % t), t, args.rows,
                                                    args.values, args.wide, rnd, replaced)}
        tables.append(table)
        if xrefs:
            write_xrefs(out / "xref" / ("t%02d.csv" % t), t, args.rows, xrefs, rnd)

    families = [{"name": "Stress family %d" % (f + 1), "tables": list(range(f * 9 + 1, f * 9 + 10))}
                for f in range(6)]
    structure = {"banner": "Orvelt stress database", "splash": "splash.pbm",
                 "families": families, "tables": tables}
    with open(out / "families.json", "w", encoding="utf-8") as f:
        json.dump(structure, f, indent=1)
        f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
