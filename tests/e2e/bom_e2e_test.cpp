// Bills of materials and the per-number record of lookup, run on the sample
// database as a buyer runs them.
#include <gtest/gtest.h>
#include <unistd.h>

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

// Skips a test instead of failing it when the sample database is absent; a skip in SetUp keeps the
// test body from running. BomForms and BomBadInput inherit this.
class BomE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SampleDatabaseBuilt()) GTEST_SKIP() << "the sample database is not built";
  }
};

// The order matters as well as the names: tests find some cells by position, counting suggestions
// as the tenth and last of these columns. lookup --csv puts typed and query in front of them, bom
// the input's own columns.
const std::vector<std::string> kRecordColumns = {
    "match", "orvelt_part", "table",         "table_name", "family",
    "pin",   "electrical",  "compatibility", "price_100",  "suggestions"};
// What a bill of materials adds after the record's columns.
const std::vector<std::string> kBomColumns = [] {
  // Starts from kRecordColumns, which therefore has to be defined above in the same file: such
  // constants are initialised in the order of their definitions. The result is 10 + 13 = 23 names.
  std::vector<std::string> all = kRecordColumns;
  for (const char* key :
       {"decision", "risk", "lifecycle", "notes", "package", "answered_by", "review", "dnp",
        "quantity", "need", "unit_price", "extended", "suggested_package_price"}) {
    all.emplace_back(key);
  }
  return all;
}();

// JSON keeps these sentences as an array and CSV in one cell, so they are joined with single
// blanks before the two are compared. An empty array gives an empty text.
std::string Joined(const nlohmann::json& lines) {
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : " ") + line.get<std::string>();
  return text;
}

// lookup --csv gives one line per number, and the same record as --json.
TEST_F(BomE2e, LookupCsvHoldsTheRecordThatJsonHolds) {
  // Five lines, one of them blank: the blank gets no answer, which leaves four JSON objects and,
  // with the heading, five CSV rows. Exit code 1 goes with an empty error stream here, because a
  // number that is not found is a result and prints no message.
  const std::string input = "2n2222\nOV74HC00N\n\nSN74HC00N\nNOSUCH999\n";
  const CommandRun csv = RunOrvelt({"lookup", "--csv"}, input);
  const CommandRun json = RunOrvelt({"lookup", "--json"}, input);
  EXPECT_EQ(csv.exitCode, 1) << csv.err;
  EXPECT_EQ(csv.err, "");
  const auto rows = ParseCsv(csv.out);
  const auto objects = nlohmann::json::parse(json.out);
  ASSERT_EQ(rows.size(), 5u) << csv.out;
  ASSERT_EQ(objects.size(), 4u);
  std::vector<std::string> heading = {"typed", "query"};
  heading.insert(heading.end(), kRecordColumns.begin(), kRecordColumns.end());
  EXPECT_EQ(rows[0], heading);
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const auto& row = rows[i + 1];
    const auto& o = objects[i];
    ASSERT_EQ(row.size(), heading.size()) << i;
    EXPECT_EQ(row[0], o["typed"]);
    EXPECT_EQ(row[1], o["query"]);
    EXPECT_EQ(row[2], o["match"]);
    EXPECT_EQ(row[3], o["orvelt_part"]);
    // No table is null in JSON and an empty cell in CSV.
    EXPECT_EQ(row[4], o["table"].is_null() ? "" : std::to_string(o["table"].get<int>()));
    EXPECT_EQ(row[5], o["table_name"]);
    EXPECT_EQ(row[6], o["family"]);
    EXPECT_EQ(row[7], o["pin"]);
    EXPECT_EQ(row[8], o["electrical"]);
    // Where an object has no such key, the default array stands for the empty cell.
    EXPECT_EQ(row[9], Joined(o.value("compatibility", nlohmann::json::array())));
    EXPECT_EQ(row[10], o["price_100"]);
    // CSV holds suggestions as text and JSON as objects, so only their presence is compared here.
    EXPECT_EQ(row[11].empty(), o["suggestions"].empty()) << i;
  }
  EXPECT_EQ(rows[1][0], "2n2222");
  EXPECT_EQ(rows[1][2], "replacement");
  EXPECT_EQ(rows[1][3], "OVM2222A");
  EXPECT_EQ(rows[1][9], "Pin-to-pin compatible. Meets all competitors specs; exceeds several.");
  EXPECT_EQ(rows[2][2], "maker");
  EXPECT_EQ(rows[2][5], "Standard Logic, 74 Series");
  EXPECT_EQ(rows[3][2], "suggested");
  EXPECT_EQ(objects[2]["suggestions"][0]["replacement"], "OV74HC00N");
  EXPECT_EQ(rows[4][2], "not-found");
  EXPECT_FALSE(objects[3]["found"].get<bool>());
}

