"""Bipolar transistors, MOSFETs and IGBTs: tables 4, 5, 7, 8, 10, 12, 15."""

import random

from model import Table

# Standard bipolar types made by Orvelt: (stem, family, polarity, Vceo, Ic mA,
# hFE min, hFE max, fT MHz, application). Family decides the Orvelt prefix
# and the industry numbers that map to the type.
SMALL_SIGNAL = [
    ("2222A", "2N", "NPN", 40, 600, 100, 300, 300, "General purpose"),
    ("2907A", "2N", "PNP", 60, 600, 100, 300, 200, "General purpose"),
    ("3904", "2N", "NPN", 40, 200, 100, 300, 300, "Switching"),
    ("3906", "2N", "PNP", 40, 200, 100, 300, 250, "Switching"),
    ("3903", "2N", "NPN", 40, 200, 50, 150, 250, "Switching"),
    ("3905", "2N", "PNP", 40, 200, 50, 150, 200, "Switching"),
    ("4401", "2N", "NPN", 40, 600, 100, 300, 250, "Switching"),
    ("4403", "2N", "PNP", 40, 600, 100, 300, 200, "Switching"),
    ("4123", "2N", "NPN", 30, 200, 50, 150, 250, "General purpose"),
    ("4125", "2N", "PNP", 30, 200, 50, 150, 200, "General purpose"),
    ("5551", "2N", "NPN", 160, 600, 80, 250, 100, "High voltage"),
    ("5550", "2N", "NPN", 140, 600, 60, 250, 100, "High voltage"),
    ("5401", "2N", "PNP", 150, 600, 60, 240, 100, "High voltage"),
    ("5400", "2N", "PNP", 120, 600, 40, 180, 100, "High voltage"),
    ("5088", "2N", "NPN", 30, 50, 300, 900, 50, "Low noise"),
    ("5089", "2N", "NPN", 25, 50, 400, 1200, 50, "Low noise"),
    ("5087", "2N", "PNP", 50, 50, 250, 800, 40, "Low noise"),
    ("5086", "2N", "PNP", 50, 50, 150, 500, 40, "Low noise"),
    ("2484", "2N", "NPN", 60, 50, 250, 800, 60, "Low noise"),
    ("2369A", "2N", "NPN", 15, 200, 40, 120, 500, "Switching"),
    ("5179", "2N", "NPN", 12, 50, 25, 250, 900, "RF"),
    ("918", "2N", "NPN", 15, 50, 20, 200, 600, "RF"),
    ("2219A", "2N", "NPN", 40, 800, 100, 300, 300, "General purpose"),
    ("2905A", "2N", "PNP", 60, 600, 100, 300, 200, "General purpose"),
    ("3019", "2N", "NPN", 80, 1000, 100, 300, 100, "Driver"),
    ("4033", "2N", "PNP", 80, 1000, 100, 300, 100, "Driver"),
    ("5210", "2N", "NPN", 50, 50, 200, 600, 30, "Low noise"),
    ("6427", "2N", "NPN", 40, 500, 10000, 100000, 130, "Darlington"),
    ("6520", "2N", "PNP", 350, 500, 30, 200, 40, "High voltage"),
    ("6517", "2N", "NPN", 350, 500, 30, 200, 40, "High voltage"),
    ("42", "MPSA", "NPN", 300, 500, 40, 200, 50, "High voltage"),
    ("92", "MPSA", "PNP", 300, 500, 25, 200, 50, "High voltage"),
    ("06", "MPSA", "NPN", 80, 500, 100, 400, 100, "Driver"),
    ("56", "MPSA", "PNP", 80, 500, 100, 400, 50, "Driver"),
    ("13", "MPSA", "NPN", 30, 500, 5000, 50000, 125, "Darlington"),
    ("14", "MPSA", "NPN", 30, 500, 10000, 100000, 125, "Darlington"),
    ("63", "MPSA", "PNP", 30, 500, 5000, 50000, 125, "Darlington"),
    ("64", "MPSA", "PNP", 30, 500, 10000, 100000, 125, "Darlington"),
    ("945", "2SC", "NPN", 50, 150, 70, 700, 200, "General purpose"),
    ("1815", "2SC", "NPN", 50, 150, 70, 700, 80, "General purpose"),
    ("1015", "2SA", "PNP", 50, 150, 70, 400, 80, "General purpose"),
    ("733", "2SA", "PNP", 50, 150, 90, 600, 180, "General purpose"),
    ("199", "BF", "NPN", 25, 25, 40, 200, 550, "RF"),
    ("240", "BF", "NPN", 40, 25, 65, 220, 380, "RF"),
    ("494", "BF", "NPN", 20, 30, 67, 220, 260, "RF"),
    ("420", "BF", "NPN", 300, 50, 50, 250, 60, "High voltage"),
    ("421", "BF", "PNP", 300, 50, 50, 250, 60, "High voltage"),
    ("422", "BF", "NPN", 250, 50, 50, 250, 60, "High voltage"),
    ("423", "BF", "PNP", 250, 50, 50, 250, 60, "High voltage"),
]
# BC types with their gain groups (hFE ranges).
GAIN = {"A": (110, 220), "B": (200, 450), "C": (420, 800), "": (110, 800)}
BC_TYPES = [  # number, polarity, Vceo, groups, application
    (546, "NPN", 65, "AB", "General purpose"), (547, "NPN", 45, "ABC", "General purpose"),
    (548, "NPN", 30, "ABC", "General purpose"), (549, "NPN", 30, "BC", "Low noise"),
    (550, "NPN", 45, "BC", "Low noise"), (556, "PNP", 65, "AB", "General purpose"),
    (557, "PNP", 45, "ABC", "General purpose"), (558, "PNP", 30, "ABC", "General purpose"),
    (559, "PNP", 30, "ABC", "Low noise"), (560, "PNP", 45, "BC", "Low noise"),
]
BC_POWER = [(337, "NPN", 45), (327, "PNP", 45), (338, "NPN", 25), (328, "PNP", 25)]
OLDER_PLASTIC = {547: 237, 548: 238, 549: 239, 557: 307, 558: 308, 559: 309}
OLDER_METAL = {547: 107, 548: 108, 549: 109, 557: 177, 558: 178, 559: 179}
POWER_GAIN = {"16": (100, 250), "25": (160, 400), "40": (250, 630)}

