"""Thyristors, regulators, amplifiers, logic and interface circuits."""

import random

from model import Table


def price(rng, base):
    return "%.2f" % (base * rng.uniform(0.85, 1.25))


SCR_SERIES = [  # industry prefix, first, voltages, It(rms), Igt mA, package, Orvelt prefix
    ("2N", 5060, [30, 60, 100, 200, 400], 0.8, 0.2, "TO-92", "OVS"),
    ("2N", 6504, [50, 100, 200, 400, 600, 800], 25.0, 40, "TO-220", "OVS"),
    ("2N", 6394, [50, 100, 200, 400, 600, 800], 12.0, 30, "TO-220", "OVS"),
    ("2N", 4441, [50, 200, 400, 600], 8.0, 30, "TO-220", "OVS"),
    ("2N", 1595, [50, 100, 200, 300, 400], 1.6, 10, "TO-39", "OVS"),
]


def table37():
    t = Table(37, "Silicon Controlled Rectifiers",
              notes=["preferred", "heatsink", "nnd", "hermetic", "pulse"], crossrefs=True)
    t.column(10, "vdrm", "number", ["Vdrm (V)", "Vdrm", "(V)"])
    t.column(11, "it", "number", ["It(rms) (A)", "It(rms)", "(A)"], chars=2, decimals=1)
    t.column(12, "igt", "number", ["Igt max (mA)", "Igt", "(mA)"], chars=2, decimals=1)
    t.column(13, "itsm", "number", ["Itsm (A)", "Itsm", "(A)"])
    t.column(14, "gate", "list", ["Gate type", "Gate", ""])
    t.display = ["package", "vdrm", "it", "igt", "itsm", "gate", "price", "milsmd"]
    t.criteria = [("vdrm", 6), ("it", 6), ("igt", 0), ("gate", 7), ("package", 7)]
    rng = random.Random(37)

    def device(part, v, it, igt, package, notes=()):
        cells = dict(package=package, material="Si", vdrm=v, it="%.1f" % it, igt="%.1f" % igt,
                     itsm=int(it * 10 + 8), gate="Sensitive" if igt <= 1 else "Standard",
                     price=price(rng, 0.1 + it / 40 + v / 5000), notes=" ".join(notes))
        if package == "TO-39":
            cells["milsmd"] = "MIL"
        t.row(part, **cells)
        return part

    for prefix, first, voltages, it, igt, package, stem in SCR_SERIES:
        for i, v in enumerate(voltages):
            notes = ["it:b"] if it >= 8 else []
            if package == "TO-39":
                notes.append("d")
            part = device("%s%d" % (stem, first + i), v, it, igt, package, notes)
            t.xref("%s%d" % (prefix, first + i), part, 0, "Yes", "I")
    for series, it, igt, package in [("106", 4.0, 0.2, "TO-126"), ("122", 8.0, 25, "TO-220"),
                                     ("126", 12.0, 30, "TO-220")]:
        for letter, v in [("F", 50), ("A", 100), ("B", 200), ("D", 400), ("M", 600), ("N", 800)]:
            part = device("OVC%s%s" % (series, letter), v, it, igt, package,
                          ["a"] if series == "106" and letter in ("D", "M") else [])
            t.xref("C%s%s" % (series, letter), part, 0, "Yes", "I")
            t.xref("TIC%s%s" % (series if series != "122" else "116", letter), part,
                   0, "No" if package == "TO-126" else "Yes", "FE",
                   "Different tab connection" if package == "TO-126" else "")
    for number, v, it, igt in [("151-500", 500, 12.0, 15), ("151-650", 650, 12.0, 15),
                               ("151-800", 800, 12.0, 15), ("152-400", 400, 20.0, 32),
                               ("152-600", 600, 20.0, 32), ("152-800", 800, 20.0, 32),
                               ("169D", 400, 0.8, 0.2), ("169G", 600, 0.8, 0.05)]:
        part = device("OVBT" + number, v, it, igt, "TO-92" if it < 1 else "TO-220",
                      ["c"] if number.startswith("152") else [])
        t.xref("BT" + number, part, 0, "Yes", "I")
    return t


def table32():
    t = Table(32, "Triacs", notes=["preferred", "heatsink", "new", "leadfree"])
    t.column(10, "vdrm", "number", ["Vdrm (V)", "Vdrm", "(V)"])
    t.column(11, "it", "number", ["It(rms) (A)", "It(rms)", "(A)"], chars=2, decimals=1)
    t.column(12, "igt", "number", ["Igt max (mA)", "Igt", "(mA)"])
    t.column(13, "quad", "list", ["Quadrants", "Quadrants", ""])
    t.display = ["package", "vdrm", "it", "igt", "quad", "price"]
    t.criteria = [("it", 6), ("vdrm", 6), ("igt", 0), ("quad", 7), ("package", 7)]
    rng = random.Random(32)
    for it, packages in [(0.8, ["TO-92", "SOT-223"]), (4.0, ["TO-220", "DPAK"]), (8.0, ["TO-220"]),
                         (12.0, ["TO-220", "TO-220F"]), (16.0, ["TO-220", "TO-220F"]),
                         (25.0, ["TO-220", "TO-3P"]), (40.0, ["TO-3P"])]:
        for v in [400, 600, 800]:
            for package in packages:
                for igt, quad in ([(5, "I II III IV"), (10, "I II III")] if it < 10
                                  else [(35, "I II III"), (50, "I II III IV")]):
                    part = "OVTR%02d%d%s%d" % (int(it * 10) // 10 if it >= 1 else 0, v // 100,
                                              {"TO-92": "Z", "SOT-223": "S", "TO-220": "T",
                                               "DPAK": "D", "TO-220F": "F", "TO-3P": "P"}[package],
                                              igt)
                    notes = ["it:b"] if it >= 4 else []
                    if quad == "I II III":
                        notes.append("a")
                    if package == "TO-220F" and v == 800:
                        notes.append("c")
                    t.row(part, package=package, material="Si", vdrm=v, it="%.1f" % it, igt=igt,
                          quad=quad, price=price(rng, 0.12 + it / 50 + v / 6000),
                          notes=" ".join(notes))
    return t