// What lookup's help says about --csv is what it does.
TEST_F(BomE2e, LookupHelpOffersCsv) {
  const CommandRun help = RunCommand(ORVELT_EXE, {"lookup", "--help"});
  EXPECT_TRUE(Contains(help.out, "--csv")) << help.out;
  const CommandRun run = RunOrvelt({"lookup", "--csv", "OV74HC00N"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ParseCsv(run.out).size(), 2u);
}

namespace fs = std::filesystem;

using Table = std::vector<std::vector<std::string>>;

std::string WriteInput(const std::string& dir, const std::string& name, const std::string& bytes) {
  const std::string path = dir + "/" + name;
  // Binary mode keeps CR LF, zero bytes and UTF-16 as the cases spell them. The stream closes when
  // the function returns, so the file is complete before a command reads it.
  std::ofstream out(path, std::ios::binary);
  out << bytes;
  return path;
}

// The sample with one competitor's number more, in table 5, that leads to
// no device.
const std::string& NoReplacementData() {
  // Built once and shared by the tests that ask for it. ASSERT cannot be used in a function that
  // returns a value, so a failed build is recorded here and comes back as an empty path, which the
  // callers check before they go on.
  static const std::string dir = [] {
    std::string problem;
    const std::string made = BuildSampleVariant(
        [](dbbuild::DatabaseSource& s) {
          dbbuild::CrossRefSource x;
          x.competitor = "ZZ9001";  // the list is sorted: last
          SourceTable(s, 5).crossRefs.push_back(x);
        },
        &problem);
    EXPECT_FALSE(made.empty()) << problem;
    return made;
  }();
  return dir;
}

// A spreadsheet's export: byte-order mark, CR LF, quoted fields holding
// commas and quotes, a quantity and a reference-designator column, and a
// line of every kind.
const std::string kSpreadsheetBom =
    "\xEF\xBB\xBF"
    "Item,Qty,Ref Des,Mfr Part Number,Description\r\n"
    "1,4,\"Q1,Q2,Q3,Q4\",2N2222,\"NPN, 40 V \"\"general\"\"\"\r\n"
    "2,1,U1,ov74hc00n,Quad NAND\r\n"
    "3,2,\"U2,U3\",SN74HC00N,NAND from another maker\r\n"
    "4,1,U4,NOSUCH999,\r\n"
    "5,1,Q5,ZZ9001,dead entry\r\n"
    "6,1,TP1,,test point\r\n"
    "7,2,\"D1, D2\",LM741CN,op amp\r\n";

// One entry describes one data line of kSpreadsheetBom, matched by position, so a line added there
// needs its place in kExpected.
struct Expected {
  const char* match;
  const char* part;
  const char* table;
  const char* pin;
  const char* electrical;
};
// The summary's counts agree with this list: two suggested and one of each other kind make seven.
// The no-replacement line still names table 5, where the number was found.
const std::vector<Expected> kExpected = {{"replacement", "OVM2222A", "5", "Yes", "E"},
                                         {"maker", "OV74HC00N", "50", "", ""},
                                         {"suggested", "", "", "", ""},
                                         {"not-found", "", "", "", ""},
                                         {"no-replacement", "", "5", "", ""},
                                         {"empty", "", "", "", ""},
                                         {"suggested", "", "", "", ""}};

// On a missing name the test is marked failed and 0 is returned, so the caller goes on with the
// first column and may report further mismatches that follow from this one.
std::size_t Column(const std::vector<std::string>& heading, const std::string& name) {
  for (std::size_t i = 0; i < heading.size(); ++i) {
    if (heading[i] == name) return i;
  }
  ADD_FAILURE() << "no column " << name;
  return 0;
}

TEST_F(BomE2e, SpreadsheetBomKeepsItsColumnsAndAnswersEachLine) {
  const std::string data = NoReplacementData();
  ASSERT_FALSE(data.empty());
  const std::string dir = MakeTestDir("bom");
  const std::string bom = WriteInput(dir, "bom.csv", kSpreadsheetBom);
  const CommandRun run = RunCommand(ORVELT_EXE, {"bom", bom, "--data", data});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  // rfind with position 0 tests for a prefix. What follows the column name in the message is left
  // open.
  EXPECT_EQ(run.err.rfind("orvelt bom: 7 lines read: 1 maker, 1 replacement, 2 suggested, 1 not "
                          "found, 1 no replacement, 1 empty\n"
                          "orvelt bom: header on line 1, part numbers from \"Mfr Part Number\": ",
                          0),
            0u)
      << run.err;

  // The input's byte-order mark is kept, for the spreadsheet that opens it.
  ASSERT_EQ(run.out.substr(0, 3), "\xEF\xBB\xBF");
  const Table in = ParseCsv(kSpreadsheetBom.substr(3));
  const Table out = ParseCsv(run.out.substr(3));
  ASSERT_EQ(out.size(), in.size()) << run.out;
  for (std::size_t r = 0; r < in.size(); ++r) {
    // Every row has the full width, 5 input columns + 23 added ones = 28, even where nothing was
    // found.
    ASSERT_EQ(out[r].size(), in[0].size() + kBomColumns.size()) << r;
    // The input's cells, untouched.
    EXPECT_EQ(std::vector<std::string>(out[r].begin(), out[r].begin() + 5), in[r]) << r;
  }
  const auto& h = out[0];
  for (std::size_t i = 0; i < kExpected.size(); ++i) {
    const auto& row = out[i + 1];
    const Expected& e = kExpected[i];
    EXPECT_EQ(row[Column(h, "match")], e.match) << i;
    EXPECT_EQ(row[Column(h, "orvelt_part")], e.part) << i;
    EXPECT_EQ(row[Column(h, "table")], e.table) << i;
    EXPECT_EQ(row[Column(h, "pin")], e.pin) << i;
    EXPECT_EQ(row[Column(h, "electrical")], e.electrical) << i;
    // Suggestions are filled where the match says suggested and empty on every other line, maker
    // and replacement included.
    EXPECT_EQ(row[Column(h, "suggestions")].empty(), std::string(e.match) != "suggested") << i;
  }
  EXPECT_EQ(out[1][Column(h, "compatibility")],
            "Pin-to-pin compatible. Meets all competitors specs; exceeds several.");
  EXPECT_EQ(out[1][Column(h, "table_name")], "Small-Signal Bipolar Transistors");
  EXPECT_EQ(out[1][Column(h, "price_100")], "1.14");
  EXPECT_EQ(out[2][Column(h, "table_name")], "Standard Logic, 74 Series");
  EXPECT_EQ(out[2][Column(h, "family")], "Standard Logic");
  EXPECT_EQ(out[3][Column(h, "suggestions")].rfind("OV74HC00N (", 0), 0u)
      << out[3][Column(h, "suggestions")];
  // The text names the competitor's number the suggestion goes through as well as the device it
  // leads to.
  EXPECT_EQ(out[7][Column(h, "suggestions")].rfind("LM741N -> OV741N (", 0), 0u)
      << out[7][Column(h, "suggestions")];
  // CR LF line ends, as RFC 4180 has them.
  EXPECT_EQ(run.out.substr(run.out.find('\n') - 1, 2), "\r\n");
}

// A reader of each form holds the same cells: JSON's input object and
// fields, and the workbook opened by a spreadsheet library.
TEST_F(BomE2e, JsonAndWorkbookHoldTheCellsOfTheCsv) {
  const std::string data = NoReplacementData();
  ASSERT_FALSE(data.empty());
  const std::string dir = MakeTestDir("bom-forms");
  const std::string bom = WriteInput(dir, "bom.csv", kSpreadsheetBom);
  // The CSV answer is the reference for the other two forms. Its eight rows are the heading and
  // seven lines.
  const Table csv = ParseCsv(RunCommand(ORVELT_EXE, {"bom", bom, "--data", data}).out.substr(3));
  ASSERT_EQ(csv.size(), 8u);
  const std::size_t inputs = 5;

  const CommandRun json = RunCommand(ORVELT_EXE, {"bom", bom, "--format", "json", "--data", data});
  EXPECT_EQ(json.exitCode, 1) << json.err;
  // ordered_json keeps the keys as written. The plain type sorts them by name, and the input cells
  // would then come out in another order than the CSV's columns.
  const auto lines = nlohmann::ordered_json::parse(json.out);
  ASSERT_EQ(lines.size(), 7u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& j = lines[i];
    const auto& row = csv[i + 1];
    EXPECT_EQ(j["line"], i + 2);
    std::vector<std::string> cells;
    for (const auto& [name, value] : j["input"].items()) cells.push_back(value);
    // The nine record columns before suggestions, brought to the text a CSV cell holds: null as
    // empty, a number in digits, an array joined with blanks. Suggestions differ in form, so a
    // later check compares only whether there are some; they sit at inputs + 9 and the decision at
    // inputs + 10.
    for (const std::string column : {"match", "orvelt_part", "table", "table_name", "family", "pin",
                                     "electrical", "compatibility", "price_100"}) {
      const auto& v = j[column];
      if (v.is_null())
        cells.push_back("");
      else if (v.is_number())
        cells.push_back(std::to_string(v.get<int>()));
      else if (v.is_array()) {
        std::string text;
        for (const auto& line : v) text += (text.empty() ? "" : " ") + line.get<std::string>();
        cells.push_back(text);
      } else
        cells.push_back(v);
    }
    EXPECT_EQ(cells, std::vector<std::string>(row.begin(), row.begin() + inputs + 9)) << i;
    EXPECT_EQ(j["suggestions"].empty(), row[inputs + 9].empty()) << i;
    EXPECT_EQ(j["decision"], row[inputs + 10]) << i;
  }
  EXPECT_EQ(lines[2]["suggestions"][0]["replacement"], "OV74HC00N");

  const std::string workbook = dir + "/answered.xlsx";
  // No --format is passed; the .xlsx name alone asks for a workbook.
  const CommandRun xlsx = RunCommand(ORVELT_EXE, {"bom", bom, "--out", workbook, "--data", data});
  EXPECT_EQ(xlsx.exitCode, 1) << xlsx.err;
  // The system's Python, where Debian's spreadsheet reader is installed.
  const CommandRun read =
      RunCommand("/usr/bin/python3", {"-c",
                                      "import json, sys, openpyxl\n"
                                      "sheet = openpyxl.load_workbook(sys.argv[1]).active\n"
                                      "print(json.dumps([['' if c is None else str(c) for c in "
                                      "row] for row in sheet.iter_rows(values_only=True)]))\n",
                                      workbook});
  ASSERT_EQ(read.exitCode, 0) << read.err;
  // The script turns blank cells into empty texts and numbers into digits, so the sheet can be
  // compared with CSV text.
  const auto sheet = nlohmann::json::parse(read.out);
  // The lines, a blank row and the totals.
  ASSERT_EQ(sheet.size(), csv.size() + 2);
  // Headings in words after the input's own.
  std::vector<std::string> heading = sheet[0];
  EXPECT_EQ(std::vector<std::string>(heading.begin(), heading.begin() + inputs),
            std::vector<std::string>(csv[0].begin(), csv[0].begin() + inputs));
  EXPECT_EQ(heading[inputs], "Match");
  EXPECT_EQ(heading[inputs + 10], "Decision");
  for (std::size_t r = 1; r < csv.size(); ++r) {
    std::vector<std::string> cells = sheet[r];
    cells.resize(csv[r].size());
    EXPECT_EQ(cells, csv[r]) << r;
  }
  // Row csv.size() is the blank one, so the totals stand one further.
  EXPECT_EQ(sheet[csv.size() + 1][0], "Total");
  // Written whole, and nothing else beside it.
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir))
    files.push_back(entry.path().filename().string());
  // A directory is listed in no fixed order. A third name would be something left behind by
  // writing the answer.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"answered.xlsx", "bom.csv"}));
}

