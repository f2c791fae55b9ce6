// The searches and the grid on variants of the sample database: a thousand
// competitor numbers and one more, a competitor number that no device
// replaces, a partial search that matches 4095 devices and one more, and a
// hidden column tied to the next. Run in the sanitizer build, these also
// show that no limit reads or writes outside a buffer.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "dbbuild/source_reader.h"
#include "grid_e2e_support.h"
#include "param_names.h"
#include "screens_e2e_support.h"

namespace orvelt::e2e {
namespace {

// Family 1's first table (5, with competitor numbers), display mode 4.
constexpr char kMode4[] = "xx<Enter><Enter><Enter><Down><Down><Down><Enter>";
// Family 1's second table (4), display mode 3.
constexpr char kMode3Table4[] = "xx<Enter><Enter><Down><Enter><Down><Down><Enter>";

std::string Numbered(const char* prefix, int n) {
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04d", n);
  return prefix + std::string(digits);
}

// Table 5 with 1000 competitor numbers ZQQ0001..ZQQ1000, all replaced by
// its first device, and ZQN, replaced by none: "ZQ" is in 1001 of them.
const std::string& CompetitorFixture() {
  static const std::string dir = BuildSampleVariant([](dbbuild::DatabaseSource& s) {
    dbbuild::TableSource& t = SourceTable(s, 5);
    dbbuild::CrossRefSource x;
    x.replacement = t.rows.at(0).part;
    x.pin = "Yes";
    for (int i = 1; i <= 1000; ++i) {
      x.competitor = Numbered("ZQQ", i);
      t.crossRefs.push_back(x);
    }
    dbbuild::CrossRefSource none;
    none.competitor = "ZQN";
    t.crossRefs.push_back(none);
  });
  return dir;
}

// Table 4 with its rows replaced by ZZ0001..ZZ4095 and ZY0001: "ZZ" is in
// 4095 part numbers, "Z" in 4096.
const std::string& LargeTableFixture() {
  static const std::string dir = BuildSampleVariant([](dbbuild::DatabaseSource& s) {
    dbbuild::TableSource& t = SourceTable(s, 4);
    dbbuild::RowSource model = t.rows.at(0);
    t.rows.clear();
    model.part = "ZY0001";
    t.rows.push_back(model);
    for (int i = 1; i <= 4095; ++i) {
      model.part = Numbered("ZZ", i);
      t.rows.push_back(model);
    }
  });
  return dir;
}

// Table 5 with its Pd column marked hidden in the display list, which ties
// it to the Application column after it.
const std::string& TiedColumnFixture() {
  static const std::string dir = BuildSampleVariant([](dbbuild::DatabaseSource& s) {
    for (auto& entry : SourceTable(s, 5).display) {
      if (entry.column == 15) entry.hidden = true;
    }
  });
  return dir;
}

// Table 5 showing only its first three display columns.
const std::string& OnePageFixture() {
  static const std::string dir = BuildSampleVariant([](dbbuild::DatabaseSource& s) {
    auto& display = SourceTable(s, 5).display;
    display.resize(3);
  });
  return dir;
}

class GridLimitsE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SampleDatabaseBuilt()) GTEST_SKIP() << "the sample database is not built";
  }
};

TEST_F(GridLimitsE2e, AThousandCompetitorNumbersFillTheGrid) {
  ASSERT_FALSE(CompetitorFixture().empty());
  const auto run =
      RunHeadless(std::string(kMode4) + "ZQQ<Enter><snap><End><snap>", {}, CompetitorFixture());
  ASSERT_EQ(run.snapshots.size(), 3u);
  const std::string& grid = run.snapshots[0];
  EXPECT_TRUE(Contains(Row(grid, 2), "1 of 1000"));
  EXPECT_EQ(WordAt(Row(grid, 5), 4), "ZQQ0001");
  EXPECT_EQ(WordAt(Row(grid, 20), 4), "ZQQ0016");
  // The last line is the thousandth match, under the cursor mark.
  const std::string& end = run.snapshots[1];
  EXPECT_TRUE(Contains(Row(end, 2), "1000 of 1000"));
  bool marked = false;
  for (int r = 5; r <= 20; ++r) {
    if (From(Row(end, r), 3).rfind("►", 0) == 0) {
      marked = true;
      EXPECT_EQ(WordAt(Row(end, r), 4), "ZQQ1000");
    }
  }
  EXPECT_TRUE(marked);
}

