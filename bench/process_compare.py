#!/usr/bin/env python3
"""Whole commands against the strongest anchors, then the sqlite3 program on the export.

    python3 bench/process_compare.py BUILD-DIR [--runs N] [--only sample|stress] [--anchors-only]

The anchors come first: each lookup against the tuned static SQLite program
(bench/anchors/tuned_lookup.cpp: one covering WITHOUT ROWID key table opened
immutable with mmap, one prepared statement) and against the limit program
(bench/anchors/limit_lookup.cpp: the data file and a sorted key array mapped,
one binary search), and the searches over all tables against sqlite3 on FTS5
tables with the trigram tokenizer; bench/make_anchors.py makes what they read
(the bench_data target runs it). The answers are compared as below, and the
bytes each side writes are given, since the anchors print only a table and a
row where the program prints the device page.

Then the older, weaker pairs:

For the sample (BUILD/ORVELT) and the stress database (BUILD/bench-data/STRESS,
made by the bench_data target), each pair runs `orvelt COMMAND` and `sqlite3
-batch -readonly EXPORT` alternately, N times each, output discarded. Before a
pair is timed both sides answer once and the answers are compared (table and
row of a lookup, the tables and numbers a search or cross reference lists, the
devices a selection lists with every field it shows, every answer of the bulk lookup); a pair whose
answers differ is reported and the script exits 1. Times are CPU times (user +
system of the child, from wait4); the table gives medians, the spread (lowest
and highest run) and the ratio of the medians. Peak memory of the bulk lookup
comes from `/usr/bin/time -v` of the program itself.

The export gets the indexes the in-process benchmark adds (part numbers and
competitor numbers without case, every table's part number) and ANALYZE, so
that sqlite3 answers a lookup with one index descent.
"""

import argparse
import csv
import io
import json
import os
import re
import sqlite3
import statistics
import subprocess
import sys
from pathlib import Path

BULK = 6000


def sql_text(text):
    return "'" + text.replace("'", "''") + "'"


def lookup_sql(number):
    return ("SELECT device_table, row FROM part_numbers WHERE part_number = %s COLLATE NOCASE "
            "ORDER BY kind = 'competitor', device_table LIMIT 1;" % sql_text(number))


def prepare(export):
    db = sqlite3.connect(str(export))
    db.execute("CREATE INDEX IF NOT EXISTS part_numbers_nocase ON part_numbers(part_number COLLATE NOCASE)")
    db.execute("CREATE INDEX IF NOT EXISTS competitors_nocase ON cross_references(competitor COLLATE NOCASE)")
    db.execute("CREATE INDEX IF NOT EXISTS cross_references_table ON cross_references(device_table)")
    for (name,) in db.execute("SELECT sql_table FROM device_tables WHERE devices > 0").fetchall():
        db.execute("CREATE INDEX IF NOT EXISTS %s_part_nocase ON %s(part_number COLLATE NOCASE)" % (name, name))
    db.execute("ANALYZE")
    db.commit()
    return db