struct FormCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> args;
  std::vector<std::string> numbers;  // what each output line looked up, in order
  std::string column;                // the header of the kept part-number column
  char delimiter = ',';              // of the answer
};

// RFC 4180 with any separator.
Table ParseDelimited(const std::string& all, char delimiter) {
  // The answer keeps the input's byte-order mark.
  const std::string text = all.rfind("\xEF\xBB\xBF", 0) == 0 ? all.substr(3) : all;
  Table rows;
  std::vector<std::string> row;
  std::string field;
  bool quoted = false, any = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Inside quotes everything but a quote is data, separators and line ends included, so a quoted
    // line break stays in one field. Two quotes in a row stand for one: the first branch adds the
    // second of the pair and steps over it, and a single quote closes the field.
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
        field += text[++i];
      else if (c == '"')
        quoted = false;
      else
        field += c;
    } else if (c == '"') {
      quoted = any = true;
    } else if (c == delimiter) {
      row.push_back(field);
      field.clear();
    } else if (c == '\r') {
    } else if (c == '\n') {
      // Outside quotes a CR has just been passed over without effect, so CR LF and LF end a row
      // alike.
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
    } else {
      field += c;
      any = true;
    }
  }
  // Takes in a last row that has no line end. After a final line end both are empty, and no extra
  // row appears.
  if (!field.empty() || !row.empty()) {
    row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

class BomForms : public BomE2e, public ::testing::WithParamInterface<FormCase> {};

// Every input form gives one output line per input line, in input order.
TEST_P(BomForms, OneLinePerInputLine) {
  const FormCase& c = GetParam();
  const std::string dir = MakeTestDir("bom-form");
  std::vector<std::string> args = {"bom", WriteInput(dir, "in.csv", c.bytes)};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const CommandRun run = RunOrvelt(args);
  // The forms are about lines and columns, so any of these codes will do; 2, the code for refused
  // input, will not.
  EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1 || run.exitCode == 3) << run.err;
  // The answer keeps the input's separator.
  const Table out = ParseDelimited(run.out, c.delimiter);
  ASSERT_EQ(out.size(), c.numbers.size() + 1) << run.out << run.err;
  const std::size_t at = Column(out[0], c.column);
  const std::size_t match = Column(out[0], "match");
  // An empty number stands for a blank line of a plain list, which keeps its place in the answer
  // with the match "empty"; the other numbers used are the maker's own.
  for (std::size_t i = 0; i < c.numbers.size(); ++i) {
    EXPECT_EQ(out[i + 1][at], c.numbers[i]) << i;
    EXPECT_EQ(out[i + 1][match], c.numbers[i].empty() ? "empty" : "maker") << i;
  }
}

