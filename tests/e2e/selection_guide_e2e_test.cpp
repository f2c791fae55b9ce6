// The selection guide and its review window, run headless on the sample
// database: criteria of every operator narrowing a large table, the pick
// list, S at once, Escape during a value, the order and values proposed in
// the next pass, the review from the criteria menu and from the grid with its
// printout, and a small table listed at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "grid_e2e_support.h"
#include "screens_e2e_support.h"

namespace orvelt::e2e {
namespace {

// Family 1's first table (5: 225 devices, nine criteria), display mode 1.
constexpr char kGuide5[] = "xx<Enter><Enter><Enter><Enter>";
constexpr char kTable5[] = "Small-Signal Bipolar Transistors";
// Columns of rows/t05.csv.
constexpr int kPart = 0, kPolarity = 1, kPackage = 2, kIc = 8, kPd = 12;
// Criteria menu positions of table 5.
constexpr int kPolarityItem = 0, kPackageItem = 1, kVceoItem = 2, kIcItem = 3, kPdItem = 6,
              kPriceItem = 8;

// Home, then down to a criteria-menu position, and Enter.
std::string Choose(int position) {
  std::string keys = "<Home>";
  for (int i = 0; i < position; ++i) keys += "<Down>";
  return keys + "<Enter>";
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The pick list of a text column holds its values in code order, which
// ascends without regard to case; the keys that move to one of them.
std::string PickDowns(int table, int csvColumn, const std::string& value) {
  std::set<std::string> seen;
  std::vector<std::string> values;
  for (const auto& row : SampleCsv("rows", table)) {
    const std::string& v = row.at(csvColumn);
    if (!v.empty() && seen.insert(v).second) values.push_back(v);
  }
  std::sort(values.begin(), values.end(),
            [](const std::string& a, const std::string& b) { return Upper(a) < Upper(b); });
  const auto at = std::find(values.begin(), values.end(), value);
  EXPECT_NE(at, values.end()) << value;
  std::string keys;
  for (auto i = values.begin(); i != at; ++i) keys += "<Down>";
  return keys;
}

double Number(const std::string& s) { return s.empty() ? -1 : std::stod(s); }

// The part numbers of a grid's result lines, top to bottom.
std::vector<std::string> GridParts(const std::string& snap) {
  std::vector<std::string> parts;
  for (int r = 5; r <= 20; ++r) {
    const std::string row = Row(snap, r);
    if (From(row, 2).rfind("└", 0) == 0) break;
    const std::string word = WordAt(row, 4);
    if (word.empty()) break;
    parts.push_back(word);
  }
  return parts;
}

std::vector<std::string> FirstParts(const std::vector<std::vector<std::string>>& rows,
                                    std::size_t n) {
  std::vector<std::string> parts;
  for (std::size_t i = 0; i < rows.size() && i < n; ++i) parts.push_back(rows[i][kPart]);
  return parts;
}

class SelectionGuideE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SampleDatabaseBuilt()) GTEST_SKIP() << "the sample database is not built";
    texts_ = SampleTexts(3);
  }
  const std::string& Text(int n) { return texts_.at(n); }
  std::map<int, std::string> texts_;
};

