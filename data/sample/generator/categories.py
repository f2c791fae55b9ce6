"""Category tables: a few devices each, shown through the category page.

Their rows exist so that a part-number search finds them; the page of
guidance (kind 17) takes the place of a device page.
"""

import random

from model import Table

# table: [(part, package, price, description)]
DEVICES = {
    1: [("OVD2222A", "Die", 0.04, "NPN 40 V 600 mA die"), ("OVD2907A", "Die", 0.04, "PNP 60 V die"),
        ("OVD3055", "Die", 0.35, "NPN power die, 60 V 15 A"),
        ("OVW2222A", "Wafer", 180.0, "150 mm wafer, probed"),
        ("OVW3904", "Wafer", 175.0, "150 mm wafer, probed"),
        ("OVD3904-K", "Die", 0.09, "Known-good die, 40 V"), ("OVD5551", "Die", 0.05, "NPN 160 V die")],
    2: [("OVM-S50-06", "Module", 18.5, "Single switch, 50 A 600 V"),
        ("OVM-H75-12", "Module", 39.0, "Half bridge, 75 A 1200 V"),
        ("OVM-H100-06", "Module", 31.0, "Half bridge, 100 A 600 V"),
        ("OVM-630-06", "Module", 44.0, "Six-pack, 30 A 600 V"),
        ("OVM-650-12", "Module", 72.0, "Six-pack, 50 A 1200 V")],
    3: [("OVC1001", "Custom", 0.0, "Selected 2N2222A, burn-in"),
        ("OVC1002", "Custom", 0.0, "Matched quad, 1 mV Vbe"),
        ("OVC2001", "Array", 0.0, "Semi-custom array, 40 cells"),
        ("OVC3001", "Custom", 0.0, "BiCMOS sensor interface")],
    6: [("OVDA6427", "TO-92", 0.11, "NPN Darlington, hFE 10000"),
        ("OVDA29D", "TO-220", 0.32, "NPN Darlington with clamp diode"),
        ("OVR-1010", "SOT-23", 0.04, "Digital NPN, 10 k / 10 k"),
        ("OVR-2247", "SOT-23", 0.04, "Digital NPN, 22 k / 47 k"),
        ("OVR-4747", "SOT-23", 0.04, "Digital NPN, 47 k / 47 k"),
        ("OVR-1010P", "SOT-23", 0.04, "Digital PNP, 10 k / 10 k"),
        ("OVR-2247P", "SC-70", 0.05, "Digital PNP, 22 k / 47 k")],
    9: [("OVPD6041T", "TO-220", 0.55, "NPN 80 V 8 A Darlington"),
        ("OVPD6042T", "TO-220", 0.58, "PNP 80 V 8 A Darlington"),
        ("OVPD6283P", "TO-3P", 1.45, "NPN 100 V 20 A Darlington"),
        ("OVPD6284P", "TO-3P", 1.49, "PNP 100 V 20 A Darlington"),
        ("OVPD6283K", "TO-3", 4.80, "NPN 100 V 20 A, metal case")],
    11: [("OVG50H06", "Module", 28.0, "Half bridge, 50 A 600 V"),
         ("OVG100H12", "Module", 54.0, "Half bridge, 100 A 1200 V"),
         ("OVG150H12", "Module", 69.0, "Half bridge, 150 A 1200 V"),
         ("OVG75612", "Module", 88.0, "Six-pack, 75 A 1200 V"),
         ("OVG200S17", "Module", 120.0, "Single switch, 200 A 1700 V"),
         ("OVG100C12", "Module", 51.0, "Chopper, 100 A 1200 V")],
    13: [("2N7000", "TO-92", 0.06, "N-ch MOSFET, 60 V 200 mA"),
         ("2N7002", "SOT-23", 0.04, "N-ch MOSFET, 60 V 115 mA"),
         ("2N3819", "TO-92", 0.12, "N-ch JFET, general purpose"),
         ("2N5457", "TO-92", 0.12, "N-ch JFET, Idss 1 to 5 mA"),
         ("OVJD40", "SOT-363", 0.55, "Dual matched JFET"),
         ("OVN7002LZ", "SOT-23", 0.05, "N-ch logic-level, gate Zener")],
    14: [("OVH101", "SIP-3", 0.35, "Unipolar switch, Bop 180 G"),
         ("OVH120", "SIP-3", 0.38, "Bipolar latch, 30 G"),
         ("OVH140Q", "SOT-23", 0.42, "Unipolar switch, automotive"),
         ("OVH301", "SIP-3", 0.65, "Linear, 2.5 mV/G"),
         ("OVH305", "SOT-23", 0.69, "Linear, 5 mV/G")],
    16: [("OVB1G", "DIP-4", 0.09, "1 A 400 V bridge"), ("OVB2J", "SIP-4", 0.18, "2 A 600 V"),
         ("OVB4K", "SIP-4", 0.29, "4 A 800 V"), ("OVB10M", "SIP-4", 0.62, "10 A 1000 V"),
         ("OVB25K", "Block", 1.35, "25 A 800 V, metal base"),
         ("OVB35M", "Block", 1.85, "35 A 1000 V, metal base")],
    17: [("OVHS6A", "Axial", 0.45, "6 kV 5 mA"), ("OVHS12B", "Axial", 0.95, "12 kV 20 mA"),
         ("OVHS20CF", "Axial", 2.40, "20 kV 100 mA, fast"), ("OVHS30D", "Axial", 4.90, "30 kV 350 mA")],
    21: [("OVCR05", "DO-35", 0.45, "0.5 mA"), ("OVCR10", "DO-35", 0.45, "1.0 mA"),
         ("OVCR22", "DO-35", 0.45, "2.2 mA"), ("OVCR22A", "DO-35", 0.62, "2.2 mA, 5 percent"),
         ("OVCR47", "DO-35", 0.48, "4.7 mA")],
    24: [("1N821", "DO-35", 0.85, "6.2 V, 100 ppm/C"), ("1N823", "DO-35", 1.10, "6.2 V, 50 ppm/C"),
         ("1N825", "DO-35", 1.60, "6.2 V, 20 ppm/C"), ("1N827", "DO-35", 2.60, "6.2 V, 10 ppm/C"),
         ("1N4570", "DO-35", 1.60, "6.4 V, 0.5 mA, 20 ppm/C"),
         ("1N4575", "DO-35", 1.40, "6.4 V, 1 mA, 50 ppm/C"),
         ("1N4580", "DO-35", 2.10, "6.4 V, 2 mA, 20 ppm/C"),
         ("1N829", "DO-35", 3.90, "6.2 V, 5 ppm/C"), ("1N4565", "DO-35", 1.10, "6.4 V, 0.5 mA"),
         ("1N4584", "DO-35", 4.20, "6.4 V, 4 mA, 5 ppm/C")],
    25: [("OVV109", "SOD-323", 0.08, "Abrupt, 30 pF at 1 V"),
         ("OVV149H", "SOD-323", 0.10, "Hyperabrupt, C1/C4 = 6"),
         ("OVV405C", "SOT-23", 0.12, "Common-cathode pair"),
         ("OVV149HM", "SOD-323", 0.16, "Matched sets of 4")],
    26: [("OVP50S", "SOD-323", 0.09, "PIN switch, 0.7 ohm"), ("OVP64T", "SOT-23", 0.14, "Tee attenuator"),
         ("OVP70C", "SOT-23", 0.11, "Common cathode pair"), ("OVP79S", "SC-79", 0.12, "To 6 GHz")],
    29: [("OVTTT92-16", "Module", 22.0, "Two thyristors, 92 A 1600 V"),
         ("OVTTD57-12", "Module", 16.5, "Thyristor/diode, 57 A 1200 V"),
         ("OVTW105-16", "Module", 26.0, "Antiparallel pair, 105 A"),
         ("OVTDT57-16", "Module", 17.0, "Diode/thyristor, 57 A 1600 V")],
    30: [("OVDB3", "DO-35", 0.05, "Diac, 32 V"), ("OVDB4", "DO-35", 0.06, "Diac, 40 V"),
         ("OVDB3A", "DO-35", 0.07, "Diac, 32 V, 2 V symmetry"),
         ("2N4991", "TO-92", 0.35, "Bilateral switch, 8 V"),
         ("2N4992", "TO-92", 0.35, "Bilateral switch, 7.5 V")],
    31: [("OV3842N", "DIP-8", 0.32, "Current mode, 16 V/10 V UVLO"),
         ("OV3843D", "SOIC-8", 0.30, "Current mode, 8.4 V/7.6 V"),
         ("OV3844N", "DIP-8", 0.33, "Current mode, 50 percent max"),
         ("OV3845D", "SOIC-8", 0.31, "Current mode, 8.4 V, 50 percent"),
         ("OV494N", "DIP-16", 0.35, "Voltage mode PWM, dual output"),
         ("OV3525AN", "DIP-16", 0.65, "PWM with soft start")],
    35: [("OVR431Z", "TO-92", 0.08, "Adjustable shunt, 2.5 V to 36 V"),
         ("OVR431S", "SOT-23", 0.07, "Adjustable shunt"),
         ("OVR4040-2V5", "SOT-23", 0.22, "Shunt, 2.5 V"),
         ("OVR5025A", "SOIC-8", 1.85, "Series, 2.5 V, 0.05 percent"),
         ("OVR5050B", "SOIC-8", 1.25, "Series, 5 V, 0.1 percent"),
         ("OVR5100C", "SOIC-8", 0.95, "Series, 10 V, 0.5 percent")],
    36: [("OVS8-463L", "SOT-23", 0.16, "4.63 V, active low"),
         ("OVS8-438H", "SOT-23", 0.16, "4.38 V, active high"),
         ("OVS8-308L", "SOT-23", 0.16, "3.08 V, active low"),
         ("OVS8-293D", "SOT-23", 0.17, "2.93 V, open drain"),
         ("OVS8-463W", "SOIC-8", 0.45, "4.63 V, watchdog")],
    38: [("OV386N", "DIP-8", 0.32, "Audio, 0.7 W at 9 V"), ("OV380N", "DIP-14", 0.55, "Audio, 2.5 W"),
         ("OV1875T", "TO-220-5", 1.95, "Audio, 20 W"), ("OV620AN", "DIP-8", 1.90, "Instrumentation amp"),
         ("OV620AD", "SOIC-8", 1.85, "Instrumentation amp"),
         ("OV2030B", "TO-220-5", 0.95, "Audio 14 W, bridge-tied")],
    40: [("OV4051D", "SOIC-16", 0.15, "8-channel mux"), ("OV4052D", "SOIC-16", 0.15, "Dual 4-channel"),
         ("OV4053D", "SOIC-16", 0.15, "Triple 2-channel"), ("OV4066D", "SOIC-14", 0.12, "Quad switch"),
         ("OV201N", "DIP-16", 0.85, "Quad SPST, 44 V"), ("OV408N", "DIP-16", 1.45, "8-channel, 44 V"),
         ("OV409F", "SOIC-16", 1.95, "Dual 4-channel, fault protected")],
    42: [("OVIR940N", "5 mm", 0.06, "GaAs emitter, 940 nm, 20 deg"),
         ("OVIR850W", "5 mm", 0.09, "GaAlAs emitter, 850 nm, 40 deg"),
         ("OVPT50F", "5 mm", 0.08, "Phototransistor, daylight filter"),
         ("OVPD100", "TO-18", 0.95, "Photodiode, 100 MHz"),
         ("OVIR940S", "Side", 0.07, "Side-looking emitter")],
    43: [("OVL3R", "3 mm", 0.03, "Red, 625 nm"), ("OVL5G", "5 mm", 0.04, "Green, 570 nm"),
         ("OVL5B", "5 mm", 0.14, "Blue, 470 nm"), ("OVL5W", "5 mm", 0.16, "White"),
         ("OVL3AL", "3 mm", 0.05, "Amber, low current"),
         ("OVS14A", "Display", 0.45, "14 mm digit, common anode"),
         ("OVS14K", "Display", 0.45, "14 mm digit, common cathode")],
    44: [("OV4001B", "DIP-14", 0.09, "Quad 2-input NOR"), ("OV4011B", "DIP-14", 0.09, "Quad 2-input NAND"),
         ("OV4013B", "DIP-14", 0.11, "Dual D flip-flop"), ("OV4017B", "DIP-16", 0.14, "Decade counter"),
         ("OV4049UB", "DIP-16", 0.11, "Hex inverter, unbuffered"),
         ("OV4093B", "DIP-14", 0.12, "Quad Schmitt NAND")],
    53: [("OV232N", "DIP-16", 0.45, "RS-232, 2 drivers, 2 receivers"),
         ("OV232D", "SOIC-16", 0.44, "RS-232, 5 V"), ("OV3232D", "SOIC-16", 0.55, "RS-232, 3.3 V"),
         ("OV485N", "DIP-8", 0.42, "RS-485 half duplex"),
         ("OV485ED", "SOIC-8", 0.52, "RS-485, 15 kV ESD"),
         ("OV491D", "SOIC-14", 0.58, "RS-485 full duplex")],
}