// The plain lists have no header, so the command supplies part_number as the heading. With
// semicolons the comma in 3,5 belongs to the quantity, and P/N is chosen although Teilenummer
// stands before it. The UTF-16 texts hold zero bytes, so their lengths are given: 13 characters of
// two bytes make 26, and the mark makes 28. A blank line is answered in a plain list but skipped
// in a table.
INSTANTIATE_TEST_SUITE_P(
    Inputs, BomForms,
    ::testing::Values(
        FormCase{"PlainList",
                 "OV74HC00N\n\nOVM2222A\n",
                 {},
                 {"OV74HC00N", "", "OVM2222A"},
                 "part_number"},
        FormCase{"PlainListCrLfNoLastLineEnd",
                 "OV74HC00N\r\nOVM2222A",
                 {},
                 {"OV74HC00N", "OVM2222A"},
                 "part_number"},
        FormCase{"OneColumnWithHeader", "MPN\nOV74HC00N\n", {}, {"OV74HC00N"}, "MPN"},
        FormCase{"Semicolons",
                 "Pos;Menge;Teilenummer;P/N\n1;3,5;x;OVM2222A\n",
                 {},
                 {"OVM2222A"},
                 "P/N",
                 ';'},
        FormCase{"Tabs",
                 "Qty\tPart Number\tNote\n2\tOVM2222A\ta, b\n",
                 {},
                 {"OVM2222A"},
                 "Part Number",
                 '\t'},
        FormCase{"Bars", "Qty|Part Number\n2|OVM2222A\n", {}, {"OVM2222A"}, "Part Number", '|'},
        FormCase{"Utf16LittleEndianWithMark",
                 std::string("\xFF\xFE\x4D\x00\x50\x00\x4E\x00\x0A\x00\x4F\x00\x56\x00\x4D\x00\x32"
                             "\x00\x32\x00\x32\x00\x32\x00\x41\x00\x0A\x00",
                             28),
                 {},
                 {"OVM2222A"},
                 "MPN"},
        FormCase{"Utf16BigEndianNoMark",
                 std::string("\x00\x4D\x00\x50\x00\x4E\x00\x0A\x00\x4F\x00\x56\x00\x4D\x00\x32\x00"
                             "\x32\x00\x32\x00\x32\x00\x41\x00\x0A",
                             26),
                 {},
                 {"OVM2222A"},
                 "MPN"},
        // A plain name beats an item number standing before it.
        FormCase{"ItemNumberBeforeThePartNumber",
                 "Item,Part No.\n1,OVM2222A\n",
                 {},
                 {"OVM2222A"},
                 "Part No."},
        FormCase{
            "ColumnByName", "Ref,Ours\nR1,OVM2222A\n", {"--column", "ours"}, {"OVM2222A"}, "Ours"},
        FormCase{
            "ColumnByNumber", "Ref,Ours\nR1,OVM2222A\n", {"--column", "2"}, {"OVM2222A"}, "Ours"},
        FormCase{
            "QuotedLineBreak", "Note,MPN\n\"two\r\nlines\",OVM2222A\n", {}, {"OVM2222A"}, "MPN"},
        // A blank line in a table is skipped (and said), not answered.
        FormCase{"BlankLineInsideACsv",
                 "Qty,MPN\n1,OVM2222A\n\n2,OV74HC00N\n",
                 {},
                 {"OVM2222A", "OV74HC00N"},
                 "MPN"}),
    [](const ::testing::TestParamInfo<FormCase>& p) { return std::string(p.param.name); });

