"""The sales-office directory: fifty areas (the states) and five regions.

Every company, person, street address and telephone number here is
fictional. Telephone numbers use the 555-01xx range, which is kept free
for fiction; overseas offices are reached through the export desk.
"""

# (code, full name, city, area code, office kind)
# office kind: "office" an Orvelt sales office, "rep" a representative only,
# or the code of the state whose office serves this one.
AREAS = [
    ("AL", "Alabama", "Huntsville", "256", "rep"),
    ("AK", "Alaska", "Anchorage", "907", "WA"),
    ("AZ", "Arizona", "Phoenix", "602", "office"),
    ("AR", "Arkansas", "Little Rock", "501", "TX"),
    ("CA", "California", "San Jose", "408", "office"),
    ("CO", "Colorado", "Denver", "303", "office"),
    ("CT", "Connecticut", "Hartford", "860", "rep"),
    ("DE", "Delaware", "Wilmington", "302", "PA"),
    ("FL", "Florida", "Orlando", "407", "office"),
    ("GA", "Georgia", "Atlanta", "404", "office"),
    ("HI", "Hawaii", "Honolulu", "808", "CA"),
    ("ID", "Idaho", "Boise", "208", "rep"),
    ("IL", "Illinois", "Chicago", "312", "office"),
    ("IN", "Indiana", "Indianapolis", "317", "rep"),
    ("IA", "Iowa", "Cedar Rapids", "319", "rep"),
    ("KS", "Kansas", "Wichita", "316", "MO"),
    ("KY", "Kentucky", "Louisville", "502", "OH"),
    ("LA", "Louisiana", "Baton Rouge", "225", "TX"),
    ("ME", "Maine", "Portland", "207", "MA"),
    ("MD", "Maryland", "Baltimore", "410", "office"),
    ("MA", "Massachusetts", "Boston", "617", "office"),
    ("MI", "Michigan", "Detroit", "313", "office"),
    ("MN", "Minnesota", "Minneapolis", "612", "office"),
    ("MS", "Mississippi", "Jackson", "601", "AL"),
    ("MO", "Missouri", "St. Louis", "314", "rep"),
    ("MT", "Montana", "Billings", "406", "CO"),
    ("NE", "Nebraska", "Omaha", "402", "IA"),
    ("NV", "Nevada", "Las Vegas", "702", "AZ"),
    ("NH", "New Hampshire", "Nashua", "603", "MA"),
    ("NJ", "New Jersey", "Princeton", "609", "office"),
    ("NM", "New Mexico", "Albuquerque", "505", "AZ"),
    ("NY", "New York", "Long Island", "516", "office"),
    ("NC", "North Carolina", "Raleigh", "919", "office"),
    ("ND", "North Dakota", "Fargo", "701", "MN"),
    ("OH", "Ohio", "Cleveland", "216", "office"),
    ("OK", "Oklahoma", "Tulsa", "918", "TX"),
    ("OR", "Oregon", "Portland", "503", "office"),
    ("PA", "Pennsylvania", "Philadelphia", "215", "office"),
    ("RI", "Rhode Island", "Providence", "401", "MA"),
    ("SC", "South Carolina", "Greenville", "864", "NC"),
    ("SD", "South Dakota", "Sioux Falls", "605", "MN"),
    ("TN", "Tennessee", "Nashville", "615", "rep"),
    ("TX", "Texas", "Austin", "512", "office"),
    ("UT", "Utah", "Salt Lake City", "801", "rep"),
    ("VT", "Vermont", "Burlington", "802", "MA"),
    ("VA", "Virginia", "Richmond", "804", "rep"),
    ("WA", "Washington", "Seattle", "206", "office"),
    ("WV", "West Virginia", "Charleston", "304", "OH"),
    ("WI", "Wisconsin", "Milwaukee", "414", "rep"),
    ("WY", "Wyoming", "Cheyenne", "307", "CO"),
]

