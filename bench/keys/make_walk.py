#!/usr/bin/env python3
"""Writes walk.keys: a headless key script of exactly 10,000 keys that walks
every screen of the program on the stress database (data/stress): the start
screens, the information lists of the main menu, the enquiry form, the
sales-office directory, the setup menus, the mouse window, and for every
table of every family its category page, or its four display modes: the
selection guide with three criteria, the review window, the result grid
paged in both directions, device pages, the part-number search (a hit, a
miss, the partial search it offers), the partial search and the industry
number cross reference.

    python3 bench/keys/make_walk.py [--snaps] [OUT]     (default OUT: walk.keys beside this file)

--snaps puts a <snap> (no key) after every screen, to check the walk by eye.
Run it with `orvelt --headless --data BUILD/bench-data/STRESS --keys-file walk.keys`
(bench/walk.sh measures its CPU time and peak memory).
"""

import argparse
import re
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.dont_write_bytecode = True  # nothing written into the source tree
sys.path.insert(0, str(HERE.parent.parent / "data" / "stress"))
import make_stress  # noqa: E402

KEYS = 10000
CATEGORY_TABLES = {1, 2, 3, 6, 9, 11, 13, 14, 16, 17, 21, 24, 25, 26, 29, 30, 31, 35, 36, 38, 40, 42, 43, 44,
                   49, 53}
BACK_TO_MAIN = "<Esc>" * 7  # more than any screen is deep; Esc on the main menu does nothing


def down(n):
    return "<Home>" + "<Down>" * n


class Walk:
    def __init__(self, snaps):
        self.snaps = snaps
        self.parts = []

    def add(self, keys, screen=True):
        self.parts.append(keys + ("<snap>" if self.snaps and screen else ""))

    def text(self):
        return "".join(self.parts)


def main_menu_items(w):
    for item in (1, 2, 3, 6, 7):  # information lists
        w.add(down(item) + "<Enter>")
        w.add("<PgDn><PgDn><Down><Up><PgUp>")
        w.add("<Esc>")
    w.add(down(4) + "<Enter>")      # the enquiry form: the notice, then printing
    w.add("<Esc>")
    w.add(down(4) + "<Enter>")
    w.add("p")
    w.add(BACK_TO_MAIN, screen=False)
    w.add(down(5) + "<Enter>")      # the sales-office directory
    w.add(down(0) + "<Enter>")      # the states, then one state's offices
    w.add("<Down><Right><Enter>")
    w.add("<Esc><Esc>")
    for area in range(1, 6):
        w.add(down(area) + "<Enter>")
        w.add("<Esc>")
    w.add(BACK_TO_MAIN, screen=False)
    w.add("U")                      # setup menus
    for entry in range(3):
        w.add(down(entry) + "<Enter>")
        w.add("<Esc>")
    w.add(BACK_TO_MAIN, screen=False)
    w.add("M")                      # the mouse window
    w.add("<Esc>")


def device_table(w, t, xref):
    rows = make_stress.MAX_ROWS
    part = make_stress.part_number(t, rows // 3)
    # Selection guide: three criteria, the review, the result grid, a device page.
    w.add(down(0) + "<Enter>")
    w.add(down(0) + "<Enter>")      # Param 11, at least
    w.add("1105<Enter>")
    w.add(down(2) + "<Enter>")      # Package, picked from its list
    w.add(down(3) + "<Enter>")
    w.add(down(1) + "<Enter>")      # Param 12, at most
    w.add("1210<Enter>")
    w.add("R")                      # review the criteria
    w.add("<Esc>")
    w.add("S")                      # show the devices
    w.add("<PgDn><PgDn><Right><Right><Right><End><PgUp><Left><Home><Down><Down>")
    w.add("<Enter>")
    w.add("<PgDn><Down><Home>")
    w.add("<Esc>")
    w.add("<Esc>")
    w.add("<Esc>")
    # Part-number search: a hit with its device page, a miss and the offered partial search.
    w.add(down(1) + "<Enter>")
    w.add(part + "<Enter>")
    w.add("<PgDn>")
    w.add("<Esc>")
    w.add("ZZ9<Enter>")
    w.add("N")
    w.add(part[:4] + "9<Enter>")
    w.add("Y" + part[1:4] + "<Enter>")
    w.add("<PgDn><Enter>")
    w.add("<Esc><Esc>")
    w.add("<Esc>")
    # Partial search, its grid and a device page.
    w.add(down(2) + "<Enter>")
    w.add(part[3:6] + "<Enter>")
    w.add("<PgDn><End><Home><Right><Enter>")
    w.add("<Esc><Esc><Esc>")
    # Industry number cross reference.
    w.add(down(3) + "<Enter>")
    if xref:
        competitor = make_stress.competitor_number(t, 10)
        w.add(competitor[:5] + "<Enter>")
        w.add("<Down><Enter>")
        w.add("<PgDn>")
        w.add("<Esc><Esc>")
    w.add("<Esc><Esc>")


def family_tables(w):
    for f in range(6):
        for i in range(9):
            t = f * 9 + i + 1
            w.add(down(0) + "<Enter>")
            w.add(down(f) + "<Enter>")
            w.add(down(i) + "<Enter>")
            if t in CATEGORY_TABLES:
                w.add("<PgDn><PgDn><End><Up><Home>")
            else:
                device_table(w, t, t in make_stress.XREF_TABLES)
            w.add(BACK_TO_MAIN, screen=False)


TOKEN = re.compile(r"<[^>]*>|.", re.S)


def cut_to_keys(text, count):
    """The script cut after `count` keys; <snap> is no key."""
    out, keys = [], 0
    for token in TOKEN.findall(text):
        if token != "<snap>":
            if keys == count:
                break
            keys += 1
        out.append(token)
    if keys < count:
        raise SystemExit("the walk has only %d keys" % keys)
    return "".join(out)


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("out", nargs="?", type=Path, default=HERE / "walk.keys")
    ap.add_argument("--snaps", action="store_true")
    args = ap.parse_args(argv)

    w = Walk(args.snaps)
    w.add("xx")                     # past the start screens
    while len(TOKEN.findall(w.text())) < KEYS * (2 if args.snaps else 1):
        main_menu_items(w)
        family_tables(w)
    script = cut_to_keys(w.text(), KEYS)
    # One key script line per screen visit keeps diffs readable; line breaks are ignored.
    args.out.write_text(script.replace("<Esc><Esc><Esc><Esc><Esc><Esc><Esc>", "<Esc><Esc><Esc><Esc><Esc><Esc><Esc>\n")
                        + "\n", encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