TEST_F(SelectionGuideE2e, ThreeCriteriaNarrowTheTableAndOrderTheGridByEach) {
  // Equality (1), a lower limit ordered downwards (4), a picked value (7).
  const std::string keys = std::string(kGuide5) + Choose(kPolarityItem) + "N<Enter>" +
                           Choose(kIcItem) + "500<Enter>" + Choose(kPackageItem) +
                           PickDowns(5, kPackage, "TO-92") + "<Enter><snap>S<snap>";
  const auto run = RunHeadless(keys);
  ASSERT_EQ(run.snapshots.size(), 3u);

  std::vector<std::vector<std::string>> expected;
  for (const auto& row : SampleCsv("rows", 5)) {
    if (row[kPolarity] == "N" && row[kPackage] == "TO-92" && !row[kIc].empty() &&
        Number(row[kIc]) >= 500) {
      expected.push_back(row);
    }
  }
  ASSERT_GT(expected.size(), 16u);
  // Descending by Ic; rows equal there keep their table order.
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return Number(a[kIc]) > Number(b[kIc]); });

  // The menu marks the three criteria taken.
  const std::string& menu = run.snapshots[0];
  EXPECT_TRUE(Contains(menu, "* Polarity"));
  EXPECT_TRUE(Contains(menu, "* Package"));
  EXPECT_TRUE(Contains(menu, "* Ic (mA)"));
  EXPECT_FALSE(Contains(menu, "* Vceo"));
  EXPECT_TRUE(Contains(Row(menu, 23), Text(202)));
  // Once a criterion is taken the help line offers Review and Show.
  EXPECT_TRUE(Contains(Row(menu, 25), Text(110)));

  const std::string& grid = run.snapshots[1];
  EXPECT_TRUE(Contains(Row(grid, 2), "1 of " + std::to_string(expected.size())));
  EXPECT_EQ(GridParts(grid), FirstParts(expected, 16));
  // The criteria's columns come first, in the order they were taken.
  const std::string headings = Row(grid, 4);
  const int polarity = ColumnOf(headings, "Polarity");
  const int ic = ColumnOf(headings, "(mA)");
  const int package = ColumnOf(headings, "Package");
  EXPECT_GT(polarity, 0);
  EXPECT_LT(polarity, ic);
  EXPECT_LT(ic, package);
  EXPECT_TRUE(Contains(Row(grid, 25), "Review"));
}

TEST_F(SelectionGuideE2e, ReviewFromTheMenuAndFromTheGridListsTheCriteriaAndPrintsThem) {
  const std::string keys = std::string(kGuide5) + Choose(kPolarityItem) + "N<Enter>" +
                           Choose(kPdItem) + "<Enter>" + Choose(kIcItem) + "<Enter>" +
                           "R<snap>P<Esc><snap>S" + "R<snap>P<Esc><snap>";
  const auto run = RunHeadless(keys);
  ASSERT_EQ(run.snapshots.size(), 5u);
  const std::vector<std::string> lines = {"Polarity...... N ", "Pd (mW)....... 9999 ",
                                          "Ic (mA)....... 0 "};
  for (int s : {0, 2}) {
    const std::string& review = run.snapshots[s];
    EXPECT_TRUE(Contains(review, Text(150))) << s;
    int previous = 0;
    for (const auto& line : lines) {
      int found = 0;
      for (int r = 1; r <= 24 && found == 0; ++r) {
        if (Contains(Row(review, r), line)) found = r;
      }
      EXPECT_GT(found, previous) << line << " in snapshot " << s;
      previous = found;
    }
  }
  // From the menu the criterion prompt is cleared while the window is up,
  // and comes back with the menu.
  EXPECT_FALSE(Contains(Row(run.snapshots[0], 23), Text(202)));
  EXPECT_TRUE(Contains(Row(run.snapshots[1], 23), Text(202)));
  EXPECT_TRUE(Contains(run.snapshots[1], "* Pd (mW)"));
  // Escape leaves the review, not the grid behind it.
  EXPECT_TRUE(Contains(Row(run.snapshots[3], 2), "1 of "));
  EXPECT_FALSE(Contains(run.snapshots[3], Text(150)));

  std::string page = "\r\nReview Information for " + std::string(kTable5) + "\r\n\r\n";
  for (const auto& line : lines) page += line + "\r\n";
  EXPECT_EQ(run.printed, page + "\f" + page + "\f");

  // The defaults: every row with a Pd and an Ic value passes.
  std::size_t withValues = 0;
  for (const auto& row : SampleCsv("rows", 5)) {
    if (row[kPolarity] == "N" && !row[kPd].empty() && !row[kIc].empty()) ++withValues;
  }
  EXPECT_TRUE(Contains(Row(run.snapshots[3], 2), "1 of " + std::to_string(withValues) + "─"));
}