STREETS = ["Commerce Park Drive", "Technology Boulevard", "Lakeview Plaza",
           "Industrial Parkway", "Research Drive", "Executive Center",
           "Riverside Avenue", "Corporate Woods", "Harbor Point Road",
           "Meridian Way", "Franklin Square", "Airport Business Park"]
REPS = ["Keystone Technical Sales", "Meridian Components Group",
        "Northstar Electronic Sales", "Summit Engineering Sales",
        "Tri-County Component Sales", "Cardinal Technical Marketing",
        "Prairie Electronics Associates", "Redwood Sales Engineering",
        "Bluewater Component Sales", "Granite State Technical Sales"]
DISTRIBUTORS = ["Allwire Electronics", "Circuit Supply Company",
                "Dependable Parts Supply", "Elmcrest Electronic Supply",
                "Parkside Semiconductor Stock", "Statewide Electronic Parts"]
PEOPLE = ["J. Marsh", "L. Okafor", "R. Delgado", "S. Lindqvist", "T. Nakamura",
          "P. Brennan", "A. Kowalski", "M. Haddad", "D. Ferreira", "K. Olsen",
          "C. Whitfield", "E. Novak", "G. Achebe", "H. Tanaka", "N. Petrov"]


def phone(area_code, n):
    return "(%s) 555-01%02d" % (area_code, n % 100)


def area_lines(index, area, by_code):
    code, name, city, ac, kind = area
    street = STREETS[index % len(STREETS)]
    number = 100 + (index * 137) % 9800
    lines = []
    if kind == "office":
        lines.append("Orvelt Sales Office %s, %d %s" % (city, number, street))
        lines.append("    %s, %s   Telephone %s   Fax %s" % (
            city, code, phone(ac, 80 + index), phone(ac, 81 + index)))
        lines.append("    Area manager: %s   Field applications: %s" % (
            PEOPLE[index % len(PEOPLE)], PEOPLE[(index + 5) % len(PEOPLE)]))
    elif kind == "rep":
        rep = REPS[index % len(REPS)]
        lines.append("Representative: %s, %d %s" % (rep, number, street))
        lines.append("    %s, %s   Telephone %s" % (city, code, phone(ac, 20 + index)))
        lines.append("    Contact: %s" % PEOPLE[index % len(PEOPLE)])
    else:
        served = by_code[kind]
        lines.append("Served by the Orvelt office for %s (%s)." % (served[1], served[0]))
        lines.append("    Local telephone %s, forwarded to %s." % (
            phone(ac, 30 + index), served[2]))
    dist = DISTRIBUTORS[index % len(DISTRIBUTORS)]
    lines.append("Distributor: %s, %s   Tel. %s" % (
        dist, city, phone(ac, 40 + index)))
    if index % 3 == 0:
        dist2 = DISTRIBUTORS[(index + 2) % len(DISTRIBUTORS)]
        lines.append("Distributor: %s, %s   Tel. %s" % (
            dist2, city, phone(ac, 50 + index)))
    return lines


