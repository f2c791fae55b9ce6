"""Rectifiers, Zener and suppressor diodes, small-signal diodes: tables 18 to 34."""

import random

from model import Table

E24 = [1.0, 1.1, 1.2, 1.3, 1.5, 1.6, 1.8, 2.0, 2.2, 2.4, 2.7, 3.0, 3.3, 3.6, 3.9, 4.3, 4.7,
       5.1, 5.6, 6.2, 6.8, 7.5, 8.2, 9.1]


def price(rng, base):
    return "%.2f" % (base * rng.uniform(0.85, 1.25))


def e24(low, high):
    values = []
    for decade in (1, 10, 100):
        for v in E24:
            x = round(v * decade, 1)
            if low <= x <= high:
                values.append(x)
    return values


def volt_code(v):
    """5.1 -> 5V1, 12 -> 12V, 200 -> 200V (the usual Zener voltage code)."""
    whole = int(v)
    tenth = int(round((v - whole) * 10))
    return "%dV%d" % (whole, tenth) if tenth else "%dV" % whole


RECTIFIERS = [  # industry series: (prefix, first number, voltages, If(av), Ifsm, trr ns, package)
    ("1N", 4001, [50, 100, 200, 400, 600, 800, 1000], 1.0, 30, 0, "DO-41"),
    ("1N", 5391, [50, 100, 200, 300, 400, 500, 600, 800, 1000], 1.5, 50, 0, "DO-15"),
    ("1N", 5400, [50, 100, 200, 300, 400, 500, 600, 800, 1000], 3.0, 200, 0, "DO-201"),
    ("1N", 4933, [50, 100, 200, 400, 600], 1.0, 30, 200, "DO-41"),
    ("1N", 4942, [200, 400, 600, 800, 1000], 1.0, 25, 150, "DO-41"),
    ("UF", 4001, [50, 100, 200, 400, 600, 800, 1000], 1.0, 30, 50, "DO-41"),
    ("FR", 101, [50, 100, 200, 400, 600, 800, 1000], 1.0, 30, 150, "DO-41"),
    ("FR", 301, [50, 100, 200, 400, 600, 800, 1000], 3.0, 125, 150, "DO-201"),
    ("RL", 201, [50, 100, 200, 400, 600, 800, 1000], 2.0, 70, 0, "DO-15"),
    ("1N", 1183, [50, 100, 150, 200, 300, 400, 500, 600], 40.0, 800, 0, "DO-5"),
    ("1N", 3491, [50, 100, 200, 300, 400], 25.0, 300, 0, "DO-21"),
]


