"""A small model of a device table and the writer of its source files."""

import csv
import io
import json
import os

# Built-in columns 4 to 9 (polarity, package, material, price, MIL/SMD, notes).
STANDARD_COLUMNS = [
    {"column": 4, "key": "polarity", "kind": "text"},
    {"column": 5, "key": "package", "kind": "text"},
    {"column": 6, "key": "material", "kind": "text"},
    {"column": 7, "key": "price", "kind": "number", "format": {"chars": 3, "decimals": 2}},
    {"column": 8, "key": "milsmd", "kind": "text"},
    {"column": 9, "key": "notes", "kind": "footnotes"},
]

# Footnotes a buyer needs; each table picks the ones that apply.
NOTE_TEXTS = {
    "nnd": "Not for new designs",
    "reel": "Also on tape and reel (suffix T/R)",
    "pairs": "Matched pairs available",
    "leadfree": "Lead-free finish only",
    "consult": "Consult factory for availability",
    "hermetic": "Hermetic version for MIL programs",
    "heatsink": "Rating with infinite heat sink",
    "pulse": "Pulse test: 300 us, duty cycle 2%",
    "typical": "Typical value; no limit guaranteed",
    "preferred": "Preferred device: stocked in depth",
    "auto": "Automotive grade, AEC-Q101 tested",
    "new": "New in this edition",
    "rohs": "Green moulding compound, halogen free",
    "samples": "Samples only; production next quarter",
}


def number_text(value, decimals=None):
    if decimals is None:
        if isinstance(value, int):
            return str(value)
        text = ("%.3f" % value).rstrip("0").rstrip(".")
        return text
    return "%.*f" % (decimals, value)


class Table:
    def __init__(self, number, name, notes=(), crossrefs=False):
        self.number = number
        self.name = name
        self.columns = list(STANDARD_COLUMNS)
        self.display = []
        self.criteria = []
        self.note_keys = list(notes)
        self.rows = []
        self.crossrefs = [] if crossrefs else None
        self.part_chars = None

    def column(self, column, key, kind, heading, chars=None, decimals=None):
        line1, line2, line3 = heading
        # The grid sets line 3 in by line 2's margin: a line 2 at least as
        # wide keeps line 3 inside its column, whatever the column's width.
        if len(line3) > len(line2):
            line2 = line2.center(len(line3))
        entry = {"column": column, "key": key, "kind": kind, "heading": [line1, line2, line3]}
        if chars is not None:
            entry["format"] = {"chars": chars, "decimals": decimals or 0}
        self.columns.append(entry)

    def note(self, key):
        """The footnote letter of a note key."""
        return "abcdefghijklmnopqrstuvwxyz"[self.note_keys.index(key)]

    def row(self, part, **cells):
        self.rows.append(dict(part=part, **cells))

    def xref(self, competitor, replacement, link=0, pin="", electrical="", remark=""):
        self.crossrefs.append((competitor, replacement, link, pin, electrical, remark))

    def keys(self):
        return ["part"] + [c["key"] for c in self.columns]

    def part_width(self):
        """Characters of the part-number column, so that the grid shows a
        number with its footnote marks (and, in the cross-reference grid, the
        space before it): the column shows its characters + 1 cells."""
        replaced = {r.upper() for _, r, *_ in (self.crossrefs or [])}
        width = 0
        for r in self.rows:
            marks = [n for n in str(r.get("notes", "")).split() if ":" not in n]
            cells = len(r["part"]) + (len(marks) + 1 if marks else 0)
            cells += 1 if r["part"].upper() in replaced else 0
            width = max(width, cells - 1)
        return width

    def json(self):
        entry = {"number": self.number, "title": self.name,
                 "rows": "rows/t%02d.csv" % self.number}
        if self.crossrefs is not None:
            entry["crossrefs"] = "xref/t%02d.csv" % self.number
        chars = max(self.part_chars or 0, self.part_width())
        if self.part_chars or chars > max((len(r["part"]) for r in self.rows), default=0):
            entry["part_format"] = {"chars": chars}
        entry["columns"] = self.columns
        entry["display"] = self.display
        entry["criteria"] = [{"key": k, "operator": op} for k, op in self.criteria]
        entry["footnotes"] = [NOTE_TEXTS[k] for k in self.note_keys]
        return entry

    def check(self):
        parts = [r["part"] for r in self.rows]
        assert len(parts) == len(set(p.upper() for p in parts)), self.number
        assert len(self.rows) <= 4095
        assert len(self.display) <= 30 and len(self.criteria) <= 31
        assert len(self.note_keys) <= 24
        keys = set(self.keys())
        for r in self.rows:
            assert set(r) <= keys, (self.number, set(r) - keys)
        listed = {d if isinstance(d, str) else d["key"] for d in self.display}
        # The footnote references are column and letter byte pairs: shown as a
        # cell they would print the column byte. Their letters stand beside
        # the cells they refer to instead.
        assert "notes" not in listed, self.number
        for c in self.columns:
            if c["kind"] == "list":
                assert c["key"] in listed, (self.number, c["key"])
        if self.crossrefs is not None:
            assert len(self.crossrefs) <= 682, (self.number, len(self.crossrefs))
            known = set(p.upper() for p in parts)
            seen = set()
            for comp, repl, *_ in self.crossrefs:
                assert comp.upper() not in seen, (self.number, comp)
                seen.add(comp.upper())
                assert repl.upper() in known, (self.number, comp, repl)


def csv_text(header, records):
    buffer = io.StringIO()
    writer = csv.writer(buffer, lineterminator="\n")
    writer.writerow(header)
    for record in records:
        writer.writerow(record)
    return buffer.getvalue()


def write_sources(out_dir, families, tables, splash=None):
    os.makedirs(os.path.join(out_dir, "rows"), exist_ok=True)
    os.makedirs(os.path.join(out_dir, "xref"), exist_ok=True)
    root = {"banner": "Orvelt Semiconductor product database, edition 2.00"}
    if splash:
        root["splash"] = splash
    root["families"] = [{"name": name, "tables": numbers} for name, numbers in families]
    root["tables"] = [t.json() for t in tables]
    with open(os.path.join(out_dir, "families.json"), "w", encoding="utf-8", newline="\n") as f:
        json.dump(root, f, indent=1, ensure_ascii=False)
        f.write("\n")
    for t in tables:
        keys = t.keys()
        records = [[r.get(k, "") for k in keys] for r in sorted(t.rows, key=lambda r: r["part"])]
        with open(os.path.join(out_dir, "rows", "t%02d.csv" % t.number), "w",
                  encoding="utf-8", newline="\n") as f:
            f.write(csv_text(keys, records))
        if t.crossrefs is not None:
            header = ["competitor", "replacement", "link", "pin", "electrical", "remark"]
            with open(os.path.join(out_dir, "xref", "t%02d.csv" % t.number), "w",
                      encoding="utf-8", newline="\n") as f:
                f.write(csv_text(header, sorted(t.crossrefs)))