TEST_F(SelectionGuideE2e, SAtOnceShowsEveryRowInTableOrderAndTheReviewSaysSo) {
  const auto run =
      RunHeadless(std::string(kGuide5) + "R<snap><Esc>S<snap>R<snap><Esc><Esc><snap><Esc><snap>");
  ASSERT_EQ(run.snapshots.size(), 6u);
  EXPECT_TRUE(Contains(run.snapshots[0], Text(194)));
  const auto rows = SampleCsv("rows", 5);
  EXPECT_TRUE(Contains(Row(run.snapshots[1], 2), "1 of " + std::to_string(rows.size())));
  EXPECT_EQ(GridParts(run.snapshots[1]), FirstParts(rows, 16));
  EXPECT_TRUE(Contains(run.snapshots[2], Text(195)));
  EXPECT_FALSE(Contains(run.snapshots[2], Text(194)));
  // Escape in the grid starts the next pass at the criteria menu.
  EXPECT_TRUE(Contains(Row(run.snapshots[3], 23), Text(201)));
  EXPECT_TRUE(Contains(run.snapshots[3], Text(180)));
  EXPECT_EQ(BeepCount(run.snapshots[3]), 0);
  // Escape in the criteria menu ends the guide: the display mode menu.
  EXPECT_FALSE(Contains(run.snapshots[4], Text(251)));
  EXPECT_TRUE(Contains(Row(run.snapshots[4], 3), kTable5));
  EXPECT_TRUE(Contains(run.snapshots[4], Text(181)));
}

TEST_F(SelectionGuideE2e, EscapeDuringAValueDropsTheCriterionItsStarAndItsColumns) {
  // Price is the last column of the display list: taken, it leads the grid.
  const auto taken = RunHeadless(std::string(kGuide5) + Choose(kPriceItem) + "<Enter>S<snap>");
  const auto dropped = RunHeadless(std::string(kGuide5) + Choose(kPriceItem) + "<Esc><snap>" +
                                   Choose(kPackageItem) + "<Esc><snap>S<snap>");
  ASSERT_EQ(taken.snapshots.size(), 2u);
  ASSERT_EQ(dropped.snapshots.size(), 4u);
  // Price's heading ends in "(100+)" on the second heading row.
  const std::string takenHeadings = Row(taken.snapshots[0], 4);
  EXPECT_GT(ColumnOf(takenHeadings, "(100+)"), 0);
  EXPECT_LT(ColumnOf(takenHeadings, "(100+)"), ColumnOf(takenHeadings, "Polarity"));

  for (int s : {0, 1}) {
    const std::string& menu = dropped.snapshots[s];
    EXPECT_FALSE(Contains(menu, "*")) << s;
    EXPECT_TRUE(Contains(Row(menu, 23), Text(201))) << s;
    EXPECT_TRUE(Contains(Row(menu, 25), Text(109).substr(0, 10))) << s;
  }
  const std::string& grid = dropped.snapshots[2];
  // Back in display order: Polarity leads, Price is not on the first page.
  EXPECT_EQ(ColumnOf(Row(grid, 4), "Polarity"), ColumnOf(takenHeadings, "(100+)"));
  EXPECT_EQ(ColumnOf(Row(grid, 4), "(100+)"), 0);
  // No criterion was applied: every row is shown.
  EXPECT_TRUE(Contains(Row(grid, 2), "1 of " + std::to_string(SampleCsv("rows", 5).size())));
}