FIXED_VOLTAGES = [5, 6, 8, 9, 10, 12, 15, 18, 24]
NEG_VOLTAGES = [5, 6, 8, 12, 15, 18, 24]


def table41():
    t = Table(41, "Three-Terminal Voltage Regulators",
              notes=["preferred", "heatsink", "hermetic", "nnd", "auto", "typical"],
              crossrefs=True)
    t.column(10, "vout", "number", ["Vout (V)", "Vout", "(V)"], chars=3, decimals=2)
    t.column(11, "io", "number", ["Io (A)", "Io", "(A)"], chars=1, decimals=2)
    t.column(12, "vin", "number", ["Vin max (V)", "Vin", "max (V)"])
    t.column(13, "vdo", "number", ["Dropout (V)", "Vdo", "(V)"], chars=1, decimals=1)
    t.column(14, "tol", "number", ["Tolerance (%)", "Tol", "(%)"], chars=1, decimals=1)
    t.column(15, "iq", "number", ["Iq (mA)", "Iq", "(mA)"], chars=2, decimals=1)
    t.column(16, "kind", "list", ["Regulator type", "Type", ""])
    t.display = ["polarity", "package", "vout", "io", "vin", "vdo", "tol", "iq", "kind", "price",
                 "milsmd"]
    t.criteria = [("polarity", 7), ("kind", 7), ("vout", 4), ("io", 6), ("vdo", 2),
                  ("tol", 2), ("package", 7), ("iq", 0), ("price", 2)]
    rng = random.Random(41)
    codes = {"TO-220": "T", "D2PAK": "D2", "DPAK": "D", "TO-3": "K", "TO-92": "Z", "SOIC-8": "M",
             "SOT-89": "F", "SOT-223": "S"}

    def device(stem, pol, vout, io, vin, vdo, tol, iq, kind, package, notes=(), mil=False):
        part = "OV%s%s" % (stem, codes[package])
        cells = dict(polarity=pol, package=package, material="Si", vout="%.2f" % vout,
                     io="%.2f" % io, vin=vin, vdo="%.1f" % vdo, tol="%.1f" % tol,
                     iq="%.1f" % iq, kind=kind,
                     price=price(rng, 0.12 + io / 6 + (3.5 if package == "TO-3" else 0)),
                     notes=" ".join(notes))
        if mil:
            cells["milsmd"] = "MIL/SMD"
        t.row(part, **cells)
        return part

    for v in FIXED_VOLTAGES:
        vin = 35 if v < 18 else 40
        for grade, tol in [("C", 4.0), ("A", 2.0)]:
            for package in ["TO-220", "D2PAK", "DPAK"]:
                part = device("78%02d%s" % (v, grade), "Pos", v, 1.5 if package != "DPAK" else 1.0,
                              vin, 2.0, tol, 5.0, "Fixed positive", package,
                              ["io:b"] + (["a"] if v in (5, 12) and grade == "C" else []))
                if package == "TO-220":
                    t.xref("78%02d" % v if grade == "C" else "78%02dA" % v, part, 0, "Yes",
                           "I" if grade == "C" else "E")
                    t.xref("LM78%02d%s" % (v, "CT" if grade == "C" else "ACT"), part, 0, "Yes", "I")
                    if v in (5, 12, 15):
                        t.xref("LM340T-%d" % v if grade == "C" else "LM340AT-%d" % v, part, 0,
                               "Yes", "FE")
                if package == "D2PAK" and grade == "C":
                    t.xref("LM78%02dCS" % v, part, 0, "Yes", "I")
                if package == "DPAK" and grade == "C":
                    t.xref("LM78M%02dCDT" % v, part, 0, "Yes", "FE", "Higher output current")
        part = device("78%02dC" % v, "Pos", v, 1.5, 35, 2.0, 4.0, 5.0, "Fixed positive", "TO-3",
                      ["c", "io:b", "d"], mil=True)
        t.xref("78%02dKC" % v, part, 0, "Yes", "I")
        for package in ["TO-92", "SOIC-8", "SOT-89"]:
            for grade, tol in [("C", 5.0), ("A", 4.0)]:
                part = device("78L%02d%s" % (v, grade), "Pos", v, 0.1, 30, 1.7, tol, 3.0,
                              "Fixed positive", package, ["a"] if package == "TO-92" and v == 5 else [])
                suffix = {"TO-92": "Z", "SOIC-8": "M", "SOT-89": "F"}[package]
                t.xref("78L%02d%s%s" % (v, grade if grade == "A" else "", suffix), part, 0, "Yes",
                       "I")
                if package == "TO-92":
                    t.xref("LM78L%02d%sCZ" % (v, "A" if grade == "A" else ""), part, 0, "Yes", "I")
        for package in ["DPAK", "TO-220"]:
            part = device("78M%02dC" % v, "Pos", v, 0.5, 35, 2.0, 4.0, 6.0, "Fixed positive", package)
            t.xref("78M%02d%s" % (v, "CDT" if package == "DPAK" else "CT"), part, 0, "Yes", "I")
    for v in NEG_VOLTAGES:
        for package in ["TO-220", "D2PAK", "DPAK"]:
            part = device("79%02dC" % v, "Neg", -v, 1.5 if package != "DPAK" else 1.0, -35, 1.1,
                          4.0, 3.0, "Fixed negative", package, ["io:b"])
            if package == "TO-220":
                t.xref("79%02d" % v, part, 0, "Yes", "I")
                t.xref("LM79%02dCT" % v, part, 0, "Yes", "I")
                if v in (5, 12, 15):
                    t.xref("LM320T-%d" % v, part, 0, "Yes", "FE")
        if v in (5, 12, 15, 8, 18):
            part = device("79L%02dA" % v, "Neg", -v, 0.1, -30, 1.7, 4.0, 3.0, "Fixed negative",
                          "TO-92")
            t.xref("79L%02dAZ" % v, part, 0, "Yes", "I")
            t.xref("LM79L%02dACZ" % v, part, 0, "Yes", "I")
    for stem, pol, vref, io, package, kind in [
            ("317", "Pos", 1.25, 1.5, "TO-220", "Adjustable positive"),
            ("317", "Pos", 1.25, 1.5, "D2PAK", "Adjustable positive"),
            ("317", "Pos", 1.25, 1.5, "TO-3", "Adjustable positive"),
            ("317L", "Pos", 1.25, 0.1, "TO-92", "Adjustable positive"),
            ("317M", "Pos", 1.25, 0.5, "DPAK", "Adjustable positive"),
            ("337", "Neg", -1.25, 1.5, "TO-220", "Adjustable negative"),
            ("337", "Neg", -1.25, 1.5, "D2PAK", "Adjustable negative"),
            ("350", "Pos", 1.25, 3.0, "TO-220", "Adjustable positive"),
            ("338", "Pos", 1.25, 5.0, "TO-3", "Adjustable positive"),
            ("338", "Pos", 1.25, 5.0, "TO-220", "Adjustable positive")]:
        part = device(stem, pol, vref, io, 40 if pol == "Pos" else -40, 2.0, 1.0, 5.0, kind,
                      package, ["io:b", "f"] if package == "TO-3" else ["a"] if stem == "317" else [],
                      mil=package == "TO-3")
        code = {"TO-220": "T", "D2PAK": "S", "TO-3": "K", "TO-92": "Z", "DPAK": "DT"}[package]
        industry = "LM%s%s" % (stem, code) if not stem.endswith(("L", "M")) else "LM%sZ" % stem \
            if package == "TO-92" else "LM%sDT" % stem
        t.xref(industry, part, 0, "Yes", "I")
        if package == "TO-220":
            t.xref("LM%s" % stem, part, 0, "Yes", "I")
    for v in [3.3, 5.0, 8.0, 10.0, 12.0]:
        for package in ["TO-220", "D2PAK"]:
            part = device("2940-%s" % ("%g" % v).replace(".", "V"), "Pos", v, 1.0, 26, 0.5, 3.0,
                          10.0, "Low dropout", package, ["e"] if v == 5.0 else [])
            t.xref("LM2940%s-%.1f" % ("T" if package == "TO-220" else "S", v), part, 0, "Yes", "I")
    for v in [1.8, 2.5, 3.3, 5.0]:
        for package in ["SOT-223", "DPAK"]:
            part = device("1117-%s" % ("%g" % v).replace(".", "V"), "Pos", v, 0.8, 15, 1.2, 1.0,
                          5.0, "Low dropout", package)
            t.xref("LM1117%s-%.1f" % ("MP" if package == "SOT-223" else "DT", v), part, 0,
                   "Yes" if package == "SOT-223" else "*", "I" if package == "SOT-223" else "FE")
    return t