FAMILY_LETTER = {"2N": "", "MPSA": "A", "2SC": "K", "2SA": "J", "BF": "F", "BC": "C"}
PACKAGES = {"": ("TO-92", 625), "S": ("SOT-23", 350), "U": ("SOT-323", 200), "M": ("TO-18", 500)}


def price(rng, base):
    return "%.2f" % (base * rng.uniform(0.85, 1.25))


def table5():
    t = Table(5, "Small-Signal Bipolar Transistors",
              notes=["preferred", "reel", "nnd", "pairs", "hermetic", "typical", "leadfree"],
              crossrefs=True)
    t.column(10, "vceo", "number", ["Vceo (V)", "Vceo", "(V)"])
    t.column(11, "ic", "number", ["Ic (mA)", "Ic", "(mA)"])
    t.column(12, "hfemin", "number", ["hFE min", "hFE", "min"])
    t.column(13, "hfemax", "number", ["hFE max", "hFE", "max"], chars=7)
    t.column(14, "ft", "number", ["fT (MHz)", "fT", "(MHz)"])
    t.column(15, "pd", "number", ["Pd (mW)", "Pd", "(mW)"])
    t.column(16, "app", "list", ["Application", "Application", ""])
    t.display = ["polarity", "package", "vceo", "ic", "hfemin", "hfemax", "ft", "pd", "app",
                 "price", "milsmd", {"key": "material", "hidden": True}]
    t.criteria = [("polarity", 1), ("package", 7), ("vceo", 6), ("ic", 4), ("hfemin", 6),
                  ("ft", 6), ("pd", 0), ("app", 7), ("price", 2)]
    rng = random.Random(5)
    types = []  # (stem, family, pol, vceo, ic, hmin, hmax, ft, app)
    types.extend(SMALL_SIGNAL)
    for number, pol, vceo, groups, app in BC_TYPES:
        for g in groups:
            types.append(("%d%s" % (number, g), "BC", pol, vceo, 100, GAIN[g][0], GAIN[g][1],
                          300 if pol == "NPN" else 150, app))
    for number, pol, vceo in BC_POWER:
        for g, (lo, hi) in POWER_GAIN.items():
            types.append(("%d-%s" % (number, g), "BC", pol, vceo, 800, lo, hi, 100,
                          "General purpose"))
    made = {}
    for stem, family, pol, vceo, ic, hmin, hmax, ft, app in types:
        letter = FAMILY_LETTER[family]
        variants = ["", "S"]
        if family == "2N":
            variants.append("U")
            if vceo <= 80 and "Darlington" not in app:
                variants.append("M")
        for v in variants:
            part = "OV%s%s%s" % (v, letter, stem)
            package, pd = PACKAGES[v]
            notes = []
            cells = dict(polarity=pol[0], package=package, material="Si",
                         vceo=vceo, ic=ic, hfemin=hmin, hfemax=hmax, ft=ft, pd=pd, app=app)
            if v == "M":
                cells["milsmd"] = "MIL" if rng.random() < 0.6 else "MIL/SMD"
                cells["price"] = price(rng, 1.10)
                notes.append("e")
            else:
                cells["price"] = price(rng, 0.05 if v == "" else 0.04)
            if v in ("S", "U"):
                notes.append("b")
            if stem in ("2222A", "2907A", "3904", "3906", "547B", "557B"):
                notes.append("a")
            if "Low noise" == app and v == "":
                notes.append("d")
            if family in ("2SC", "2SA") or stem in ("918", "4123", "4125"):
                notes.append("c")
            if "Darlington" in app:
                notes.append("hfemax:f")
            if rng.random() < 0.05:
                notes.append("g")
            if notes:
                cells["notes"] = " ".join(notes)
            t.row(part, **cells)
            made[(stem, family, v)] = part
    # Industry numbers.
    def add(comp, key, pin, el, remark="", link=0):
        if key in made:
            t.xref(comp, made[key], link, pin, el, remark)
    pn = {"2222A", "2907A", "3904", "3906", "4401", "4403", "5551", "5401"}
    for stem, family, pol, vceo, *_ in types:
        if family == "2N":
            if (stem, family, "M") in made:
                add("2N" + stem, (stem, family, "M"), "Yes", "I")
            else:
                add("2N" + stem, (stem, family, ""), "No", "I", "Plastic TO-92 package")
            if stem.endswith("A"):
                base = stem[:-1]
                add("2N" + base, (stem, family, "M") if (stem, family, "M") in made
                    else (stem, family, ""), "Yes", "E")
            if stem in pn:
                add("PN" + stem, (stem, family, ""), "Yes", "I")
                add("MPS" + stem, (stem, family, ""), "Yes", "FE")
            add("MMBT" + stem, (stem, family, "S"), "Yes", "I")
            add("SMBT" + stem, (stem, family, "S"), "Yes", "FE")
        elif family == "MPSA":
            add("MPSA" + stem, (stem, family, ""), "Yes", "I")
            add("MMBTA" + stem, (stem, family, "S"), "Yes", "I")
        elif family in ("2SC", "2SA"):
            add(family + stem, (stem, family, ""), "No", "FE", "Pinout ECB: check layout")
        elif family == "BF":
            add("BF" + stem, (stem, family, ""), "Yes", "I")
        elif family == "BC":
            add("BC" + stem, (stem, family, ""), "Yes", "I")
            number = int(stem[:3])
            add("BC%d%s" % (number + 300, stem[3:]), (stem, family, "S"), "Yes", "I")
            if number in OLDER_PLASTIC:  # same die under older numbers
                add("BC%d%s" % (OLDER_PLASTIC[number], stem[3:]), (stem, family, ""),
                    "Yes", "E")
            if number in OLDER_METAL:  # the metal-can originals
                add("BC%d%s" % (OLDER_METAL[number], stem[3:]), (stem, family, ""),
                    "No", "FE", "Plastic TO-92 package")
            if number in (337, 327, 338, 328):
                smd = {337: 817, 327: 807, 338: 818, 328: 808}[number]
                add("BC%d%s" % (smd, stem[3:]), (stem, family, "S"), "Yes", "I")
    # Duals: two Orvelt singles replace one dual.
    add("2N2060", ("2484", "2N", "M"), "No", "FE", "Matched pair on request", link=2)
    add("2N2920", ("2484", "2N", "M"), "No", "FE", "Matched pair on request", link=2)
    add("2N3810", ("5087", "2N", ""), "No", "FE", "Matched pair on request", link=2)
    add("MPQ2222", ("2222A", "2N", ""), "No", "FE", "Quad array: use four", link=0)
    return t


