// The searches that end in a device page or the result grid, run headless
// on the sample database: part numbers of other tables, competitor numbers,
// the offered partial search, part-number and competitor-number grids, the
// grid's pages, counter and go-to-row, and the category page in a grid's place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "grid_e2e_support.h"
#include "param_names.h"
#include "screens_e2e_support.h"

namespace orvelt::e2e {
namespace {

// Family 1, its first table (5, more than 16 rows, with competitor
// numbers), then a display mode.
constexpr char kMode2[] = "xx<Enter><Enter><Enter><Down><Enter>";
constexpr char kMode3[] = "xx<Enter><Enter><Enter><Down><Down><Enter>";
constexpr char kMode4[] = "xx<Enter><Enter><Enter><Down><Down><Down><Enter>";
// Family 4's first table (20), display mode 3.
constexpr char kMode3Table20[] = "xx<Enter><Down><Down><Down><Enter><Enter><Down><Down><Enter>";
constexpr char kTable5[] = "Small-Signal Bipolar Transistors";
constexpr char kTable20[] = "General-Purpose and Fast Rectifiers";

class GridSearchE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SampleDatabaseBuilt()) GTEST_SKIP() << "the sample database is not built";
  }
};

// The part numbers of a grid's result lines, top to bottom.
std::vector<std::string> GridParts(const std::string& snap, int column = 4) {
  std::vector<std::string> parts;
  for (int r = 5; r <= 20; ++r) {
    const std::string row = Row(snap, r);
    // Past the bottom frame (the left frame may carry the more-left mark).
    if (From(row, 2).rfind("└", 0) == 0 || From(row, 2).rfind("◄", 0) == 0) break;
    const std::string word = WordAt(row, column);
    if (word.empty()) break;
    parts.push_back(word);
  }
  return parts;
}

std::vector<std::string> PartsContaining(int table, const std::string& text) {
  std::vector<std::string> parts;
  for (const auto& row : SampleCsv("rows", table)) {
    if (row[0].find(text) != std::string::npos) parts.push_back(row[0]);
  }
  return parts;
}

TEST_F(GridSearchE2e, MakerNumberOfAnotherFamilysTableRenamesTheDisplayModeMenu) {
  const std::string part = SampleCsv("rows", 20).at(0).at(0);
  const auto run =
      RunHeadless(std::string(kMode2) + part + "<Enter><snap><Esc><snap>OV2222A<Enter><snap>");
  ASSERT_EQ(run.snapshots.size(), 4u);
  // The page of the other table's device, over the renamed menu.
  EXPECT_TRUE(Contains(run.snapshots[0], part));
  EXPECT_TRUE(Contains(Row(run.snapshots[0], 3), kTable20));
  EXPECT_FALSE(Contains(run.snapshots[0], kTable5));
  // Restored screen: the display mode menu still names table 20.
  EXPECT_TRUE(Contains(Row(run.snapshots[1], 3), kTable20));
  EXPECT_FALSE(Contains(run.snapshots[1], kTable5));
  EXPECT_TRUE(Contains(run.snapshots[1], "Type an Orvelt or industry part number:"));
  // A number of table 5 is found from table 20 too.
  EXPECT_TRUE(Contains(run.snapshots[2], "Device........ OV2222A"));
}

TEST_F(GridSearchE2e, CompetitorNumberShowsTheReplacementPage) {
  const auto run =
      RunHeadless(std::string(kMode2) + "2N2219A<Enter><snap><Esc>OV2222A<Enter><snap>");
  ASSERT_EQ(run.snapshots.size(), 3u);
  EXPECT_TRUE(Contains(run.snapshots[0], "OVM2219A"));
  EXPECT_TRUE(Contains(run.snapshots[0], "Similar Replacement for 2N2219A"));
  // The maker's own number afterwards replaces nothing.
  EXPECT_TRUE(Contains(run.snapshots[1], "OV2222A"));
  EXPECT_FALSE(Contains(run.snapshots[1], "Similar Replacement for"));
}

struct OfferCase {
  const char* name;
  const char* typed;
  const char* fieldText;  // what the partial field starts with
  const char* cursor;
};

class OfferedPartialSearch : public GridSearchE2e,
                             public ::testing::WithParamInterface<OfferCase> {};