TEST_F(SelectionGuideE2e, NextPassProposesTheCriteriaInTheOrderTakenWithTheLastValues) {
  const std::string pick = PickDowns(5, kPackage, "TO-92");
  const std::string keys = std::string(kGuide5) + Choose(kPackageItem) + pick + "<Enter>" +
                           Choose(kPolarityItem) + "N<Enter>" + Choose(kVceoItem) + "45<Enter>" +
                           "S<Esc>" +
                           "<snap><Enter><snap><Enter><snap><Enter><snap>N<Enter><Enter><snap>";
  const auto run = RunHeadless(keys);
  ASSERT_EQ(run.snapshots.size(), 6u);
  // A fresh pass: no stars, the first prompt.
  EXPECT_FALSE(Contains(run.snapshots[0], "*"));
  EXPECT_TRUE(Contains(Row(run.snapshots[0], 23), Text(201)));
  // Package is proposed first, its pick list showing the last pick marked.
  const std::string& list = run.snapshots[1];
  EXPECT_TRUE(Contains(list, "┌Package"));
  EXPECT_TRUE(Contains(Row(list, 23), "Value for Package"));
  int marked = 0;
  for (int r = 1; r <= 22; ++r) {
    if (Contains(Row(list, r), "* TO-92")) marked = r;
  }
  EXPECT_GT(marked, 0);
  // Enter takes the marked pick again; Polarity comes next, then Vceo with 45.
  EXPECT_TRUE(Contains(run.snapshots[2], "* Package"));
  EXPECT_TRUE(Contains(Row(run.snapshots[2], 23), Text(202)));
  EXPECT_TRUE(Contains(Row(run.snapshots[3], 23), "Enter N or P:"));
  EXPECT_TRUE(Contains(Row(run.snapshots[4], 23), "Minimum Vceo (V): 45"));
  EXPECT_TRUE(Contains(run.snapshots[4], "* Polarity"));
}

struct PromptCase {
  const char* name;
  const char* keys;    // from the start to the value entry
  const char* prompt;  // row 23, as shown
  int cursorFromEnd;   // the cursor's column relative to the column after the prompt
};

class CriterionPrompt : public SelectionGuideE2e,
                        public ::testing::WithParamInterface<PromptCase> {};

TEST_P(CriterionPrompt, ShowsThePromptAndDefaultOfItsOperator) {
  const PromptCase& c = GetParam();
  const auto run = RunHeadless(std::string(c.keys) + "<snap>");
  ASSERT_EQ(run.snapshots.size(), 2u);
  const std::string row = Row(run.snapshots[0], 23);
  const int start = ColumnOf(row, c.prompt);
  ASSERT_GT(start, 0) << row;
  const int length = static_cast<int>(std::string(c.prompt).size());
  EXPECT_EQ(start, (82 - length) / 2) << row;
  const int after = start + length;
  EXPECT_EQ(CursorOf(run.snapshots[0]), std::to_string(after + c.cursorFromEnd) + ",23");
  EXPECT_EQ(BeepCount(run.snapshots[0]), 0);
}