def table33():
    t = Table(33, "Low-Dropout Regulators", notes=["reel", "new", "auto", "typical"])
    t.column(10, "vout", "number", ["Vout (V)", "Vout", "(V)"], chars=2, decimals=2)
    t.column(11, "io", "number", ["Io (mA)", "Io", "(mA)"])
    t.column(12, "vdo", "number", ["Dropout at Io (mV)", "Vdo", "(mV)"])
    t.column(13, "iq", "number", ["Iq (uA)", "Iq", "(uA)"])
    t.column(14, "enable", "list", ["Enable input", "Enable", ""])
    t.display = ["package", "vout", "io", "vdo", "iq", "enable", "price"]
    t.criteria = [("vout", 6), ("io", 6), ("vdo", 2), ("iq", 2), ("enable", 7), ("package", 7)]
    rng = random.Random(33)
    for io, packages, iq in [(150, ["SOT-23-5", "SC-70-5"], 1), (300, ["SOT-23-5", "DFN-6"], 40),
                             (500, ["SOT-223", "SOIC-8"], 60), (1000, ["SOT-223", "DPAK"], 120),
                             (3000, ["D2PAK", "TO-220"], 500)]:
        for v in [1.2, 1.5, 1.8, 2.5, 2.8, 3.0, 3.3, 5.0]:
            for package in packages:
                enable = "Yes" if package in ("SOT-23-5", "SC-70-5", "DFN-6", "SOIC-8") else "No"
                part = "OVLD%d-%s%s" % (io // 10, ("%.1f" % v).replace(".", "V"),
                                        {"SOT-23-5": "B", "SC-70-5": "C", "DFN-6": "N", "SOT-223": "S",
                                         "SOIC-8": "M", "DPAK": "D", "D2PAK": "D2", "TO-220": "T"}[package])
                notes = ["a"] if package in ("SOT-23-5", "SC-70-5", "DFN-6", "SOT-223") else []
                if io == 150:
                    notes.append("iq:d")
                if v == 1.2 and io == 300:
                    notes.append("b")
                t.row(part, polarity="Pos", package=package, material="Si", vout="%.2f" % v,
                      io=io, vdo=int(120 + io / 8 + rng.uniform(0, 40)), iq=iq, enable=enable,
                      price=price(rng, 0.1 + io / 4000), notes=" ".join(notes))
    return t


def table39():
    t = Table(39, "Switching Regulators", notes=["new", "heatsink", "typical"])
    t.column(10, "topology", "list", ["Topology", "Topology", ""])
    t.column(11, "vinmax", "number", ["Vin max (V)", "Vin", "max (V)"])
    t.column(12, "io", "number", ["Switch current (A)", "Isw", "(A)"], chars=1, decimals=1)
    t.column(13, "fsw", "number", ["Frequency (kHz)", "fsw", "(kHz)"])
    t.column(14, "vout", "text", ["Output voltage", "Vout", "(V)"])
    t.display = ["package", "topology", "vinmax", "io", "fsw", "vout", "price"]
    t.criteria = [("topology", 7), ("vinmax", 6), ("io", 6), ("fsw", 4), ("vout", 7)]
    rng = random.Random(39)
    n = 2570
    for topology, vins in [("Buck", [40, 60]), ("Boost", [40]), ("Buck-boost", [40]),
                           ("Inverting", [40])]:
        for vinmax in vins:
            for io, package in [(1.0, "TO-220-5"), (3.0, "TO-220-5"), (3.0, "D2PAK-5"), (5.0, "TO-220-5")]:
                for vout in ["3.3", "5", "12", "ADJ"]:
                    n += 1
                    t.row("OVSW%d" % n, package=package, material="Si", topology=topology,
                          vinmax=vinmax, io="%.1f" % io, fsw=52 if io < 3 else 150, vout=vout,
                          price=price(rng, 0.9 + io / 3),
                          notes="io:b" if io >= 3 else ("c" if vout == "ADJ" else ""))
    return t