TEST_F(BomE2e, Windows1252TextBecomesUtf8WithAWarning) {
  const std::string dir = MakeTestDir("bom-1252");
  // The literal is split because the A after byte B5 would be read as a further hex digit. In
  // Windows-1252 B5 is the micro sign and 96 an en dash, which take two and three bytes in UTF-8.
  const std::string bom = WriteInput(dir, "old.csv",
                                     "MPN,Description\nOVM2222A,50 \xB5"
                                     "A \x96 TO-18\n");
  const CommandRun run = RunOrvelt({"bom", bom});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_TRUE(Contains(run.err, bom + ":2: not UTF-8 text; read as Windows-1252")) << run.err;
  const Table out = ParseCsv(run.out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1][1],
            "50 \xC2\xB5"
            "A \xE2\x80\x93 TO-18");
}

struct BadCase {
  const char* name;
  std::string bytes;  // the input file's
  std::vector<std::string> args;
  std::string problem;  // after "FILE" in the message
};

class BomBadInput : public BomE2e, public ::testing::WithParamInterface<BadCase> {};

// A clear message naming the file and line, exit 2, and nothing written.
TEST_P(BomBadInput, RefusedWithFileAndLineAndNoOutput) {
  const BadCase& c = GetParam();
  const std::string dir = MakeTestDir("bom-bad");
  const std::string bom = WriteInput(dir, "in.csv", c.bytes);
  // The answer is sent to a file so that the listing below can show that a refusal leaves neither
  // that file nor a part of one.
  const std::string answer = dir + "/answer.csv";
  std::vector<std::string> args = {"bom", bom, "--out", answer};
  args.insert(args.end(), c.args.begin(), c.args.end());
  const CommandRun run = RunOrvelt(args);
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_TRUE(Contains(run.err, "orvelt bom: " + bom + c.problem)) << run.err;
  EXPECT_EQ(run.out, "");
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir))
    files.push_back(entry.path().filename().string());
  EXPECT_EQ(files, std::vector<std::string>{"in.csv"});
}