TEST_F(GridLimitsE2e, MoreThanAThousandCompetitorNumbersShowOnlyTheMessage) {
  ASSERT_FALSE(CompetitorFixture().empty());
  const auto texts = SampleTexts(3);
  const auto run =
      RunHeadless(std::string(kMode4) + "ZQ<Enter><snap>ZQN<Enter><snap>", {}, CompetitorFixture());
  ASSERT_EQ(run.snapshots.size(), 3u);
  const std::string& message = run.snapshots[0];
  EXPECT_TRUE(Contains(message, texts.at(210)));
  EXPECT_TRUE(Contains(message, texts.at(211)));
  // No grid: no counter, no result lines.
  EXPECT_FALSE(Contains(message, " of 10"));
  EXPECT_FALSE(Contains(message, "ZQQ0001"));
  // The next key removes the message and begins the next entry.
  const std::string& next = run.snapshots[1];
  EXPECT_FALSE(Contains(next, texts.at(210)));
  EXPECT_TRUE(Contains(Row(next, 2), "1 of 1"));
  EXPECT_EQ(WordAt(Row(next, 5), 4), "ZQN");
}

TEST_F(GridLimitsE2e, TheKeyAfterTheTooManyMessageRemovesItWhole) {
  ASSERT_FALSE(CompetitorFixture().empty());
  const auto texts = SampleTexts(3);
  const auto run =
      RunHeadless(std::string(kMode4) + "<snap>ZQ<Enter>Q<snap>", {}, CompetitorFixture());
  ASSERT_EQ(run.snapshots.size(), 3u);
  const std::string& opened = run.snapshots[0];
  const std::string& next = run.snapshots[1];
  EXPECT_FALSE(Contains(next, texts.at(210)));
  EXPECT_FALSE(Contains(next, texts.at(211)));
  // The search window as it was opened, with the key typed in its field.
  for (int r = 1; r <= 24; ++r) {
    if (r == 10) continue;
    EXPECT_EQ(Row(next, r), Row(opened, r)) << "row " << r;
  }
  EXPECT_EQ(WordAt(Row(next, 10), 46), "Q");
}

TEST_F(GridLimitsE2e, ACompetitorNumberWithoutAReplacementHasEmptyCellsAndNoPage) {
  ASSERT_FALSE(CompetitorFixture().empty());
  const auto run =
      RunHeadless(std::string(kMode4) + "ZQN<Enter><snap><Enter><snap>", {}, CompetitorFixture());
  ASSERT_EQ(run.snapshots.size(), 3u);
  const std::string& grid = run.snapshots[0];
  EXPECT_TRUE(Contains(Row(grid, 2), "1 of 1"));
  const std::string line = Row(grid, 5);
  EXPECT_EQ(WordAt(line, 4), "ZQN");
  // Nothing after the industry number up to the right frame (column 79).
  EXPECT_EQ(From(line, 4 + 3).substr(0, 79 - 7), std::string(79 - 7, ' '));
  // Enter on it beeps and opens no page.
  const std::string& after = run.snapshots[1];
  EXPECT_EQ(BeepCount(after), BeepCount(grid) + 1);
  EXPECT_FALSE(Contains(after, "Device........"));
  EXPECT_EQ(Row(after, 5), Row(grid, 5));
}

TEST_F(GridLimitsE2e, AHiddenColumnStaysWithTheNextOneAndSharesItsColour) {
  ASSERT_FALSE(TiedColumnFixture().empty());
  // Mode 3 on table 5.
  const auto run =
      RunHeadless("xx<Enter><Enter><Enter><Down><Down><Enter>22<Enter><snap><Right><snap>",
                  {"--attrs"}, TiedColumnFixture());
  ASSERT_EQ(run.snapshots.size(), 3u);
  // Pd would fit on page 1 alone; tied to Application it opens page 2.
  const std::string& first = run.snapshots[0];
  EXPECT_NE(ColumnOf(Row(first, 3), "fT"), 0);
  EXPECT_EQ(ColumnOf(Row(first, 3), "Pd"), 0);
  const std::string& second = run.snapshots[1];
  const int pd = ColumnOf(Row(second, 3), "Pd");
  const int application = ColumnOf(Row(second, 3), "Application");
  const int price = ColumnOf(Row(second, 3), "Price");
  ASSERT_NE(pd, 0);
  ASSERT_GT(application, pd);
  ASSERT_GT(price, application);
  for (int row : {3, 5}) {
    EXPECT_NE(AttrAt(second, 4, row), AttrAt(second, pd, row)) << "row " << row;
    EXPECT_EQ(AttrAt(second, pd, row), AttrAt(second, application, row)) << "row " << row;
    EXPECT_NE(AttrAt(second, application, row), AttrAt(second, price, row)) << "row " << row;
  }
}