def table4():
    t = Table(4, "NPN General-Purpose Transistors",
              notes=["preferred", "reel", "auto", "nnd", "pulse"])
    t.column(10, "vceo", "number", ["Vceo (V)", "Vceo", "(V)"])
    t.column(11, "ic", "number", ["Ic (mA)", "Ic", "(mA)"])
    t.column(12, "hfe", "number", ["hFE min", "hFE", "min"])
    t.column(13, "vcesat", "number", ["Vce(sat) (V)", "Vce(sat)", "(V)"], chars=1, decimals=2)
    t.column(14, "ft", "number", ["fT (MHz)", "fT", "(MHz)"])
    t.column(15, "pd", "number", ["Pd (W)", "Pd", "(W)"], chars=1, decimals=2)
    t.display = ["package", "vceo", "ic", "hfe", "vcesat", "ft", "pd", "price"]
    t.criteria = [("package", 7), ("vceo", 4), ("ic", 6), ("hfe", 6), ("vcesat", 2),
                  ("ft", 6), ("price", 0)]
    rng = random.Random(4)
    packages = [("TO-92", 0.625, 1), ("SOT-23", 0.35, 2), ("SOT-89", 1.0, 3), ("SOT-223", 1.5, 4)]
    number = 1000
    for vceo in [20, 30, 40, 45, 60, 80, 100, 120, 160, 200, 250, 300]:
        for ic in [100, 200, 500, 1000, 1500]:
            if vceo >= 160 and ic > 500:
                continue
            number += 10
            for package, pd, digit in packages:
                if package == "SOT-23" and ic > 1000:
                    continue
                part = "OVN%d" % (number + digit)
                hfe = rng.choice([40, 60, 100, 110, 200, 250])
                cells = dict(polarity="NPN", package=package, material="Si", vceo=vceo, ic=ic,
                             hfe=hfe if vceo < 160 else min(hfe, 80),
                             vcesat="%.2f" % (0.2 + ic / 4000 + rng.uniform(0, 0.1)),
                             ft=int(300 * 40 / (vceo + 20)) * 5 // 5 + rng.choice([0, 10, 20]),
                             pd="%.2f" % pd, price=price(rng, 0.06 + vceo / 4000 + pd / 20))
                notes = []
                if package in ("SOT-23", "SOT-89", "SOT-223"):
                    notes.append("b")
                if vceo in (40, 60) and ic in (200, 500):
                    notes.append("a")
                if rng.random() < 0.08:
                    notes.append("c")
                if vceo == 20:
                    notes.append("d")
                if ic == 1500:
                    notes.append("vcesat:e")
                if notes:
                    cells["notes"] = " ".join(notes)
                t.row(part, **cells)
    return t


