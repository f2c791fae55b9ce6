#!/usr/bin/env python3
"""What the strongest anchors of the benchmarks read, made from an SQLite export.

    python3 bench/make_anchors.py EXPORT.sqlite OUT-BASE

writes

- OUT-BASE.tuned.sqlite: every part and competitor number in one covering
  WITHOUT ROWID key table, ordered as the lookup takes them (the maker's
  numbers table by table, then the competitors'), and FTS5 tables with the
  trigram tokenizer over the maker's numbers and the competitors' numbers
  (rowids in table and row order, so that ORDER BY rowid lists as the
  program lists);
- OUT-BASE.keys: the same keys as a sorted array for the limit program
  (bench/anchors/limit_lookup.cpp): "OVKEYS01", u32 count, u32 pool offset,
  then count entries of 12 bytes (u32 key offset, u16 key length, u8 table,
  u8 kind, u16 row, u16 0) sorted by key and lookup order, then the keys.

Both are made again from scratch each time.
"""

import os
import sqlite3
import struct
import sys


def lookup_keys(export):
    db = sqlite3.connect("file:%s?mode=ro" % export, uri=True)
    rows = db.execute("SELECT part_number, kind = 'competitor', device_table, coalesce(row, 0) FROM part_numbers "
                      "ORDER BY kind = 'competitor', device_table, row").fetchall()
    makers = db.execute("SELECT device_table, row, part_number FROM part_numbers WHERE kind = 'maker' "
                        "ORDER BY device_table, row").fetchall()
    xrefs = db.execute("SELECT device_table, entry, competitor, coalesce(replacement, '') FROM cross_references "
                       "ORDER BY device_table, entry").fetchall()
    db.close()
    # The first of equal keys in lookup order is the answer.
    first = {}
    for number, competitor, table, row in rows:
        key = number.strip().upper()
        if key and key not in first:
            first[key] = (competitor, table, row)
    return first, makers, xrefs


def write_tuned(path, first, makers, xrefs):
    if os.path.exists(path):
        os.remove(path)
    db = sqlite3.connect(path)
    db.execute("PRAGMA journal_mode = OFF")
    db.execute("CREATE TABLE lookup_keys (number TEXT NOT NULL, device_table INTEGER NOT NULL, "
               "row INTEGER NOT NULL, PRIMARY KEY (number)) WITHOUT ROWID")
    db.executemany("INSERT INTO lookup_keys VALUES (?, ?, ?)",
                   ((k, t, r) for k, (_, t, r) in sorted(first.items())))
    db.execute("CREATE VIRTUAL TABLE part_trigram USING fts5(part_number, device_table UNINDEXED, "
               "tokenize = 'trigram')")
    db.executemany("INSERT INTO part_trigram (rowid, part_number, device_table) VALUES (?, ?, ?)",
                   ((i + 1, n, t) for i, (t, _, n) in enumerate(makers)))
    db.execute("CREATE VIRTUAL TABLE xref_trigram USING fts5(competitor, device_table UNINDEXED, "
               "replacement UNINDEXED, tokenize = 'trigram')")
    db.executemany("INSERT INTO xref_trigram (rowid, competitor, device_table, replacement) VALUES (?, ?, ?, ?)",
                   ((i + 1, c, t, r) for i, (t, _, c, r) in enumerate(xrefs)))
    db.execute("INSERT INTO part_trigram (part_trigram) VALUES ('optimize')")
    db.execute("INSERT INTO xref_trigram (xref_trigram) VALUES ('optimize')")
    db.commit()
    db.execute("VACUUM")
    db.close()


def write_keys(path, first):
    keys = sorted(first.items())
    pool = bytearray()
    entries = bytearray()
    for key, (competitor, table, row) in keys:
        raw = key.encode("latin-1")
        entries += struct.pack("<IHBBHH", len(pool), len(raw), table, competitor, row, 0)
        pool += raw
    head = b"OVKEYS01" + struct.pack("<II", len(keys), 16 + len(entries))
    with open(path + ".tmp", "wb") as out:
        out.write(head + entries + pool)
    os.replace(path + ".tmp", path)


def main(argv):
    if len(argv) != 2:
        print(__doc__.splitlines()[2].strip(), file=sys.stderr)
        return 2
    export, base = argv
    first, makers, xrefs = lookup_keys(export)
    write_tuned(base + ".tuned.sqlite", first, makers, xrefs)
    write_keys(base + ".keys", first)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
