// Bills of materials shaped the way EDA tools, ERP exports and spreadsheets
// write them (title blocks, several part-number columns, distributor SKUs,
// German CSV, workbooks with a cover sheet, merged cells, DNP columns,
// alternates), the decision each line gets, and workbooks meant to hurt.
// Every file is small and written here; workbooks by Debian's openpyxl or,
// for the OpenDocument form and the hostile ones, by Python's zipfile.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "command_run.h"
#include "grid_e2e_support.h"
#include "screens_e2e_support.h"

namespace orvelt::e2e {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Binary mode keeps the bytes as spelled out, with no newline translation, so a case's CRLF line
// ends and byte-order mark reach the program unchanged. The stream closes on return, so the file
// is complete before a command opens it. The path comes back so that a call can initialise the
// test's input path directly.
std::string Write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return path;
}

// A file made by a Python script given the path as sys.argv[1]; the
// system's Python, where Debian's openpyxl is.
std::string MadeByPython(const std::string& path, const std::string& script) {
  // With -c, Python puts "-c" itself in sys.argv[0], which is why the path lands in sys.argv[1].
  // The check is an EXPECT because ASSERT macros return without a value and cannot stand in a
  // function returning a string; after a failed script the caller therefore still goes on with the
  // path.
  const CommandRun run = RunCommand("/usr/bin/python3", {"-c", script, path});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return path;
}

// One input and what must be said of it. An empty python selects csv, so a workbook case leaves
// csv empty. The length of parts is also the exact number of answered lines expected; answeredBy
// may be shorter or empty, and the lines it does not reach go unchecked for that column.
struct ShapeCase {
  const char* name;
  const char* file;    // its name in the test's directory
  std::string csv;     // the bytes, or
  std::string python;  // a script writing the file
  std::vector<std::string> args;
  std::string column;  // the part-number column said on standard error
  int headerLine;
  std::vector<std::string> parts;       // the maker's device per answered line, in order
  std::vector<std::string> answeredBy;  // the column that answered each ("" not checked)
  std::string said;                     // more on standard error ("" nothing more)
};

// Skipping in SetUp keeps the test body from running, so a build without the sample database
// reports skips and not failures. The fixture holds no state: a case makes its own directory and
// file.
class BomShapes : public ::testing::TestWithParam<ShapeCase> {
 protected:
  void SetUp() override {
    if (!SampleDatabaseBuilt()) GTEST_SKIP() << "the sample database is not built";
  }
};

// Writes the case's file, runs the bom command on it, then checks two outputs: standard error for
// the header line and column that were picked, and the JSON on standard output for the device
// given to each line.
TEST_P(BomShapes, EachLineAnsweredFromTheRightColumn) {
  const ShapeCase& c = GetParam();
  const std::string dir = MakeTestDir("bom-shape");
  const std::string path = dir + "/" + c.file;
  if (c.python.empty())
    Write(path, c.csv);
  else
    MadeByPython(path, c.python);
  // The case's own arguments go last, after the path and format: SheetChosenByName, for example,
  // ends as bom <path> --format json --sheet parts.
  std::vector<std::string> args = {"bom", path, "--format", "json"};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const CommandRun run = RunOrvelt(args);
  // The exit code follows the decisions (0, 3 or 1, as BomDecisions checks), which are not the
  // subject here, so the three are accepted alike. A refusal, exit 2, stops the test before its
  // output is parsed as JSON.
  ASSERT_TRUE(run.exitCode == 0 || run.exitCode == 1 || run.exitCode == 3) << run.err;
  EXPECT_NE(run.err.find("header on line " + std::to_string(c.headerLine) +
                         ", part numbers from \"" + c.column + "\""),
            std::string::npos)
      << run.err;
  if (!c.said.empty()) {
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  }
  const json lines = json::parse(run.out);
  // This has to be an ASSERT: the loop below indexes lines by the positions of c.parts, and
  // reading past the end of a const JSON array is undefined.
  ASSERT_EQ(lines.size(), c.parts.size()) << run.out;
  for (std::size_t i = 0; i < c.parts.size(); ++i) {
    EXPECT_EQ(lines[i]["orvelt_part"], c.parts[i]) << i << " " << lines[i].dump();
    // The size test comes first so that a case with an empty answeredBy never indexes into it.
    if (i < c.answeredBy.size() && !c.answeredBy[i].empty()) {
      EXPECT_EQ(lines[i]["answered_by"], c.answeredBy[i]) << i;
    }
  }
}

// The header has to land on row 5. Setting A1 and A2 moves openpyxl's append position to row 2,
// the two empty lists use up rows 3 and 4, and the heading row follows. "Cover" stays the first
// and active sheet, so taking the active sheet by default would miss the parts.
const char* kXlsxCoverSheet = R"(
import sys, openpyxl
book = openpyxl.Workbook()
cover = book.active
cover.title = "Cover"
cover["A1"] = "Widget controller, bill of materials"
cover["A3"] = "Prepared by"
cover["B3"] = "Purchasing"
parts = book.create_sheet("Parts")
parts["A1"] = "Widget controller"
parts["A2"] = "Revision C"
parts.append([])
parts.append([])
for row in [["Item", "Qty", "Ref Des", "Manufacturer Part Number 1"], [1, 4, "Q1-Q4", "2N2222"], [2, 1, "U1", "OV74HC00N"]]:
    parts.append(row)
