"""Families and tables of the sample product line: numbers, names, roles.

Table numbers are fixed by the program: some numbers are category tables
(shown as a page of guidance), some carry the industry-number cross
reference. Everything else is an ordinary parametric device table.
"""

CATEGORY_TABLES = [1, 2, 3, 6, 9, 11, 13, 14, 16, 17, 21, 24, 25, 26, 29, 30,
                   31, 35, 36, 38, 40, 42, 43, 44, 49, 53]
CROSS_REFERENCE_TABLES = [5, 8, 12, 20, 23, 34, 37, 41, 47, 49, 50, 52]

# Table names are at most 43 characters: they also stand in the display-mode
# menu frame and in the "no cross reference" line.
TABLE_NAMES = {
    1: "Transistor Die and Wafer Products",
    2: "Power Transistor Modules",
    3: "Custom and Semi-Custom Products",
    4: "NPN General-Purpose Transistors",
    5: "Small-Signal Bipolar Transistors",
    6: "Darlington and Digital Transistors",
    7: "RF and Switching Transistors",
    8: "Power Bipolar Transistors",
    9: "Power Darlington Transistors",
    10: "High-Voltage Switching Transistors",
    11: "IGBT Modules",
    12: "Power and RF MOSFETs",
    13: "Small-Signal MOSFETs and JFETs",
    14: "Hall-Effect Sensors",
    15: "Logic-Level and P-Channel MOSFETs",
    16: "Bridge Rectifiers",
    17: "High-Voltage Rectifier Stacks",
    18: "Schottky Power Rectifiers",
    19: "Ultrafast Rectifiers",
    20: "General-Purpose and Fast Rectifiers",
    21: "Current-Regulator Diodes",
    22: "Transient Voltage Suppressors",
    23: "Zener Diodes",
    24: "Temperature-Compensated Reference Diodes",
    25: "Tuning (Varactor) Diodes",
    26: "PIN and RF Switching Diodes",
    27: "Small-Signal Schottky Diodes",
    28: "Diode Arrays",
    29: "Thyristor Modules",
    30: "Diacs and Trigger Devices",
    31: "Switching Regulator Controllers",
    32: "Triacs",
    33: "Low-Dropout Regulators",
    34: "Small-Signal Switching Diodes",
    35: "Voltage References",
    36: "Supervisors and Reset Circuits",
    37: "Silicon Controlled Rectifiers",
    38: "Instrumentation and Audio Amps",
    39: "Switching Regulators",
    40: "Analog Switches and Multiplexers",
    41: "Three-Terminal Voltage Regulators",
    42: "Infrared Emitters and Detectors",
    43: "LED Lamps and Displays",
    44: "CMOS Logic, 4000 Series",
    45: "Precision and Low-Power Op Amps",
    46: "Advanced CMOS Logic (AC/ACT)",
    47: "Operational Amplifiers",
    48: "Low-Voltage Logic (LV/LVC)",
    49: "Opto-Couplers",
    50: "Standard Logic, 74 Series",
    51: "Comparators",
    52: "Timers and Interface Circuits",
    53: "Line Drivers and Receivers",
    54: "Motor and Relay Drivers",
}

# Family names are the items of the family menu, in two columns of eight.
FAMILIES = [
    ("Small-Signal Transistors", [5, 4, 7, 6, 1]),
    ("Power Transistors", [8, 10, 9, 2]),
    ("Power MOSFETs and IGBTs", [12, 15, 13, 11]),
    ("Rectifiers, Fast Recovery", [20, 19, 18, 16, 17]),
    ("Zener and TVS Diodes", [23, 22, 24, 21]),
    ("Signal and RF Diodes", [34, 27, 28, 25, 26]),
    ("Thyristors and Triacs", [37, 32, 29, 30]),
    ("Regulators and References", [41, 39, 33, 31, 35, 36]),
    ("Operational Amplifiers", [47, 45, 38, 40]),
    ("Opto-Electronics", [49, 42, 43]),
    ("Standard Logic", [50, 46, 48, 44]),
    ("Timers and Interface", [52, 51, 54, 53, 14, 3]),
]


def check_catalog():
    seen = sorted(t for _, ts in FAMILIES for t in ts)
    assert seen == list(range(1, 55)), seen
    assert len(FAMILIES) <= 15
    # Family menu items are padded to 29 or 30 columns; longer names widen it.
    for name, _ in FAMILIES:
        assert len(name) <= 28, name
    for t, name in TABLE_NAMES.items():
        assert len(name) <= 43, (t, name)
    for number, (name, tables) in enumerate(FAMILIES, 1):
        if len(tables) > 1:
            right = table_menu_right(number, name, [TABLE_NAMES[t] for t in tables])
            assert right <= 80, (number, name, right)


def table_menu_right(family, name, table_names):
    """Right column of a family's table menu, placed over the family's entry
    of the two-column family menu (at column 4)."""
    width = max(len(n) for n in table_names) + 5
    if len(name) > width:
        width = len(name) + 4
    left = (82 - width) // 2
    span = 82 - 2 * left
    return 4 + (2 if family <= 8 else 35) + span - (2 if family == 15 else 0)