// Table 7 (family 1, third table) has the letters criterion "Material"; table
// 47 (family 9, first table) "Input stage" with operator 5.
INSTANTIATE_TEST_SUITE_P(
    Sample, CriterionPrompt,
    ::testing::Values(
        PromptCase{
            "UpperLimitOp0",
            "xx<Enter><Enter><Enter><Enter><Home><Down><Down><Down><Down><Down><Down><Enter>",
            "Maximum Pd (mW): 9999", -4},
        PromptCase{"UpperLimitOp2", "xx<Enter><Enter><Enter><Enter><End><Enter>",
                   "Maximum Price (100+): 9999", -4},
        PromptCase{"LowerLimitOp4", "xx<Enter><Enter><Enter><Enter><Home><Down><Down><Down><Enter>",
                   "Minimum Ic (mA): 0", -1},
        PromptCase{"LowerLimitOp6", "xx<Enter><Enter><Enter><Enter><Home><Down><Down><Enter>",
                   "Minimum Vceo (V): 0", -1},
        PromptCase{"LettersOp3", "xx<Enter><Enter><Down><Down><Enter><Enter><Down><Enter>",
                   "Value for Material", 0},
        PromptCase{"LettersOp5",
                   "xx<Enter><Down><Down><Down><Down><Down><Down><Down><Down><Enter><Enter><Enter><"
                   "Down><Enter>",
                   "Value for Input stage", 0}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(SelectionGuideE2e, LettersFieldStartsAfterThePromptSoTypingKeepsTheLabel) {
  const auto run =
      RunHeadless("xx<Enter><Enter><Down><Down><Enter><Enter><Down><Enter>SI5<snap><Enter><snap>");
  ASSERT_EQ(run.snapshots.size(), 3u);
  // The digit is ignored without a beep; M and P would be letters here too.
  EXPECT_TRUE(Contains(Row(run.snapshots[0], 23), "Value for MaterialSI"));
  EXPECT_EQ(BeepCount(run.snapshots[0]), 0);
  EXPECT_TRUE(Contains(run.snapshots[1], "* Material"));
}

TEST_F(SelectionGuideE2e, NumericFieldRefusesLettersAndTypingReplacesTheDefault) {
  const auto run =
      RunHeadless(std::string(kGuide5) + Choose(kVceoItem) + "4A5<snap><Enter>R<snap>");
  ASSERT_EQ(run.snapshots.size(), 3u);
  EXPECT_TRUE(Contains(Row(run.snapshots[0], 23), "Minimum Vceo (V): 45"));
  EXPECT_EQ(BeepCount(run.snapshots[0]), 1);
  EXPECT_TRUE(Contains(run.snapshots[1], "Vceo (V)...... 45 "));
}

TEST_F(SelectionGuideE2e, ANarrowingToNoDeviceNamesTheLastCriterionsColumn) {
  const auto run =
      RunHeadless(std::string(kGuide5) + Choose(kVceoItem) + "9999<Enter>S<snap>X<snap>");
  ASSERT_EQ(run.snapshots.size(), 3u);
  EXPECT_TRUE(Contains(Row(run.snapshots[0], 18), Text(207) + "Vceo (V)"));
  EXPECT_TRUE(Contains(Row(run.snapshots[0], 21), Text(203)));
  // Any key: a new pass at the criteria menu.
  EXPECT_TRUE(Contains(Row(run.snapshots[1], 23), Text(201)));
  EXPECT_FALSE(Contains(run.snapshots[1], "*"));
}

TEST_F(SelectionGuideE2e, EveryCriterionTakenShowsTheGridWithoutS) {
  // Table 52 (family 12, first table): 30 devices, four criteria.
  constexpr int kFunction = 7, kChannels = 8, kIcc = 11;
  const auto rows = SampleCsv("rows", 52);
  const std::string function = rows.at(0).at(kFunction);
  const std::string package = rows.at(0).at(kPackage);
  std::string keys = "xx<Enter>";
  for (int i = 0; i < 11; ++i) keys += "<Down>";
  keys += "<Enter><Enter><Enter>";
  keys += "<Enter>" + PickDowns(52, kFunction, function) + "<Enter>";  // function, picked
  keys += "<Enter><Enter>";                                            // channels, at least 0
  keys += "<Enter>" + PickDowns(52, kPackage, package) + "<Enter>";    // package, picked
  keys += "<Enter><Enter><snap>";                                      // icc, at most 9999
  const auto run = RunHeadless(keys);
  ASSERT_EQ(run.snapshots.size(), 2u);
  std::size_t expected = 0;
  for (const auto& row : rows) {
    if (row[kFunction] == function && row[kPackage] == package && !row[kChannels].empty() &&
        !row[kIcc].empty()) {
      ++expected;
    }
  }
  ASSERT_GT(expected, 0u);
  EXPECT_TRUE(Contains(Row(run.snapshots[0], 2), "1 of " + std::to_string(expected)));
  EXPECT_EQ(GridParts(run.snapshots[0]).at(0), rows[0][kPart]);
}

TEST_F(SelectionGuideE2e, ASmallTableIsListedAtOnceAndEscapeEndsTheGuide) {
  // Table 28 (family 6, third table) has 14 devices.
  const auto rows = SampleCsv("rows", 28);
  ASSERT_LE(rows.size(), 16u);
  const auto run = RunHeadless(
      "xx<Enter><Down><Down><Down><Down><Down><Enter><Down><Down><Enter><Enter><snap><Esc><snap>");
  ASSERT_EQ(run.snapshots.size(), 3u);
  EXPECT_TRUE(Contains(Row(run.snapshots[0], 2), "1 of " + std::to_string(rows.size())));
  EXPECT_EQ(GridParts(run.snapshots[0]), FirstParts(rows, 16));
  EXPECT_FALSE(Contains(run.snapshots[0], Text(180)));
  EXPECT_TRUE(Contains(run.snapshots[1], "Display All Devices"));
  EXPECT_FALSE(Contains(run.snapshots[1], " of " + std::to_string(rows.size())));
}

TEST_F(SelectionGuideE2e, MenuKeysWithoutMeaningBeepAndATakenCriterionIsNotTakenAgain) {
  const auto run = RunHeadless(std::string(kGuide5) + "X<snap>" + Choose(kPolarityItem) +
                               "N<Enter>" + Choose(kPolarityItem) + "<snap>");
  ASSERT_EQ(run.snapshots.size(), 3u);
  EXPECT_EQ(BeepCount(run.snapshots[0]), 1);
  // Enter on Polarity again: no prompt, no beep, still the menu.
  EXPECT_EQ(BeepCount(run.snapshots[1]), 1);
  EXPECT_TRUE(Contains(Row(run.snapshots[1], 23), Text(202)));
}

TEST_F(SelectionGuideE2e, MainFromTheReviewWindowEndsTheGuide) {
  const auto run = RunHeadless(std::string(kGuide5) + Choose(kPolarityItem) + "N<Enter>RM<snap>");
  ASSERT_EQ(run.snapshots.size(), 2u);
  EXPECT_TRUE(Contains(run.snapshots[0], "┌Main Menu"));
  EXPECT_FALSE(Contains(run.snapshots[0], Text(180)));
}

TEST_F(SelectionGuideE2e, ClicksChooseACriterionPickAValueAndShowTheDevices) {
  // Table 5's menu lists Package on row 8 from column 18; its pick list puts
  // TO-92 on row 14 from column 36; "Show Devices" is the fourth zone of row 25.
  const auto run = RunHeadless(std::string(kGuide5) + "<click:20,8><snap><click:38,14><snap>");
  ASSERT_EQ(run.snapshots.size(), 3u);
  ASSERT_TRUE(Contains(Row(run.snapshots[0], 14), "TO-92"));
  EXPECT_TRUE(Contains(run.snapshots[0], "┌Package"));
  EXPECT_TRUE(Contains(run.snapshots[1], "* Package"));
  EXPECT_TRUE(Contains(Row(run.snapshots[1], 23), Text(202)));
  EXPECT_EQ(BeepCount(run.snapshots[1]), 0);

  const auto show = RunHeadless(std::string(kGuide5) + "<snap><click:26,25><snap>");
  ASSERT_EQ(show.snapshots.size(), 3u);
  ASSERT_EQ(ColumnOf(Row(show.snapshots[0], 25), "Show"), 24);
  EXPECT_TRUE(
      Contains(Row(show.snapshots[1], 2), "1 of " + std::to_string(SampleCsv("rows", 5).size())));
}

TEST_F(SelectionGuideE2e, ReviewInASearchGridOnlyBeeps) {
  // Display mode 3 of table 5: the partial search's grid.
  const auto run = RunHeadless("xx<Enter><Enter><Enter><Down><Down><Enter>22<Enter><snap>R<snap>");
  ASSERT_EQ(run.snapshots.size(), 3u);
  EXPECT_TRUE(Contains(Row(run.snapshots[0], 2), "1 of "));
  EXPECT_EQ(BeepCount(run.snapshots[1]), BeepCount(run.snapshots[0]) + 1);
  EXPECT_FALSE(Contains(run.snapshots[1], Text(150)));
}

}  // namespace
}  // namespace orvelt::e2e