OPAMPS = [  # industry base, amps, Vos mV, Ib nA, GBW, SR, Icc mA, Vs max, input
    ("741", 1, 6.0, 500, 1.0, 0.5, 2.8, 36, "Bipolar"), ("1458", 2, 6.0, 500, 1.0, 0.5, 5.6, 36, "Bipolar"),
    ("358", 2, 7.0, 250, 1.0, 0.3, 1.2, 32, "Bipolar"), ("324", 4, 7.0, 250, 1.0, 0.3, 3.0, 32, "Bipolar"),
    ("2904", 2, 7.0, 250, 1.0, 0.3, 1.2, 26, "Bipolar"), ("2902", 4, 7.0, 250, 1.0, 0.3, 3.0, 26, "Bipolar"),
    ("301A", 1, 7.5, 250, 1.0, 0.5, 3.0, 36, "Bipolar"), ("307", 1, 7.5, 250, 1.0, 0.5, 3.0, 36, "Bipolar"),
    ("308", 1, 7.5, 7, 0.3, 0.15, 0.8, 36, "Bipolar"), ("318", 1, 10.0, 500, 15.0, 70, 10.0, 40, "Bipolar"),
    ("833", 2, 5.0, 1000, 15.0, 7, 8.0, 36, "Bipolar"), ("5532", 2, 4.0, 800, 10.0, 9, 16.0, 44, "Bipolar"),
    ("5534", 1, 4.0, 800, 10.0, 13, 8.0, 44, "Bipolar"), ("4558", 2, 6.0, 500, 3.0, 1.0, 5.6, 36, "Bipolar"),
    ("4560", 2, 6.0, 500, 10.0, 4.0, 7.0, 36, "Bipolar"), ("071", 1, 10.0, 0.2, 3.0, 13, 2.5, 36, "JFET"),
    ("072", 2, 10.0, 0.2, 3.0, 13, 5.0, 36, "JFET"), ("074", 4, 10.0, 0.2, 3.0, 13, 10.0, 36, "JFET"),
    ("081", 1, 15.0, 0.4, 3.0, 13, 2.8, 36, "JFET"), ("082", 2, 15.0, 0.4, 3.0, 13, 5.6, 36, "JFET"),
    ("084", 4, 15.0, 0.4, 3.0, 13, 11.2, 36, "JFET"), ("351", 1, 10.0, 0.2, 4.0, 13, 2.5, 36, "JFET"),
    ("353", 2, 10.0, 0.2, 4.0, 13, 5.0, 36, "JFET"), ("347", 4, 10.0, 0.2, 4.0, 13, 10.0, 36, "JFET"),
    ("3140", 1, 15.0, 0.05, 4.5, 9, 4.0, 36, "CMOS"), ("07", 1, 0.075, 3, 0.6, 0.3, 4.0, 44, "Bipolar"),
    ("27", 1, 0.03, 40, 8.0, 2.8, 3.0, 44, "Bipolar"), ("37", 1, 0.03, 40, 63.0, 17, 3.0, 44, "Bipolar"),
    ("6001", 1, 6.0, 0.001, 1.0, 0.6, 0.15, 6, "CMOS"), ("6002", 2, 6.0, 0.001, 1.0, 0.6, 0.3, 6, "CMOS"),
    ("6004", 4, 6.0, 0.001, 1.0, 0.6, 0.6, 6, "CMOS"),
]


def opamp_industry(base):
    if base in ("071", "072", "074", "081", "082", "084"):
        return "TL" + base
    if base in ("351", "353", "347"):
        return "LF" + base
    if base in ("5532", "5534"):
        return "NE" + base
    if base in ("07", "27", "37"):
        return "OP" + base
    if base == "3140":
        return "CA3140"
    if base in ("4558", "4560"):
        return "RC" + base
    if base.startswith("600"):
        return "MCP" + base
    if base == "1458":
        return "MC1458"
    return "LM" + base