book.save(sys.argv[1])
)";

// Merging B2:B3 leaves the value in B2 alone; B3 is stored empty. Q2 can therefore get the device
// for 2N2222 only if the reader carries the top-left value over the merged range.
const char* kXlsxMerged = R"(
import sys, openpyxl
book = openpyxl.Workbook()
s = book.active
s.append(["Ref", "MPN", "Qty"])
s.append(["Q1", "2N2222", 1])
s.append(["Q2", None, 1])
s.merge_cells("B2:B3")
book.save(sys.argv[1])
)";

// An OpenDocument spreadsheet as a small zip: the header, a number cell
// (with a repeat), and the empty rows such files repeat to their end.
const char* kOds = R"(
import sys, zipfile
content = '''<?xml version="1.0" encoding="UTF-8"?>
<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0">
<office:body><office:spreadsheet><table:table table:name="BOM">
<table:table-row><table:table-cell office:value-type="string"><text:p>Qty</text:p></table:table-cell>
<table:table-cell office:value-type="string"><text:p>Teilenummer</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="float" office:value="4"/>
<table:table-cell office:value-type="string"><text:p>2N2222</text:p></table:table-cell></table:table-row>
<table:table-row><table:table-cell office:value-type="float" office:value="1"/>
<table:table-cell office:value-type="string"><text:p>OV74HC00N</text:p></table:table-cell></table:table-row>
<table:table-row table:number-rows-repeated="1048573"><table:table-cell table:number-columns-repeated="1024"/></table:table-row>
</table:table></office:spreadsheet></office:body></office:document-content>'''
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("mimetype", "application/vnd.oasis.opendocument.spreadsheet", zipfile.ZIP_STORED)
    z.writestr("content.xml", content)
)";

INSTANTIATE_TEST_SUITE_P(
    Inputs, BomShapes,
    ::testing::Values(
        ShapeCase{"TitleBlockBlankAndTotalLines",
                  "bom.csv",
                  "Widget board,,\r\nRev B,,\r\n,,\r\nQty,Part "
                  "Number,Ref\r\n2,2N2222,\"Q1,Q2\"\r\n,,\r\n1,OV74HC00N,U1\r\n"
                  "3,Total,\r\n",
                  "",
                  {},
                  "Part Number",
                  4,
                  {"OVM2222A", "OV74HC00N"},
                  {},
                  "5 lines skipped: 1 (above the header (3 lines)), 6 (blank), 8 (a total)\n"},
        ShapeCase{"SeveralMpnColumnsTriedInTurn",
                  "bom.csv",
                  "Ref,MPN1,MPN2\nU1,NOSUCH1,OV74HC00N\nQ1,2N2222,\n",
                  "",
                  {},
                  "MPN1",
                  1,
                  {"OV74HC00N", "OVM2222A"},
                  {"MPN2", "MPN1"},
                  ""},
        // Both headings read like part numbers; the values decide.
        ShapeCase{"SupplierSkuColumnFirst",
                  "bom.csv",
                  "Supplier Part Number,Mfr Part "
                  "Number,Qty\n296-1234-1-ND,2N2222,1\n296-5678-1-ND,OV74HC00N,1\n",
                  "",
                  {},
                  "Mfr Part Number",
                  1,
                  {"OVM2222A", "OV74HC00N"},
                  {},
                  "2 of its first 2 values"},
        ShapeCase{"GermanSemicolonCsv",
                  "stueckliste.csv",
                  "Pos;Menge;Herstellerteilenummer;Bemerkung\n1;4;2N2222;\"Transistor; "
                  "NPN\"\n2;1;OV74HC00N;\n",
                  "",
                  {},
                  "Herstellerteilenummer",
                  1,
                  {"OVM2222A", "OV74HC00N"},
                  {},
                  ""},
        ShapeCase{"WorkbookWithACoverSheetAndTheHeaderOnRow5",
                  "bom.xlsx",
                  "",
                  kXlsxCoverSheet,
                  {},
                  "Manufacturer Part Number 1",
                  5,
                  {"OVM2222A", "OV74HC00N"},
                  {},
                  "sheet \"Parts\""},
        ShapeCase{"SheetChosenByName",
                  "bom.xlsx",
                  "",
                  kXlsxCoverSheet,
                  {"--sheet", "parts"},
                  "Manufacturer Part Number 1",
                  5,
                  {"OVM2222A", "OV74HC00N"},
                  {},
                  "sheet \"Parts\""},
        ShapeCase{"MergedCellsTakeTheirTopLeftValue",
                  "bom.xlsx",
                  "",
                  kXlsxMerged,
                  {},
                  "MPN",
                  1,
                  {"OVM2222A", "OVM2222A"},
                  {},
                  ""},
        ShapeCase{"OpenDocumentSpreadsheet",
                  "bom.ods",
                  "",
                  kOds,
                  {},
                  "Teilenummer",
                  1,
                  {"OVM2222A", "OV74HC00N"},
                  {},
                  "sheet \"BOM\""},
        ShapeCase{"AlternatesInACell",
                  "bom.csv",
                  "MPN\n\"NOSUCH1 / 2N2222\"\n\"NOSUCH2, OV74HC00N\"\n",
                  "",
                  {},
                  "MPN",
                  1,
                  {"OVM2222A", "OV74HC00N"},
                  {},
                  ""}),
    [](const ::testing::TestParamInfo<ShapeCase>& p) { return std::string(p.param.name); });