std::string ManyLines(std::size_t n) {
  std::string text = "MPN\n";
  for (std::size_t i = 0; i < n; ++i) text += "OVM2222A\n";
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, BomBadInput,
    ::testing::Values(
        BadCase{"DamagedWorkbook",
                std::string("PK\x03\x04\x14\x00\x06\x00", 8) + "[Content_Types].xml",
                {},
                ": not a readable workbook ("},
        BadCase{"OldBinaryWorkbook",
                std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8),
                {},
                ": a spreadsheet workbook in the old binary form (.xls)"},
        BadCase{"SheetOfACsv",
                "MPN\nOVM2222A\n",
                {"--sheet", "2"},
                ": --sheet 2: CSV text has no sheets"},
        BadCase{"NulByte", std::string("MPN\nOVM2222A\nOV\0X\n", 17), {}, ":3: a NUL byte"},
        BadCase{"Binary", "MPN\n\x01\x02\x03\x04\n", {}, ":2: control byte 1: a binary file"},
        BadCase{"NoPartNumberHeader",
                "Qty,Reference,Value\n1,R1,10k\n",
                {},
                ":1: no header names a part-number column (part number, P/N, MPN, ...); the header "
                "has \"Qty\", "
                "\"Reference\", \"Value\""},
        BadCase{"ColumnNamesNone",
                "Qty,MPN\n1,OVM2222A\n",
                {"--column", "Vendor"},
                ":1: --column Vendor: no such column; the header has \"Qty\", \"MPN\""},
        BadCase{"ColumnPastTheLast",
                "Qty,MPN\n1,OVM2222A\n",
                {"--column", "3"},
                ": --column 3: the file has 2 columns"},
        BadCase{"RaggedRow",
                "Qty,MPN,Note\n1,OVM2222A,x\n2,OV74HC00N\n",
                {},
                ":3: 2 fields where the header has 3"},
        BadCase{"LongField",
                "MPN,Note\nOVM2222A," + std::string(256, 'x') + "\n",
                {},
                ":2: a field of more than 255 characters"},
        BadCase{"UnclosedQuote",
                "MPN,Note\nOVM2222A,\"open\nOV74HC00N,x\n",
                {},
                ":2: a quoted field is not closed"},
        BadCase{"MillionLines", ManyLines(1000000), {}, ":500002: more than 500000 lines"},
        BadCase{"Empty", "", {}, ": empty: no header and no numbers"}),
    [](const ::testing::TestParamInfo<BadCase>& p) { return std::string(p.param.name); });