def table47():
    t = Table(47, "Operational Amplifiers",
              notes=["preferred", "reel", "hermetic", "nnd", "typical", "leadfree"], crossrefs=True)
    t.column(10, "amps", "number", ["Amplifiers per package", "Amps", ""])
    t.column(11, "vos", "number", ["Vos max (mV)", "Vos", "(mV)"], chars=2, decimals=3)
    t.column(12, "ib", "number", ["Ib max (nA)", "Ib", "(nA)"], chars=4, decimals=3)
    t.column(13, "gbw", "number", ["GBW (MHz)", "GBW", "(MHz)"], chars=2, decimals=1)
    t.column(14, "sr", "number", ["Slew rate (V/us)", "SR", "(V/us)"], chars=2, decimals=1)
    t.column(15, "icc", "number", ["Icc (mA)", "Icc", "(mA)"], chars=2, decimals=2)
    t.column(16, "vs", "number", ["Vs max (V)", "Vs", "max (V)"])
    t.column(17, "input", "list", ["Input stage", "Input", ""])
    t.display = ["package", "amps", "vos", "ib", "gbw", "sr", "icc", "vs", "input", "price",
                 "milsmd"]
    t.criteria = [("amps", 7), ("input", 5), ("vos", 2), ("ib", 2), ("gbw", 6), ("sr", 6),
                  ("icc", 0), ("vs", 4), ("package", 7), ("price", 2)]
    rng = random.Random(47)
    pin_count = {1: 8, 2: 8, 4: 14}
    for base, amps, vos, ib, gbw, sr, icc, vs, inp in OPAMPS:
        industry = opamp_industry(base)
        for suffix, package in [("N", "DIP-%d" % pin_count[amps]), ("D", "SOIC-%d" % pin_count[amps]),
                                ("J", "CDIP-%d" % pin_count[amps])]:
            if suffix == "J" and (inp == "CMOS" or base in ("2904", "2902", "4558", "4560")):
                continue
            part = "OV%s%s" % (base, suffix)
            notes = []
            if suffix == "D":
                notes.append("b")
            if suffix == "J":
                notes.append("c")
            if base in ("358", "324", "072", "5532"):
                notes.append("a")
            if base in ("301A", "307", "308", "1458"):
                notes.append("d")
            if inp == "CMOS":
                notes.append("ib:e")
            cells = dict(package=package, material="Si", amps=amps, vos="%.3f" % vos,
                         ib="%.3f" % ib, gbw="%.1f" % gbw, sr="%.1f" % sr, icc="%.2f" % icc,
                         vs=vs, input=inp,
                         price=price(rng, 0.08 * amps + (2.5 if suffix == "J" else 0) +
                                     (1.2 if vos < 0.1 else 0)), notes=" ".join(notes))
            if suffix == "J":
                cells["milsmd"] = rng.choice(["MIL", "MIL/SMD"])
            t.row(part, **cells)
            if suffix == "J":
                t.xref(industry + "J", part, 0, "Yes", "I")
                if industry.startswith("LM"):
                    t.xref(industry + "AJ", part, 0, "Yes", "E", "Tighter offset")
            else:
                t.xref(industry + suffix, part, 0, "Yes", "I")
                if industry.startswith("TL"):  # the commercial grade letter
                    t.xref(industry + "C" + suffix, part, 0, "Yes", "I")
                if suffix == "N":
                    t.xref(industry, part, 0, "Yes", "I")
    t.xref("LM747N", "OV741N", 2, "No", "FE", "Two single amplifiers")
    return t


def table45():
    t = Table(45, "Precision and Low-Power Op Amps", notes=["new", "reel", "typical", "samples"])
    t.column(10, "amps", "number", ["Amplifiers per package", "Amps", ""])
    t.column(11, "vos", "number", ["Vos max (uV)", "Vos", "(uV)"])
    t.column(12, "drift", "number", ["Drift (uV/C)", "Drift", "(uV/C)"], chars=1, decimals=2)
    t.column(13, "iq", "number", ["Iq per amp (uA)", "Iq", "(uA)"])
    t.column(14, "gbw", "number", ["GBW (MHz)", "GBW", "(MHz)"], chars=2, decimals=2)
    t.column(15, "rail", "list", ["Rail-to-rail", "RRIO", ""])
    t.column(16, "vsmin", "number", ["Vs min (V)", "Vs", "min (V)"], chars=1, decimals=1)
    t.display = ["package", "amps", "vos", "drift", "iq", "gbw", "rail", "vsmin", "price"]
    t.criteria = [("vos", 2), ("iq", 2), ("gbw", 6), ("rail", 7), ("vsmin", 0), ("amps", 7),
                  ("package", 7)]
    rng = random.Random(45)
    n = 8000
    for vos, drift, iq, gbw in [(25, 0.2, 400, 1.5), (50, 0.5, 250, 1.0), (100, 1.0, 40, 0.5),
                                (250, 2.0, 10, 0.2), (500, 3.0, 1, 0.01), (1000, 5.0, 600, 10.0),
                                (150, 0.8, 1200, 20.0), (10, 0.05, 800, 2.0)]:
        n += 10
        for amps in (1, 2, 4):
            for package in (["SOT-23-5", "SOIC-8", "MSOP-8"] if amps == 1 else
                            ["SOIC-8", "MSOP-8"] if amps == 2 else ["SOIC-14", "TSSOP-14"]):
                for rail in (["Output", "Input and output"] if iq < 1000 else ["Output"]):
                    part = "OVOP%d%d%s%s" % (n, amps, {"SOT-23-5": "B", "SOIC-8": "M", "MSOP-8": "U",
                                                       "SOIC-14": "M", "TSSOP-14": "T"}[package],
                                              "R" if rail == "Input and output" else "")
                    notes = ["b"] if package in ("SOT-23-5", "MSOP-8", "TSSOP-14") else []
                    if vos <= 25:
                        notes.append("drift:c")
                    if gbw >= 20:
                        notes.append("a")
                    if vos == 10 and amps == 4:
                        notes.append("d")
                    t.row(part, package=package, material="Si", amps=amps, vos=vos,
                          drift="%.2f" % drift, iq=iq, gbw="%.2f" % gbw, rail=rail,
                          vsmin="%.1f" % (1.8 if iq < 50 else 2.7),
                          price=price(rng, 0.3 + amps * 0.15 + 20 / (vos + 10)),
                          notes=" ".join(notes))
    return t