// The same gate as BomShapes for the tests that take no parameter and build their input in their
// own body.
class BomE2eShapes : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SampleDatabaseBuilt()) GTEST_SKIP() << "the sample database is not built";
  }
};

// The sheet chosen is answered the same whether it was read last (kept as
// it was checked) or before another sheet (read again): lines, summary and
// the sheet's warnings.
TEST_F(BomE2eShapes, ChosenSheetAnsweredAlikeWhereverItStands) {
  // The second argument sets the position of "Parts": index 0 puts it before "Notes", index 1
  // after it. The cell in column 300 lies past the 256 columns that are kept, so the run has a
  // sheet warning to compare in both orders.
  const char* kBook = R"(
import sys, openpyxl
book = openpyxl.Workbook()
notes = book.active
notes.title = "Notes"
notes["A1"] = "Assembly notes"
parts = book.create_sheet("Parts", 0 if sys.argv[2] == "first" else 1)
for row in [["Qty", "MPN"], [4, "2N2222"], [1, "OV74HC00N"], [2, "NOSUCH9"]]:
    parts.append(row)
parts.cell(row=2, column=300, value="far out")
book.save(sys.argv[1])
)";
  // Both runs are collected first, because the checks that matter most compare them with each
  // other.
  std::vector<CommandRun> runs;
  for (const char* where : {"first", "last"}) {
    const std::string dir = MakeTestDir(std::string("bom-sheet-") + where);
    const std::string path = dir + "/bom.xlsx";
    const CommandRun made = RunCommand("/usr/bin/python3", {"-c", kBook, path, where});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    CommandRun run = RunOrvelt({"bom", path, "--format", "json"});
    // The two workbooks lie in different directories and messages may name the path. Replacing the
    // directory with a fixed word, until no occurrence is left, lets the two standard error texts
    // be compared whole.
    for (std::size_t at; (at = run.err.find(dir)) != std::string::npos;)
      run.err.replace(at, dir.size(), "DIR");
    runs.push_back(run);
  }
  // The contents are checked on the first run alone; the equalities at the end carry the same
  // facts over to the second.
  EXPECT_NE(runs[0].err.find("sheet \"Parts\""), std::string::npos) << runs[0].err;
  EXPECT_NE(runs[0].err.find("cells past column 256 were left out"), std::string::npos)
      << runs[0].err;
  const json lines = json::parse(runs[0].out);
  // Three lines, since NOSUCH9 is also answered, as a line without a match. Its device is not
  // checked.
  ASSERT_EQ(lines.size(), 3u) << runs[0].out;
  EXPECT_EQ(lines[0]["orvelt_part"], "OVM2222A");
  EXPECT_EQ(lines[1]["orvelt_part"], "OV74HC00N");
  // Exit code, answer and messages must agree exactly, so a warning lost or repeated when the
  // sheet is read again would show here.
  EXPECT_EQ(runs[0].exitCode, runs[1].exitCode);
  EXPECT_EQ(runs[0].out, runs[1].out);
  EXPECT_EQ(runs[0].err, runs[1].err);
}