TEST_P(OfferedPartialSearch, FieldStartsWithTheTextOnlyWhenItIsAllDigits) {
  const OfferCase& c = GetParam();
  const auto run = RunHeadless(std::string(kMode2) + c.typed + "<Enter><snap>Y<snap>");
  ASSERT_EQ(run.snapshots.size(), 3u);
  EXPECT_TRUE(Contains(run.snapshots[0], std::string(c.typed) + " not found."));
  EXPECT_TRUE(Contains(run.snapshots[0], "Conduct Partial Part Number Search? (Y/N)"));
  const std::string row17 = Row(run.snapshots[1], 17);
  EXPECT_TRUE(Contains(row17, "Part numbers containing"));
  EXPECT_EQ(WordAt(row17, 36), c.fieldText);
  EXPECT_EQ(CursorOf(run.snapshots[1]), c.cursor);
}

INSTANTIATE_TEST_SUITE_P(Sample, OfferedPartialSearch,
                         ::testing::Values(OfferCase{"NotAllDigits", "7400X", "", "36,17"},
                                           OfferCase{"AllDigits", "7400", "7400", "40,17"}),
                         [](const auto& param) { return std::string(param.param.name); });

class AnswerOtherThanY : public GridSearchE2e, public ::testing::WithParamInterface<const char*> {};

TEST_P(AnswerOtherThanY, ReturnsToTheEntryWithoutAPartialSearch) {
  const auto run = RunHeadless(std::string(kMode2) + "7400X<Enter>" + GetParam() + "<snap>");
  ASSERT_EQ(run.snapshots.size(), 2u);
  EXPECT_FALSE(Contains(run.snapshots[0], "Part numbers containing"));
  EXPECT_FALSE(Contains(run.snapshots[0], "Conduct Partial"));
  EXPECT_TRUE(Contains(run.snapshots[0], "Type an Orvelt or industry part number:"));
}

INSTANTIATE_TEST_SUITE_P(Sample, AnswerOtherThanY,
                         ::testing::Values("N", "<Esc>", "Q", "<Enter>", "<click:20,5>",
                                           "<click:52,16>"),
                         [](const auto& p) { return test_names::CaseName(p.index, p.param); });

struct YesCase {
  const char* name;
  const char* answer;
};

class AnswerY : public GridSearchE2e, public ::testing::WithParamInterface<YesCase> {};

TEST_P(AnswerY, StartsThePartialSearch) {
  const auto run = RunHeadless(std::string(kMode2) + "7400X<Enter>" + GetParam().answer + "<snap>");
  ASSERT_EQ(run.snapshots.size(), 2u);
  EXPECT_TRUE(Contains(Row(run.snapshots[0], 17), "Part numbers containing"));
}