TEST_F(BomE2e, MissingFileSaysTheSystemsReason) {
  const std::string dir = MakeTestDir("bom-missing");
  const CommandRun run = RunOrvelt({"bom", dir + "/none.csv", "--out", dir + "/out.csv"});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.err, "orvelt bom: " + dir + "/none.csv: cannot open: No such file or directory\n");
  EXPECT_FALSE(fs::exists(dir + "/out.csv"));
}

TEST_F(BomE2e, StandardInputAndUsageErrors) {
  // Without a file name bom reads standard input, as it does for "-" further down.
  const CommandRun piped = RunOrvelt({"bom", "--format", "json"}, "MPN\nOVM2222A\n");
  EXPECT_EQ(piped.exitCode, 0) << piped.err;
  EXPECT_EQ(nlohmann::json::parse(piped.out)[0]["orvelt_part"], "OVM2222A");
  const CommandRun bad = RunOrvelt({"bom", "-", "--format", "pdf"}, "MPN\n");
  EXPECT_EQ(bad.exitCode, 2);
  EXPECT_TRUE(Contains(bad.err, "unknown format 'pdf'")) << bad.err;
  const CommandRun noTable = RunOrvelt({"bom", "--table", "99"}, "MPN\nOVM2222A\n");
  EXPECT_EQ(noTable.exitCode, 2);
  EXPECT_TRUE(Contains(noTable.err, "no table 99")) << noTable.err;
  // Only a regular file is replaced by --out.
  const std::string dir = MakeTestDir("bom-out");
  const CommandRun onDirectory = RunOrvelt({"bom", "-", "--out", dir}, "MPN\nOVM2222A\n");
  EXPECT_EQ(onDirectory.exitCode, 2);
  EXPECT_EQ(onDirectory.err, "orvelt bom: " + dir + ": cannot replace: it is a directory\n");
  EXPECT_TRUE(fs::is_directory(dir));
  // A list without a header still gets a heading in the answer, so one number makes two rows.
  const CommandRun bareInput = RunOrvelt({"bom", "-"}, "OVM2222A\n");
  EXPECT_EQ(bareInput.exitCode, 0);
  EXPECT_EQ(ParseCsv(bareInput.out).size(), 2u);
}