// A workbook's number cells as a person sees them, and numbers kept as
// numbers in the answer's workbook.
TEST_F(BomE2eShapes, NumberCellsReadAsShownAndWrittenAsNumbers) {
  // The cells mix the kinds that are easy to get wrong: whole numbers, a float holding a whole
  // number (2.0), fractions, and "0805" stored as text. The formula in F2 is written without a
  // computed result, because openpyxl does not calculate formulas.
  const std::string dir = MakeTestDir("bom-numbers");
  const std::string in = MadeByPython(dir + "/in.xlsx", R"(
import sys, openpyxl
book = openpyxl.Workbook()
s = book.active
s.append(["Item", "Qty", "Price", "Package", "MPN"])
s.append([1, 4, 0.5, "0805", "2N2222"])
s.append([2, 2.0, 1.25, "TO-92", "OV74HC00N"])
s["F1"] = "Formula"
s["F2"] = "=B2*2"
book.save(sys.argv[1])
)");
  const CommandRun run = RunOrvelt({"bom", in, "--format", "json"});
  // Exit 3 because 2N2222 is answered by a device that needs review, the
  // PinCompatibleElectricallyDifferent case further down.
  ASSERT_EQ(run.exitCode, 3) << run.err;
  const json lines = json::parse(run.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["input"]["Item"], "1");
  EXPECT_EQ(lines[0]["input"]["Qty"], "4");
  EXPECT_EQ(lines[0]["input"]["Price"], "0.5");
  EXPECT_EQ(lines[0]["input"]["Package"], "0805");
  // The cell was written as 2.0 and must read "2", without a decimal part, while 1.25 below keeps
  // its digits.
  EXPECT_EQ(lines[1]["input"]["Qty"], "2");
  EXPECT_EQ(lines[1]["input"]["Price"], "1.25");

  const std::string out = dir + "/out.xlsx";
  // This second run writes a workbook instead of JSON, and for three boards, so that Need differs
  // from Qty in the checks below.
  ASSERT_EQ(RunOrvelt({"bom", in, "--out", out, "--build", "3"}).exitCode, 3);
  // openpyxl reads the result back, so the check does not depend on the program's own reader. The
  // script prints one JSON object: rows[0] holds the headings and rows[1] the first answered line,
  // and types gives the Python type of each cell in that line, which tells a number from text that
  // looks like one.
  const CommandRun read = RunCommand("/usr/bin/python3", {"-c", R"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
s = book["BOM"]
rows = [list(r) for r in s.iter_rows(values_only=True)]
print(json.dumps({"sheets": book.sheetnames, "types": [type(c).__name__ for c in rows[1]], "rows": rows,
                  "freeze": s.freeze_panes, "filter": s.auto_filter.ref,
                  "fill": s.cell(2, 1).fill.fgColor.rgb, "summary": [list(r) for r in book["Summary"].iter_rows(values_only=True)]}))
)",
                                                          out});
  ASSERT_EQ(read.exitCode, 0) << read.err;
  const json book = json::parse(read.out);
  EXPECT_EQ(book["sheets"], json({"BOM", "Summary"}));
  EXPECT_EQ(book["freeze"], "A2");
  // rfind with position 0 can match at index 0 alone, so this is a test for "starts with". The end
  // of the range is left open because it depends on the number of columns and rows.
  EXPECT_EQ(book["filter"].get<std::string>().rfind("A1:", 0), 0u) << book["filter"];
  const json heading = book["rows"][0];
  // Finds a column by its heading, so the checks survive a change in column order. A missing
  // heading records a failure and falls back to column 0, which keeps the later lookups inside the
  // row. Both returns must be std::size_t, since the lambda's return type is deduced from them.
  auto at = [&](const std::string& name) {
    for (std::size_t i = 0; i < heading.size(); ++i) {
      if (heading[i] == name) return i;
    }
    ADD_FAILURE() << "no heading " << name;
    return std::size_t{0};
  };
  const json first = book["rows"][1];
  EXPECT_EQ(book["types"][at("Qty")], "int");
  EXPECT_EQ(book["types"][at("Package")], "str");  // a leading zero keeps the text
  EXPECT_EQ(book["types"][at("Unit price")], "float");
  EXPECT_EQ(first[at("Need")], 12);  // 4 x 3 boards
  EXPECT_EQ(first[at("Unit price")], 1.14);
  EXPECT_EQ(first[at("Decision")], "review");
  EXPECT_EQ(book["fill"], "FFFFEB9C");  // review's colour
  // The summary sheet names the sheet and column, and the total.
  const std::string summary = book["summary"].dump();
  // The summary is searched as JSON text. The quotes in this pattern demand a cell holding exactly
  // this label, and the bracket in the "Total" pattern demands that the word opens its row.
  EXPECT_NE(summary.find("\"Part-number column\""), std::string::npos) << summary;
  EXPECT_NE(summary.find("MPN ("), std::string::npos) << summary;
  EXPECT_NE(summary.find("[\"Total\","), std::string::npos) << summary;
}

// One CSV line and its expected answer. A negative need stands for a null in the JSON; none of the
// cases below uses it. extended is compared as printed text, so it can also be empty, as for a
// number that is not found.
struct DecisionCase {
  const char* name;
  std::string line;  // Qty,MPN,Package,DNP
  std::string decision, risk;
  std::string review;  // a reason the line needs a look ("" none)
  double need;         // with --build 10
  std::string extended;
};

class BomDecisions : public ::testing::TestWithParam<DecisionCase> {
 protected:
  void SetUp() override {
    if (!SampleDatabaseBuilt()) GTEST_SKIP() << "the sample database is not built";
  }
};