def table7():
    t = Table(7, "RF and Switching Transistors",
              notes=["reel", "typical", "consult", "new"])
    t.column(10, "vceo", "number", ["Vceo (V)", "Vceo", "(V)"])
    t.column(11, "ic", "number", ["Ic (mA)", "Ic", "(mA)"])
    t.column(12, "ft", "number", ["fT (GHz)", "fT", "(GHz)"], chars=2, decimals=1)
    t.column(13, "nf", "number", ["NF (dB)", "NF", "(dB)"], chars=1, decimals=1)
    t.column(14, "gain", "number", ["Gain (dB)", "Gain", "(dB)"], chars=2, decimals=1)
    t.column(15, "toff", "number", ["toff (ns)", "toff", "(ns)"])
    t.column(16, "use", "list", ["Use", "Use", ""])
    t.display = ["polarity", "package", "material", "vceo", "ic", "ft", "nf", "gain", "toff",
                 "use", "price"]
    t.criteria = [("use", 7), ("material", 3), ("ft", 6), ("nf", 2), ("gain", 4),
                  ("toff", 0), ("package", 7)]
    rng = random.Random(7)
    n = 100
    for material, fts in [("Si", [0.6, 1.0, 1.5, 2.5, 5.0, 7.0, 9.0]), ("SiGe", [12.0, 18.0, 25.0, 45.0])]:
        for ft in fts:
            for package in ["SOT-23", "SOT-323", "SOT-143", "SC-70"]:
                if material == "SiGe" and package == "SOT-23":
                    continue
                n += 1
                for pol in (["NPN", "PNP"] if ft < 2 else ["NPN"]):
                    part = "OVR%d%s" % (n, "" if pol == "NPN" else "P")
                    use = "LNA" if ft > 5 else ("Oscillator" if ft > 1.2 else "IF amplifier")
                    cells = dict(polarity=pol, package=package, material=material,
                                 vceo=rng.choice([4, 5, 6, 8, 12, 15]) if ft > 2 else rng.choice([12, 15, 20, 25]),
                                 ic=rng.choice([10, 20, 30, 50, 80]),
                                 ft="%.1f" % ft, nf="%.1f" % (0.6 + 8 / (ft + 4) + rng.uniform(0, 0.4)),
                                 gain="%.1f" % (10 + ft / 2 + rng.uniform(0, 3)),
                                 toff=int(rng.uniform(2, 12) * 10), use=use,
                                 price=price(rng, 0.12 + ft / 60))
                    notes = ["a"]
                    if material == "SiGe":
                        notes.append("d")
                    if rng.random() < 0.2:
                        notes.append("nf:b")
                    cells["notes"] = " ".join(notes)
                    t.row(part, **cells)
    # Fast saturated switches.
    for i, (vceo, ic, toff) in enumerate([(15, 200, 18), (20, 500, 25), (30, 500, 35),
                                           (40, 800, 60), (12, 100, 12), (15, 300, 20)]):
        for pol, package in [("NPN", "SOT-23"), ("PNP", "SOT-23"), ("NPN", "TO-92")]:
            part = "OVQ%d%s%s" % (2300 + i * 10, "P" if pol == "PNP" else "N",
                                  "S" if package == "SOT-23" else "")
            t.row(part, polarity=pol, package=package, material="Si", vceo=vceo, ic=ic,
                  ft="%.1f" % rng.choice([0.4, 0.5, 0.6]), toff=toff, use="Switching",
                  price=price(rng, 0.09), notes="a" if package == "SOT-23" else "")
    return t