// The hot spot is the "Y/" of the question, columns 50 and 51 of row 16.
INSTANTIATE_TEST_SUITE_P(Sample, AnswerY,
                         ::testing::Values(YesCase{"TypedY", "Y"}, YesCase{"TypedLowerY", "y"},
                                           YesCase{"ClickOnY", "<click:50,16>"},
                                           YesCase{"ClickOnSlash", "<click:51,16>"}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(GridSearchE2e, OfferedPartialSearchWithoutDevicesSearchesTheCompetitorNumbers) {
  ASSERT_TRUE(PartsContaining(5, "2N22").empty());
  const auto run = RunHeadless(std::string(kMode2) +
                               "2N22<Enter>Y2N22<Enter><snap><Esc>QQQ<Enter>YQQQ<Enter><snap>");
  ASSERT_EQ(run.snapshots.size(), 3u);
  const std::string& grid = run.snapshots[0];
  EXPECT_TRUE(Contains(Row(grid, 2), "1 of 4"));
  EXPECT_TRUE(Contains(Row(grid, 3), "Industry"));
  std::vector<std::string> industry = GridParts(grid);
  std::sort(industry.begin(), industry.end());
  EXPECT_EQ(industry, (std::vector<std::string>{"2N2219", "2N2219A", "2N2222", "2N2222A"}));
  // Found nowhere: the message of the competitor-number search, at row 18.
  EXPECT_TRUE(Contains(Row(run.snapshots[1], 19), "No number was found containing QQQ."));
}

TEST_F(GridSearchE2e, PrintKeyInTheGridPrintsTheScreen) {
  const auto expected = PartsContaining(5, "22");
  const auto run = RunHeadless(std::string(kMode3) + "22<Enter>P<snap>");
  ASSERT_EQ(run.snapshots.size(), 2u);
  for (const auto& part : expected) EXPECT_TRUE(Contains(run.printed, part)) << part;
  EXPECT_TRUE(Contains(run.printed, kTable5));
  // The grid stays as it was.
  EXPECT_TRUE(Contains(Row(run.snapshots[0], 2), "1 of " + std::to_string(expected.size())));
  EXPECT_EQ(BeepCount(run.snapshots[0]), 0);
}

TEST_F(GridSearchE2e, WithoutAMouseGOnAShortGridAndVBeep) {
  const auto run =
      RunHeadless(std::string(kMode3) + "22<Enter><snap>G<snap>V<snap>", {"--no-mouse"});
  ASSERT_EQ(run.snapshots.size(), 4u);
  const int before = BeepCount(run.snapshots[0]);
  EXPECT_EQ(BeepCount(run.snapshots[1]), before + 1);
  EXPECT_FALSE(Contains(run.snapshots[1], "Go to line number"));
  EXPECT_EQ(BeepCount(run.snapshots[2]), before + 2);
  EXPECT_FALSE(Contains(Row(run.snapshots[2], 25), "or the arrows on this line"));
}

TEST_F(GridSearchE2e, EscapeInTheGoToFieldLeavesTheGridAsItWas) {
  const auto run = RunHeadless(
      std::string(kMode3Table20) + "5<Enter><Down><snap>G3<Esc><snap><Down><snap>", {"--no-mouse"});
  ASSERT_EQ(run.snapshots.size(), 4u);
  EXPECT_FALSE(Contains(run.snapshots[1], "Go to line number"));
  for (int r = 2; r <= 25; ++r)
    EXPECT_EQ(Row(run.snapshots[1], r), Row(run.snapshots[0], r)) << "row " << r;
  // Still in the grid.
  EXPECT_TRUE(Contains(Row(run.snapshots[2], 2), "3 of 40"));
}

TEST_F(GridSearchE2e, PartialSearchListsEveryDeviceContainingTheTextInTableOrder) {
  const auto expected = PartsContaining(5, "22");
  ASSERT_GE(expected.size(), 2u);
  ASSERT_LE(expected.size(), 16u);
  const auto run = RunHeadless(std::string(kMode3) + "22<Enter><snap>");
  ASSERT_EQ(run.snapshots.size(), 2u);
  EXPECT_EQ(GridParts(run.snapshots[0]), expected);
  EXPECT_TRUE(Contains(Row(run.snapshots[0], 2), "1 of " + std::to_string(expected.size())));
  EXPECT_TRUE(Contains(Row(run.snapshots[0], 2), kTable5));
  // The cursor mark stands on the first line.
  EXPECT_EQ(From(Row(run.snapshots[0], 5), 3).rfind("►", 0), 0u);
}

TEST_F(GridSearchE2e, PartialSearchMissShowsTheMessageAndTheNextKeyStartsTheEntry) {
  const auto run = RunHeadless(std::string(kMode3) + "QQQ<Enter><snap>7<snap><Esc><Enter><snap>");
  ASSERT_EQ(run.snapshots.size(), 4u);
  EXPECT_TRUE(Contains(Row(run.snapshots[0], 15), "No number was found containing QQQ."));
  // The digit removes the message and starts the field.
  EXPECT_FALSE(Contains(run.snapshots[1], "No number was found"));
  EXPECT_EQ(WordAt(Row(run.snapshots[1], 9), 29), "7");
}

TEST_F(GridSearchE2e, EnterAfterTheMessageStartsAnEmptyEntry) {
  const auto run = RunHeadless(std::string(kMode3) + "QQQ<Enter><Enter><snap>22<Enter><snap>");
  ASSERT_EQ(run.snapshots.size(), 3u);
  EXPECT_FALSE(Contains(run.snapshots[0], "No number was found"));
  EXPECT_EQ(CursorOf(run.snapshots[0]), "29,9");
  // The entry holds only what is typed after the Enter.
  EXPECT_EQ(GridParts(run.snapshots[1]), PartsContaining(5, "22"));
}

// Keys the field itself refuses dismiss the message like Enter and never
// become the first character of the text.
class KeyAfterTheMessage : public GridSearchE2e,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(KeyAfterTheMessage, DismissesItAndStartsAnEmptyEntry) {
  const auto run =
      RunHeadless(std::string(kMode3) + "QQQ<Enter>" + GetParam() + "<snap>22<Enter><snap>");
  ASSERT_EQ(run.snapshots.size(), 3u);
  EXPECT_FALSE(Contains(run.snapshots[0], "No number was found"));
  EXPECT_EQ(From(Row(run.snapshots[0], 9), 29).substr(0, 20), std::string(20, ' '));
  EXPECT_EQ(GridParts(run.snapshots[1]), PartsContaining(5, "22"));
}

INSTANTIATE_TEST_SUITE_P(Sample, KeyAfterTheMessage, ::testing::Values("<Enter>", "<Tab>", "<BS>"),
                         [](const auto& param) {
                           std::string name = param.param;
                           return name.substr(1, name.size() - 2);
                         });

struct EmptyCase {
  const char* name;
  const char* mode;
  int messageRow;  // 0: no message
};

class EmptyEntry : public GridSearchE2e, public ::testing::WithParamInterface<EmptyCase> {};

TEST_P(EmptyEntry, SearchesNothing) {
  const EmptyCase& c = GetParam();
  const auto run = RunHeadless(std::string(c.mode) + "<Enter><snap>");
  ASSERT_EQ(run.snapshots.size(), 2u);
  const std::string& after = run.snapshots[0];
  EXPECT_FALSE(Contains(after, "Conduct Partial"));
  // No grid counter.
  EXPECT_FALSE(Contains(Row(after, 2), " of "));
  if (c.messageRow == 0) {
    EXPECT_FALSE(Contains(after, "No number was found"));
  } else {
    EXPECT_TRUE(Contains(Row(after, c.messageRow), "No number was found containing ."));
  }
}

INSTANTIATE_TEST_SUITE_P(Sample, EmptyEntry,
                         ::testing::Values(EmptyCase{"PartNumber", kMode2, 0},
                                           EmptyCase{"Partial", kMode3, 15},
                                           EmptyCase{"Competitor", kMode4, 19}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(GridSearchE2e, TwoCompetitorNumbersOfOneDeviceGiveTwoLines) {
  const auto run = RunHeadless(std::string(kMode4) + "2N2219<Enter><snap>");
  ASSERT_EQ(run.snapshots.size(), 2u);
  const std::string& grid = run.snapshots[0];
  EXPECT_TRUE(Contains(Row(grid, 2), "1 of 2"));
  EXPECT_TRUE(Contains(Row(grid, 3), "Industry"));
  std::vector<std::string> industry = GridParts(grid, 4);
  std::sort(industry.begin(), industry.end());
  EXPECT_EQ(industry, (std::vector<std::string>{"2N2219", "2N2219A"}));
  EXPECT_TRUE(Contains(Row(grid, 5), "OVM2219A"));
  EXPECT_TRUE(Contains(Row(grid, 6), "OVM2219A"));
  EXPECT_TRUE(Row(grid, 7).rfind(" └", 0) == 0);
}

// The competitor number a device page's bottom title names.
std::string ReplacedNumber(const std::string& snap) {
  const std::string lead = "Similar Replacement for ";
  const auto at = snap.find(lead);
  if (at == std::string::npos) return {};
  std::string number;
  for (std::size_t i = at + lead.size();
       i < snap.size() && std::isalnum(static_cast<unsigned char>(snap[i])); ++i) {
    number.push_back(snap[i]);
  }
  return number;
}

TEST_F(GridSearchE2e, EnterOnACompetitorLineNamesItsOwnNumberOnThePage) {
  const auto run = RunHeadless(std::string(kMode4) +
                               "2N2219<Enter><snap><Down><Enter><snap><Esc><Up><Enter><snap>");
  ASSERT_EQ(run.snapshots.size(), 4u);
  const std::string first = WordAt(Row(run.snapshots[0], 5), 4);
  const std::string second = WordAt(Row(run.snapshots[0], 6), 4);
  ASSERT_NE(first, second);
  EXPECT_TRUE(Contains(run.snapshots[1], "Device........ OVM2219A"));
  EXPECT_EQ(ReplacedNumber(run.snapshots[1]), second);
  EXPECT_EQ(ReplacedNumber(run.snapshots[2]), first);
}

TEST_F(GridSearchE2e, CompetitorSearchMissShowsTheMessageAtRow18) {
  const auto run = RunHeadless(std::string(kMode4) + "QQQ<Enter><snap>");
  ASSERT_EQ(run.snapshots.size(), 2u);
  EXPECT_TRUE(Contains(Row(run.snapshots[0], 19), "No number was found containing QQQ."));
}

TEST_F(GridSearchE2e, CompetitorSearchOnATableWithoutCompetitorNumbers) {
  // Family 1's second table (4) has no cross-reference list.
  const auto run =
      RunHeadless("xx<Enter><Enter><Down><Enter><Down><Down><Down><Enter><snap><Enter><snap>");
  ASSERT_EQ(run.snapshots.size(), 3u);
  EXPECT_TRUE(Contains(run.snapshots[0], "There is no industry-number cross reference for the"));
  EXPECT_TRUE(Contains(Row(run.snapshots[0], 25), "Press any key to continue"));
  // Any key: back at the display mode menu.
  EXPECT_FALSE(Contains(run.snapshots[1], "There is no industry-number"));
  EXPECT_TRUE(Contains(run.snapshots[1], "Industry Number Cross Reference"));
}

TEST_F(GridSearchE2e, PagesCounterAndGoToRowOnFortyResults) {
  const auto expected = PartsContaining(20, "5");
  ASSERT_EQ(expected.size(), 40u);
  const auto run =
      RunHeadless(std::string(kMode3Table20) +
                      "5<Enter><snap><PgDn><snap><Right><snap><Left><Left><snap>G<snap>",
                  {"--no-mouse"});
  ASSERT_EQ(run.snapshots.size(), 6u);
  const std::string& first = run.snapshots[0];
  EXPECT_TRUE(Contains(Row(first, 2), "1 of 40"));
  EXPECT_TRUE(Contains(Row(first, 2), kTable20));
  EXPECT_EQ(GridParts(first), std::vector<std::string>(expected.begin(), expected.begin() + 16));
  // PgDn: the last line of the old view first, the cursor kept on line 1.
  const std::string& paged = run.snapshots[1];
  EXPECT_TRUE(Contains(Row(paged, 2), "16 of 40"));
  EXPECT_EQ(GridParts(paged),
            std::vector<std::string>(expected.begin() + 15, expected.begin() + 31));
  EXPECT_EQ(From(Row(paged, 5), 3).rfind("►", 0), 0u);
  EXPECT_EQ(BeepCount(paged), 0);
  // Right: the second column page starts with the part number again and
  // marks the way back on the left frame.
  const std::string& right = run.snapshots[2];
  EXPECT_NE(Row(right, 3), Row(paged, 3));
  EXPECT_EQ(GridParts(right), GridParts(paged));
  EXPECT_EQ(From(Row(right, 2), 2).rfind("◄", 0), 0u);
  // Left twice from page 2: page 1, then round to the last page.
  EXPECT_EQ(BeepCount(run.snapshots[3]), 0);
  // G without a mouse asks for a line number.
  EXPECT_TRUE(Contains(run.snapshots[4], "Go to line number"));
  EXPECT_EQ(BeepCount(run.snapshots[4]), 0);
}

struct SizeCase {
  const char* name;
  const char* text;
  int count;
  int bottomRow;
  bool scrollBar;
  const char* bottomText;
};

class GridSize : public GridSearchE2e, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(GridSize, WindowScrollBarAndBottomTextFollowTheCount) {
  const SizeCase& c = GetParam();
  ASSERT_EQ(PartsContaining(5, c.text).size(), static_cast<std::size_t>(c.count));
  const auto run = RunHeadless(std::string(kMode3) + c.text + "<Enter><snap>");
  ASSERT_EQ(run.snapshots.size(), 2u);
  const std::string& grid = run.snapshots[0];
  EXPECT_TRUE(Contains(Row(grid, 2), "1 of " + std::to_string(c.count)));
  EXPECT_EQ(From(Row(grid, c.bottomRow), 2).rfind("└", 0), 0u);
  EXPECT_TRUE(Contains(Row(grid, c.bottomRow), c.bottomText));
  // The scroll bar's arrows on the right frame, with a mouse.
  EXPECT_EQ(From(Row(grid, 3), 79).rfind("↑", 0) == 0, c.scrollBar);
  EXPECT_EQ(From(Row(grid, 20), 79).rfind("↓", 0) == 0, c.scrollBar);
}

INSTANTIATE_TEST_SUITE_P(
    Sample, GridSize,
    ::testing::Values(SizeCase{"Three", "00", 3, 8, false, "Move   Enter Select"},
                      SizeCase{"Sixteen", "39", 16, 21, false, "Move   Enter Select"},
                      SizeCase{"Eighteen", "33", 18, 21, true, "PgUp PgDn Home End Move"}),
    [](const auto& param) { return std::string(param.param.name); });

// Rows 4 to 19 of column 79 (the track) whose colour is that of the thumb,
// which the track's first cell, row 4, always shows at the top of a grid.
std::vector<int> ThumbRows(const std::string& snap, int thumbAttr) {
  std::vector<int> rows;
  for (int r = 4; r <= 19; ++r) {
    if (AttrAt(snap, 79, r) == thumbAttr) rows.push_back(r);
  }
  return rows;
}

std::vector<int> Span(int first, int last) {
  std::vector<int> v;
  for (int r = first; r <= last; ++r) v.push_back(r);
  return v;
}

TEST_F(GridSearchE2e, ScrollBarThumbCoversTheRowsShown) {
  // 40 results, the factor 40 / 15 results a cell (the track spans rows 4
  // to 19).
  const auto run =
      RunHeadless(std::string(kMode3Table20) + "5<Enter><snap><PgDn><snap>", {"--attrs"});
  ASSERT_EQ(run.snapshots.size(), 3u);
  const int thumb = AttrAt(run.snapshots[0], 79, 4);
  ASSERT_NE(thumb, AttrAt(run.snapshots[0], 79, 19));
  EXPECT_EQ(ThumbRows(run.snapshots[0], thumb), Span(4, 9));
  // Results 16 to 31.
  EXPECT_EQ(ThumbRows(run.snapshots[1], thumb), Span(9, 15));
}

TEST_F(GridSearchE2e, ScrollBarThumbOfEighteenResultsReachesOneRowFurther) {
  const auto run = RunHeadless(std::string(kMode3) + "33<Enter><snap>", {"--attrs"});
  ASSERT_EQ(run.snapshots.size(), 2u);
  const int thumb = AttrAt(run.snapshots[0], 79, 4);
  // 12 multiples of 18 / 15 lie below 15: row 4 + 12 = 16, and one more.
  EXPECT_EQ(ThumbRows(run.snapshots[0], thumb), Span(4, 17));
}

TEST_F(GridSearchE2e, MouseOnTheScrollBarTheLinesAndTheColumnArrows) {
  const auto expected = PartsContaining(20, "5");
  const auto run = RunHeadless(std::string(kMode3Table20) +
                               "5<Enter><click:79,20><snap><click:79,12><snap><click:39,25><snap>"
                               "<click:33,25><snap><click:20,7><snap>");
  ASSERT_EQ(run.snapshots.size(), 6u);
  // The down arrow moves a line.
  EXPECT_TRUE(Contains(Row(run.snapshots[0], 2), "2 of 40"));
  // A track cell jumps to its share of the results: row 12 lies 9 rows
  // below the first row of the bar, 9 x 40 / 15 = 24.
  EXPECT_TRUE(Contains(Row(run.snapshots[1], 2), "24 of 40"));
  EXPECT_EQ(BeepCount(run.snapshots[1]), 0);
  // The arrows on row 25 turn the column pages.
  EXPECT_EQ(From(Row(run.snapshots[2], 2), 2).rfind("◄", 0), 0u);
  EXPECT_NE(Row(run.snapshots[2], 3), Row(run.snapshots[1], 3));
  EXPECT_EQ(Row(run.snapshots[3], 3), Row(run.snapshots[1], 3));
  EXPECT_EQ(BeepCount(run.snapshots[3]), 0);
  // A click on a line opens that device's page.
  const int line = 7 - 5;
  const std::string part = WordAt(Row(run.snapshots[3], 7), 4);
  EXPECT_EQ(part, expected[16 + line]);
  EXPECT_TRUE(Contains(run.snapshots[4], "Device........ " + part));
}

TEST_F(GridSearchE2e, GoToRowMovesTheCursorToTheNumberTyped) {
  const auto run = RunHeadless(
      std::string(kMode3Table20) + "5<Enter>G33<Enter><snap>GXY<Enter><snap>", {"--no-mouse"});
  ASSERT_EQ(run.snapshots.size(), 3u);
  const auto expected = PartsContaining(20, "5");
  EXPECT_TRUE(Contains(Row(run.snapshots[0], 2), "33 of 40"));
  EXPECT_FALSE(Contains(run.snapshots[0], "Go to line number"));
  // The marked line shows result 33.
  for (int r = 5; r <= 20; ++r) {
    const std::string row = Row(run.snapshots[0], r);
    if (From(row, 3).rfind("►", 0) == 0) {
      EXPECT_EQ(WordAt(row, 4), expected[32]);
    }
  }
  // Letters cannot be typed into the number field; Enter on it empty
  // leaves the cursor where it was.
  EXPECT_TRUE(Contains(Row(run.snapshots[1], 2), "33 of 40"));
}

TEST_F(GridSearchE2e, GWithAMouseBeepsAndVShowsTheHint) {
  const auto run =
      RunHeadless(std::string(kMode3Table20) + "5<Enter><snap>G<snap>V<snap><Down><snap>");
  ASSERT_EQ(run.snapshots.size(), 5u);
  EXPECT_EQ(BeepCount(run.snapshots[1]), BeepCount(run.snapshots[0]) + 1);
  EXPECT_FALSE(Contains(run.snapshots[1], "Go to line number"));
  EXPECT_TRUE(Contains(Row(run.snapshots[2], 25), "or the arrows on this line show more columns"));
  // The next key puts the help line back.
  EXPECT_FALSE(Contains(Row(run.snapshots[3], 25), "or the arrows on this line"));
  EXPECT_TRUE(Contains(Row(run.snapshots[3], 2), "2 of 40"));
}

TEST_F(GridSearchE2e, ReviewInASearchGridBeeps) {
  const auto run = RunHeadless(std::string(kMode3) + "22<Enter><snap>R<snap>");
  ASSERT_EQ(run.snapshots.size(), 3u);
  EXPECT_EQ(BeepCount(run.snapshots[1]), BeepCount(run.snapshots[0]) + 1);
  EXPECT_FALSE(Contains(run.snapshots[1], "Criteria Chosen So Far"));
}

TEST_F(GridSearchE2e, EnterOnAGridLineOpensItsDevicePageAndEscapeReturnsToTheSameLine) {
  const auto expected = PartsContaining(5, "22");
  const auto run =
      RunHeadless(std::string(kMode3) + "22<Enter><Down><Down><Enter><snap><Esc><snap>");
  ASSERT_EQ(run.snapshots.size(), 3u);
  EXPECT_TRUE(Contains(run.snapshots[0], "Device........ " + expected[2]));
  EXPECT_TRUE(Contains(Row(run.snapshots[1], 2), "3 of "));
  EXPECT_EQ(From(Row(run.snapshots[1], 7), 3).rfind("►", 0), 0u);
}

TEST_F(GridSearchE2e, AScrolledGridKeepsItsViewAcrossADevicePage) {
  const auto expected = PartsContaining(20, "5");
  const auto run =
      RunHeadless(std::string(kMode3Table20) +
                  "5<Enter><PgDn><Down><Down><snap><Enter><Esc><snap><Down><snap><PgDn><snap>");
  ASSERT_EQ(run.snapshots.size(), 5u);
  for (int r = 2; r <= 25; ++r)
    EXPECT_EQ(Row(run.snapshots[1], r), Row(run.snapshots[0], r)) << "row " << r;
  EXPECT_TRUE(Contains(Row(run.snapshots[2], 2), "19 of 40"));
  // Results 16 to 31 still shown: PgDn then starts from result 31.
  EXPECT_EQ(GridParts(run.snapshots[2]),
            std::vector<std::string>(expected.begin() + 15, expected.begin() + 31));
  EXPECT_TRUE(Contains(Row(run.snapshots[3], 2), "31 of 40"));
  EXPECT_EQ(GridParts(run.snapshots[3]),
            std::vector<std::string>(expected.begin() + 30, expected.end()));
}

TEST_F(GridSearchE2e, CategoryPageTakesTheGridsPlace) {
  // A hit in a category table makes it current; a partial search there
  // then shows its category page instead of a grid.
  const auto run =
      RunHeadless(std::string(kMode2) + "OVD2222A<Enter><Esc>QQQ<Enter>YOVW<Enter><snap>");
  ASSERT_EQ(run.snapshots.size(), 2u);
  EXPECT_TRUE(Contains(run.snapshots[0], "Transistor Die and Wafer Products"));
  EXPECT_TRUE(Contains(run.snapshots[0], "What the part number means"));
  EXPECT_FALSE(Contains(Row(run.snapshots[0], 25), "Enter Details"));
}

}  // namespace
}  // namespace orvelt::e2e