// Table 5 with footnote marks on OV4033's polarity, package and Vceo
// cells: columns of both colour phases, each drawn after one of the other.
const std::string& MarkedCellsFixture() {
  static const std::string dir = BuildSampleVariant([](dbbuild::DatabaseSource& s) {
    dbbuild::TableSource& t = SourceTable(s, 5);
    for (auto& row : t.rows) {
      if (row.part != "OV4033") continue;
      for (const auto& column : t.columns) {
        if (column.key == "polarity" || column.key == "package" || column.key == "vceo") {
          row.cells[9].footnotes.push_back({column.column, 1});
        }
      }
    }
  });
  return dir;
}

TEST_F(GridLimitsE2e, AFootnoteMarkTakesTheColourOfItsOwnCell) {
  ASSERT_FALSE(MarkedCellsFixture().empty());
  // Mode 3 on table 5; OV4033 is the first line, OVJ733 (marked on its part
  // number) the eighth.
  const auto run = RunHeadless("xx<Enter><Enter><Enter><Down><Down><Enter>33<Enter><snap>",
                               {"--attrs"}, MarkedCellsFixture());
  ASSERT_EQ(run.snapshots.size(), 2u);
  const std::string& grid = run.snapshots[0];
  ASSERT_EQ(WordAt(Row(grid, 5), 4), "OV4033");
  ASSERT_EQ(From(Row(grid, 12), 4).rfind("OVJ733 c", 0), 0u) << Row(grid, 12);
  const int partMark = AttrAt(grid, 11, 12);
  // The marks of OV4033's line: an "a" after a space, past the part number.
  const std::string line = Row(grid, 5);
  std::vector<int> marks;
  for (int c = 14; c < 78; ++c) {
    if (From(line, c).rfind("a ", 0) == 0 && From(line, c - 1).rfind(" ", 0) == 0)
      marks.push_back(c);
  }
  ASSERT_EQ(marks.size(), 3u) << line;
  int oddPhase = 0;
  std::set<int> evenPhase;
  for (int c : marks) {
    const int attr = AttrAt(grid, c, 5);
    // Odd phase shares the part number's background.
    if ((attr >> 4) == (partMark >> 4)) {
      EXPECT_EQ(attr, partMark) << "column " << c;
      ++oddPhase;
    } else {
      evenPhase.insert(attr);
    }
  }
  EXPECT_GT(oddPhase, 0);
  EXPECT_EQ(evenPhase.size(), 1u) << "marks on the other phase are missing or differ";
}

// The counter and the bottom frame text end two columns left of the right
// frame.
TEST_F(GridLimitsE2e, CounterAndBottomTextEndAtColumn77) {
  const auto run = RunHeadless("xx<Enter><Enter><Enter><Down><Down><Enter>33<Enter><snap>");
  ASSERT_EQ(run.snapshots.size(), 2u);
  const std::string& grid = run.snapshots[0];
  const std::string top = Row(grid, 2);
  EXPECT_EQ(ColumnOf(top, "1 of 18") + 6, 77) << top;
  const std::string bottom = Row(grid, 21);
  EXPECT_EQ(ColumnOf(bottom, "Enter Select") + 11, 77) << bottom;
}