POWER_TYPES = [  # Orvelt stem, polarity, Vceo, Ic A, hFE min, Pd W, fT MHz, package
    ("29", "NPN", 40, 1.0, 15, 30, 3.0, "TO-220"), ("30", "PNP", 40, 1.0, 15, 30, 3.0, "TO-220"),
    ("31", "NPN", 40, 3.0, 10, 40, 3.0, "TO-220"), ("32", "PNP", 40, 3.0, 10, 40, 3.0, "TO-220"),
    ("41", "NPN", 40, 6.0, 15, 65, 3.0, "TO-220"), ("42", "PNP", 40, 6.0, 15, 65, 3.0, "TO-220"),
    ("47", "NPN", 250, 1.0, 30, 40, 10.0, "TO-220"), ("48", "NPN", 300, 1.0, 30, 40, 10.0, "TO-220"),
    ("49", "NPN", 350, 1.0, 30, 40, 10.0, "TO-220"), ("50", "NPN", 400, 1.0, 30, 40, 10.0, "TO-220"),
    ("120", "NPN", 60, 5.0, 1000, 65, 4.0, "TO-220"), ("121", "NPN", 80, 5.0, 1000, 65, 4.0, "TO-220"),
    ("122", "NPN", 100, 5.0, 1000, 65, 4.0, "TO-220"), ("125", "PNP", 60, 5.0, 1000, 65, 4.0, "TO-220"),
    ("126", "PNP", 80, 5.0, 1000, 65, 4.0, "TO-220"), ("127", "PNP", 100, 5.0, 1000, 65, 4.0, "TO-220"),
    ("140", "NPN", 60, 10.0, 1000, 125, 4.0, "TO-247"), ("141", "NPN", 80, 10.0, 1000, 125, 4.0, "TO-247"),
    ("142", "NPN", 100, 10.0, 1000, 125, 4.0, "TO-247"), ("145", "PNP", 60, 10.0, 1000, 125, 4.0, "TO-247"),
    ("146", "PNP", 80, 10.0, 1000, 125, 4.0, "TO-247"), ("147", "PNP", 100, 10.0, 1000, 125, 4.0, "TO-247"),
    ("33", "NPN", 40, 10.0, 20, 80, 3.0, "TO-247"), ("34", "PNP", 40, 10.0, 20, 80, 3.0, "TO-247"),
    ("35", "NPN", 40, 25.0, 10, 125, 3.0, "TO-247"), ("36", "PNP", 40, 25.0, 10, 125, 3.0, "TO-247"),
]
TIP_GRADES = {"": 0, "A": 20, "B": 40, "C": 60}
BD_TYPES = [  # number, polarity, Vceo, Ic, hFE, Pd, package
    (135, "NPN", 45, 1.5, 40, 12.5, "TO-126"), (136, "PNP", 45, 1.5, 40, 12.5, "TO-126"),
    (137, "NPN", 60, 1.5, 40, 12.5, "TO-126"), (138, "PNP", 60, 1.5, 40, 12.5, "TO-126"),
    (139, "NPN", 80, 1.5, 40, 12.5, "TO-126"), (140, "PNP", 80, 1.5, 40, 12.5, "TO-126"),
    (239, "NPN", 45, 2.0, 40, 30, "TO-220"), (240, "PNP", 45, 2.0, 40, 30, "TO-220"),
    (241, "NPN", 45, 3.0, 25, 40, "TO-220"), (242, "PNP", 45, 3.0, 25, 40, "TO-220"),
    (243, "NPN", 45, 6.0, 30, 65, "TO-220"), (244, "PNP", 45, 6.0, 30, 65, "TO-220"),
    (433, "NPN", 22, 4.0, 85, 36, "TO-126"), (434, "PNP", 22, 4.0, 85, 36, "TO-126"),
    (435, "NPN", 32, 4.0, 85, 36, "TO-126"), (436, "PNP", 32, 4.0, 85, 36, "TO-126"),
    (437, "NPN", 45, 4.0, 85, 36, "TO-126"), (438, "PNP", 45, 4.0, 85, 36, "TO-126"),
    (675, "NPN", 45, 4.0, 750, 40, "TO-126"), (676, "PNP", 45, 4.0, 750, 40, "TO-126"),
    (677, "NPN", 60, 4.0, 750, 40, "TO-126"), (678, "PNP", 60, 4.0, 750, 40, "TO-126"),
    (679, "NPN", 80, 4.0, 750, 40, "TO-126"), (680, "PNP", 80, 4.0, 750, 40, "TO-126"),
    (681, "NPN", 100, 4.0, 750, 40, "TO-126"), (682, "PNP", 100, 4.0, 750, 40, "TO-126"),
    (911, "NPN", 100, 15.0, 15, 90, "TO-220"), (912, "PNP", 100, 15.0, 15, 90, "TO-220"),
]
JEDEC_POWER = [  # number, polarity, Vceo, Ic, hFE, Pd, package
    ("3055", "NPN", 60, 15.0, 20, 115, "TO-3"), ("2955", "PNP", 60, 15.0, 20, 115, "TO-3"),
    ("3772", "NPN", 60, 20.0, 15, 150, "TO-3"), ("3773", "NPN", 140, 16.0, 15, 150, "TO-3"),
    ("3054", "NPN", 55, 4.0, 25, 25, "TO-66"), ("3440", "NPN", 250, 1.0, 40, 10, "TO-39"),
    ("3439", "NPN", 350, 1.0, 30, 10, "TO-39"), ("5191", "NPN", 60, 4.0, 25, 40, "TO-126"),
    ("5194", "PNP", 60, 4.0, 25, 40, "TO-126"), ("6487", "NPN", 60, 15.0, 20, 75, "TO-220"),
    ("6488", "NPN", 80, 15.0, 20, 75, "TO-220"), ("6491", "PNP", 80, 15.0, 20, 75, "TO-220"),
    ("5301", "NPN", 40, 30.0, 15, 200, "TO-3"), ("5302", "NPN", 60, 30.0, 15, 200, "TO-3"),
    ("3716", "NPN", 80, 10.0, 30, 150, "TO-3"), ("3792", "PNP", 80, 10.0, 30, 150, "TO-3"),
    ("6282", "NPN", 60, 20.0, 750, 160, "TO-3"), ("6284", "NPN", 100, 20.0, 750, 160, "TO-3"),
    ("6287", "PNP", 100, 20.0, 750, 160, "TO-3"), ("5885", "NPN", 60, 25.0, 20, 200, "TO-3"),
]