LOGIC_FUNCTIONS = [  # number, description, pins
    ("00", "Quad 2-input NAND", 14), ("02", "Quad 2-input NOR", 14), ("04", "Hex inverter", 14),
    ("08", "Quad 2-input AND", 14), ("10", "Triple 3-input NAND", 14), ("11", "Triple 3-input AND", 14),
    ("14", "Hex Schmitt inverter", 14), ("20", "Dual 4-input NAND", 14), ("27", "Triple 3-input NOR", 14),
    ("30", "8-input NAND", 14), ("32", "Quad 2-input OR", 14), ("74", "Dual D flip-flop", 14),
    ("86", "Quad 2-input XOR", 14), ("112", "Dual JK flip-flop", 16), ("123", "Dual monostable", 16),
    ("125", "Quad 3-state buffer", 14), ("132", "Quad Schmitt NAND", 14), ("138", "3-to-8 decoder", 16),
    ("139", "Dual 2-to-4 decoder", 16), ("151", "8-input multiplexer", 16),
    ("153", "Dual 4-input mux", 16), ("157", "Quad 2-input mux", 16), ("161", "4-bit counter", 16),
    ("163", "4-bit sync counter", 16), ("164", "8-bit shift register", 14),
    ("165", "8-bit parallel-in shift", 16), ("174", "Hex D flip-flop", 16),
    ("175", "Quad D flip-flop", 16), ("191", "Up/down counter", 16), ("193", "Dual-clock counter", 16),
    ("240", "Octal inverting buffer", 20), ("244", "Octal buffer", 20), ("245", "Octal transceiver", 20),
    ("257", "Quad 3-state mux", 16), ("273", "Octal D flip-flop", 20), ("283", "4-bit adder", 16),
    ("374", "Octal D flip-flop", 20), ("373", "Octal latch", 20), ("390", "Dual decade counter", 16),
    ("393", "Dual 4-bit counter", 14), ("541", "Octal buffer", 20), ("573", "Octal latch", 20),
    ("574", "Octal D flip-flop", 20), ("595", "8-bit shift register", 16), ("4040", "12-bit counter", 16),
    ("4046", "Phase-locked loop", 16), ("4051", "8-channel analog mux", 16),
    ("4060", "14-bit counter/oscillator", 16), ("4066", "Quad analog switch", 14),
]
LOGIC_FAMILIES = [  # family, tpd ns, Icc uA (14 pins), supply, output mA
    ("LS", 10, 4000, "5 V", 8), ("ALS", 7, 2500, "5 V", 8), ("F", 3, 8000, "5 V", 20),
    ("HC", 9, 2, "2 to 6 V", 4), ("HCT", 12, 2, "5 V", 4),
]
HC_ONLY = {"4040", "4046", "4051", "4060", "4066", "595"}


def table50():
    t = Table(50, "Standard Logic, 74 Series",
              notes=["preferred", "reel", "hermetic", "nnd", "typical"], crossrefs=True)
    t.column(10, "family", "text", ["Logic family", "Family", ""])
    t.column(11, "function", "text", ["Function", "Function", ""])
    t.column(12, "tpd", "number", ["tpd (ns)", "tpd", "(ns)"])
    t.column(13, "icc", "number", ["Icc max (mA)", "Icc", "(mA)"], chars=2, decimals=3)
    t.column(14, "supply", "list", ["Supply", "Supply", ""])
    t.column(15, "drive", "number", ["Output drive (mA)", "Iol", "(mA)"])
    t.display = ["family", "function", "package", "tpd", "icc", "supply", "drive", "price",
                 "milsmd"]
    t.criteria = [("family", 7), ("function", 7), ("tpd", 2), ("icc", 0), ("supply", 7),
                  ("drive", 6), ("package", 7)]
    rng = random.Random(50)
    for number, description, pins in LOGIC_FUNCTIONS:
        for family, tpd, icc, supply, drive in LOGIC_FAMILIES:
            if number in HC_ONLY and family not in ("HC", "HCT"):
                continue
            if family == "ALS" and int(number) > 1000:
                continue
            for suffix, package in [("N", "DIP-%d" % pins), ("D", "SOIC-%d" % pins)]:
                part = "OV74%s%s%s" % (family, number, suffix)
                notes = []
                if suffix == "D":
                    notes.append("b")
                if family == "LS" and number in ("00", "04", "74", "138", "244", "245"):
                    notes.append("a")
                if family == "ALS":
                    notes.append("d")
                cells = dict(package=package, material="Si", family="74" + family,
                             function=description,
                             tpd=tpd + (8 if pins > 14 else 0) + rng.choice([0, 1, 2]),
                             icc="%.3f" % (icc * (4 if pins == 20 else 1) / 1000.0),
                             supply=supply, drive=drive,
                             price=price(rng, 0.08 + pins / 200 + (0.1 if family == "F" else 0)),
                             notes=" ".join(notes))
                t.row(part, **cells)
                if suffix == "N":
                    t.xref("74%s%s" % (family, number), part, 0, "Yes", "I")
                else:
                    t.xref("74%s%sD" % (family, number), part, 0, "Yes", "I")
            if family in ("LS", "HC") and int(number) < 1000:
                mil = "OV54%s%sJ" % (family, number)
                t.row(mil, package="CDIP-%d" % pins, material="Si", family="54" + family,
                      function=description, tpd=tpd + 3, icc="%.3f" % (icc / 1000.0),
                      supply=supply, drive=drive,
                      milsmd="MIL/SMD", price=price(rng, 1.8), notes="c")
                t.xref("54%s%sJ" % (family, number), mil, 0, "Yes", "I")
    for number in ("00", "04", "74", "138", "244", "245"):
        t.xref("74S%s" % number, "OV74F%sN" % number, 0, "Yes", "E", "Lower power")
        t.xref("74AS%s" % number, "OV74F%sN" % number, 0, "Yes", "FE")
    for wide, narrow in [("16244", "244"), ("16245", "245"), ("16373", "373"), ("16374", "374"),
                         ("16240", "240"), ("16541", "541")]:
        t.xref("74ABT%s" % wide, "OV74F%sD" % narrow, 2, "No", "FE",
               "16-bit part: two 8-bit devices")
    for triple in ("10", "11", "27"):
        t.xref("74AC%s" % triple, "OV74HC%sN" % triple, 0, "Yes", "FE", "Slower, check timing")
    return t