TEST_F(GridLimitsE2e, OneColumnPageMakesLeftAndRightBeep) {
  ASSERT_FALSE(OnePageFixture().empty());
  const auto run = RunHeadless(
      "xx<Enter><Enter><Enter><Down><Down><Enter>22<Enter><snap><Right><snap><Left><snap>", {},
      OnePageFixture());
  ASSERT_EQ(run.snapshots.size(), 4u);
  const std::string& grid = run.snapshots[0];
  // No more-right mark on the frame.
  EXPECT_EQ(From(Row(grid, 2), 79).rfind("┐", 0), 0u);
  for (int k = 1; k <= 2; ++k) {
    EXPECT_EQ(BeepCount(run.snapshots[k]), BeepCount(grid) + k);
    EXPECT_EQ(Row(run.snapshots[k], 3), Row(grid, 3));
    EXPECT_EQ(From(Row(run.snapshots[k], 2), 2).rfind("┌", 0), 0u);
  }
}

// The footnotes (1-based numbers) that the devices of table 5 whose part
// number contains `text` refer to on their part number.
std::set<int> PartNumberFootnotes(const dbbuild::TableSource& t, const std::string& text) {
  std::set<int> used;
  for (const auto& row : t.rows) {
    if (row.part.find(text) == std::string::npos) continue;
    const auto cell = row.cells.find(9);
    if (cell == row.cells.end()) continue;
    for (const auto& ref : cell->second.footnotes) {
      if (ref.column == 3) used.insert(ref.footnote);
    }
  }
  return used;
}

class GridFootnotes : public GridLimitsE2e, public ::testing::WithParamInterface<const char*> {};

TEST_P(GridFootnotes, LinesUnderTheGridExplainTheMarksOfTheRowsShown) {
  dbbuild::DatabaseSource source =
      dbbuild::ReadSourceTree(std::string(ORVELT_SOURCE_DIR) + "/data/sample");
  const dbbuild::TableSource& t = SourceTable(source, 5);
  const std::set<int> used = PartNumberFootnotes(t, GetParam());
  // Mode 3 on table 5, a grid of at most 16 lines.
  const auto run = RunHeadless(std::string("xx<Enter><Enter><Enter><Down><Down><Enter>") +
                               GetParam() + "<Enter><snap>");
  ASSERT_EQ(run.snapshots.size(), 2u);
  const std::string foot = Row(run.snapshots[0], 23) + Row(run.snapshots[0], 24);
  EXPECT_EQ(Row(run.snapshots[0], 22), std::string(80, ' '));
  for (std::size_t i = 1; i <= t.footnotes.size(); ++i) {
    const std::string note =
        std::string(1, static_cast<char>('a' + i - 1)) + "=" + t.footnotes[i - 1];
    EXPECT_EQ(Contains(foot, note), used.count(static_cast<int>(i)) == 1) << note;
  }
  if (used.empty()) {
    EXPECT_EQ(foot, std::string(160, ' '));
  }
}

INSTANTIATE_TEST_SUITE_P(Sample, GridFootnotes,
                         ::testing::Values("2222", "2219", "OVC54", "OV5400"),
                         [](const auto& p) { return test_names::CaseName(p.index, p.param); });

TEST_F(GridLimitsE2e, PartialSearchOf4095DevicesFillsTheGrid) {
  ASSERT_FALSE(LargeTableFixture().empty());
  const auto run = RunHeadless(std::string(kMode3Table4) + "ZZ<Enter><snap><End><snap>", {},
                               LargeTableFixture());
  ASSERT_EQ(run.snapshots.size(), 3u);
  EXPECT_TRUE(Contains(Row(run.snapshots[0], 2), "1 of 4095"));
  EXPECT_EQ(WordAt(Row(run.snapshots[0], 5), 4), "ZZ0001");
  EXPECT_TRUE(Contains(Row(run.snapshots[1], 2), "4095 of 4095"));
  EXPECT_TRUE(Contains(run.snapshots[1], "ZZ4095"));
  EXPECT_NE(run.exitCode, 1);
}

TEST_F(GridLimitsE2e, PartialSearchOfMoreThan4095DevicesEndsWithTheTablesCode) {
  ASSERT_FALSE(LargeTableFixture().empty());
  const auto run =
      RunHeadless(std::string(kMode3Table4) + "Z<Enter><snap>", {}, LargeTableFixture());
  EXPECT_EQ(run.exitCode, 1);
  ASSERT_EQ(run.snapshots.size(), 1u);
  // HunkError(1, 100 t + 1010) for table 4, on the cleared screen.
  EXPECT_TRUE(Contains(Row(run.snapshots[0], 13), "Error HUNK: 1-1410."));
}

}  // namespace
}  // namespace orvelt::e2e