def cpu_run(argv, stdin_bytes):
    """CPU seconds of one run of argv, its output discarded."""
    read_fd, write_fd = os.pipe() if stdin_bytes is not None else (None, None)
    proc = subprocess.Popen(argv, stdin=read_fd if read_fd is not None else subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if read_fd is not None:
        os.close(read_fd)
        with os.fdopen(write_fd, "wb") as w:
            try:
                w.write(stdin_bytes)
            except BrokenPipeError:
                pass
    _, _, usage = os.wait4(proc.pid, 0)
    return usage.ru_utime + usage.ru_stime


def output(argv, stdin_bytes=None):
    return subprocess.run(argv, input=stdin_bytes, capture_output=True).stdout.decode("latin-1")


def peak_kb(argv, stdin_bytes):
    proc = subprocess.run(["/usr/bin/time", "-v"] + argv, input=stdin_bytes, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE)
    m = re.search(rb"Maximum resident set size \(kbytes\): (\d+)", proc.stderr)
    return int(m.group(1)) if m else 0


class Pair:
    def __init__(self, name, ours, theirs, stdin_ours=None, stdin_theirs=None, check=None):
        self.name, self.ours, self.theirs = name, ours, theirs
        self.stdin_ours, self.stdin_theirs, self.check = stdin_ours, stdin_theirs, check


def lookup_answer_ours(text):
    return [(r["table"], r["row"]) if r["found"] else None for r in json.loads(text)]


def lookup_answer_sqlite(text, count):
    # One output line per statement that found something; "" for a miss.
    lines = text.split("\n")
    return [tuple(int(v) for v in lines[i].split("|")) if lines[i] else None for i in range(count)]


def anchor_pairs_for(build, label, base, export):
    """Pairs against the anchors; each Pair's theirs_name names the anchor."""
    orvelt = str(build / "orvelt")
    data = ["--data", str(base)]
    tuned = str(export.parent / (base.name + ".tuned.sqlite"))
    keys = str(export.parent / (base.name + ".keys"))
    fts = ["sqlite3", "-batch", "-readonly", "file:%s?immutable=1" % tuned]
    db = sqlite3.connect("file:%s?mode=ro" % export, uri=True)
    last_table, = db.execute("SELECT max(device_table) FROM part_numbers WHERE kind = 'maker'").fetchone()
    last_part, = db.execute("SELECT part_number FROM part_numbers WHERE kind = 'maker' AND device_table = ? "
                            "ORDER BY row DESC LIMIT 1", (last_table,)).fetchone()
    competitor, = db.execute("SELECT competitor FROM cross_references ORDER BY device_table DESC, entry DESC "
                             "LIMIT 1").fetchone()
    db.close()
    pairs = []

    def lookup_check(number, anchor):
        def check():
            ours = lookup_answer_ours(output([orvelt, "lookup", "--json"] + data + ["--", number]))
            line = output(anchor).rstrip("\n")
            theirs = [tuple(int(v) for v in line.split("|")) if line else None]
            return ours == theirs
        return check

    for what, number in [("lookup_last_table", last_part), ("lookup_competitor", competitor),
                         ("lookup_miss", "ZZQ99999X")]:
        for name, anchor in [("tuned static SQLite", [str(build / "bench" / "bench_tuned_lookup"), tuned, number]),
                             ("limit program", [str(build / "bench" / "bench_limit_lookup"), str(base) + ".DAT",
                                                keys, number])]:
            p = Pair(what, [orvelt, "lookup"] + data + ["--", number], anchor, check=lookup_check(number, anchor))
            p.theirs_name = name
            pairs.append(p)

    search_text = "304"
    search_sql = ("SELECT device_table, part_number FROM part_trigram WHERE part_number LIKE %s "
                  "ORDER BY rowid;" % sql_text("%" + search_text + "%"))

    def search_check():
        ours = [(r["table"], r["partNumber"]) for r in json.loads(output([orvelt, "search", "--json"] + data +
                                                                         ["--", search_text]))]
        theirs = [(int(t), n) for t, n in (l.split("|") for l in output(fts + [search_sql]).splitlines())]
        return ours == theirs and len(ours) > 0
    p = Pair("search_all_tables", [orvelt, "search"] + data + ["--", search_text], fts + [search_sql],
             check=search_check)
    p.theirs_name = "sqlite3, FTS5 trigram"
    pairs.append(p)

    xref_text = "304" if label == "stress" else "22"
    xref_sql = ("SELECT device_table, competitor, replacement FROM xref_trigram WHERE competitor LIKE %s "
                "ORDER BY rowid;" % sql_text("%" + xref_text + "%"))

    def xref_check():
        ours = [(r["table"], r["competitor"], r["replacement"])
                for r in json.loads(output([orvelt, "xref", "--json"] + data + ["--", xref_text]))]
        theirs = [(int(t), c, r) for t, c, r in (l.split("|") for l in output(fts + [xref_sql]).splitlines())]
        return ours == theirs and len(ours) > 0
    p = Pair("xref", [orvelt, "xref"] + data + ["--", xref_text], fts + [xref_sql], check=xref_check)
    p.theirs_name = "sqlite3, FTS5 trigram"
    pairs.append(p)
    return pairs


def pairs_for(build, label, base, export):
    orvelt = str(build / "orvelt")
    data = ["--data", str(base)]
    sq = ["sqlite3", "-batch", "-readonly", str(export)]
    db = prepare(export)
    last_table, = db.execute("SELECT max(device_table) FROM part_numbers WHERE kind = 'maker'").fetchone()
    last_part, = db.execute("SELECT part_number FROM part_numbers WHERE kind = 'maker' AND device_table = ? "
                            "ORDER BY row DESC LIMIT 1", (last_table,)).fetchone()
    competitor, = db.execute("SELECT competitor FROM cross_references ORDER BY device_table DESC, entry DESC "
                             "LIMIT 1").fetchone()
    own = [r[0] for r in db.execute("SELECT part_number FROM part_numbers WHERE kind = 'maker' "
                                    "ORDER BY device_table, row")]
    comp = [r[0] for r in db.execute("SELECT competitor FROM cross_references ORDER BY device_table, entry")]
    db.close()
    miss = "ZZQ99999X"
    pairs = []

    def lookup_check(number):
        def check():
            ours = lookup_answer_ours(output([orvelt, "lookup", "--json"] + data + ["--", number]))
            theirs = lookup_answer_sqlite(output(sq + [lookup_sql(number)]), 1)
            return ours == theirs
        return check

    for what, number in [("lookup_last_table", last_part), ("lookup_competitor", competitor), ("lookup_miss", miss)]:
        pairs.append(Pair(what, [orvelt, "lookup"] + data + ["--", number], sq + [lookup_sql(number)],
                          check=lookup_check(number)))

    search_text = "304"
    search_sql = ("SELECT device_table, part_number FROM part_numbers WHERE kind = 'maker' "
                  "AND instr(part_number, %s) > 0 ORDER BY device_table, row;" % sql_text(search_text))

    def search_check():
        ours = [(r["table"], r["partNumber"]) for r in json.loads(output([orvelt, "search", "--json"] + data +
                                                                         ["--", search_text]))]
        theirs = [(int(t), n) for t, n in (l.split("|") for l in output(sq + [search_sql]).splitlines())]
        return ours == theirs and len(ours) > 0
    pairs.append(Pair("search_all_tables", [orvelt, "search"] + data + ["--", search_text], sq + [search_sql],
                      check=search_check))

    xref_text = "304" if label == "stress" else "22"
    xref_sql = ("SELECT device_table, competitor, coalesce(replacement, '') FROM cross_references "
                "WHERE instr(competitor, %s) > 0 ORDER BY device_table, entry;" % sql_text(xref_text))

    def xref_check():
        ours = [(r["table"], r["competitor"], r["replacement"])
                for r in json.loads(output([orvelt, "xref", "--json"] + data + ["--", xref_text]))]
        theirs = [(int(t), c, r) for t, c, r in (l.split("|") for l in output(sq + [xref_sql]).splitlines())]
        return ours == theirs and len(ours) > 0
    pairs.append(Pair("xref", [orvelt, "xref"] + data + ["--", xref_text], sq + [xref_sql], check=xref_check))

    if label == "stress":
        table, wheres = 1, [("Param 11", "param_11", ">=", "1104"), ("Param 12", "param_12", "<=", "1208")]
    else:
        table, wheres = 5, [("Vceo (V)", "vceo_v", ">=", "80"), ("Pd (mW)", "pd_mw", "<=", "350")]
    select_args = ["select", "--table", str(table)] + data
    conditions = []
    for heading, column, op, value in wheres:
        select_args += ["--where", "%s %s %s" % (heading, op, value)]
        conditions.append("%s <> '' AND CAST(%s AS REAL) %s %s" % (column, column, op, value))
    # Both sides list the same fields of each device, in the program's column
    # order: the export names a column after its heading, the device column
    # is part_number.
    headings = next(csv.reader(io.StringIO(output([orvelt] + select_args + ["--csv"]))))
    columns = ["part_number"] + [re.sub(r"[^0-9a-z]+", "_", h.lower()).strip("_") for h in headings[1:]]
    select_sql = "SELECT %s FROM table_%02d WHERE %s ORDER BY row;" % (", ".join(columns), table,
                                                                       " AND ".join(conditions))

    def same_cell(ours, theirs):
        # The program's cell carries the footnote marks after a space.
        return ours == theirs or (ours.startswith(theirs + " ") and ours[len(theirs) + 1:].isalpha())

    def select_check():
        ours = list(csv.reader(io.StringIO(output([orvelt] + select_args + ["--csv"]))))[1:]
        theirs = list(csv.reader(io.StringIO(output(sq + ["-csv", select_sql]))))
        # The program lists the devices in selection order, SQL in row order.
        by_number = {r[0]: r for r in theirs}
        return (len(ours) > 0 and len(ours) == len(theirs) == len(by_number) and
                all(len(a) == len(by_number.get(a[0].split(" ")[0], [])) and
                    all(map(same_cell, a, by_number[a[0].split(" ")[0]])) for a in ours))
    pairs.append(Pair("select_two_criteria", [orvelt] + select_args, sq + [select_sql], check=select_check))

    # The bulk lookup: own numbers from every table, competitor numbers and misses.
    step = max(1, len(own) // (BULK * 4 // 5))
    numbers = own[::step][: BULK * 4 // 5]
    numbers += comp[:: max(1, len(comp) // (BULK // 10))][: BULK // 10]
    numbers += ["ZZQ%05dX" % i for i in range(BULK - len(numbers))]
    listed = ("\n".join(numbers) + "\n").encode()
    # sqlite3 answers each number with its lookup and then, as the program
    # prints a device's page, the device's whole row (the table and row are
    # given to it from the export's own answer, which favours it), in JSON.
    db = sqlite3.connect("file:%s?mode=ro" % export, uri=True)
    found = [db.execute(lookup_sql(n).rstrip(";")).fetchone() for n in numbers]
    db.close()
    statements = ".mode json\n" + "".join(
        lookup_sql(n) + ("SELECT * FROM table_%02d WHERE row = %d;" % f if f else "") + "\n"
        for n, f in zip(numbers, found))
    statements = statements.encode()

    def bulk_check():
        ours = lookup_answer_ours(output([orvelt, "lookup", "--json"] + data, listed))
        theirs = [tuple(f) if f else None for f in found]
        # The same lookups through the sqlite3 program: one JSON line a statement that found something.
        lines = [l for l in output(sq, statements).splitlines() if l.startswith("[")]
        answered = [tuple(json.loads(l)[0].values()) for l in lines[0::2]]
        return ours == theirs and answered == [t for t in theirs if t]
    pairs.append(Pair("lookup_json_%d" % len(numbers), [orvelt, "lookup", "--json"] + data, sq,
                      stdin_ours=listed, stdin_theirs=statements, check=bulk_check))

    pairs.append(Pair("start_to_first_key", [orvelt, "--headless"] + data + ["--keys", ""], sq + ["select 1"],
                      check=lambda: subprocess.run([orvelt, "--headless"] + data + ["--keys", ""],
                                                   capture_output=True).returncode == 3))
    return pairs, (orvelt, data, listed, len(numbers))


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build", type=Path)
    ap.add_argument("--runs", type=int, default=50)
    ap.add_argument("--only", choices=["sample", "stress"])
    ap.add_argument("--anchors-only", action="store_true")
    args = ap.parse_args(argv)
    build = args.build.resolve()
    bench = build / "bench-data"
    sets = [("sample", build / "ORVELT", bench / "ORVELT.sqlite"),
            ("stress", bench / "STRESS", bench / "STRESS.sqlite")]
    failed = False
    print("load average at the start: %s" % open("/proc/loadavg").read().strip())
    print()
    print("| data | command | orvelt CPU ms median (min–max) | anchor | anchor CPU ms median (min–max) | ratio "
          "| bytes written, orvelt / anchor |")
    print("|---|---|---:|---|---:|---:|---:|")
    for label, base, export in sets:
        if args.only and args.only != label:
            continue
        if not Path(str(base) + ".DAT").exists() or not export.exists():
            continue
        for p in anchor_pairs_for(build, label, base, export):
            if not p.check():
                print("%s %s against %s: the answers differ" % (label, p.name, p.theirs_name), file=sys.stderr)
                failed = True
                continue
            ours, theirs = [], []
            for _ in range(args.runs):
                ours.append(cpu_run(p.ours, p.stdin_ours))
                theirs.append(cpu_run(p.theirs, p.stdin_theirs))
            mo, mt = statistics.median(ours), statistics.median(theirs)
            print("| %s | %s | %.2f (%.2f–%.2f) | %s | %.2f (%.2f–%.2f) | **%.2f** | %d / %d |" % (
                label, p.name, mo * 1e3, min(ours) * 1e3, max(ours) * 1e3, p.theirs_name, mt * 1e3,
                min(theirs) * 1e3, max(theirs) * 1e3, mo / mt if mt > 0 else float("inf"),
                len(output(p.ours).encode("latin-1")), len(output(p.theirs).encode("latin-1"))))
            sys.stdout.flush()
    print("load average after the anchors: %s" % open("/proc/loadavg").read().strip())
    if args.anchors_only:
        return 1 if failed else 0
    print()
    print("| data | command | orvelt CPU ms median (min–max) | sqlite3 CPU ms median (min–max) | ratio |")
    print("|---|---|---:|---:|---:|")
    for label, base, export in sets:
        if args.only and args.only != label:
            continue
        if not Path(str(base) + ".DAT").exists() or not export.exists():
            print("%s: %s.DAT or %s missing; build the bench_data target" % (label, base, export), file=sys.stderr)
            failed = True
            continue
        pairs, bulk = pairs_for(build, label, base, export)
        for p in pairs:
            if not p.check():
                print("%s %s: the answers differ" % (label, p.name), file=sys.stderr)
                failed = True
                continue
            ours, theirs = [], []
            for _ in range(args.runs):
                ours.append(cpu_run(p.ours, p.stdin_ours))
                theirs.append(cpu_run(p.theirs, p.stdin_theirs))
            mo, mt = statistics.median(ours), statistics.median(theirs)
            print("| %s | %s | %.2f (%.2f–%.2f) | %.2f (%.2f–%.2f) | **%.2f** |" % (
                label, p.name, mo * 1e3, min(ours) * 1e3, max(ours) * 1e3, mt * 1e3, min(theirs) * 1e3,
                max(theirs) * 1e3, mo / mt if mt > 0 else float("inf")))
            sys.stdout.flush()
        orvelt, data, listed, count = bulk
        print("| %s | peak memory of lookup --json of %d numbers | %.1f MB | | |" % (
            label, count, peak_kb([orvelt, "lookup", "--json"] + data, listed) / 1024))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
