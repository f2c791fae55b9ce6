#!/usr/bin/env python3
"""Writes the sources of the sample product database into data/sample/.

Run it after editing anything in this folder:
    python3 data/sample/generator/make_sample.py
The output is deterministic; the generated files are committed so that the
build needs nothing but the database compiler.
"""

import os
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import catalog  # noqa: E402
import categories  # noqa: E402
import diodes  # noqa: E402
import ics  # noqa: E402
import model  # noqa: E402
import splash  # noqa: E402
import texts  # noqa: E402
import transistors  # noqa: E402

SAMPLE_DIR = os.path.dirname(HERE)

BUILDERS = {
    4: transistors.table4, 5: transistors.table5, 7: transistors.table7, 8: transistors.table8,
    10: transistors.table10, 12: transistors.table12, 15: transistors.table15,
    18: diodes.table18, 19: diodes.table19, 20: diodes.table20, 22: diodes.table22,
    23: diodes.table23, 27: diodes.table27, 28: diodes.table28, 34: diodes.table34,
    32: ics.table32, 37: ics.table37, 33: ics.table33, 39: ics.table39, 41: ics.table41,
    45: ics.table45, 47: ics.table47, 46: ics.table46, 48: ics.table48, 50: ics.table50,
    51: ics.table51, 52: ics.table52, 54: ics.table54,
}


def build_tables():
    tables = []
    for number in range(1, 55):
        if number in catalog.CATEGORY_TABLES:
            table = categories.category_table(number, catalog.TABLE_NAMES[number])
        else:
            table = BUILDERS[number]()
        assert table.name == catalog.TABLE_NAMES[number], (number, table.name)
        assert (table.crossrefs is not None) == (number in catalog.CROSS_REFERENCE_TABLES), number
        table.check()
        tables.append(table)
    # A part number names one device in the whole database.
    seen = {}
    for table in tables:
        for row in table.rows:
            key = row["part"].upper()
            assert key not in seen, (key, seen.get(key), table.number)
            seen[key] = table.number
    return tables


def main():
    catalog.check_catalog()
    tables = build_tables()
    texts.write_all(os.path.join(SAMPLE_DIR, "texts"))
    splash.write_pbm(os.path.join(SAMPLE_DIR, "splash.pbm"))
    families = [(name, numbers) for name, numbers in catalog.FAMILIES]
    model.write_sources(SAMPLE_DIR, families, tables, splash="splash.pbm")
    devices = sum(len(t.rows) for t in tables)
    crossrefs = sum(len(t.crossrefs or []) for t in tables)
    print("%d tables, %d devices, %d cross references" % (len(tables), devices, crossrefs))


if __name__ == "__main__":
    main()