def table8():
    t = Table(8, "Power Bipolar Transistors",
              notes=["preferred", "heatsink", "nnd", "pairs", "hermetic", "leadfree"],
              crossrefs=True)
    t.column(10, "vceo", "number", ["Vceo (V)", "Vceo", "(V)"])
    t.column(11, "ic", "number", ["Ic (A)", "Ic", "(A)"], chars=2, decimals=1)
    t.column(12, "hfe", "number", ["hFE min", "hFE", "min"])
    t.column(13, "pd", "number", ["Pd (W)", "Pd", "(W)"], chars=4, decimals=1)
    t.column(14, "ft", "number", ["fT (MHz)", "fT", "(MHz)"], chars=2, decimals=1)
    t.column(15, "kind", "list", ["Type", "Type", ""])
    t.display = ["polarity", "package", "vceo", "ic", "hfe", "pd", "ft", "kind", "price",
                 "milsmd"]
    t.criteria = [("polarity", 1), ("package", 7), ("vceo", 6), ("ic", 6), ("pd", 4),
                  ("hfe", 6), ("kind", 7), ("price", 2)]
    rng = random.Random(8)

    def device(part, pol, vceo, ic, hfe, pd, ft, package, mil=False, notes=()):
        kind = "Darlington" if hfe >= 750 else ("High voltage" if vceo >= 250 else "Standard")
        cells = dict(polarity=pol[0], package=package, material="Si", vceo=vceo, ic="%.1f" % ic,
                     hfe=hfe, pd="%.1f" % pd, ft="%.1f" % ft, kind=kind,
                     price=price(rng, 0.15 + pd / 250 + (2.5 if package == "TO-3" else 0)))
        notes = list(notes)
        if mil:
            cells["milsmd"] = rng.choice(["MIL", "MIL/SMD", "SMD"])
            notes.append("e")
        notes.append("pd:b")
        cells["notes"] = " ".join(notes)
        t.row(part, **cells)
        return part

    for stem, pol, vceo, ic, hfe, pd, ft, package in POWER_TYPES:
        for grade, extra in TIP_GRADES.items():
            if stem in ("47", "48", "49", "50") and grade:
                continue
            if stem in ("120", "121", "122", "125", "126", "127", "140", "141", "142", "145",
                        "146", "147") and grade:
                continue
            part = device("OVT%s%s" % (stem, grade), pol, vceo + extra, ic, hfe, pd, ft, package,
                          notes=["a"] if stem in ("31", "32", "120", "125") else ["d"] if stem in ("35", "36") else [])
            t.xref("TIP%s%s" % (stem, grade), part, 0, "Yes", "I")
    for number, pol, vceo, ic, hfe, pd, package in BD_TYPES:
        part = device("OVD%d" % number, pol, vceo, ic, hfe, pd, 3.0, package)
        t.xref("BD%d" % number, part, 0, "Yes", "I")
        if package == "TO-126":
            t.xref("BD%dG" % number, part, 0, "Yes", "I", "Lead-free version")
        if number in (135, 136, 137, 138, 139, 140):
            for grade in ("-10", "-16"):
                part2 = device("OVD%d%s" % (number, grade), pol, vceo, ic,
                               63 if grade == "-10" else 100, pd, 3.0, package)
                t.xref("BD%d%s" % (number, grade), part2, 0, "Yes", "I")
    for number, pol, vceo, ic, hfe, pd, package in JEDEC_POWER:
        part = device("OVP%s" % number, pol, vceo, ic, hfe, pd, 2.5, package,
                      mil=package in ("TO-3", "TO-66", "TO-39"),
                      notes=["c"] if package == "TO-66" else [])
        t.xref("2N%s" % number, part, 0, "Yes", "I")
        if package == "TO-3":
            device("OVP%sP" % number, pol, vceo, ic, hfe, pd * 0.9, 2.5, "TO-3P")
    for number, vceo in [(208, 700), (508, 700), (2508, 700), (2520, 800), (2525, 800)]:
        part = device("OVB%dA" % number, "NPN", vceo, 8.0 if number < 2500 else 10.0, 5, 125, 7.0,
                      "TO-3P", notes=["f"] if number >= 2500 else [])
        t.xref("BU%dA" % number, part, 0, "Yes", "FE", "Faster turn-off")
        t.xref("BU%dAF" % number, part, 0, "No", "FE", "Isolated package version")
    return t