// Each kind of decision from what the database says of the pair, and the
// quantities for ten boards.
TEST_P(BomDecisions, EachLineGetsItsDecisionAndNeed) {
  // The single line is run twice: as JSON for decision, risk, reasons and need, then as CSV for
  // the extended price.
  const DecisionCase& c = GetParam();
  const std::string dir = MakeTestDir("bom-decision");
  const std::string in = Write(dir + "/in.csv", "Qty,MPN,Package,DNP\n" + c.line + "\n");
  const CommandRun run = RunOrvelt({"bom", in, "--format", "json", "--build", "10"});
  // With one line in the list, its decision alone sets the exit code: 0 for drop-in, 3 for review,
  // and 1 for what remains, which among these cases is not-found.
  const int exit = c.decision == "drop-in" ? 0 : c.decision == "review" ? 3 : 1;
  EXPECT_EQ(run.exitCode, exit) << run.err;
  const json lines = json::parse(run.out);
  ASSERT_EQ(lines.size(), 1u);
  const json& l = lines[0];
  EXPECT_EQ(l["decision"], c.decision) << l.dump();
  EXPECT_EQ(l["risk"], c.risk) << l.dump();
  // The reasons are searched as the dumped array, so the expected one may stand at any position
  // and be part of a longer sentence.
  const std::string reasons = l["review"].dump();
  if (c.review.empty()) {
    EXPECT_EQ(l["review"].size(), 0u) << reasons;
  } else {
    EXPECT_NE(reasons.find(c.review), std::string::npos) << reasons;
  }
  // Null is handled apart because get<double>() throws on it. A null passes only where the case
  // gave a negative need.
  if (l["need"].is_null()) {
    EXPECT_LT(c.need, 0) << l.dump();
  } else {
    EXPECT_DOUBLE_EQ(l["need"].get<double>(), c.need) << l.dump();
  }
  // The CSV's extended price, as a number a spreadsheet sums.
  const auto csv = ParseCsv(RunOrvelt({"bom", in, "--build", "10"}).out);
  // Exactly two rows, the headings and the one line; the indexing below relies on both.
  ASSERT_EQ(csv.size(), 2u);
  // The column is located by its heading. If that is missing, std::find returns the end and the
  // index equals the number of headings, which the next check rejects when the row is no longer
  // than its headings.
  const auto extended = std::find(csv[0].begin(), csv[0].end(), "extended") - csv[0].begin();
  ASSERT_LT(static_cast<std::size_t>(extended), csv[1].size());
  EXPECT_EQ(csv[1][static_cast<std::size_t>(extended)], c.extended);
}

// Need is Qty times 10 boards times the pieces that replace one, and extended is need times the
// unit price. PinCompatibleElectricallyDifferent gives 1 x 10 = 10, and 10 x 1.14 = 11.4;
// TwoPiecesForOne gives 1 x 10 x 2 = 20. A line marked DNP keeps its decision but needs 0 and
// costs 0, while a number that is not found still needs 10 and has no price.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BomDecisions,
    ::testing::Values(
        DecisionCase{"MakersOwnNumber", "1,OV74HC00N,DIP-14,", "drop-in", "", "", 10, "1.5"},
        DecisionCase{"IdenticalReplacement", "2,2N2219A,,", "drop-in", "drop-in", "", 20, "25.6"},
        DecisionCase{"PinCompatibleElectricallyDifferent", "1,2N2222,,", "review",
                     "pin-compatible but electrically different",
                     "pin-compatible but electrically different", 10, "11.4"},
        DecisionCase{"FunctionalEquivalentOnly", "3,MPS2222A,,", "review",
                     "functional equivalent only", "functional equivalent only", 30, "1.5"},
        DecisionCase{"NotPinCompatible", "1,2N5400,,", "review", "not pin-compatible",
                     "not pin-compatible", 10, "0.4"},
        // Two of the replacement stand for one original.
        DecisionCase{"TwoPiecesForOne", "1,2N2060,,", "review", "not pin-compatible",
                     "2 pieces replace one", 20, "27"},
        DecisionCase{"NotForNewDesigns", "2,OV4123,,", "review", "", "Not for new designs", 20,
                     "1.2"},
        DecisionCase{"PackageOtherThanTheLists", "1,OVM2222A,SOT-23,", "review", "",
                     "package TO-18 where the list says SOT-23", 10, "11.4"},
        DecisionCase{"NotPlaced", "1,OV74HC00N,,DNP", "drop-in", "", "", 0, "0"},
        DecisionCase{"NotFound", "1,NOSUCH999,,", "not-found", "", "", 10, ""}),
    [](const ::testing::TestParamInfo<DecisionCase>& p) { return std::string(p.param.name); });

// The first line writes its designators as a range: R1-R3 counts as three and agrees with Qty 3.
// The second lists three against Qty 2, so it alone turns to review, although both lines name the
// same part, and that is enough to make the exit code 3.
TEST_F(BomE2eShapes, DesignatorCountOtherThanQtyIsFlagged) {
  const std::string dir = MakeTestDir("bom-refdes");
  const std::string in = Write(
      dir + "/in.csv", "Qty,Designator,MPN\n3,\"R1-R3\",OV74HC00N\n2,\"U1, U2, U3\",OV74HC00N\n");
  const CommandRun run = RunOrvelt({"bom", in, "--format", "json"});
  EXPECT_EQ(run.exitCode, 3) << run.err;
  const json lines = json::parse(run.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0]["decision"], "drop-in");
  EXPECT_EQ(lines[1]["decision"], "review");
  EXPECT_EQ(lines[1]["review"][0], "3 designators where Qty is 2");
}