def table20():
    t = Table(20, "General-Purpose and Fast Rectifiers",
              notes=["preferred", "reel", "nnd", "heatsink", "leadfree", "auto"], crossrefs=True)
    t.column(10, "vrrm", "number", ["Vrrm (V)", "Vrrm", "(V)"])
    t.column(11, "io", "number", ["If(av) (A)", "If(av)", "(A)"], chars=2, decimals=1)
    t.column(12, "ifsm", "number", ["Ifsm (A)", "Ifsm", "(A)"])
    t.column(13, "vf", "number", ["Vf (V)", "Vf", "(V)"], chars=1, decimals=2)
    t.column(14, "trr", "number", ["trr (ns)", "trr", "(ns)"])
    t.column(15, "recovery", "list", ["Recovery", "Recovery", ""])
    t.display = ["package", "vrrm", "io", "ifsm", "vf", "trr", "recovery", "price", "milsmd"]
    t.criteria = [("recovery", 7), ("vrrm", 6), ("io", 6), ("ifsm", 4), ("trr", 2),
                  ("package", 7), ("price", 0)]
    rng = random.Random(20)
    for prefix, first, voltages, io, ifsm, trr, package in RECTIFIERS:
        for i, v in enumerate(voltages):
            industry = "%s%d" % (prefix, first + i)
            stem = {"1N": "OVR", "UF": "OVU", "FR": "OVF", "RL": "OVL"}[prefix]
            part = "%s%d" % (stem, first + i)
            recovery = ("Standard" if trr == 0 else "Ultrafast" if trr <= 75 else "Fast")
            notes = []
            if package in ("DO-41", "DO-15"):
                notes.append("b")
            if industry in ("1N4001", "1N4004", "1N4007", "1N5408", "UF4007"):
                notes.append("a")
            if package in ("DO-5", "DO-21"):
                notes.append("io:d")
            if prefix == "1N" and first == 4942:
                notes.append("c")
            cells = dict(package=package, material="Si", vrrm=v, io="%.1f" % io, ifsm=ifsm,
                         vf="%.2f" % (1.0 if trr == 0 else 1.3 if trr > 75 else 1.7),
                         trr=trr if trr else "", recovery=recovery,
                         price=price(rng, 0.02 + io / 40 + v / 40000 + (0.8 if io > 20 else 0)),
                         notes=" ".join(notes))
            if package in ("DO-5", "DO-21") or (prefix == "1N" and first == 5391 and v >= 600):
                cells["milsmd"] = "MIL"
            t.row(part, **cells)
            t.xref(industry, part, 0, "Yes", "I")
            if prefix == "1N" and first in (4001, 5400):
                smd = dict(cells, package="SMA" if first == 4001 else "SMC")
                smd["notes"] = "b"
                t.row(part + "S", **smd)
                letter = {50: "A", 100: "B", 200: "D", 400: "G", 600: "J", 800: "K",
                          1000: "M"}.get(v)
                if letter:
                    t.xref(("S1%s" if first == 4001 else "S3%s") % letter, part + "S", 0,
                           "Yes", "I")
            if prefix == "1N" and first == 4001:
                t.xref("1N%dGP" % (first + i), part, 0, "Yes", "E", "Glass passivated")
                t.xref("RL10%d" % (i + 1), part, 0, "No", "FE", "Larger body")
    for industry, v, io in [("BY255", 1300, 3.0), ("BY133", 1300, 1.0), ("BY127", 1250, 1.0),
                            ("BYV27-200", 200, 2.0), ("BYV27-600", 600, 2.0), ("BA157", 400, 1.0),
                            ("BA159", 1000, 1.0)]:
        stem = industry.replace("-", "")
        part = "OV" + stem
        trr = 25 if industry.startswith("BYV") else (300 if industry.startswith("BA") else 0)
        t.row(part, package="DO-41" if io < 2 else "DO-201", material="Si", vrrm=v,
              io="%.1f" % io, ifsm=50, vf="%.2f" % 1.1, trr=trr or "",
              recovery="Standard" if not trr else ("Ultrafast" if trr < 75 else "Fast"),
              price=price(rng, 0.06))
        t.xref(industry, part, 0, "Yes", "I")
    t.xref("1N4001S2", "OVR4001", 2, "No", "FE", "Series pair for 2000 V")
    t.xref("1N5408D", "OVR5408", 2, "No", "FE", "Two in parallel for 6 A")
    t.xref("1N4007T3", "OVR4007", 3, "No", "FE", "Three in series for 3000 V")
    return t


def table18():
    t = Table(18, "Schottky Power Rectifiers", notes=["reel", "preferred", "heatsink", "new"])
    t.column(10, "vrrm", "number", ["Vrrm (V)", "Vrrm", "(V)"])
    t.column(11, "io", "number", ["If(av) (A)", "If(av)", "(A)"], chars=2, decimals=1)
    t.column(12, "vf", "number", ["Vf at If (V)", "Vf", "(V)"], chars=1, decimals=3)
    t.column(13, "ir", "number", ["Ir at 25 C (mA)", "Ir", "(mA)"], chars=2, decimals=2)
    t.column(14, "config", "list", ["Configuration", "Config", ""])
    t.display = ["package", "vrrm", "io", "vf", "ir", "config", "price"]
    t.criteria = [("vrrm", 6), ("io", 6), ("vf", 2), ("config", 7), ("package", 7)]
    rng = random.Random(18)
    for io, packages in [(1.0, ["DO-41", "SMA"]), (2.0, ["SMB"]), (3.0, ["DO-201", "SMC"]),
                         (5.0, ["DO-201"]), (10.0, ["TO-220", "DPAK"]), (20.0, ["TO-220"]),
                         (30.0, ["TO-247"])]:
        for vrrm in [20, 30, 40, 45, 60, 100, 150, 200]:
            for package in packages:
                config = "Dual, common cathode" if io >= 10 else "Single"
                part = "OVSR%02d%03d%s" % (int(io), vrrm, {"DO-41": "", "SMA": "A", "SMB": "B",
                                                            "DO-201": "", "SMC": "C", "TO-220": "T",
                                                            "DPAK": "D", "TO-247": "W"}[package])
                notes = []
                if package in ("SMA", "SMB", "SMC", "DPAK"):
                    notes.append("a")
                if vrrm in (40, 45) and io in (1.0, 3.0):
                    notes.append("b")
                if io >= 10:
                    notes.append("io:c")
                if vrrm in (150, 200):
                    notes.append("d")
                t.row(part, package=package, material="Si", vrrm=vrrm, io="%.1f" % io,
                      vf="%.3f" % (0.45 + vrrm / 400 + rng.uniform(0, 0.05)),
                      ir="%.2f" % (0.5 / (1 + vrrm / 40) * (1 + io / 5)), config=config,
                      price=price(rng, 0.04 + io / 30), notes=" ".join(notes))
    return t


