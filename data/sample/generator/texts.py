"""Assembles the numbered texts (kinds 3, 4, 6, 17), checks them, writes them."""

import os

import catalog
import category_pages
import directory
import ui_texts as ui

COLOUR_CODES = {2, 3, 4, 5, 6, 8}
KIND3_COUNT = 537


def visible_length(text):
    return sum(1 for ch in text if ord(ch) not in COLOUR_CODES)


def encode_line(text):
    """One text in the source form: control bytes and the backslash escaped."""
    out = []
    for ch in text:
        code = ord(ch)
        if ch == "\\":
            out.append("\\\\")
        elif code < 0x20 or code == 0x7F:
            out.append("\\x%02X" % code)
        else:
            ch.encode("cp437")  # refuses characters the screen cannot show
            out.append(ch)
    return "".join(out)


def byte_length(text):
    return len(text.encode("cp437"))


def put_block(texts, first, lines, count=None):
    if count is not None:
        assert len(lines) == count, (first, len(lines), count)
    for i, line in enumerate(lines):
        assert first + i not in texts, first + i
        texts[first + i] = line


def centred(lines):
    """A title page: each line centred on the widest one (the window is compact)."""
    width = max(len(line) for line in lines)
    return [" " * ((width - len(line)) // 2) + line if line else "" for line in lines]


def build_kind17():
    """Category pages back to back; the boundary texts are empty separators."""
    texts = {}
    boundaries = []
    number = 1
    for table in catalog.CATEGORY_TABLES:
        boundaries.append(number)  # this separator is never shown
        texts[number] = ""
        page = category_pages.PAGES[table]
        for line in page:
            number += 1
            texts[number] = line
        number += 1
    boundaries.append(number)
    texts[number] = ""
    return texts, boundaries


def build_kind3(category_boundaries, area_starts, region_starts):
    texts = {}
    for table in (ui.HELP_KEYS, ui.RIGHT_TEXTS, ui.MENU_TEXTS):
        for number, text in table.items():
            assert number not in texts, number
            texts[number] = text
    for k, area in enumerate(directory.AREAS, start=1):
        texts[k] = area[1]
        texts[51 + k] = area[0]
    put_block(texts, 136, ui.MOUSE_WINDOW, 13)
    put_block(texts, 237, ui.HOW_TO_ORDER, 6)
    put_block(texts, 254, ui.ENQUIRY_FORM, 35)
    put_block(texts, 290, ui.START_SCREEN_2, 19)
    put_block(texts, 310, ui.ABOUT, 15)
    put_block(texts, 351, ui.QUALITY, 6)
    put_block(texts, 361, ui.GLOSSARY, 60)
    put_block(texts, 520, ui.MEMORY_WARNING, 4)
    put_block(texts, 526, centred(ui.START_SCREEN_1), 12)
    put_block(texts, 433, [str(n) for n in category_boundaries], 27)
    put_block(texts, 461, [str(n) for n in area_starts], 51)
    # 511 is shared: the end of the areas and the start of region 1.
    assert area_starts[-1] == region_starts[0]
    put_block(texts, 512, [str(n) for n in region_starts[1:]], 5)
    assert max(texts) <= KIND3_COUNT
    texts.setdefault(KIND3_COUNT, "")
    return texts


# Largest visible length per kind-3 text (window and help-line limits).
LIMITS = {}
for n in range(1, 51):
    LIMITS[n] = 32
for n in range(52, 102):
    LIMITS[n] = 3
LIMITS.update({116: 73, 119: 35, 122: 59, 123: 74, 124: 37, 125: 75, 132: 77,
               135: 77, 150: 77, 151: 37, 153: 79, 154: 79, 156: 52, 157: 33,
               166: 20, 169: 16, 175: 16, 180: 39, 181: 39, 182: 39, 183: 39,
               185: 33, 187: 52, 189: 52, 192: 78, 194: 77, 195: 77, 196: 77,
               201: 76, 202: 76, 203: 79, 213: 37, 309: 74, 349: 74, 519: 65})
for n in range(158, 165):
    LIMITS[n] = 48
for n in range(170, 174):
    LIMITS[n] = 16
for n in range(176, 179):
    LIMITS[n] = 21
for n in list(range(136, 149)) + list(range(218, 221)) + list(range(290, 309)) \
        + list(range(526, 538)) + [210, 211]:
    LIMITS[n] = 77
for n in list(range(225, 227)) + list(range(237, 243)) + list(range(310, 325)) \
        + list(range(351, 357)):
    LIMITS[n] = 74
for n in range(228, 234):
    LIMITS[n] = 45
for n in range(254, 289):
    LIMITS[n] = 80
for n in range(361, 421):
    LIMITS[n] = 72
for n in range(520, 524):
    LIMITS[n] = 68
EXACT = {188: 23, 193: 18}

# Click zones by key text: (key letter, first position, last position).
ZONES = {
    103: [("E", 1, 5), ("E", 6, 10)],
    104: [("E", 1, 3)],
    105: [("E", 1, 8), ("P", 9, 17), ("U", 18, 30), ("M", 31, 42)],
    107: [("E", 1, 5), ("M", 6, 13), ("P", 14, 20)],
    109: [("E", 1, 5), ("M", 6, 13), ("P", 14, 22), ("S", 23, 40)],
    110: [("E", 1, 5), ("M", 6, 13), ("P", 14, 22), ("R", 23, 32), ("S", 33, 40)],
    111: [("E", 1, 5), ("M", 6, 13), ("P", 14, 22), ("R", 23, 32), ("V", 33, 38)],
    112: [("E", 1, 5), ("E", 6, 27)],
    114: [("E", 1, 5), ("M", 6, 13), ("P", 14, 22), ("V", 23, 28)],
}
# Positions the column-page arrows of the grids draw over.
ARROW_GAPS = {108: (41, 50), 111: (41, 50), 113: (31, 40), 114: (31, 40)}


def key_groups(text):
    """Key names of a help line: runs separated by two or more spaces."""
    text = text.strip(" ")
    groups = []
    i = 0
    while i < len(text):
        start = i
        while i < len(text) and not (text[i] == " " and text[i + 1:i + 2] in (" ", "")):
            i += 1
        groups.append((start + 1, text[start:i]))
        while i < len(text) and text[i] == " ":
            i += 1
    return groups


def check_help_line(number, text):
    trimmed = text.strip(" ")
    assert len(trimmed) <= 79, number
    groups = key_groups(trimmed)
    for letter, first, last in ZONES.get(number, []):
        hits = [(p, g) for p, g in groups if first <= p <= last]
        assert hits, (number, letter, first, last, groups)
        p, g = hits[0]
        assert g[0] == letter and p + len(g) - 1 <= last, (number, letter, g, p)
    for position in (6, 23, 31):
        if len(trimmed) >= position and trimmed[position - 1] == "E":
            assert trimmed[position - 1:position + 4] == "Enter", (number, position)
    if number in ARROW_GAPS:
        first, last = ARROW_GAPS[number]
        assert trimmed[first - 1:last].strip(" ") == "", (number, trimmed)


def check_kind3(texts):
    for number, text in texts.items():
        assert byte_length(text) <= 255, number
        limit = LIMITS.get(number)
        if limit is not None:
            assert visible_length(text) <= limit, (number, visible_length(text), limit, text)
        if number in EXACT:
            assert visible_length(text) == EXACT[number], (number, text)
        if 103 <= number <= 114:
            check_help_line(number, text)
    assert ord(texts[116][0]) in COLOUR_CODES
    for number, text in texts.items():
        if 254 <= number <= 288:
            assert "~" not in text and not any(ord(c) < 16 for c in text), number
    # Right-hand texts must not reach back into the key texts they are paired with.
    pairs = [(105, 119), (106, 119), (109, 119), (110, 119), (107, 118), (107, 119),
             (107, 120), (107, 121), (107, 122), (107, 124), (109, 124), (110, 124)]
    for keys, right in pairs:
        assert visible_length(texts[right]) <= 77 - len(texts[keys].strip(" ")), (keys, right)
    # The table name, a space, 197 and two more spaces fit in 52 columns.
    longest = max(len(name) for name in catalog.TABLE_NAMES.values())
    assert longest + len(texts[197]) + 3 <= 52, longest
    assert visible_length(texts[191]) + 1 + 32 <= 80


def check_ranges(kind3, kind4, kind17):
    def value(n):
        assert kind3[n].isdigit(), n
        return int(kind3[n])
    for k in range(1, 27):
        a, b = value(432 + k), value(433 + k)
        assert b >= a + 2 and b - 1 <= max(kind17), k
    for k in range(1, 51):
        first, nxt = value(460 + k), value(461 + k)
        assert nxt - first >= 2, k
    for r in range(1, 6):
        first, nxt = value(510 + r), value(511 + r)
        assert nxt - first - 1 >= 2, r
    assert value(516) - 1 <= max(kind4) and value(516) <= 771


def check_lines(texts, limit, kind):
    for number, text in texts.items():
        assert byte_length(text) <= 255, (kind, number)
        assert visible_length(text) <= limit, (kind, number, visible_length(text), text)


def write_kind(path, texts, header):
    with open(path, "w", encoding="utf-8", newline="\n") as out:
        out.write("# %s\n# Generated by generator/make_sample.py; edit the generator, not this file.\n"
                  % header)
        for number in sorted(texts):
            out.write("%d|%s\n" % (number, encode_line(texts[number])))


def build_all():
    kind17, boundaries = build_kind17()
    lines, area_starts, region_starts = directory.build_directory()
    kind4 = {i + 1: line for i, line in enumerate(lines)}
    kind4[771] = directory.FALLBACK_771
    kind4[772] = directory.FALLBACK_772
    kind6 = {i + 1: line for i, line in enumerate(ui.WHATS_NEW)}
    kind3 = build_kind3(boundaries, area_starts, region_starts)
    check_kind3(kind3)
    check_ranges(kind3, kind4, kind17)
    check_lines(kind4, 77, 4)
    check_lines(kind6, 74, 6)
    check_lines(kind17, 77, 17)
    assert len(kind6) <= 650
    return kind3, kind4, kind6, kind17


def write_all(out_dir):
    kind3, kind4, kind6, kind17 = build_all()
    os.makedirs(out_dir, exist_ok=True)
    write_kind(os.path.join(out_dir, "kind3.txt"), kind3, "User-interface texts")
    write_kind(os.path.join(out_dir, "kind4.txt"), kind4, "Sales-office directory lines")
    write_kind(os.path.join(out_dir, "kind6.txt"), kind6, "What is new in this edition")
    write_kind(os.path.join(out_dir, "kind17.txt"), kind17, "Category pages")
    return kind3
