// Every source the format cannot hold is refused with the file, the line
// and the limit, never compiled into a database the program would misread.
#include <gtest/gtest.h>

#include <functional>

#include "dbbuild/database_writer.h"
#include "dbbuild/source_reader.h"
#include "test_support.h"

namespace orvelt::dbbuild {
namespace {

using Files = std::map<std::string, std::string>;

// Line (1-based) of the first line of `text` that contains `marker`.
int LineOf(const std::string& text, const std::string& marker) {
  std::size_t at = text.find(marker);
  if (at == std::string::npos) return -1;
  return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
}

// Changes the first occurrence only. A missing text is recorded as a failure, but the ASSERT
// leaves just this helper: the test goes on with the unchanged string.
void Replace(std::string& text, const std::string& from, const std::string& to) {
  std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// The separator goes between the items and not after the last, so three items "a" give "a, a, a",
// ready to stand inside a JSON list.
std::string Repeat(const std::string& item, int n, const std::string& separator = ", ") {
  std::string s;
  for (int i = 0; i < n; ++i) s += (i ? separator : "") + item;
  return s;
}

// Puts the tail after every number. With the head "part,package\n" and the tail "D,DO-35\n" it
// gives the header and then the rows 1D, 2D and so on, all with different part numbers.
std::string Numbered(const std::string& head, int from, int to, const std::string& tail = "") {
  std::string s = head;
  for (int i = from; i <= to; ++i) s += std::to_string(i) + tail;
  return s;
}

// One way to spoil the base tree, together with the place and the words of the refusal it must
// bring.
struct Refusal {
  const char* name;
  // Edits the files in memory, before they are written out, and may also add new ones.
  std::function<void(Files&)> mutate;
  std::string file;
  // The line is that of this marker in the mutated file; empty: not checked.
  std::string lineMarker;
  // A part of the message is enough, so a case can quote just the words that matter.
  std::string message;
  // Columns count from 1. A field that is missing is placed just past the end of its row: "1N4001"
  // has six characters, so the column is 7.
  int column = 0;  // 0: not checked
};

// Each case starts from the base tree and is meant to break one rule. The cases about a limit
// mostly go one step past it, so that a limit set too high by one would let them compile.
std::vector<Refusal> Refusals() {
  return {
      {"RowWithFewerFieldsThanTheHeader",
       [](Files& f) { Replace(f["rows/t02.csv"], "1N4001,DO-41", "1N4001"); }, "rows/t02.csv",
       "1N4001", "the row ends after 1 field; the header names 2 (missing: \"package\")", 7},
      {"CrossReferenceWithFewerFieldsThanTheHeader",
       [](Files& f) { Replace(f["xref/t05.csv"], "BC337,,3,*,,", "BC337,,3,*"); }, "xref/t05.csv",
       "BC337",
       "the row ends after 4 fields; the header names 6 (missing: \"electrical\", \"remark\")", 11},
      {"RowWithMoreFieldsThanTheHeader",
       [](Files& f) { Replace(f["rows/t02.csv"], "1N4001,DO-41", "1N4001,DO-41,x"); },
       "rows/t02.csv", "1N4001", "more fields than the header names (3 for 2)", 14},
      {"CrossReferencesWithoutPin",
       [](Files& f) {
         // The header is 45 characters long, and the missing field is reported at column 46, just
         // after it.
         f["xref/t05.csv"] =
             "competitor,replacement,link,electrical,remark\n2N2222,OV2222A,2,FE,\n";
       },
       "xref/t05.csv", "competitor", "the header needs a pin field", 46},
      {"CrossReferencesWithoutElectrical",
       [](Files& f) { f["xref/t05.csv"] = "competitor,replacement,pin\n2N2222,OV2222A,Yes\n"; },
       "xref/t05.csv", "competitor", "the header needs an electrical field", 27},
      {"QuoteInsideAnUnquotedField",
       [](Files& f) { Replace(f["rows/t02.csv"], "DO-41", "DO\"41"); }, "rows/t02.csv", "1N4001",
       "a quote inside an unquoted field", 10},
      {"TextAfterAClosingQuote", [](Files& f) { Replace(f["rows/t02.csv"], "DO-41", "\"DO\"41"); },
       "rows/t02.csv", "1N4001", "text after a closing quote", 12},
      {"QuotedFieldNotClosed", [](Files& f) { Replace(f["rows/t02.csv"], "DO-41", "\"DO-41"); },
       "rows/t02.csv", "1N4001", "a quoted field is not closed", 8},
      {"JsonSyntaxErrorWithColumnAndReason",
       [](Files& f) {
         // Without the comma, the parser meets the next table's opening brace where the list
         // should go on or end. That brace follows four blanks, hence column 5, and the marker
         // starts on its line.
         Replace(f["families.json"], "\"display\": [\"package\"] },",
                 "\"display\": [\"package\"] }");
       },
       "families.json", "    {\n      \"number\": 5",
       "not valid JSON: syntax error while parsing array - unexpected '{'", 5},
      {"CellOutsideCodePage437",
       [](Files& f) { Replace(f["rows/t02.csv"], "DO-41", "DO\xE2\x82\xAC"); }, "rows/t02.csv",
       "1N4001", "package \"DO\xE2\x82\xAC\" holds the character U+20AC", 8},
      {"TextLineWithoutItsNumber", [](Files& f) { f["texts/kind3.txt"] += "Main menu again\n"; },
       "texts/kind3.txt", "Main menu again", "the line \"Main menu again\" is no text line"},
      {"MoreThan54Tables",
       [](Files& f) {
         std::string tables;
         // The numbers run from 2 to 54, then 1, then 2 again. All of them lie in range, so the
         // range check has nothing to refuse. One number has to repeat among 55, so the count must
         // be checked before duplicates.
         for (int i = 1; i <= 55; ++i)
           tables += (i > 1 ? ", " : "") + std::string("{ \"number\": ") +
                     std::to_string(i % 54 + 1) + " }";
         f["families.json"] = "{\n  \"families\": [],\n  \"tables\": [" + tables + "]\n}\n";
       },
       "families.json", "\"tables\"", "55 tables; at most 54 fit"},
      {"TableNumberAbove54",
       [](Files& f) { Replace(f["families.json"], "\"number\": 2,", "\"number\": 55,"); },
       "families.json", "\"number\": 55", "the table number is 55; it must lie in 1..54"},
      {"TableDefinedTwice",
       [](Files& f) { Replace(f["families.json"], "\"number\": 2,", "\"number\": 5,"); },
       "families.json", "", "table 5 is defined twice"},
      {"MoreThan15Families",
       [](Files& f) {
         // The first family stays and 15 take the place of the second, which makes 16.
         Replace(f["families.json"], "{ \"name\": \"Diodes\", \"tables\": [2] }",
                 Repeat("{ \"name\": \"D\" }", 15));
       },
       "families.json", "\"families\"", "16 families; at most 15 fit"},
      {"MoreThan42TablesInAFamily",
       [](Files& f) {
         // Table 2 is defined, so the length of the list is what gets refused and not an entry in
         // it.
         Replace(f["families.json"], "\"tables\": [2]", "\"tables\": [" + Repeat("2", 43) + "]");
       },
       "families.json", "\"Diodes\"", "43 tables; at most 42 fit"},
      {"FamilyListsAnUndefinedTable",
       [](Files& f) { Replace(f["families.json"], "\"tables\": [2]", "\"tables\": [2, 7]"); },
       "families.json", "\"Diodes\"", "table 7, which is not defined"},
      {"MoreThan4095Rows",
       [](Files& f) { f["rows/t02.csv"] = Numbered("part,package\n", 1, 4096, "D,DO-35\n"); },
       "rows/t02.csv", "4096D", "table 2 has more than 4095 rows"},
      {"ColumnAbove31",
       [](Files& f) { Replace(f["families.json"], "\"column\": 12,", "\"column\": 32,"); },
       "families.json", "\"column\": 32", "the column number is 32; it must lie in 4..31"},
      {"MoreThan30DisplayEntries",
       [](Files& f) {
         // The same valid key 31 times: repeating a column in display is not what this case is
         // about, the count is.
         Replace(f["families.json"], "\"display\": [\"package\"]",
                 "\"display\": [" + Repeat("\"package\"", 31) + "]");
       },
       "families.json", "\"display\": [\"package\", \"package\"",
       "31 display entries; at most 30 fit"},
      {"MoreThan31Criteria",
       [](Files& f) {
         // Every criterion is valid by itself, column 5 with operator 7, so that the number of
         // them decides.
         Replace(f["families.json"], "\"display\": [\"package\"]",
                 "\"display\": [\"package\"], \"criteria\": [" +
                     Repeat("{ \"key\": \"package\", \"operator\": 7 }", 32) + "]");
       },
       "families.json", "\"criteria\": [{", "32 criteria; at most 31 fit"},
      {"MoreThan29Footnotes",
       [](Files& f) {
         // Replaces the first of the two footnotes by 29 and keeps the second, which makes 30.
         Replace(f["families.json"], "\"footnotes\": [\"Not for new designs\",",
                 "\"footnotes\": [" + Repeat("\"n\"", 29) + ",");
       },
       "families.json", "\"footnotes\": [\"n\"", "30 footnotes; at most 29 fit"},
      {"DuplicatePartNumberIgnoringCase",
       [](Files& f) { f["rows/t05.csv"] += "ov3055,NPN,TO-3,1.5,,60,Metal,15\n"; }, "rows/t05.csv",
       "ov3055", "duplicate part number \"ov3055\" in table 5 (first at line 6)"},
      {"CrossReferenceToAMissingPart",
       [](Files& f) { f["xref/t05.csv"] += "2N3904,OV3904,,Yes,I,\n"; }, "xref/t05.csv", "2N3904",
       "the replacement \"OV3904\" is no part number of table 5"},
      {"DuplicateCompetitorNumber", [](Files& f) { f["xref/t05.csv"] += "2n3055,OV3055,,No,E,\n"; },
       "xref/t05.csv", "2n3055", "duplicate competitor number"},
      {"TextNumberUsedTwice", [](Files& f) { f["texts/kind3.txt"] += "2|Again\n"; },
       "texts/kind3.txt", "2|Again", "text number 2 is used twice (first at line 3)"},
      {"TextLongerThan255Bytes",
       [](Files& f) { f["texts/kind3.txt"] += "9|" + std::string(256, 'x') + "\n"; },
       "texts/kind3.txt", "9|",
       "text 9 \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" is 256 bytes long; at most 255 fit"},
      {"BackquoteInACompressedText", [](Files& f) { f["texts/kind17.txt"] += "4|it`s\n"; },
       "texts/kind17.txt", "4|", "backquote"},
      {"CharacterOutsideCodePage437",
       [](Files& f) { f["texts/kind3.txt"] += "7|5 \xE2\x82\xAC\n"; }, "texts/kind3.txt", "7|",
       "U+20AC, which code page 437 lacks"},
      {"CellThatWouldReadAsPackedDigits",
       [](Files& f) {
         // The literal is split because C is a hexadecimal digit and would otherwise be taken into
         // the escape before it.
         Replace(f["rows/t02.csv"], "DO-41",
                 "\xC2\xB0"
                 "C");
       },
       "rows/t02.csv", "1N4001", "packed digit string"},
      {"PartNumberOf128Characters",
       [](Files& f) { f["rows/t02.csv"] += "A1" + std::string(126, 'B') + ",DO-35\n"; },
       "rows/t02.csv", "A1BBB", "at most 127 fit"},
      {"PartNumberWithASpaceAtTheDigits", [](Files& f) { f["rows/t02.csv"] += "OV 12,DO-35\n"; },
       "rows/t02.csv", "OV 12", "space"},
      {"EvenOperatorOnColumn5",
       [](Files& f) {
         // Changes nothing but the operator, from the 7 that the base tree compiles with to 6.
         Replace(f["families.json"], "{ \"key\": \"package\", \"operator\": 7 }",
                 "{ \"key\": \"package\", \"operator\": 6 }");
       },
       "families.json", "\"operator\": 6 }", "read as operator 2"},
      {"PickListAbove255Values",
       [](Files& f) {
         f["rows/t02.csv"] = "part,package\n";
         // Every row has a package of its own, P1 to P256, one more than a pick list holds.
         for (int i = 1; i <= 256; ++i)
           f["rows/t02.csv"] += "D" + std::to_string(i) + ",P" + std::to_string(i) + "\n";
         // The limit applies to a pick list, so package must also become a criterion for the case
         // to be refused.
         Replace(f["families.json"], "\"display\": [\"package\"]",
                 "\"display\": [\"package\"], \"criteria\": [{ \"key\": \"package\", \"operator\": "
                 "7 }]");
       },
       "families.json", "\"criteria\": [{", "256 different values; a pick list holds at most 255"},
      {"CriterionOnAColumnWithoutValues",
       [](Files& f) {
         // The rows file leaves out the package field altogether. The column is still defined in
         // families.json but has no value to search for.
         f["rows/t02.csv"] = "part\nD1\n";
         Replace(f["families.json"], "\"display\": [\"package\"]",
                 "\"display\": [\"package\"], \"criteria\": [{ \"key\": \"package\", \"operator\": "
                 "7 }]");
       },
       "families.json", "\"criteria\": [{", "has no values"},
      {"FootnoteThatIsNotDefined", [](Files& f) { Replace(f["rows/t05.csv"], ",a,40,", ",c,40,"); },
       "rows/t05.csv", "OV2222A", "table 5 has 2 footnotes"},
      {"CompatibilityWordsOutsideTheTwelveTables",
       [](Files& f) {
         // Gives table 2 a cross-reference file of its own, which the base tree does not name.
         Replace(f["families.json"], "\"rows\": \"rows/t02.csv\",",
                 "\"rows\": \"rows/t02.csv\", \"crossrefs\": \"xref/t02.csv\",");
         // The word in the pin field is what table 2 cannot keep.
         f["xref/t02.csv"] = "competitor,replacement,pin\n1N914,1N4148,Yes\n";
       },
       "xref/t02.csv", "1N914",
       "table 2 is not a cross-reference table and keeps no compatibility words"},
      {"MoreThan682CrossReferences",
       [](Files& f) {
         // The 683rd entry is the first one too many, and the refusal has to point at its line.
         f["xref/t05.csv"] =
             Numbered("competitor,replacement,pin,electrical\n", 1, 683, "X,OV3055,,\n");
       },
       "xref/t05.csv", "683X", "more than 682 cross references"},
      {"MoreThan255Words",
       [](Files& f) {
         f["xref/t05.csv"] = "competitor,replacement,pin,electrical,remark\n";
         // Pin and electrical stay empty, so the remarks W1 to W256 are the only words, and the
         // 256th entry brings the one that no longer fits.
         for (int i = 1; i <= 256; ++i)
           f["xref/t05.csv"] += std::to_string(i) + "X,OV3055,,,W" + std::to_string(i) + "\n";
       },
       "xref/t05.csv", "256X", "the word list passes 255 words here"},
      {"ColumnWithoutItsNumber",
       [](Files& f) {
         // Removes the number and leaves the key and kind, so that the column can be found by its
         // text but has no place in the table.
         Replace(f["families.json"], "{ \"column\": 5, \"key\": \"package\", \"kind\": \"text\" }",
                 "{ \"key\": \"package\", \"kind\": \"text\" }");
       },
       "families.json", "{ \"key\": \"package\"", "the column number is missing"},
      {"LinkCodeAbove3",
       [](Files& f) { Replace(f["xref/t05.csv"], "2N2222A,OV2222A,0,", "2N2222A,OV2222A,4,"); },
       "xref/t05.csv", "2N2222A", "link \"4\" is not 0, 1, 2 or 3"},
      {"PinWordInSmallLetters",
       [](Files& f) { Replace(f["xref/t05.csv"], "2N3055,OV3055,,No,", "2N3055,OV3055,,no,"); },
       "xref/t05.csv", "2N3055", "pin \"no\" is not empty, Yes, No or *"},
      {"ListColumnNotDisplayed",
       [](Files& f) { Replace(f["families.json"], "\"vceo\", \"case\",", "\"vceo\","); },
       "families.json", "\"key\": \"case\"", "must appear in display"},
      {"HeadingOnABuiltInColumn",
       [](Files& f) {
         // Column 5 compiles without a heading in the base tree; giving it one is the whole
         // change.
         Replace(f["families.json"], "{ \"column\": 5, \"key\": \"package\", \"kind\": \"text\" }",
                 "{ \"column\": 5, \"key\": \"package\", \"kind\": \"text\", \"heading\": [\"a\", "
                 "\"b\", \"c\"] }");
       },
       "families.json", "\"heading\": [\"a\"", "built-in headings"},
      {"NegativeNumberBelowOne", [](Files& f) { Replace(f["rows/t05.csv"], ",-5,", ",-0.5,"); },
       "rows/t05.csv", "OV317T", "integer part of 1 or more"},
      {"UnknownColumnInTheHeader",
       [](Files& f) { Replace(f["rows/t02.csv"], "part,package", "part,package,colour"); },
       "rows/t02.csv", "part,", "\"colour\", which is no column of table 2"},
      {"JsonSyntaxError",
       [](Files& f) {
         // The missing comma is noticed only at the next key, so the refusal names the line after
         // the edited one.
         Replace(f["families.json"], "\"title\": \"Diodes\",", "\"title\": \"Diodes\"");
       },
       "families.json", "\"rows\": \"rows/t02.csv\"", "not valid JSON"},
      {"CompressedHunkAbove65535Bytes",
       [](Files& f) {
         // 128 letters and 127 blanks make 255 characters, the longest text allowed. The limit on
         // a single text is therefore not what refuses this source.
         std::string words = Repeat("a", 128, " ");
         // The base tree has no texts of kind 4, so the appended lines make up the whole file. The
         // numbers start at 10, and the refusal is expected at 263, the 254th text, well before
         // the last one.
         for (int i = 10; i < 300; ++i)
           f["texts/kind4.txt"] += std::to_string(i) + "|" + words + "\n";
       },
       "texts/kind4.txt", "263|", "the texts of kind 4 pass 65535 bytes here"},
      {"DictionaryAbove16383Entries",
       [](Files& f) {
         std::string t;
         // 2100 lines of eight words make 16800 words, more than the dictionary takes.
         for (int line = 1; line <= 2100; ++line) {
           t += std::to_string(line) + "|";
           for (int w = 0; w < 8; ++w) t += "w" + std::to_string(line * 8 + w) + " ";
           t += "\n";
         }
         f["texts/kind6.txt"] = t;
       },
       "texts/kind6.txt", "2047|", "the dictionary of words passes 16383 entries here"},
      {"SplashThatDoesNotFit",
       [](Files& f) {
         // Names the picture in front of the families list. The file itself is added below.
         Replace(f["families.json"], "\"families\": [",
                 "\"splash\": \"noise.pbm\",\n  \"families\": [");
         std::string pbm = "P4\n640 200\n";
         // The two bytes alternate, so no byte equals its neighbour and there are no runs to
         // shorten. The 16000 bytes are a full picture of 640 x 200, so its size gives no cause
         // for refusal.
         for (int i = 0; i < 16000; ++i) pbm += static_cast<char>(i % 2 ? 0x55 : 0x33);
         f["noise.pbm"] = pbm;
       },
       "noise.pbm", "", "fit in the first 4440 bytes of the file"},
      {"PictureOfTheWrongSize",
       [](Files& f) {
         Replace(f["families.json"], "\"families\": [",
                 "\"splash\": \"small.pbm\",\n  \"families\": [");
         // Only the header is given, without any pixels: the size must be refused before the
         // missing picture data is noticed.
         f["small.pbm"] = "P1\n320 200\n";
       },
       "small.pbm", "P1", "the picture is 320 x 200; it must be 640 x 200"},
      {"RowWiderThan255Bits",
       [](Files& f) {
         std::string columns, header = "part";
         // Columns 10 to 31 are 22 number columns. The loop builds their definitions and the
         // matching CSV header together, so that the keys agree.
         for (int c = 10; c <= 31; ++c) {
           columns += ", { \"column\": " + std::to_string(c) + ", \"key\": \"n" +
                      std::to_string(c) + "\", \"kind\": \"number\" }";
           header += ",n" + std::to_string(c);
         }
         // The new definitions go right after the package column, inside the same list.
         Replace(f["families.json"], "{ \"column\": 5, \"key\": \"package\", \"kind\": \"text\" }",
                 "{ \"column\": 5, \"key\": \"package\", \"kind\": \"text\" }" + columns);
         std::string rows = header + "\n";
         // 2100 values and the code 0 for an empty cell need 12 bits, as 11 bits reach only 2048
         // codes. The 22 columns then take 264 bits, already more than 255 without the part
         // number. The row count stays below its own limit of 4095.
         for (int r = 1; r <= 2100; ++r) {
           rows += "D" + std::to_string(r);
           // r * 31 + c differs from row to row, so every column really has 2100 different values.
           for (int c = 10; c <= 31; ++c) rows += "," + std::to_string(r * 31 + c);
           rows += "\n";
         }
         f["rows/t02.csv"] = rows;
       },
       "families.json", "\"number\": 2,", "table 2: a row needs"},
  };
}

// GoogleTest finds this function by its name and uses it to print the parameter. A failure then
// shows the name of the case instead of the raw bytes of the struct.
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class RefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusalTest, NamesTheFileTheLineAndTheLimit) {
  const Refusal& r = GetParam();
  // A fresh copy for each case, so that no edit reaches another one.
  Files files = testing::BaseTree();
  r.mutate(files);
  testing::TempDir dir;
  testing::WriteTree(dir, files);
  try {
    // Reading and compiling stand in the same try, as some refusals come from the text of a file
    // and others from what the whole database would need.
    CompileDatabase(ReadSourceTree(dir.Path()));
    FAIL() << "compiled without a refusal";
  } catch (const SourceError& e) {
    EXPECT_EQ(e.place().file, r.file) << e.what();
    // An empty marker is used where the line is not part of the case, as with a table defined
    // twice.
    if (!r.lineMarker.empty()) {
      // The line is looked up in the files after the change, since an edit may add or move lines.
      EXPECT_EQ(e.place().line, LineOf(files[r.file], r.lineMarker)) << e.what();
    }
    EXPECT_NE(e.message().find(r.message), std::string::npos) << e.what();
    // The column is compared only in the cases that give one, mostly those about CSV fields and
    // JSON syntax.
    if (r.column != 0) {
      EXPECT_EQ(e.place().column, r.column) << e.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sources, RefusalTest, ::testing::ValuesIn(Refusals()),
                         [](const ::testing::TestParamInfo<Refusal>& p) {
                           // The name becomes part of the test's name, so it must be unique and
                           // made of letters and digits.
                           return std::string(p.param.name);
                         });

// The counterpart of all the cases above: as the unchanged tree compiles, a refusal there comes
// from the change.
TEST(Refusals, TheBaseTreeItselfCompiles) {
  testing::TempDir dir;
  testing::WriteTree(dir, testing::BaseTree());
  CompiledDatabase db = CompileDatabase(ReadSourceTree(dir.Path()));
  EXPECT_GT(db.dat.size(), 2048u);
}

// Spreadsheets save "CSV UTF-8" with a byte-order mark first: it is no text,
// and the database comes out as without it.
TEST(Refusals, AByteOrderMarkStartsAnySourceWithoutChangingIt) {
  testing::TempDir plainDir;
  testing::WriteTree(plainDir, testing::BaseTree());
  // The database without a mark is compiled once and serves as the measure for all four files.
  const CompiledDatabase plain = CompileDatabase(ReadSourceTree(plainDir.Path()));
  // One file for each sort of text source: rows, cross references, numbered texts and the JSON
  // structure.
  for (const char* file : {"rows/t05.csv", "xref/t05.csv", "texts/kind3.txt", "families.json"}) {
    Files files = testing::BaseTree();
    // The three bytes are the UTF-8 form of the mark. If they were taken as text, they would spoil
    // the first header name, the first text line or the start of the JSON.
    files[file] = "\xEF\xBB\xBF" + files[file];
    testing::TempDir dir;
    testing::WriteTree(dir, files);
    try {
      const CompiledDatabase marked = CompileDatabase(ReadSourceTree(dir.Path()));
      EXPECT_EQ(marked.dat, plain.dat) << file;
      EXPECT_EQ(marked.cmt, plain.cmt) << file;
    } catch (const SourceError& e) {
      // Records the failure without leaving the loop, so the remaining files are still tried.
      ADD_FAILURE() << file << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace orvelt::dbbuild