// A semicolon locale's CSV comes back as it went: separator, decimal comma,
// byte-order mark; text cells a spreadsheet would run as formulas are
// neutralised, plain numbers are not.
TEST_F(BomE2eShapes, CsvKeepsTheDialectAndNeutralisesFormulas) {
  // The input ends its lines with a bare newline, while the searches below expect CRLF, so the
  // line ends are not among the things carried over. The notes begin with =, +, @ and -, the
  // characters that can start a formula in a spreadsheet.
  const std::string dir = MakeTestDir("bom-dialect");
  const std::string in =
      Write(dir + "/in.csv",
            "\xEF\xBB\xBFMenge;Teilenummer;Notiz\n2;OVM2222A;=HYPERLINK(\"http://x\")\n"
            "-12;OV74HC00N;+cmd|' /C calc'!A0\n1;OV74HC00N;@SUM(A1)\n1;OV74HC00N;-x\n");
  const CommandRun run = RunOrvelt({"bom", in});
  EXPECT_EQ(run.out.substr(0, 3), "\xEF\xBB\xBF");
  // Two steps show in this field. An apostrophe goes in front of the equals sign, and because the
  // text holds quotes the field is then quoted, with its inner quotes doubled.
  EXPECT_NE(run.out.find("\r\n2;OVM2222A;\"'=HYPERLINK(\"\"http://x\"\")\";maker;"),
            std::string::npos)
      << run.out;
  // The quantity -12 begins with a minus but is a plain number, so it gets no apostrophe; the note
  // beside it does.
  EXPECT_NE(run.out.find("\r\n-12;OV74HC00N;'+cmd|' /C calc'!A0;maker;"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\r\n1;OV74HC00N;'@SUM(A1);"), std::string::npos) << run.out;
  // The counterpart of -12: "-x" begins with the same character but is not a number, so it is
  // treated as text that could run.
  EXPECT_NE(run.out.find("\r\n1;OV74HC00N;'-x;"), std::string::npos) << run.out;
  // Unit price 1.14 with the locale's decimal comma; need 2.
  EXPECT_NE(run.out.find(";2;2;1,14;2,28;\r\n"), std::string::npos) << run.out;
}

// Exact stays exact; --loose takes a number that differs only in
// punctuation or an ordering suffix, and says what it took off.
TEST_F(BomE2eShapes, LooseMatchingIsAskedForAndSaid) {
  // Two kinds of near miss: ov-74hc00n differs from OV74HC00N in case and a hyphen, and LM741CN
  // differs from LM741N by one letter.
  const std::string dir = MakeTestDir("bom-loose");
  const std::string in = Write(dir + "/in.csv", "MPN\nov-74hc00n\nLM741CN\n");
  // Without --loose both numbers stay misses that merely carry suggestions, which sets the
  // baseline for the second run.
  const json exact = json::parse(RunOrvelt({"bom", in, "--format", "json"}).out);
  ASSERT_EQ(exact.size(), 2u);
  EXPECT_EQ(exact[0]["match"], "suggested");
  EXPECT_EQ(exact[1]["match"], "suggested");
  const CommandRun run = RunOrvelt({"bom", in, "--format", "json", "--loose"});
  // Both lines are review, even the first, whose number is the maker's own and would be a drop-in
  // if written exactly. A loose match has to be looked at by a person.
  EXPECT_EQ(run.exitCode, 3) << run.err;
  const json loose = json::parse(run.out);
  ASSERT_EQ(loose.size(), 2u);
  EXPECT_EQ(loose[0]["orvelt_part"], "OV74HC00N");
  EXPECT_EQ(loose[0]["decision"], "review");
  EXPECT_EQ(loose[0]["loose"].get<std::string>().rfind("as OV74HC00N (", 0), 0u) << loose[0].dump();
  // The device belongs to the reduced number, so the line must also say which number was matched;
  // the next check looks for that among the review reasons.
  EXPECT_EQ(loose[1]["orvelt_part"], "OV741N");
  EXPECT_NE(loose[1]["review"].dump().find("matched as LM741N"), std::string::npos)
      << loose[1].dump();
}

// A miss's suggestions keep to the best one's family and show each
// device's package and price.
TEST_F(BomE2eShapes, SuggestionsShowTheirPackageAndPrice) {
  const std::string dir = MakeTestDir("bom-suggest");
  const std::string in = Write(dir + "/in.csv", "MPN\nSN74HC00N\n");
  const json lines = json::parse(RunOrvelt({"bom", in, "--format", "json"}).out);
  ASSERT_EQ(lines.size(), 1u);
  const json& s = lines[0]["suggestions"];
  // Without this check an empty list would skip the loop below and the test would pass having
  // compared nothing.
  ASSERT_FALSE(s.empty()) << lines.dump();
  for (const auto& one : s) {
    EXPECT_EQ(one["package"], "DIP-14") << one.dump();
    EXPECT_EQ(one["price_100"], "0.15") << one.dump();
  }
  const auto csv = ParseCsv(RunOrvelt({"bom", in}).out);
  ASSERT_EQ(csv.size(), 2u);
  // In the CSV the suggestions stand in the last column. The row must start that cell with the
  // package and price of its first suggestion.
  EXPECT_EQ(csv[1].back().rfind("DIP-14 0.15", 0), 0u) << csv[1].back();
}

// With no column to score and no heading that names one: exit 2, the
// likeliest columns named.
TEST_F(BomE2eShapes, NoScoringColumnNamesTheCandidates) {
  // The values under Code look like part numbers but none is in the database, and "Code" is not a
  // heading that names a part-number column, so neither way of choosing a column succeeds.
  const std::string dir = MakeTestDir("bom-none");
  const std::string in = Write(dir + "/in.csv", "Qty,Code,Note\n1,ABC123X,first\n2,QQ77Z,second\n");
  const CommandRun run = RunOrvelt({"bom", in});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(
      run.err.find(
          "no column's values are numbers the database knows; the likeliest: \"Code\" (2 values"),
      std::string::npos)
      << run.err;
  // Standard output must stay empty on a refusal, so a caller that pipes it never takes a partial
  // answer for a whole one.
  EXPECT_EQ(run.out, "");
}

// 500,000 lines with a final line end are taken; one more is refused, at
// the line that is one too many.
TEST_F(BomE2eShapes, FiveHundredThousandLinesAreTheLimit) {
  const std::string dir = MakeTestDir("bom-limit");
  // Each newline ends one empty line, and the last does not open another, so 500,000 newlines are
  // exactly 500,000 lines. With nothing in them to match, the run ends with 0.
  const std::string in = Write(dir + "/in.txt", std::string(500000, '\n'));
  const CommandRun run = RunOrvelt({"bom", in, "--out", dir + "/out.csv"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("500000 lines read"), std::string::npos) << run.err;
  const std::string more = Write(dir + "/more.txt", std::string(500001, '\n'));
  const CommandRun refused = RunOrvelt({"bom", more});
  EXPECT_EQ(refused.exitCode, 2);
  // The message takes the form path:line: reason, and the line is the first one over the limit.
  EXPECT_NE(refused.err.find(more + ":500001: more than 500000 lines"), std::string::npos)
      << refused.err;
}

// Each line goes out as it is answered: in an address space of 32 MB a list
// whose answer is larger than that is answered whole, in every format.
TEST_F(BomE2eShapes, AnAnswerLargerThanTheAddressSpaceIsStreamed) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space";
#endif
  // The list cycles through these six, 25,000 lines of each, so the maker's own numbers,
  // replacements and misses are all streamed, not just the shortest kind of answer.
  const char* numbers[] = {"OVM2222A", "2N2222", "OV74HC00N", "LM741CN", "SN74HC00N", "2N3904X"};
  const std::string description(100, 'd');
  std::string list = "Qty,Part Number,Description\n";
  for (int i = 0; i < 150000; ++i)
    list += std::to_string(i % 7 + 1) + "," + numbers[i % 6] + "," + description + "\n";
  const std::string dir = MakeTestDir("bom-streamed");
  const std::string in = Write(dir + "/in.csv", list);
  for (const char* format : {"json", "csv", "text"}) {
    // ulimit -v counts in KB, so 32768 is 32 MB, and the shell passes the limit on to the commands
    // it starts. $0 is the program and $@ its arguments. A pipeline returns the status of wc, so
    // the program's own status is echoed to standard error, while standard output carries just the
    // byte count and the large answer is never held by the test.
    const CommandRun run = RunCommand(
        "/bin/sh",
        {"-c", "ulimit -v 32768 && { \"$0\" \"$@\"; echo \"exit $?\" >&2; } | wc -c", ORVELT_EXE,
         "bom", "--format", format, "--data", std::string(ORVELT_BINARY_DIR) + "/ORVELT", in});
    EXPECT_NE(run.err.find("150000 lines read"), std::string::npos) << format << ": " << run.err;
    // 1: answered, some lines need review.
    EXPECT_NE(run.err.find("exit 1"), std::string::npos) << format << ": " << run.err;
    // The leading "0" keeps std::stoll from throwing if wc printed nothing, and does not change a
    // decimal count. The bound is 33,554,432 bytes, about 224 for each of the 150,000 lines.
    EXPECT_GT(std::stoll("0" + run.out), 32ll << 20) << format;
  }
}

// A script for a workbook that must be refused. refusal is the part of the message that names the
// reason, so a case cannot pass by failing on something else.
struct HostileCase {
  const char* name;
  std::string python;   // writes the workbook at sys.argv[1]
  std::string refusal;  // in the message
};

class HostileWorkbooks : public ::testing::TestWithParam<HostileCase> {
 protected:
  void SetUp() override {
    if (!SampleDatabaseBuilt()) GTEST_SKIP() << "the sample database is not built";
  }
};

// A clear refusal naming the limit, exit 2, nothing written.
TEST_P(HostileWorkbooks, RefusedNamingTheLimit) {
  const HostileCase& c = GetParam();
  const std::string dir = MakeTestDir("bom-hostile");
  const std::string in = MadeByPython(dir + "/in.xlsx", c.python);
  const CommandRun run = RunOrvelt({"bom", in, "--out", dir + "/out.csv"});
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_NE(run.err.find(c.refusal), std::string::npos) << run.err;
  // A refusal must not leave an output file behind, not even an empty one that could be taken for
  // an answer.
  EXPECT_FALSE(fs::exists(dir + "/out.csv"));
}

// The refusal needs little memory: in an address space of 64 MB (half the
// workbook goal) the program still ends with its message, not by a failed
// allocation.
TEST_P(HostileWorkbooks, RefusedWithinA64MbAddressSpace) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space";
#endif
  const HostileCase& c = GetParam();
  const std::string dir = MakeTestDir("bom-hostile-bounded");
  const std::string in = MadeByPython(dir + "/in.xlsx", c.python);
  // The workbook is made before this, outside the limit, so the 65536 KB bind the program and not
  // Python. exec replaces the shell with the program, so its exit code arrives directly and a
  // crash or failed allocation cannot pass for the expected 2.
  const CommandRun run = RunCommand(
      "/bin/sh", {"-c", "ulimit -v 65536 && exec \"$0\" \"$@\"", ORVELT_EXE, "bom", "--data",
                  std::string(ORVELT_BINARY_DIR) + "/ORVELT", in, "--out", dir + "/out.csv"});
  EXPECT_EQ(run.exitCode, 2) << run.err;
  EXPECT_NE(run.err.find(c.refusal), std::string::npos) << run.err;
}

// A std::string, because the cases append their own script with +, which two string literals do
// not allow. book() writes the few parts that lead from the workbook through rId1 to sheet1.xml.
// sheet may be text or a function; a function, like shared, writes to the open zip entry piece by
// piece, so Python never holds hundreds of megabytes, and force_zip64 is set because the size is
// not known beforehand. extra adds empty parts by name.
const std::string kWorkbookParts = R"(
import sys, zipfile
def book(path, sheet, shared=None, extra=()):
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("[Content_Types].xml", "<Types/>")
        z.writestr("xl/workbook.xml", '<workbook xmlns:r="r"><sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels", '<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>')
        if shared is not None:
            with z.open("xl/sharedStrings.xml", "w", force_zip64=True) as f:
                shared(f)
        if callable(sheet):
            with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as f:
                sheet(f)
        else:
            z.writestr("xl/worksheets/sheet1.xml", sheet)
        for name in extra:
            z.writestr(name, "")
)";

// The inputs go just past their limits: 300 blocks of 1 MB against 256 MB, 2001 x 1000 = 2,001,000
// strings against 2,000,000, and 10,001 extra parts against 10,000. The row of 20 MB is never
// closed, so it has to be refused at 16 MB, before its missing end tags matter. EntityExpansion
// would grow to only 8 x 3 = 24 characters, so the refusal must come from the declaration itself
// and not from the size.
INSTANTIATE_TEST_SUITE_P(
    Limits, HostileWorkbooks,
    ::testing::Values(
        // 300 MB of spaces in well under 1 MB.
        HostileCase{"ZipBomb", kWorkbookParts + R"(
def spaces(f):
    block = b" " * (1 << 20)
    f.write(b"<worksheet><sheetData>")
    for _ in range(300):
        f.write(block)
book(sys.argv[1], spaces)
)",
                    "xl/worksheets/sheet1.xml inflates to more than 256 MB (limit)"},
        HostileCase{"EntityExpansion", kWorkbookParts + R"(
lol = '<?xml version="1.0"?><!DOCTYPE lolz [<!ENTITY lol "lol"><!ENTITY lol2 "&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;">]>'
book(sys.argv[1], lol + '<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>&lol2;</t></is></c></row></sheetData></worksheet>')
)",
                    "declares a document type (entities)"},
        HostileCase{"HugeSharedStrings", kWorkbookParts + R"(
def strings(f):
    f.write(b"<sst>")
    item = b"<si><t>x</t></si>" * 1000
    for _ in range(2001):
        f.write(item)
    f.write(b"</sst>")
book(sys.argv[1], "<worksheet><sheetData/></worksheet>", strings)
)",
                    "more than 2000000 shared strings"},
        HostileCase{"TooManyParts", kWorkbookParts + R"(
book(sys.argv[1], "<worksheet><sheetData/></worksheet>", None, ["x/%d" % i for i in range(10001)])
)",
                    "a workbook of more than 10000 parts (limit)"},
        HostileCase{"OneRowLargerThanASlice", kWorkbookParts + R"(
def row(f):
    f.write(b'<worksheet><sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>')
    for _ in range(20):
        f.write(b"x" * (1 << 20))
book(sys.argv[1], row)
)",
                    "larger than 16 MB (limit)"},
        HostileCase{"NotWellFormed", kWorkbookParts + R"(
book(sys.argv[1], '<worksheet><sheetData><row r="1"><c r="A1"><v>1</c></row></sheetData></worksheet>')
)",
                    "is not well formed"}),
    [](const ::testing::TestParamInfo<HostileCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace orvelt::e2e