OPTO = [  # part, package, CTR min %, Viso V, kind, industry numbers (pin, electrical, remark)
    ("OV4N25", "DIP-6", 20, 5000, "Phototransistor", ["4N25", "4N26", "4N27", "4N28"]),
    ("OV4N35", "DIP-6", 100, 5000, "Phototransistor", ["4N35", "4N36", "4N37", "4N38"]),
    ("OV4N32", "DIP-6", 500, 5000, "Darlington", ["4N29", "4N30", "4N31", "4N32", "4N33"]),
    ("OVCNY17-1", "DIP-6", 40, 5000, "Phototransistor", ["CNY17-1"]),
    ("OVCNY17-2", "DIP-6", 63, 5000, "Phototransistor", ["CNY17-2"]),
    ("OVCNY17-3", "DIP-6", 100, 5000, "Phototransistor", ["CNY17-3", "TIL111", "TIL117"]),
    ("OVCNY17-4", "DIP-6", 160, 5000, "Phototransistor", ["CNY17-4"]),
    ("OV817A", "DIP-4", 80, 5000, "Phototransistor", ["PC817A", "LTV817A"]),
    ("OV817C", "DIP-4", 200, 5000, "Phototransistor", ["PC817C", "LTV817C"]),
    ("OV6N135", "DIP-8", 7, 2500, "Logic, 1 Mbit/s", ["6N135"]),
    ("OV6N136", "DIP-8", 19, 2500, "Logic, 1 Mbit/s", ["6N136"]),
    ("OV6N137", "DIP-8", 0, 2500, "Logic, 10 Mbit/s", ["6N137", "HCPL2601"]),
    ("OV6N138", "DIP-8", 300, 2500, "Darlington", ["6N138", "6N139"]),
    ("OVMOC3021", "DIP-6", 0, 7500, "Triac driver", ["MOC3021", "MOC3020", "MOC3022", "MOC3023"]),
    ("OVMOC3041", "DIP-6", 0, 7500, "Zero-cross triac driver", ["MOC3041", "MOC3042", "MOC3043"]),
    ("OV4N35S", "SMD-6", 100, 5000, "Phototransistor", []),
]