def logic_table(number, name, families, prefix, packages, notes, seed):
    t = Table(number, name, notes=notes)
    t.column(10, "family", "text", ["Logic family", "Family", ""])
    t.column(11, "function", "text", ["Function", "Function", ""])
    t.column(12, "tpd", "number", ["tpd (ns)", "tpd", "(ns)"], chars=2, decimals=1)
    t.column(13, "vcc", "text", ["Supply range (V)", "Vcc", "(V)"])
    t.column(14, "drive", "number", ["Output drive (mA)", "Iol", "(mA)"])
    t.column(15, "tolerant", "list", ["5 V tolerant inputs", "5V tol", ""])
    t.display = ["family", "function", "package", "tpd", "vcc", "drive", "tolerant", "price"]
    t.criteria = [("family", 7), ("function", 7), ("tpd", 2), ("drive", 6), ("tolerant", 7),
                  ("package", 7)]
    rng = random.Random(seed)
    for num, description, pins in LOGIC_FUNCTIONS:
        if num in HC_ONLY:
            continue
        for family, tpd, vcc, drive, tolerant in families:
            for suffix, package in packages(pins):
                part = "%s%s%s%s" % (prefix, family, num, suffix)
                t.row(part, package=package, material="Si", family="74" + family,
                      function=description, tpd="%.1f" % (tpd + (1.5 if pins > 14 else 0)),
                      vcc=vcc, drive=drive, tolerant=tolerant,
                      price=price(rng, 0.1 + pins / 180),
                      notes="b" if suffix in ("T", "S") else ("a" if num in ("00", "04", "245") else ""))
    return t


def table46():
    return logic_table(46, "Advanced CMOS Logic (AC/ACT)",
                       [("AC", 5.0, "2.0 to 6.0", 24, "No"), ("ACT", 6.0, "4.5 to 5.5", 24, "No")],
                       "OV74", lambda pins: [("D", "SOIC-%d" % pins), ("T", "TSSOP-%d" % pins)],
                       ["preferred", "reel"], 46)


def table48():
    t = logic_table(48, "Low-Voltage Logic (LV/LVC)",
                    [("LV", 9.0, "2.0 to 5.5", 8, "Yes"), ("LVC", 4.0, "1.65 to 3.6", 24, "Yes")],
                    "OV74", lambda pins: [("T", "TSSOP-%d" % pins)] if pins > 14
                    else [("D", "SOIC-%d" % pins), ("T", "TSSOP-%d" % pins)],
                    ["preferred", "reel", "new"], 48)
    rng = random.Random(480)
    for num, description in [("00", "Single 2-input NAND"), ("02", "Single 2-input NOR"),
                             ("04", "Single inverter"), ("08", "Single 2-input AND"),
                             ("14", "Single Schmitt inverter"), ("17", "Single Schmitt buffer"),
                             ("32", "Single 2-input OR"), ("86", "Single 2-input XOR"),
                             ("125", "Single 3-state buffer"), ("74", "Single D flip-flop"),
                             ("10", "Single 3-input NAND"), ("27", "Single 3-input NOR")]:
        t.row("OV74LVC1G%s" % num, package="SOT-353", material="Si", family="74LVC1G",
              function=description, tpd="%.1f" % 3.5, vcc="1.65 to 5.5", drive=32,
              tolerant="Yes", price=price(rng, 0.07), notes="b c")
    return t


def table51():
    t = Table(51, "Comparators", notes=["preferred", "reel", "hermetic", "typical"])
    t.column(10, "count", "number", ["Comparators per package", "Comps", ""])
    t.column(11, "tresp", "number", ["Response time (ns)", "tresp", "(ns)"])
    t.column(12, "vos", "number", ["Vos max (mV)", "Vos", "(mV)"], chars=2, decimals=1)
    t.column(13, "output", "list", ["Output", "Output", ""])
    t.column(14, "icc", "number", ["Icc (mA)", "Icc", "(mA)"], chars=2, decimals=2)
    t.display = ["package", "count", "tresp", "vos", "output", "icc", "price", "milsmd"]
    t.criteria = [("count", 7), ("tresp", 2), ("output", 7), ("icc", 0), ("package", 7)]
    rng = random.Random(51)
    for base, count, tresp, vos, output, icc in [
            ("311", 1, 200, 7.5, "Open collector", 6.0), ("393", 2, 1300, 5.0, "Open collector", 0.8),
            ("339", 4, 1300, 5.0, "Open collector", 1.4), ("2903", 2, 1500, 7.0, "Open collector", 0.8),
            ("2901", 4, 1500, 7.0, "Open collector", 1.4), ("306", 1, 40, 5.0, "TTL", 6.8),
            ("319", 2, 80, 8.0, "Open collector", 12.5), ("360", 1, 14, 5.0, "Complementary TTL", 24.0),
            ("3302", 4, 1300, 20.0, "Open collector", 2.0), ("7211", 1, 4000, 5.0, "Open drain", 0.01),
            ("7221", 1, 4000, 5.0, "Push-pull", 0.01), ("331", 1, 700, 7.0, "Open collector", 0.1),
            ("9141", 1, 7, 3.0, "Complementary ECL", 30.0), ("6503", 1, 55, 6.0, "Push-pull", 0.03)]:
        for suffix, package in [("N", "DIP-8" if count < 4 else "DIP-14"),
                                ("D", "SOIC-8" if count < 4 else "SOIC-14"),
                                ("B", "SOT-23-5" if count == 1 else "MSOP-8" if count == 2 else "TSSOP-14"),
                                ("J", "CDIP-8" if count < 4 else "CDIP-14")]:
            if suffix == "J" and base not in ("311", "339", "393", "319"):
                continue
            cells = dict(package=package, material="Si", count=count, tresp=tresp,
                         vos="%.1f" % vos, output=output, icc="%.2f" % icc,
                         price=price(rng, 0.1 + count * 0.05 + (2 if suffix == "J" else 0) +
                                     (1.5 if tresp < 20 else 0)),
                         notes=" ".join((["b"] if suffix in ("D", "B") else []) +
                                        (["c"] if suffix == "J" else []) +
                                        (["a"] if base in ("393", "339") else [])))
            if suffix == "J":
                cells["milsmd"] = "MIL/SMD"
            t.row("OVCP%s%s" % (base, suffix), **cells)
    return t


