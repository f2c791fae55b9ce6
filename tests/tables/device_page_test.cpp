/*
 * Checks functions that turn table words, saved screen rows and numbers into text or table facts.
 * The longest part drives AddStatement, which appends statements to two output lines that the
 * caller owns and passes again on every call, so the order of calls decides what still fits. A
 * table of cases compares both finished lines, and separate tests pin the wording of the
 * statements. The remaining tests cover reading the text out of a saved row, the fixed sets of
 * table numbers, and parsing a typed decimal number.
 */
#include "tables/device_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tables/category_screen.h"

namespace orvelt {
namespace {

// One AddStatement call. Kind 1 words become pin statements, kind 2 words electrical ones, and
// kind 3 words are remarks taken over as text.
struct Statement {
  const char* word;
  int kind;
};

// The statements are added in vector order. The expected lines include the blank that AddStatement
// leaves after each sentence, so a missing trailing blank fails the case.
struct StatementCase {
  const char* name;
  std::vector<Statement> statements;
  std::string lineA;
  std::string lineB;
};

class AddStatementTest : public ::testing::TestWithParam<StatementCase> {};

TEST_P(AddStatementTest, BuildsBothLines) {
  const auto& c = GetParam();
  CountedString a, b;
  // Both lines carry over from one statement to the next; a later statement gets only the room the
  // earlier ones left.
  for (const auto& s : c.statements) AddStatement(s.word, s.kind, a, b);
  EXPECT_EQ(a, c.lineA);
  EXPECT_EQ(b, c.lineB);
  // 77 is the limit for both lines. With line A at 74, "A. " makes exactly 77 and stays, while
  // "TO. " would make 78 and goes to line B.
  EXPECT_LE(a.size(), 77u);
  EXPECT_LE(b.size(), 77u);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, AddStatementTest,
    ::testing::Values(
        StatementCase{"PinAndElectricalOnOneLine",
                      {{"Yes", 1}, {"I", 2}, {"", 3}},
                      "Pin-to-pin compatible. Electrically identical. ",
                      ""},
        // Primary pins and meets-and-exceeds: the electrical statement is
        // split at its ";", line A is then 74 characters long.
        StatementCase{"SplitAtSemicolon",
                      {{"*", 1}, {"E", 2}},
                      "Primary pins compatible; secondary pins not. Meets all competitors specs; ",
                      "exceeds several. "},
        StatementCase{
            "TwoCharacterRemarkStillFitsLineA",
            {{"*", 1}, {"E", 2}, {"A", 3}},
            "Primary pins compatible; secondary pins not. Meets all competitors specs; A. ",
            "exceeds several. "},
        StatementCase{"LongerRemarkGoesToLineB",
                      {{"*", 1}, {"E", 2}, {"TO", 3}},
                      "Primary pins compatible; secondary pins not. Meets all competitors specs; ",
                      "exceeds several. TO. "},
        StatementCase{"UnknownPinWordLeavesLineAToElectrical",
                      {{"Maybe", 1}, {"FE", 2}, {"Obsolete", 3}},
                      "Functional equivalent. Obsolete. ",
                      ""},
        StatementCase{"WordsCompareExactly", {{"yes", 1}, {"i", 2}, {"", 3}}, "", ""},
        StatementCase{"NotPinToPin",
                      {{"No", 1}, {"E", 2}},
                      "Not pin-to-pin compatible. Meets all competitors specs; exceeds several. ",
                      ""},
        // A remark with ";" whose first half no longer fits line A: each half
        // must fit its own line, the rest is left out.
        StatementCase{"SplitHalvesAreHeldToTheWidth",
                      {{"*", 1}, {"E", 2}, {"TO-220 only; SOT-23 on request", 3}},
                      "Primary pins compatible; secondary pins not. Meets all competitors specs; ",
                      "exceeds several. SOT-23 on request. "},
        StatementCase{
            "StatementThatFitsNeitherLineIsLeftOut",
            {{"*", 1},
             {"E", 2},
             {"Available in plastic and hermetic packages for extended temperature ranges", 3}},
            "Primary pins compatible; secondary pins not. Meets all competitors specs; ",
            "exceeds several. "}),
    [](const ::testing::TestParamInfo<StatementCase>& param) {
      // gtest appends this to the test's name, so case names must be unique and hold only letters,
      // digits and underscores.
      return std::string(param.param.name);
    });

// Sharing the name with the fixture is fine: the parameterised cases run as
// "Statements/AddStatementTest", these plain ones as "AddStatementTest". The 74 is 45 for the pin
// sentence with its blank plus 29 for "Meets all competitors specs; ".
TEST(AddStatementTest, PrimaryPinsAndExceedsLeaveLineAAt74Characters) {
  CountedString a, b;
  AddStatement("*", 1, a, b);
  AddStatement("E", 2, a, b);
  EXPECT_EQ(a.size(), 74u);
  EXPECT_EQ(b.rfind("exceeds", 0), 0u);
}

TEST(AddStatementTest, ColourCodesDoNotCountTowardsTheWidth) {
  // 40 visible characters plus colour codes still fit beside a 35-character line.
  CountedString a(35, 'x'), b;
  CountedString word = "\x02" + std::string(38, 'y') + "\x04";
  AddStatement(word, 3, a, b);
  EXPECT_EQ(b, "");
  // The colour codes are kept in the stored line, together with the full stop and blank added
  // after the word.
  EXPECT_EQ(a.substr(35), word + ". ");
}

// These functions give the bare sentence; the blank after it comes from AddStatement. An unknown
// word, a word of the other kind or one in the wrong case gives an empty text, which is how such a
// statement drops out of the lines.
TEST(StatementWords, PinAndElectrical) {
  EXPECT_EQ(PinStatement("Yes"), "Pin-to-pin compatible.");
  EXPECT_EQ(PinStatement("No"), "Not pin-to-pin compatible.");
  EXPECT_EQ(PinStatement("*"), "Primary pins compatible; secondary pins not.");
  EXPECT_EQ(PinStatement("I"), "");
  EXPECT_EQ(ElectricalStatement("I"), "Electrically identical.");
  EXPECT_EQ(ElectricalStatement("FE"), "Functional equivalent.");
  EXPECT_EQ(ElectricalStatement("E"), "Meets all competitors specs; exceeds several.");
  EXPECT_EQ(ElectricalStatement("Yes"), "");
  EXPECT_EQ(ElectricalStatement("fe"), "");
}

// Cells of one screen row (character, attribute), then as many bytes as
// the row number, the way a saved row records its row.
CountedString SavedRow(const std::string& text, std::size_t row = 24) {
  CountedString saved;
  for (std::size_t column = 0; column < 80; ++column) {
    saved.push_back(column < text.size() ? text[column] : ' ');
    saved.push_back('\x1e');
  }
  // 80 cells of two bytes make 160, so row 24 gives 184 bytes in all. The length alone tells the
  // row number here, as the added bytes are all zero.
  saved.append(row, '\0');
  return saved;
}

TEST(ScreenRowTextTest, TakesColumnsOneTo79) {
  std::string row = " a=Not for new designs.";
  // Pads to the full 80 columns first, so that index 79, the last column, exists to be written.
  row.resize(80, ' ');
  row[79] = 'Z';  // column 80 is not printed
  const CountedString text = ScreenRowText(SavedRow(row));
  ASSERT_EQ(text.size(), 79u);
  EXPECT_EQ(text.substr(0, 23), " a=Not for new designs.");
  EXPECT_EQ(text.find('Z'), CountedString::npos);
}

TEST(ScreenRowTextTest, FullBlocksBecomeSpaces) {
  // The hex escape ends before "y" because y is not a hex digit; a letter from a to f there would
  // be read as part of the escape.
  std::string row = " x\xdb\xdby";
  const CountedString text = ScreenRowText(SavedRow(row));
  EXPECT_EQ(text.substr(0, 5), " x  y");
}

// Column 2 decides: when it is blank the whole row counts as empty, even with text starting at
// column 3.
TEST(ScreenRowTextTest, BlankSecondColumnGivesEmptyText) {
  EXPECT_EQ(ScreenRowText(SavedRow("")), "");
  EXPECT_EQ(ScreenRowText(SavedRow("  text from column 3")), "");
}

// Saved lengths of 161 and 185 bytes must both give the 79 text columns without the added bytes
// leaking in; 20 bytes cannot hold a row's cells and give an empty text.
TEST(ScreenRowTextTest, ReadsOnlyTheCellsOfTheSavedRow) {
  EXPECT_EQ(ScreenRowText(SavedRow(" Pin-to-pin compatible.", 1)).substr(0, 23),
            " Pin-to-pin compatible.");
  EXPECT_EQ(ScreenRowText(SavedRow(" x", 25)).size(), 79u);
  // Not a saved row at all.
  EXPECT_EQ(ScreenRowText(CountedString(20, 'x')), "");
}

TEST(TableSets, CategoryNumbers) {
  const int tables[] = {1,  2,  3,  6,  9,  11, 13, 14, 16, 17, 21, 24, 25,
                        26, 29, 30, 31, 35, 36, 38, 40, 42, 43, 44, 49, 53};
  // A category number is the table's place in this ascending list, counted from 1: table 6 is
  // category 4 and table 53 is category 26.
  for (int k = 1; k <= 26; ++k) {
    EXPECT_EQ(CategoryNumber(tables[k - 1]), k) << tables[k - 1];
    EXPECT_TRUE(IsCategoryTable(tables[k - 1]));
  }
  for (int t : {0, 4, 5, 7, 8, 52, 54, 65}) EXPECT_FALSE(IsCategoryTable(t)) << t;
}

TEST(TableSets, CompatibilityMembers) {
  // The number in a member name does not follow from the table number (5 gives 4, 49 gives 33), so
  // each pair is listed. Table 49 is a category table as well; the two sets may overlap.
  const std::pair<int, const char*> members[] = {
      {5, "PRO4.DAT"},   {8, "PRO6.DAT"},   {12, "PRO8.DAT"},  {20, "PRO12.DAT"},
      {23, "PRO15.DAT"}, {34, "PRO21.DAT"}, {37, "PRO22.DAT"}, {41, "PRO26.DAT"},
      {47, "PRO31.DAT"}, {49, "PRO33.DAT"}, {50, "PRO34.DAT"}, {52, "PRO36.DAT"}};
  for (const auto& [table, name] : members) {
    EXPECT_TRUE(IsCrossRefTable(table));
    EXPECT_EQ(CompatibilityMemberName(table), name);
  }
  for (int t : {1, 4, 6, 7, 51, 53, 54}) {
    EXPECT_FALSE(IsCrossRefTable(t)) << t;
    EXPECT_EQ(CompatibilityMemberName(t), "");
  }
}

// Blanks around the digits are accepted, blanks between them are not. Failure is -1 because 0 is a
// valid number, and a value too large for an int fails instead of wrapping.
TEST(CategoryRangeText, ParsesDecimalNumbers) {
  EXPECT_EQ(ParseRangeNumber("120"), 120);
  EXPECT_EQ(ParseRangeNumber("  7 "), 7);
  EXPECT_EQ(ParseRangeNumber("0"), 0);
  EXPECT_EQ(ParseRangeNumber(""), -1);
  EXPECT_EQ(ParseRangeNumber("   "), -1);
  EXPECT_EQ(ParseRangeNumber("12a"), -1);
  EXPECT_EQ(ParseRangeNumber("1 2"), -1);
  EXPECT_EQ(ParseRangeNumber("-3"), -1);
  EXPECT_EQ(ParseRangeNumber("99999999999"), -1);
}

}  // namespace
}  // namespace orvelt