def category_table(number, name):
    t = Table(number, name, notes=["consult", "new"], crossrefs=(number == 49))
    t.column(10, "description", "text", ["Description", "Description", ""])
    t.display = ["package", "description", "price"]
    t.criteria = [("package", 7)]
    rng = random.Random(number)
    if number == 49:
        t.column(11, "ctr", "number", ["CTR min (%)", "CTR", "min (%)"])
        t.column(12, "viso", "number", ["Isolation (V RMS)", "Viso", "(V)"])
        t.display = ["package", "description", "ctr", "viso", "price"]
        t.criteria = [("package", 7), ("ctr", 6), ("viso", 6)]
        for part, package, ctr, viso, kind, industry in OPTO:
            t.row(part, package=package, material="GaAs", description=kind,
                  ctr=ctr or "", viso=viso, price="%.2f" % (0.12 + rng.uniform(0, 0.3)),
                  notes="b" if part.endswith("S") else "")
            for i, name in enumerate(industry):
                pin = "Yes"
                electrical = "I" if i == 0 else ("E" if ctr >= 100 else "FE")
                remark = "Higher CTR" if electrical == "E" else ""
                t.xref(name, part, 0, pin, electrical, remark)
                if package.startswith("DIP-6") and i == 0:
                    t.xref(name + "S", part, 0, "No", electrical, "Order the SMD lead form")
        t.xref("MCT6", "OV4N25", 2, "No", "FE", "Dual coupler: two singles")
        t.xref("ILD74", "OV4N25", 2, "No", "FE", "Dual coupler: two singles")
        return t
    for part, package, price, description in DEVICES[number]:
        t.row(part, package=package, material="GaAs" if number in (42, 43) else "Si",
              description=description,
              price="%.2f" % price if price else "",
              notes="a" if not price else ("b" if rng.random() < 0.2 else ""))
    return t
