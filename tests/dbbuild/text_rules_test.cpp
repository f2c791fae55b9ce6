// The program's text rules as the compiler reproduces them, and the CSV
// reader the row files go through.
#include "dbbuild/text_rules.h"

#include <gtest/gtest.h>

#include "dbbuild/csv.h"

namespace orvelt::dbbuild {
namespace {

// The part before the point, sign included, is right-aligned in five characters: 12.5 gets three
// blanks and -12 gets two. A comma becomes a point and a missing leading zero is added. Six digits
// are already too wide to pad, and text that is not a plain number stays as it was.
TEST(TextRules, NumericCellsTakeTheFormOfTypedNumbers) {
  struct Case {
    const char* stored;
    const char* normal;
  } cases[] = {
      {"12.5", "   12.5"}, {"-12", "  -12"},
      {",5", "    0.5"},   {".5", "    0.5"},
      {"1,5", "    1.5"},  {"123456", "123456"},
      {"+3", "   +3"},     {"TO-92", "TO-92"},
      {"12 V", "12 V"},    {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseNumericText(c.stored), c.normal) << c.stored;
}

// Zeros ahead of the first non-zero digit belong to the prefix, so BC0547B gives BC0 and 547, and
// OV0 has no number at all. The number stops after nine digits; the remaining 0123 of the longest
// case goes to the suffix.
TEST(TextRules, PartNumbersSplitIntoPrefixDigitsAndSuffix) {
  struct Case {
    const char* part;
    PartPieces pieces;
  } cases[] = {
      {"OV2222A", {"OV", "2222", "A"}}, {"1N4148", {"", "1", "N4148"}},
      {"BC0547B", {"BC0", "547", "B"}}, {"OV0", {"OV0", "", ""}},
      {"ABC", {"ABC", "", ""}},         {"X1234567890123", {"X", "123456789", "0123"}},
  };
  for (const auto& c : cases) {
    PartPieces p = SplitPartNumber(c.part);
    EXPECT_EQ(p.prefix, c.pieces.prefix) << c.part;
    EXPECT_EQ(p.number, c.pieces.number) << c.part;
    EXPECT_EQ(p.suffix, c.pieces.suffix) << c.part;
    EXPECT_EQ(p.prefix + p.number + p.suffix, c.part);
  }
}

TEST(TextRules, ComparisonFoldsLettersAndBreaksTiesByLength) {
  EXPECT_EQ(CompareTexts("abc", "ABC"), 0);
  EXPECT_LT(CompareTexts("2N2222", "2N2222A"), 0);
  EXPECT_GT(CompareTexts("2N2222", "2N2222A", true), 0) << "the longer one first";
  EXPECT_GT(CompareTexts("[", "a"), 0) << "a folds to A, which is below [ (bytes put [ first)";
  // Bytes compare as unsigned: as a signed char, 0xE9 would be negative and sort below z.
  EXPECT_GT(CompareTexts("\xE9", "z"), 0);
}

// The total width includes the point. With widths 4 and 7, -3 becomes two blanks, -3, then three
// blanks where the point and two decimals would stand.
TEST(TextRules, DecimalSearchFormsAlignOnThePoint) {
  struct Case {
    const char* value;
    int integerWidth, totalWidth;
    const char* form;
  } cases[] = {
      {"12.5", 4, 7, "  12.5 "}, {"-3", 4, 7, "  -3   "}, {"8.05", 4, 7, "   8.05"},
      {"0.5", 1, 3, "0.5"},      {"40", 3, 3, " 40"},
  };
  for (const auto& c : cases) {
    DecimalValue v;
    std::string problem;
    ASSERT_TRUE(ParseDecimal(c.value, &v, &problem)) << problem;
    EXPECT_EQ(DecimalSearchForm(v, c.integerWidth, c.totalWidth), c.form) << c.value;
  }
}

// Accepted values lose needless zeros, and -0 becomes 0. An exponent, -0.5, ten digits and a lone
// point are refused.
TEST(TextRules, DecimalCellsParseOrExplainWhyNot) {
  struct Case {
    const char* text;
    bool ok;
    const char* canonical;
  } cases[] = {
      {"12.50", true, "12.5"}, {"-0012", true, "-12"}, {".5", true, "0.5"},       {"-0", true, "0"},
      {"1e3", false, ""},      {"-0.5", false, ""},    {"1234567890", false, ""}, {".", false, ""},
  };
  for (const auto& c : cases) {
    DecimalValue v;
    std::string problem;
    EXPECT_EQ(ParseDecimal(c.text, &v, &problem), c.ok) << c.text;
    if (c.ok)
      EXPECT_EQ(DecimalSourceText(v), c.canonical);
    else
      EXPECT_FALSE(problem.empty());
  }
}

TEST(Csv, QuotesCommentsAndLines) {
  std::vector<CsvRecord> records;
  int line = 0;
  std::string problem;
  ASSERT_TRUE(
      ParseCsv("a, b ,\" c \"\n# note\n\n\"x,\"\"y\"\"\nz\",2\r\nlast", &records, &line, &problem))
      << problem;
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].line, 1);
  EXPECT_EQ(records[0].fields[1].text, "b");
  EXPECT_EQ(records[0].fields[2].text, " c ");
  EXPECT_EQ(records[1].line, 4);
  EXPECT_EQ(records[1].fields[0].text, "x,\"y\"\nz");
  EXPECT_EQ(records[1].fields[1].text, "2");
  EXPECT_EQ(records[2].line, 6);
  EXPECT_EQ(records[2].fields[0].text, "last");

  records.clear();
  EXPECT_FALSE(ParseCsv("a\n\"open,\n", &records, &line, &problem));
  // The error names the line where the unclosed quote opened.
  EXPECT_EQ(line, 2);
  for (const char* field : {"plain", " spaced ", "with,comma", "say \"hi\"", "#hash", ""}) {
    records.clear();
    // The leading x keeps #hash from starting a comment line and the empty field from making a
    // blank one.
    ASSERT_TRUE(ParseCsv("x," + CsvQuote(field) + "\n", &records, &line, &problem));
    EXPECT_EQ(records[0].fields[1].text, field);
  }
}

}  // namespace
}  // namespace orvelt::dbbuild
