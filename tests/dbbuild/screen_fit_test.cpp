// Warnings for data that is sound but would not fit where the screens show
// it: a family's table menu past the right edge, a heading line running into
// the next column, a part number whose footnote marks are cut off.
#include "dbbuild/screen_fit.h"

#include <gtest/gtest.h>

#include <functional>

#include "dbbuild/build_command.h"
#include "dbbuild/database_reader.h"
#include "dbbuild/database_writer.h"
#include "dbbuild/source_reader.h"
#include "test_support.h"

namespace orvelt::dbbuild {
namespace {

using Files = std::map<std::string, std::string>;

void Replace(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

// Table 5 with a part-number column wide enough for its marks.
void WidePartColumn(Files& f) {
  Replace(f["families.json"], "\"rows\": \"rows/t05.csv\",",
          "\"rows\": \"rows/t05.csv\", \"part_format\": { \"chars\": 9 },");
}

// Table 5's Vceo column in chars characters.
void VceoChars(Files& f, int chars) {
  Replace(f["families.json"], "\"heading\": [\"Vceo (V)\", \"Vceo\", \"(V)\"]",
          "\"heading\": [\"Vceo (V)\", \"Vceo\", \"(V)\"], \"format\": { \"chars\": " +
              std::to_string(chars) + " }");
}

// Table 2 is the second category table: its page is kind-17 texts 3 and 4,
// the display mode menu's last entry text 183.
void CategoryPage(Files& f, const std::string& line3, const std::string& line4) {
  f["texts/kind3.txt"] += "183|Industry Number Cross Reference\n434|2\n435|5\n";
  Replace(f["texts/kind17.txt"], "3|Choose a package, then a voltage.\n",
          "3|" + line3 + "\n4|" + line4 + "\n");
}

// Eight one-table families, then `tables` as family 9 (the menu's second column).
void NinthFamily(Files& f, const std::string& tables) {
  std::string families;
  for (int i = 1; i <= 8; ++i)
    families += "{ \"name\": \"Family " + std::to_string(i) + "\", \"tables\": [2] }, ";
  Replace(f["families.json"], "{ \"name\": \"Transistors\", \"tables\": [5] },", families);
  Replace(f["families.json"], "{ \"name\": \"Diodes\", \"tables\": [2] }",
          "{ \"name\": \"Second column\", \"tables\": " + tables + " }");
}

const std::string kLongTitle =
    "\"title\": \"NPN transistors for small amplifiers\"";  // 36 characters

struct Fit {
  const char* name;
  std::function<void(Files&)> mutate;
  std::string warning;  // the only warning; empty: none
};

void PrintTo(const Fit& f, std::ostream* os) { *os << f.name; }

class ScreenFit : public ::testing::TestWithParam<Fit> {};

TEST_P(ScreenFit, WarnsOfWhatWouldNotFit) {
  Files files = testing::BaseTree();
  GetParam().mutate(files);
  testing::TempDir dir;
  testing::WriteTree(dir, files);
  const CompiledDatabase db = CompileDatabase(ReadSourceTree(dir.Path()));
  const DecodedDatabase decoded = DecodeDatabase(db.dat, db.cmt);
  ASSERT_TRUE(decoded.problems.empty()) << ::testing::PrintToString(decoded.problems);
  const std::vector<std::string> warnings = ScreenFitWarnings(decoded.source);
  if (GetParam().warning.empty()) {
    EXPECT_TRUE(warnings.empty()) << ::testing::PrintToString(warnings);
  } else {
    ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
    EXPECT_EQ(warnings[0], GetParam().warning);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ScreenFit,
    ::testing::Values(
        // OV2222A, its mark "a" after a space, and the space before it in the
        // cross-reference grid: 10 cells where a 7-character column shows 8.
        Fit{"PartNumberMarksCutOff", [](Files&) {},
            "table 5: part number \"OV2222A\" with its footnote marks takes 10 cells; the "
            "part-number column shows 8 "
            "(part_format chars 9 would fit it)"},
        Fit{"PartColumnSizedForItsMarks", WidePartColumn, ""},
        Fit{"HeadingLineWiderThanItsColumn",
            [](Files& f) {
              WidePartColumn(f);
              Replace(f["families.json"],
                      "\"kind\": \"number\", \"heading\": [\"Vceo (V)\", \"Vceo\", \"(V)\"]",
                      "\"kind\": \"number\", \"heading\": [\"Vceo (V)\", \"V\", \"(Volts)\"], "
                      "\"format\": { \"chars\": 4 }");
            },
            "table 5, column 10 \"Vceo (V)\": heading line \"(Volts)\" takes 9 cells of a column 6 "
            "wide and runs into "
            "the next heading"},
        // Line 3 set in by one cell ends on the column's last cell.
        Fit{"HeadingLineAsWideAsItsColumn",
            [](Files& f) {
              WidePartColumn(f);
              Replace(f["families.json"],
                      "\"kind\": \"number\", \"heading\": [\"Vceo (V)\", \"Vceo\", \"(V)\"]",
                      "\"kind\": \"number\", \"heading\": [\"Vceo (V)\", \"Vceo\", \"(Vdc)\"], "
                      "\"format\": { \"chars\": 4 }");
            },
            ""},
        // -60 with its mark b: a pad of 2, "-60 b", in a column 6 wide.
        Fit{"NumberWithItsMarkCutOff",
            [](Files& f) {
              WidePartColumn(f);
              VceoChars(f, 2);
            },
            "table 5, column 10 \"Vceo (V)\": the value of \"OV2907A\" with its footnote marks "
            "takes 7 cells of a column 6 wide, the rest under the next column (format chars 3 "
            "would fit it)"},
        // A pad of 1: "-60 b" ends on the column's last cell.
        Fit{"NumberSizedForItsMark",
            [](Files& f) {
              WidePartColumn(f);
              VceoChars(f, 3);
            },
            ""},
        // Two marks after TO-220 under the built-in heading "Package".
        Fit{"TextWithTwoMarksCutOff",
            [](Files& f) {
              WidePartColumn(f);
              Replace(f["rows/t05.csv"], "vceo:b", "package:a package:b");
            },
            "table 5, column 5 \"package\": the value of \"OV317T\" with its footnote marks "
            "takes 10 cells of a column 9 wide, the rest under the next column (format chars 8 "
            "would fit it)"},
        // A price's point stands at its fourth cell: 1.5 with a mark fits,
        // 125.25 with one does not.
        Fit{"PriceWithItsMark",
            [](Files& f) {
              WidePartColumn(f);
              Replace(f["rows/t05.csv"], "OV3055,NPN,TO-3,1.5,,", "OV3055,NPN,TO-3,1.5,price:a,");
            },
            ""},
        Fit{"WidePriceWithItsMarkCutOff",
            [](Files& f) {
              WidePartColumn(f);
              Replace(f["rows/t05.csv"], "OV3055,NPN,TO-3,1.5,,",
                      "OV3055,NPN,TO-3,125.25,price:a,");
            },
            "table 5, column 7 \"price\": the value of \"OV3055\" with its footnote marks takes 9 "
            "cells of a column 8 wide, the rest under the next column (format chars 4 would fit "
            "it)"},
        // Across its lines, in other case and with a hyphen.
        Fit{"CategoryPageNamesASearchItHasNot",
            [](Files& f) {
              WidePartColumn(f);
              CategoryPage(f, "Find a competitor's part with the industry-number cross",
                           "Reference of this table.");
            },
            "table 2 \"Diodes\": its category page names \"Industry Number Cross Reference\" (text "
            "183), which a category table never offers: the screens show its page instead"},
        Fit{"CategoryPageNamesNoSearch",
            [](Files& f) {
              WidePartColumn(f);
              CategoryPage(f, "Every industry number has its cross", "references in table 5.");
            },
            ""},
        // Marks of a column the grid does not show are never drawn.
        Fit{"MarksOfAColumnNotShown",
            [](Files& f) {
              WidePartColumn(f);
              Replace(f["rows/t05.csv"], "vceo:b", "ic:a ic:b ic:a ic:b");
              Replace(f["families.json"], ", { \"key\": \"ic\", \"hidden\": true }", "");
            },
            ""},
        Fit{"LongTableNameInTheSecondColumn",
            [](Files& f) {
              WidePartColumn(f);
              Replace(f["families.json"], "\"title\": \"NPN transistors\"", kLongTitle);
              NinthFamily(f, "[2, 5]");
            },
            "family 9 \"Second column\": its table menu reaches column 81 of 80; shorten its "
            "longest table name by 1 "
            "characters"},
        Fit{"LongTableNameInTheFirstColumn",
            [](Files& f) {
              WidePartColumn(f);
              Replace(f["families.json"], "\"title\": \"NPN transistors\"", kLongTitle);
              Replace(f["families.json"], "{ \"name\": \"Transistors\", \"tables\": [5] }",
                      "{ \"name\": \"Transistors\", \"tables\": [5, 2] }");
            },
            ""},
        Fit{"OneTableFamilyHasNoMenu",
            [](Files& f) {
              WidePartColumn(f);
              Replace(f["families.json"], "\"title\": \"NPN transistors\"", kLongTitle);
              NinthFamily(f, "[5]");
            },
            ""}),
    [](const ::testing::TestParamInfo<Fit>& p) { return std::string(p.param.name); });

// check names each warning and still exits 0: the files themselves are sound.
TEST(ScreenFitCheck, WarnsAndExitsZero) {
  testing::TempDir dir;
  testing::WriteTree(dir, testing::BaseTree());
  std::string problem;
  ASSERT_TRUE(BuildDatabaseFiles(dir.Path(), dir / "DB", &problem)) << problem;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(RunCheckCommand(dir / "DB"), 0);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find(dir / "DB" + ": warning: table 5: part number \"OV2222A\""), std::string::npos)
      << out;
  EXPECT_NE(out.find("no problems"), std::string::npos) << out;
}

// The sample database fits the screen everywhere.
TEST(ScreenFitCheck, SampleDatabaseHasNoWarnings) {
  const std::string sample = std::string(ORVELT_SOURCE_DIR) + "/data/sample";
  const CompiledDatabase db = CompileDatabase(ReadSourceTree(sample));
  const DecodedDatabase decoded = DecodeDatabase(db.dat, db.cmt);
  EXPECT_EQ(ScreenFitWarnings(decoded.source), std::vector<std::string>{});
}

}  // namespace
}  // namespace orvelt::dbbuild