REGIONS = [
    [  # Canada
        "Orvelt Canada Ltd., 250 Bay Ridge Road, Suite 400, Toronto, ON",
        "    Telephone (416) 555-0130   Fax (416) 555-0131",
        "Orvelt Sales Office Montreal, 1800 Rue Saint-Laurent, Montreal, QC",
        "    Telephone (514) 555-0132",
        "Orvelt Sales Office Ottawa, 90 Carling Technology Park, Ottawa, ON",
        "    Telephone (613) 555-0133",
        "Representative: Pacific Rim Technical Sales, Burnaby, BC",
        "    Telephone (604) 555-0134",
        "Representative: Prairie Electronics Associates, Calgary, AB",
        "    Telephone (403) 555-0135",
        "Stocking distributor: Maple Leaf Electronic Supply, Toronto, ON",
        "    Telephone (416) 555-0136",
    ],
    [  # Mexico, Central and South America
        "Orvelt de Mexico, Avenida de las Industrias 2200, Guadalajara",
        "    Jalisco.  Through the export desk: (602) 555-0150",
        "Orvelt do Brasil, Rua das Oficinas 845, Sao Paulo",
        "    Through the export desk: (602) 555-0151",
        "Representative: Componentes Andinos, Santiago, Chile",
        "    Through the export desk: (602) 555-0152",
        "Representative: Tecnica Rioplatense, Buenos Aires, Argentina",
        "    Through the export desk: (602) 555-0153",
        "All other countries of the region: Export Sales, Phoenix",
        "    Telephone (602) 555-0150   Fax (602) 555-0159",
    ],
    [  # Europe, Middle East and Africa
        "Orvelt Semiconductor Ltd., 14 Kingsway Business Park, London",
        "    United Kingdom.  Telephone 020 7946 0140",
        "Orvelt GmbH, Halbleiterstrasse 7, Munich, Germany",
        "    Through the export desk: (602) 555-0141",
        "Orvelt France SARL, 22 Avenue des Composants, Grenoble, France",
        "    Through the export desk: (602) 555-0142",
        "Orvelt Italia S.r.l., Via dei Circuiti 31, Milan, Italy",
        "    Through the export desk: (602) 555-0143",
        "Orvelt Nordic AB, Kretsvagen 5, Stockholm, Sweden",
        "    Through the export desk: (602) 555-0144",
        "Representative: Levant Electronic Sales, Tel Aviv, Israel",
        "    Through the export desk: (602) 555-0145",
        "Representative: Cape Components (Pty) Ltd., Johannesburg",
        "    South Africa.  Through the export desk: (602) 555-0146",
    ],
    [  # Asia and the Pacific
        "Orvelt Japan K.K., 3-12 Shinkawa Technology Center, Tokyo, Japan",
        "    Through the export desk: (602) 555-0160",
        "Orvelt Asia Pte. Ltd., 80 Marina Science Park, Singapore",
        "    Through the export desk: (602) 555-0161",
        "Orvelt Penang Assembly and Test, Bayan Lepas Industrial Zone",
        "    Penang, Malaysia.  Through the export desk: (602) 555-0162",
        "Orvelt Korea, 45 Digital Valley Road, Seoul, Korea",
        "    Through the export desk: (602) 555-0163",
        "Orvelt Taiwan, 9 Science Park Avenue, Hsinchu, Taiwan",
        "    Through the export desk: (602) 555-0164",
        "Orvelt Australia Pty. Ltd., 120 Harbour Street, Sydney, NSW",
        "    Telephone (02) 5550 0165",
    ],
    [  # Head office, factories and export sales
        "Orvelt Semiconductor, Inc., Head Office",
        "    4400 East Mesa Technology Drive, Phoenix, Arizona 85034",
        "    Telephone (602) 555-0100   Fax (602) 555-0101",
        "Customer Service and Orders      Telephone (602) 555-0111",
        "Applications Engineering         Telephone (602) 555-0125",
        "Export Sales                     Telephone (602) 555-0150",
        "Literature and Samples           Telephone (602) 555-0170",
        "Wafer fabrication: Phoenix, Arizona, and Austin, Texas",
        "Assembly and test: Penang, Malaysia, and Guadalajara, Mexico",
        "Quality and reliability laboratory: Phoenix, Arizona",
    ],
]


def build_directory():
    """Returns (kind-4 lines from number 1, area starts, region starts).

    area starts has 51 entries (the last is region 1's start), region starts
    6 entries; region r shows its lines up to two before the next start, so
    one separator line follows every region.
    """
    by_code = {a[0]: a for a in AREAS}
    lines = []
    area_starts = []
    for i, area in enumerate(AREAS):
        area_starts.append(len(lines) + 1)
        lines.extend(area_lines(i, area, by_code))
    region_starts = []
    for region in REGIONS:
        region_starts.append(len(lines) + 1)
        lines.extend(region)
        lines.append("")  # skipped: not shown, separates the regions
    region_starts.append(len(lines) + 1)
    area_starts.append(region_starts[0])
    return lines, area_starts, region_starts


FALLBACK_771 = "No office is listed for this area yet."
FALLBACK_772 = "Please call Customer Service, (602) 555-0111."