// The count is of numbers, without the header line above them, as in the summary and the bar.
std::string Numbers(std::size_t n, const std::string& number) {
  std::string text = "MPN\n";
  for (std::size_t i = 0; i < n; ++i) text += number + "\n";
  return text;
}

// Standard error on a terminal (script(1) gives it one): a bar for lists of
// more than 2000 lines, none for shorter ones; the summary either way.
TEST_F(BomE2e, ProgressBarOnATerminalForLongListsOnly) {
  const std::string dir = MakeTestDir("bom-progress");
  // Both sides of the limit: 2000 is the longest list without a bar.
  for (const std::size_t lines : {2000u, 2001u}) {
    const std::string bom = WriteInput(dir, "in.csv", Numbers(lines, "OVM2222A"));
    // -c runs the command on the terminal, -e passes its exit code on and -q leaves out script's
    // own messages; the last /dev/null takes the recording. The answer is thrown away as well, so
    // what reaches run.out is the standard error written to the terminal.
    const CommandRun run = RunCommand("script", {"-qec",
                                                 std::string(ORVELT_EXE) + " bom " + bom +
                                                     " --data " + ORVELT_BINARY_DIR + " >/dev/null",
                                                 "/dev/null"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(Contains(run.out, "orvelt bom: " + std::to_string(lines) +
                                      " lines read: " + std::to_string(lines) + " maker"))
        << run.out;
    EXPECT_EQ(Contains(run.out, "\r[####"), lines > 2000) << lines;
    EXPECT_EQ(Contains(run.out, "] 100% 2001/2001 lines"), lines > 2000) << lines;
  }
}

// A reader that leaves early ends the list quietly with the command's own
// exit code; a full disk is a failure that is said.
TEST_F(BomE2e, ReaderGoneIsQuietAndAFullDiskIsNot) {
  const std::string dir = MakeTestDir("bom-pipe");
  // Numbers that are not found make the command's own exit code 1, which can be told from 0 and
  // from the 2 of a failed write. 5000 lines are far more than the 10 bytes the reader takes.
  const std::string bom = WriteInput(dir, "in.csv", Numbers(5000, "NOSUCH999"));
  const std::string command =
      std::string(ORVELT_EXE) + " bom " + bom + " --data " + ORVELT_BINARY_DIR;
  // A pipeline's status is that of its last command, head, so PIPESTATUS, a bash feature, is used
  // to get the first one's.
  const CommandRun gone =
      RunCommand("bash", {"-c", command + " | head -c 10 >/dev/null; exit ${PIPESTATUS[0]}"});
  EXPECT_EQ(gone.exitCode, 1);
  EXPECT_EQ(gone.err, "");
  // The quiet case has been checked by now, so only the rest is skipped where the device is
  // missing. Writes to /dev/full fail as on a disk without space.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const CommandRun full = RunCommand("bash", {"-c", command + " >/dev/full"});
  EXPECT_EQ(full.exitCode, 2);
  EXPECT_TRUE(Contains(full.err, "orvelt bom: cannot write to standard output")) << full.err;
}

}  // namespace
}  // namespace orvelt::e2e