def table19():
    t = Table(19, "Ultrafast Rectifiers", notes=["reel", "heatsink", "auto", "pulse"])
    t.column(10, "vrrm", "number", ["Vrrm (V)", "Vrrm", "(V)"])
    t.column(11, "io", "number", ["If(av) (A)", "If(av)", "(A)"], chars=2, decimals=1)
    t.column(12, "trr", "number", ["trr (ns)", "trr", "(ns)"])
    t.column(13, "vf", "number", ["Vf (V)", "Vf", "(V)"], chars=1, decimals=2)
    t.display = ["package", "vrrm", "io", "trr", "vf", "price"]
    t.criteria = [("vrrm", 6), ("io", 6), ("trr", 2), ("vf", 0), ("package", 7)]
    rng = random.Random(19)
    for io, package in [(1.0, "DO-41"), (1.0, "SMA"), (2.0, "SMB"), (3.0, "DO-201"), (4.0, "DPAK"),
                        (8.0, "TO-220"), (15.0, "TO-220"), (30.0, "TO-247")]:
        for vrrm in [100, 200, 300, 400, 600, 800, 1000, 1200]:
            if io >= 15 and vrrm > 600:
                continue
            part = "OVUF%02d%02d%s" % (int(io), vrrm // 100, "S" if package in ("SMA", "SMB") else "")
            trr = 25 if vrrm <= 200 else 35 if vrrm <= 400 else 50 if vrrm <= 600 else 75
            notes = ["trr:d"]
            if package in ("SMA", "SMB", "DPAK"):
                notes.append("a")
            if io >= 8:
                notes.append("io:b")
            t.row(part, package=package, material="Si", vrrm=vrrm, io="%.1f" % io, trr=trr,
                  vf="%.2f" % (0.9 + vrrm / 1500 + rng.uniform(0, 0.1)),
                  price=price(rng, 0.05 + io / 25 + vrrm / 6000), notes=" ".join(notes))
    return t


ZENER_SERIES = [  # (industry prefix, first number, voltages, power W, package, tolerance)
    ("1N", 4728, e24(3.3, 100), 1.0, "DO-41", "5%"),
    ("1N", 5333, [3.3, 3.6, 3.9, 4.3, 4.7, 5.1, 5.6, 6.0, 6.2, 6.8, 7.5, 8.2, 8.7, 9.1, 10, 11,
                  12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 24, 25, 27, 28, 30, 33, 36, 39, 43, 47,
                  51, 56, 60, 62, 68, 75, 82, 87, 91, 100, 110, 120, 130, 140, 150, 160, 170, 180,
                  190, 200], 5.0, "DO-201", "5%"),
    ("1N", 746, e24(3.3, 12), 0.5, "DO-35", "5%"),
    ("1N", 957, e24(6.8, 200), 0.5, "DO-35", "5%"),
]
# The 1N5221 series keeps a few in-between voltages of its own.
SERIES_5221 = [2.4, 2.5, 2.7, 2.8, 3.0, 3.3, 3.6, 3.9, 4.3, 4.7, 5.1, 5.6, 6.0, 6.2, 6.8, 7.5, 8.2,
               8.7, 9.1, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 22, 24, 25, 27, 28, 30, 33, 36,
               39, 43, 47, 51, 56, 60, 62, 68, 75]
POWER_CLASSES = [("05", 0.5, "DO-35"), ("10", 1.0, "DO-41"), ("13", 1.3, "DO-41"),
                 ("30", 3.0, "SMB"), ("50", 5.0, "DO-201"), ("03", 0.35, "SOT-23")]
TOLERANCES = [("J", "5%"), ("G", "2%"), ("F", "1%")]


def table23():
    t = Table(23, "Zener Diodes",
              notes=["preferred", "reel", "nnd", "hermetic", "typical", "leadfree", "auto"],
              crossrefs=True)
    t.column(10, "vz", "number", ["Vz (V)", "Vz", "(V)"], chars=3, decimals=1)
    t.column(11, "tol", "text", ["Tolerance", "Tol", ""])
    t.column(12, "pd", "number", ["Pd (W)", "Pd", "(W)"], chars=1, decimals=2)
    t.column(13, "izt", "number", ["Izt (mA)", "Izt", "(mA)"], chars=3, decimals=1)
    t.column(14, "zzt", "number", ["Zzt (ohm)", "Zzt", "(ohm)"])
    t.display = ["package", "vz", "tol", "pd", "izt", "zzt", "price", "milsmd"]
    t.criteria = [("vz", 6), ("pd", 4), ("tol", 7), ("package", 7), ("zzt", 0), ("izt", 2),
                  ("price", 2)]
    rng = random.Random(23)
    made = {}
    for code, pd, package in POWER_CLASSES:
        high = {"05": 200, "10": 100, "13": 100, "30": 200, "50": 200, "03": 75}[code]
        for vz in sorted(set(e24(2.4, high)) | ({2.5, 2.8, 6.0, 8.7, 14, 17, 19, 25, 28, 60}
                                                 if code == "05" else set())):
            for letter, tol in TOLERANCES:
                if letter == "F" and code in ("30", "50"):
                    continue
                part = "OVZ%s-%s%s" % (code, volt_code(vz), letter)
                izt = round(pd * 1000 / vz / 4, 1)
                notes = []
                if letter == "J" and code in ("05", "10"):
                    notes.append("a")
                if package in ("SMB", "SOT-23"):
                    notes.append("b")
                if vz < 3.3:
                    notes.append("zzt:e")
                if code == "13":
                    notes.append("c")
                if code == "03" and vz in (5.1, 12.0):
                    notes.append("g")
                cells = dict(package=package, material="Si", vz="%.1f" % vz, tol=tol,
                             pd="%.2f" % pd, izt="%.1f" % min(izt, 250),
                             zzt=max(2, int(vz * vz / 40 + 5 / vz * 20 + (2 if vz > 6 else 10))),
                             price=price(rng, 0.02 + pd / 40 + (0.03 if letter != "J" else 0)),
                             notes=" ".join(notes))
                if code == "05" and letter != "F" and 3.3 <= vz <= 33:
                    cells["milsmd"] = "MIL" if letter == "J" else "MIL/SMD"
                    cells["notes"] = (cells["notes"] + " d").strip()
                t.row(part, **cells)
                made[(code, round(vz, 1), letter)] = part

    def add(industry, code, vz, letter, pin="Yes", el="I", remark="", link=0):
        key = (code, round(vz, 1), letter)
        if key in made:
            t.xref(industry, made[key], link, pin, el, remark)

    for prefix, first, voltages, pd, package, tol in ZENER_SERIES:
        code = {0.5: "05", 1.0: "10", 5.0: "50"}[pd]
        for i, vz in enumerate(voltages):
            add("%s%dA" % (prefix, first + i) if first in (4728, 746) else
                "%s%dB" % (prefix, first + i), code, vz, "J")
            add("%s%d" % (prefix, first + i), code, vz, "J", el="E", remark="Tighter tolerance")
    for i, vz in enumerate(SERIES_5221):
        add("1N%dB" % (5221 + i), "05", vz, "J")
        add("1N%dC" % (5221 + i), "05", vz, "G")
        add("1N%dD" % (5221 + i), "05", vz, "F")
    for vz in e24(2.4, 75):
        add("BZX79C%s" % volt_code(vz), "05", vz, "J")
        add("BZX79B%s" % volt_code(vz), "05", vz, "G")
        add("BZX84C%s" % volt_code(vz), "03", vz, "J")
        add("BZX55C%s" % volt_code(vz), "05", vz, "J", "Yes", "FE")
        if vz <= 39:
            add("BZX85C%s" % volt_code(vz), "13", vz, "J")
    for vz in e24(3.3, 200)[:40]:
        add("BZV55C%s" % volt_code(vz), "05", vz, "J", "No", "FE", "Leaded DO-35 instead of MELF")
    add("1N4733A2", "10", 5.1, "J", "No", "FE", "Two in series", link=2)
    return t


def table22():
    t = Table(22, "Transient Voltage Suppressors", notes=["reel", "auto", "pulse", "preferred"])
    t.column(10, "vrwm", "number", ["Vrwm (V)", "Vrwm", "(V)"], chars=3, decimals=1)
    t.column(11, "vbr", "number", ["Vbr min (V)", "Vbr", "min (V)"], chars=3, decimals=1)
    t.column(12, "vc", "number", ["Vc at Ipp (V)", "Vc", "(V)"], chars=3, decimals=1)
    t.column(13, "ppp", "number", ["Ppp (W)", "Ppp", "(W)"], chars=5)
    t.display = ["polarity", "package", "vrwm", "vbr", "vc", "ppp", "price"]
    t.criteria = [("polarity", 7), ("ppp", 6), ("vrwm", 6), ("vc", 2), ("package", 7)]
    rng = random.Random(22)
    standoff = [5.0, 6.0, 6.5, 7.0, 7.5, 8.0, 8.5, 9.0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20,
                22, 24, 26, 28, 30, 33, 36, 40, 43, 45, 48, 51, 54, 58, 60, 64, 70, 75, 78, 85,
                90, 100, 110, 120, 130, 150, 160, 170]
    for ppp, code, package in [(400, "4", "SMA"), (600, "6", "SMB"), (1500, "15", "SMC")]:
        for v in standoff:
            for pol in ["Uni", "Bi"]:
                part = "OVTV%s-%s%s" % (code, ("%g" % v).replace(".", "V"), "CA" if pol == "Bi" else "A")
                vbr = v * 1.11
                vc = v * 1.62
                notes = ["ppp:c", "a"]
                if v in (5.0, 12, 15, 24, 33):
                    notes.append("d")
                if ppp == 600 and v <= 36:
                    notes.append("b")
                t.row(part, polarity=pol, package=package, material="Si", vrwm="%.1f" % v,
                      vbr="%.1f" % vbr, vc="%.1f" % vc, ppp=ppp,
                      price=price(rng, 0.06 + ppp / 8000), notes=" ".join(notes))
    return t


SWITCHING = [  # industry, Vrrm, If mA, trr ns, package, Orvelt part
    ("1N4148", 100, 200, 4, "DO-35", "OVD4148"), ("1N4448", 100, 200, 4, "DO-35", "OVD4448"),
    ("1N914", 100, 200, 4, "DO-35", "OVD914"), ("1N914A", 100, 200, 4, "DO-35", "OVD914A"),
    ("1N914B", 100, 200, 4, "DO-35", "OVD914B"), ("1N916", 100, 200, 4, "DO-35", "OVD916"),
    ("1N3064", 75, 115, 4, "DO-35", "OVD3064"), ("1N3600", 75, 200, 4, "DO-35", "OVD3600"),
    ("1N4150", 50, 300, 4, "DO-35", "OVD4150"), ("1N4151", 75, 150, 2, "DO-35", "OVD4151"),
    ("1N4154", 35, 150, 2, "DO-35", "OVD4154"), ("1N4446", 100, 200, 4, "DO-35", "OVD4446"),
    ("1N4449", 100, 200, 4, "DO-35", "OVD4449"), ("1N4454", 75, 200, 4, "DO-35", "OVD4454"),
    ("1N457", 70, 20, 0, "DO-35", "OVD457"), ("1N458", 150, 20, 0, "DO-35", "OVD458"),
    ("1N459", 200, 20, 0, "DO-35", "OVD459"), ("1N483B", 80, 200, 0, "DO-35", "OVD483B"),
    ("1N485B", 200, 200, 0, "DO-35", "OVD485B"), ("1N625", 30, 20, 1000, "DO-35", "OVD625"),
    ("BAV19", 120, 250, 50, "DO-35", "OVAV19"), ("BAV20", 200, 250, 50, "DO-35", "OVAV20"),
    ("BAV21", 250, 250, 50, "DO-35", "OVAV21"), ("BAW62", 75, 200, 4, "DO-35", "OVAW62"),
    ("BAW76", 75, 300, 4, "DO-35", "OVAW76"), ("BAX16", 150, 200, 120, "DO-35", "OVAX16"),
    ("BAS16", 100, 200, 6, "SOT-23", "OVAS16"), ("BAS19", 120, 200, 50, "SOT-23", "OVAS19"),
    ("BAS20", 200, 200, 50, "SOT-23", "OVAS20"), ("BAS21", 250, 200, 50, "SOT-23", "OVAS21"),
    ("BAV70", 100, 200, 6, "SOT-23", "OVAV70"), ("BAV99", 100, 200, 6, "SOT-23", "OVAV99"),
    ("BAW56", 100, 200, 6, "SOT-23", "OVAW56"), ("BAL99", 100, 200, 6, "SOT-23", "OVAL99"),
    ("BAV16W", 100, 150, 6, "SOD-123", "OVAV16W"), ("BAS316", 100, 250, 4, "SOD-323", "OVAS316"),
    ("LL4148", 100, 200, 4, "MELF", "OVDL4148"), ("LL4448", 100, 200, 4, "MELF", "OVDL4448"),
    ("1SS133", 90, 130, 4, "DO-35", "OVJ133"), ("1SS355", 90, 100, 4, "SOD-323", "OVJ355"),
]


def table34():
    t = Table(34, "Small-Signal Switching Diodes",
              notes=["preferred", "reel", "hermetic", "nnd", "leadfree"], crossrefs=True)
    t.column(10, "vrrm", "number", ["Vrrm (V)", "Vrrm", "(V)"])
    t.column(11, "if", "number", ["If (mA)", "If", "(mA)"])
    t.column(12, "trr", "number", ["trr (ns)", "trr", "(ns)"])
    t.column(13, "config", "list", ["Configuration", "Config", ""])
    t.display = ["package", "vrrm", "if", "trr", "config", "price", "milsmd"]
    t.criteria = [("package", 7), ("vrrm", 6), ("if", 6), ("trr", 2), ("config", 7)]
    rng = random.Random(34)
    configs = {"BAV70": "Dual, common cathode", "BAV99": "Dual, series",
               "BAW56": "Dual, common anode", "BAL99": "Single, reversed"}
    for industry, vrrm, current, trr, package, part in SWITCHING:
        notes = []
        cells = dict(package=package, material="Si", vrrm=vrrm, trr=trr or "",
                     config=configs.get(industry, "Single"), price=price(rng, 0.015))
        cells["if"] = current
        if package != "DO-35":
            notes.append("b")
        if industry in ("1N4148", "BAS16", "BAV99"):
            notes.append("a")
        if industry.startswith("1N4") and industry[2:].isdigit():
            cells["milsmd"] = "MIL/SMD" if industry in ("1N4148", "1N4150") else "MIL"
            notes.append("c")
        if industry in ("1N457", "1N458", "1N459", "1N625"):
            notes.append("d")
        if notes:
            cells["notes"] = " ".join(notes)
        t.row(part, **cells)
        t.xref(industry, part, 0, "Yes", "I")
    for industry, part, pin, el, remark in [
            ("1N4148W", "OVAV16W", "Yes", "FE", ""), ("1N4148WS", "OVAS316", "Yes", "FE", ""),
            ("MMBD4148", "OVAS16", "Yes", "I", ""), ("MMBD914", "OVAS16", "Yes", "FE", ""),
            ("1N4148TR", "OVD4148", "Yes", "I", "Tape and reel"),
            ("BAV10", "OVD4150", "Yes", "E", ""), ("BAX13", "OVAW62", "Yes", "FE", ""),
            ("1N4531", "OVD4148", "Yes", "FE", ""), ("1N4532", "OVD4150", "Yes", "FE", ""),
            ("1N4305", "OVD4151", "Yes", "FE", ""), ("BAW75", "OVAW76", "Yes", "E", ""),
            ("1N3070", "OVAV20", "Yes", "E", "Faster recovery"),
            ("BAV74", "OVAV70", "*", "FE", "Check the centre pin"),
            ("BAV199", "OVAV99", "No", "FE", "Higher leakage")]:
        t.xref(industry, part, 0, pin, el, remark)
    return t


def table27():
    t = Table(27, "Small-Signal Schottky Diodes", notes=["reel", "preferred", "typical"])
    t.column(10, "vr", "number", ["Vr (V)", "Vr", "(V)"])
    t.column(11, "if", "number", ["If (mA)", "If", "(mA)"])
    t.column(12, "vf", "number", ["Vf at 10 mA (V)", "Vf", "(V)"], chars=1, decimals=2)
    t.column(13, "ct", "number", ["Ct (pF)", "Ct", "(pF)"], chars=2, decimals=1)
    t.column(14, "config", "list", ["Configuration", "Config", ""])
    t.display = ["package", "vr", "if", "vf", "ct", "config", "price"]
    t.criteria = [("vr", 6), ("vf", 2), ("ct", 0), ("config", 7), ("package", 7)]
    rng = random.Random(27)
    n = 540
    for vr, current in [(15, 30), (30, 200), (40, 200), (70, 70), (4, 30), (7, 30)]:
        for package in ["SOT-23", "SOD-323", "SOD-523", "SOT-323"]:
            for config in (["Single", "Dual, series", "Dual, common cathode", "Dual, common anode"]
                           if package in ("SOT-23", "SOT-323") else ["Single"]):
                n += 1
                notes = ["b" if vr in (30, 40) and config == "Single" else "a"]
                if vr <= 7:
                    notes.append("ct:c")
                cells = dict(package=package, material="Si", vr=vr,
                             vf="%.2f" % (0.32 + vr / 300 + rng.uniform(0, 0.04)),
                             ct="%.1f" % (0.3 + vr / 8 if vr > 7 else 0.25), config=config,
                             price=price(rng, 0.03), notes=" ".join(notes))
                cells["if"] = current
                t.row("OVSB%d" % n, **cells)
    return t


def table28():
    t = Table(28, "Diode Arrays", notes=["reel", "new"])
    t.column(10, "diodes", "number", ["Diodes per package", "Diodes", ""])
    t.column(11, "vrrm", "number", ["Vrrm (V)", "Vrrm", "(V)"])
    t.column(12, "cap", "number", ["C per line (pF)", "C/line", "(pF)"], chars=2, decimals=1)
    t.column(13, "use", "text", ["Use", "Use", ""])
    t.display = ["package", "diodes", "vrrm", "cap", "use", "price"]
    t.criteria = [("package", 7), ("diodes", 6), ("cap", 2)]
    rng = random.Random(28)
    for part, package, diodes, vrrm, cap, use in [
            ("OVDA8D", "DIP-16", 8, 75, 2.0, "Switching"), ("OVDA8S", "SOIC-16", 8, 75, 2.0, "Switching"),
            ("OVDA4S", "SOIC-8", 4, 75, 2.0, "Switching"), ("OVDA16D", "DIP-16", 16, 50, 2.0, "Core memory"),
            ("OVDA7C", "SOIC-14", 7, 50, 4.0, "Common cathode"),
            ("OVDA7A", "SOIC-14", 7, 50, 4.0, "Common anode"),
            ("OVESD4", "SOT-23-6", 4, 6, 0.8, "ESD protection, USB"),
            ("OVESD6", "SOT-23-6", 6, 6, 1.2, "ESD protection, I/O"),
            ("OVESD2", "SOT-23", 2, 6, 0.5, "ESD protection, RF"),
            ("OVRA4", "SOIC-8", 4, 30, 12.0, "Rail clamp"),
            ("OVRA6", "SOIC-8", 6, 30, 12.0, "Rail clamp"),
            ("OVBR4", "SOIC-8", 4, 100, 3.0, "Bridge, signal"),
            ("OVSB4S", "SOT-363", 4, 30, 1.5, "Schottky quad"),
            ("OVSB2S", "SOT-363", 2, 30, 1.5, "Schottky pair")]:
        t.row(part, package=package, material="Si", diodes=diodes, vrrm=vrrm, cap="%.1f" % cap,
              use=use, price=price(rng, 0.05 + diodes / 60),
              notes="a" if package.startswith("SO") else "")
    t.rows[-1]["notes"] = "a b"
    return t