def table52():
    t = Table(52, "Timers and Interface Circuits",
              notes=["preferred", "reel", "hermetic", "typical"], crossrefs=True)
    t.column(10, "function", "text", ["Function", "Function", ""])
    t.column(11, "channels", "number", ["Channels", "Chan", ""])
    t.column(12, "vs", "text", ["Supply (V)", "Supply", "(V)"])
    t.column(13, "speed", "text", ["Speed", "Speed", ""])
    t.column(14, "icc", "number", ["Icc max (mA)", "Icc", "(mA)"], chars=2, decimals=2)
    t.display = ["function", "package", "channels", "vs", "speed", "icc", "price", "milsmd"]
    t.criteria = [("function", 7), ("channels", 6), ("package", 7), ("icc", 0)]
    rng = random.Random(52)
    devices = [  # stem, industry names, function, channels, supply, speed, icc, packages
        ("555", ["NE555", "LM555", "SA555"], "Timer, bipolar", 1, "4.5 to 16", "500 kHz", 15.0),
        ("556", ["NE556", "LM556"], "Timer, bipolar", 2, "4.5 to 16", "500 kHz", 30.0),
        ("7555", ["ICM7555", "TLC555", "LMC555"], "Timer, CMOS", 1, "2 to 18", "1 MHz", 0.3),
        ("7556", ["ICM7556", "TLC556"], "Timer, CMOS", 2, "2 to 18", "1 MHz", 0.6),
        ("2003", ["ULN2003A", "ULQ2003A"], "Darlington array", 7, "50 max", "1 us", 0.0),
        ("2803", ["ULN2803A"], "Darlington array", 8, "50 max", "1 us", 0.0),
        ("1488", ["MC1488", "SN75188"], "RS-232 driver", 4, "+-9 to +-15", "120 kbit/s", 25.0),
        ("1489", ["MC1489", "SN75189"], "RS-232 receiver", 4, "5", "120 kbit/s", 26.0),
        ("75176", ["SN75176B", "DS75176"], "RS-485 transceiver", 1, "5", "10 Mbit/s", 70.0),
        ("26LS31", ["AM26LS31", "DS26LS31"], "RS-422 driver", 4, "5", "10 Mbit/s", 80.0),
        ("26LS32", ["AM26LS32", "DS26LS32"], "RS-422 receiver", 4, "5", "10 Mbit/s", 70.0),
        ("3486", ["MC3486"], "RS-422 receiver", 4, "5", "10 Mbit/s", 85.0),
        ("3487", ["MC3487"], "RS-422 driver", 4, "5", "10 Mbit/s", 85.0),
    ]
    for stem, names, function, channels, vs, speed, icc in devices:
        pins = 16 if channels > 2 else 8 if channels == 1 else 14
        if stem in ("2003",):
            pins = 16
        if stem == "2803":
            pins = 18
        for suffix, package in [("N", "DIP-%d" % pins), ("D", "SOIC-%d" % pins)] + (
                [("J", "CDIP-%d" % pins)] if stem in ("555", "556", "26LS31", "26LS32") else []):
            part = "OV%s%s" % (stem, suffix)
            cells = dict(package=package, material="Si", function=function, channels=channels,
                         vs=vs, speed=speed, icc="%.2f" % icc,
                         price=price(rng, 0.15 + channels * 0.05 + (2.2 if suffix == "J" else 0)),
                         notes=" ".join((["a"] if stem in ("555", "2003") else []) +
                                        (["b"] if suffix == "D" else []) +
                                        (["c"] if suffix == "J" else []) +
                                        (["icc:d"] if icc == 0 else [])))
            if suffix == "J":
                cells["milsmd"] = "MIL/SMD"
            t.row(part, **cells)
            for i, name in enumerate(names):
                if suffix == "J":
                    if i == 0 and name.startswith("NE"):
                        t.xref("SE" + name[2:] + "J", part, 0, "Yes", "I")
                    continue
                t.xref(name + suffix, part, 0, "Yes", "I" if i == 0 else "FE")
                if suffix == "N":
                    t.xref(name, part, 0, "Yes", "I" if i == 0 else "FE")
    t.xref("NE558N", "OV556N", 2, "No", "FE", "Quad timer: two dual timers")
    t.xref("XR2240", "OV555N", 0, "No", "FE", "Add an external counter")
    return t


def table54():
    t = Table(54, "Motor and Relay Drivers", notes=["heatsink", "new", "reel"])
    t.column(10, "channels", "number", ["Channels", "Chan", ""])
    t.column(11, "vout", "number", ["Output voltage max (V)", "Vout", "max (V)"])
    t.column(12, "iout", "number", ["Output current (A)", "Iout", "(A)"], chars=1, decimals=2)
    t.column(13, "kind", "list", ["Driver type", "Type", ""])
    t.display = ["package", "channels", "vout", "iout", "kind", "price"]
    t.criteria = [("kind", 7), ("iout", 6), ("vout", 6)]
    rng = random.Random(54)
    for part, package, channels, vout, iout, kind in [
            ("OVMD293N", "DIP-16", 4, 36, 1.0, "Half bridge"),
            ("OVMD293D", "SOIC-20", 4, 36, 1.0, "Half bridge"),
            ("OVMD298M", "MULTIWATT-15", 2, 46, 2.0, "Full bridge"),
            ("OVMD2003N", "DIP-16", 7, 50, 0.5, "Low-side Darlington"),
            ("OVMD2803N", "DIP-18", 8, 50, 0.5, "Low-side Darlington"),
            ("OVMD8D", "SOIC-8", 2, 40, 0.7, "Low-side MOSFET"),
            ("OVMD6H", "SOIC-16", 6, 40, 1.5, "Three-phase gate driver"),
            ("OVMD1S", "SOT-223", 1, 60, 1.2, "High-side switch"),
            ("OVMD4S", "SOIC-20", 4, 60, 0.5, "High-side switch"),
            ("OVMD3967", "SOIC-24", 2, 30, 0.75, "Stepper, microstepping"),
            ("OVMD4988", "QFN-28", 2, 35, 2.0, "Stepper, microstepping"),
            ("OVMD12R", "DIP-8", 1, 30, 0.3, "Relay driver with clamp")]:
        t.row(part, package=package, material="Si", channels=channels, vout=vout,
              iout="%.2f" % iout, kind=kind, price=price(rng, 0.5 + iout),
              notes="iout:a" if iout >= 1.5 else ("b" if "Stepper" in kind else ""))
    return t