def table10():
    t = Table(10, "High-Voltage Switching Transistors", notes=["heatsink", "nnd", "new", "pulse"])
    t.column(10, "vces", "number", ["Vces (V)", "Vces", "(V)"])
    t.column(11, "ic", "number", ["Ic (A)", "Ic", "(A)"], chars=2, decimals=1)
    t.column(12, "tf", "number", ["tf (us)", "tf", "(us)"], chars=1, decimals=2)
    t.column(13, "pd", "number", ["Pd (W)", "Pd", "(W)"], chars=4)
    t.column(14, "app", "list", ["Application", "Application", ""])
    t.display = ["package", "vces", "ic", "tf", "pd", "app", "price"]
    t.criteria = [("app", 7), ("vces", 6), ("ic", 6), ("tf", 2), ("package", 7)]
    rng = random.Random(10)
    apps = {700: "Lamp ballast", 1000: "Off-line SMPS", 1200: "Off-line SMPS",
            1500: "Monitor deflection", 1700: "Monitor deflection"}
    for vces in [700, 1000, 1200, 1500, 1700]:
        for ic in [2.0, 4.0, 5.0, 8.0, 12.0, 15.0]:
            for package in ["TO-220", "TO-3P", "TO-247"]:
                if package == "TO-220" and ic > 8:
                    continue
                part = "OVH%d%02d%s" % (vces // 100, int(ic), {"TO-220": "T", "TO-3P": "P", "TO-247": "W"}[package])
                notes = ["pd:a"]
                if vces == 1700:
                    notes.append("c")
                if vces == 700 and package == "TO-3P":
                    notes.append("b")
                t.row(part, polarity="NPN", package=package, material="Si", vces=vces,
                      ic="%.1f" % ic, tf="%.2f" % (0.1 + vces / 8000 + rng.uniform(0, 0.1)),
                      pd=int(40 + ic * 10 + (25 if package != "TO-220" else 0)), app=apps[vces],
                      price=price(rng, 0.4 + ic / 15 + vces / 3000), notes=" ".join(notes))
    return t


MOSFETS = [  # industry number, polarity, Vdss, Id, Rds(on) ohm, Qg nC, package
    ("IRF510", "N-ch", 100, 5.6, 0.54, 8.3, "TO-220"), ("IRF520", "N-ch", 100, 9.2, 0.27, 16, "TO-220"),
    ("IRF530", "N-ch", 100, 14, 0.16, 26, "TO-220"), ("IRF540", "N-ch", 100, 28, 0.077, 72, "TO-220"),
    ("IRF610", "N-ch", 200, 3.3, 1.5, 8.2, "TO-220"), ("IRF620", "N-ch", 200, 5.2, 0.8, 14, "TO-220"),
    ("IRF630", "N-ch", 200, 9.0, 0.4, 43, "TO-220"), ("IRF640", "N-ch", 200, 18, 0.18, 70, "TO-220"),
    ("IRF710", "N-ch", 400, 2.0, 3.6, 17, "TO-220"), ("IRF720", "N-ch", 400, 3.3, 1.8, 20, "TO-220"),
    ("IRF730", "N-ch", 400, 5.5, 1.0, 38, "TO-220"), ("IRF740", "N-ch", 400, 10, 0.55, 63, "TO-220"),
    ("IRF820", "N-ch", 500, 2.5, 3.0, 24, "TO-220"), ("IRF830", "N-ch", 500, 4.5, 1.5, 38, "TO-220"),
    ("IRF840", "N-ch", 500, 8.0, 0.85, 63, "TO-220"), ("IRFZ24", "N-ch", 60, 17, 0.1, 25, "TO-220"),
    ("IRFZ34", "N-ch", 60, 30, 0.05, 46, "TO-220"), ("IRFZ44", "N-ch", 60, 50, 0.028, 67, "TO-220"),
    ("IRF9520", "P-ch", 100, 6.8, 0.6, 18, "TO-220"), ("IRF9530", "P-ch", 100, 12, 0.3, 38, "TO-220"),
    ("IRF9540", "P-ch", 100, 19, 0.2, 61, "TO-220"), ("IRF9640", "P-ch", 200, 11, 0.5, 44, "TO-220"),
    ("IRFP250", "N-ch", 200, 30, 0.085, 140, "TO-247"), ("IRFP260", "N-ch", 200, 46, 0.055, 230, "TO-247"),
    ("IRFP450", "N-ch", 500, 14, 0.4, 150, "TO-247"), ("IRFP460", "N-ch", 500, 20, 0.27, 210, "TO-247"),
    ("IRFP064", "N-ch", 60, 70, 0.009, 190, "TO-247"), ("IRFBC40", "N-ch", 600, 6.2, 1.2, 60, "TO-220"),
    ("IRFBE30", "N-ch", 800, 4.1, 3.0, 78, "TO-220"), ("IRFBG30", "N-ch", 1000, 3.1, 5.0, 80, "TO-220"),
    ("IRFR024", "N-ch", 60, 14, 0.1, 25, "DPAK"), ("IRFR120", "N-ch", 100, 7.7, 0.27, 16, "DPAK"),
    ("IRFR9024", "P-ch", 60, 8.8, 0.28, 19, "DPAK"), ("IRL540", "N-ch", 100, 28, 0.077, 64, "TO-220"),
    ("IRL530", "N-ch", 100, 15, 0.16, 28, "TO-220"), ("IRLZ44", "N-ch", 60, 50, 0.028, 66, "TO-220"),
    ("BUZ10", "N-ch", 50, 23, 0.07, 30, "TO-220"), ("BUZ11", "N-ch", 50, 30, 0.04, 40, "TO-220"),
    ("BUZ71", "N-ch", 50, 14, 0.1, 20, "TO-220"), ("BUZ72", "N-ch", 100, 10, 0.2, 20, "TO-220"),
    ("BUZ80", "N-ch", 800, 3.1, 3.0, 50, "TO-220"), ("BUZ90", "N-ch", 600, 4.5, 1.6, 50, "TO-220"),
    ("2N6660", "N-ch", 60, 1.1, 3.0, 3.0, "TO-39"), ("2N6661", "N-ch", 90, 0.9, 4.0, 3.0, "TO-39"),
    ("2N6756", "N-ch", 100, 14, 0.18, 30, "TO-3"), ("2N6758", "N-ch", 200, 9.0, 0.4, 30, "TO-3"),
    ("2N6760", "N-ch", 400, 5.5, 1.0, 40, "TO-3"), ("2N6762", "N-ch", 500, 4.5, 1.5, 40, "TO-3"),
    ("2N6764", "N-ch", 100, 38, 0.055, 120, "TO-3"), ("2N6766", "N-ch", 200, 30, 0.085, 120, "TO-3"),
    ("2N6768", "N-ch", 400, 14, 0.3, 120, "TO-3"), ("2N6770", "N-ch", 500, 12, 0.4, 120, "TO-3"),
]
DUAL_GATE = [("3N201", 25, 0.05), ("3N203", 25, 0.05), ("3N204", 25, 0.05), ("3N211", 27, 0.05),
             ("3N212", 27, 0.05), ("3N213", 27, 0.05)]


def table12():
    t = Table(12, "Power and RF MOSFETs",
              notes=["preferred", "heatsink", "hermetic", "nnd", "auto", "pulse", "leadfree"],
              crossrefs=True)
    t.column(10, "vdss", "number", ["Vdss (V)", "Vdss", "(V)"])
    t.column(11, "id", "number", ["Id (A)", "Id", "(A)"], chars=2, decimals=2)
    t.column(12, "rds", "number", ["Rds(on) (ohm)", "Rds(on)", "(ohm)"], chars=1, decimals=3)
    t.column(13, "qg", "number", ["Qg (nC)", "Qg", "(nC)"], chars=3, decimals=1)
    t.column(14, "pd", "number", ["Pd (W)", "Pd", "(W)"], chars=4)
    t.display = ["polarity", "package", "vdss", "id", "rds", "qg", "pd", "price", "milsmd"]
    t.criteria = [("polarity", 7), ("package", 7), ("vdss", 6), ("id", 6), ("rds", 2),
                  ("qg", 0), ("price", 2)]
    rng = random.Random(12)
    for number, pol, vdss, ident, rds, qg, package in MOSFETS:
        stem = number[3:] if number.startswith(("IRF", "IRL")) else number[3:]
        prefix = {"IRF": "OVF", "IRL": "OVFL", "BUZ": "OVZ", "2N6": "OVF6"}[number[:3]]
        part = prefix + (number[3:] if number[:3] != "2N6" else number[3:])
        pd = int(min(300, 20 + ident * vdss / 20 + qg / 2))
        notes = ["pd:b"]
        if number in ("IRF540", "IRFZ44", "IRF840", "BUZ11"):
            notes.append("a")
        if package in ("TO-3", "TO-39"):
            notes.append("c")
        if number.startswith("BUZ8") or number.startswith("BUZ9"):
            notes.append("d")
        if package == "DPAK":
            notes.append("e")
        cells = dict(polarity=pol, package=package, material="Si", vdss=vdss,
                     id="%.2f" % ident, rds="%.3f" % rds, qg="%.1f" % qg, pd=pd,
                     price=price(rng, 0.25 + qg / 150 + (4.0 if package == "TO-3" else 0)),
                     notes=" ".join(notes))
        if package in ("TO-3", "TO-39"):
            cells["milsmd"] = "MIL/SMD"
        t.row(part, **cells)
        t.xref(number, part, 0, "Yes", "I")
        if number.startswith("IRF") and package in ("TO-220", "TO-247"):
            low = dict(cells, rds="%.3f" % (rds * 0.8), price=price(rng, 0.4 + qg / 120))
            low["notes"] = "pd:b g"
            t.row(part + "N", **low)
            t.xref(number + "N", part + "N", 0, "Yes", "E", "Lower on-resistance")
            if package == "TO-220":
                iso = dict(cells, package="TO-220F", pd=int(pd * 0.4))
                iso["notes"] = "pd:b"
                t.row(part + "F", **iso)
                # The isolated version is the replacement for the FI types.
                t.xref(number[:3] + "I" + number[3:] + "G", part + "F", 0, "Yes", "FE", "Isolated tab")
        if number.startswith("BUZ"):
            t.xref(number + "A", part, 0, "Yes", "E")
    for number, vds, ident in DUAL_GATE:
        part = "OVDG" + number[2:]
        t.row(part, polarity="N-ch", package="TO-72", material="Si", vdss=vds,
              id="%.2f" % ident, pd=0, price=price(rng, 0.9), notes="f")
        t.xref(number, part, 0, "Yes", "I", "Dual-gate VHF amplifier")
    t.xref("2N6763", "OVF6762", 0, "Yes", "FE")
    return t


def table15():
    t = Table(15, "Logic-Level and P-Channel MOSFETs", notes=["reel", "auto", "new", "typical"])
    t.column(10, "vds", "number", ["Vds (V)", "Vds", "(V)"])
    t.column(11, "id", "number", ["Id (A)", "Id", "(A)"], chars=2, decimals=1)
    t.column(12, "rds45", "number", ["Rds(on) at 4.5 V (mohm)", "Rds 4.5V", "(mohm)"])
    t.column(13, "rds10", "number", ["Rds(on) at 10 V (mohm)", "Rds 10V", "(mohm)"])
    t.column(14, "vth", "number", ["Vgs(th) max (V)", "Vgs(th)", "max (V)"], chars=1, decimals=1)
    t.display = ["polarity", "package", "vds", "id", "rds45", "rds10", "vth", "price"]
    t.criteria = [("polarity", 7), ("package", 7), ("vds", 6), ("id", 4), ("rds45", 2),
                  ("vth", 0)]
    rng = random.Random(15)
    n = 3000
    for pol in ["N-ch", "P-ch"]:
        for vds in [20, 30, 40, 60, 100]:
            for package, ids in [("SOT-23", [0.5, 2.0, 4.0]), ("SOT-223", [3.0, 6.0]),
                                 ("SO-8", [6.0, 10.0, 14.0]), ("DPAK", [12.0, 25.0, 45.0])]:
                for ident in ids:
                    if vds == 100 and ident > 25:
                        continue
                    n += 1
                    part = "OVL%d%s" % (n, "P" if pol == "P-ch" else "")
                    r10 = int(vds * 90 / ident / (1.8 if pol == "N-ch" else 1.0) / 3) + 3
                    notes = ["a"]
                    if package == "DPAK" and rng.random() < 0.4:
                        notes.append("b")
                    if vds == 40:
                        notes.append("c")
                    t.row(part, polarity=pol, package=package, material="Si", vds=vds,
                          id="%.1f" % ident, rds45=int(r10 * 1.4), rds10=r10,
                          vth="%.1f" % (2.0 if vds < 60 else 2.5), notes=" ".join(notes),
                          price=price(rng, 0.06 + ident / 80 + vds / 1500))
    return t
