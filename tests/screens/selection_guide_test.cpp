#include "screens/selection_guide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dbbuild/database_writer.h"
#include "dbengine/byte_source.h"
#include "dbengine/database_engine.h"
#include "engine_rig.h"
#include "screens/family_selection.h"
#include "screens/grid_screens.h"
#include "screens_rig.h"
#include "tables/cell_format.h"
#include "tables/criteria.h"
#include "tables/current_table.h"
#include "tables/engine_store.h"
#include "tables/lookup.h"
#include "tables/result_list.h"

namespace orvelt {
namespace {

using dbbuild::ColumnKind;
using dbbuild::ColumnSource;
using dbbuild::DatabaseSource;
using dbbuild::DecimalValue;
using dbbuild::RowSource;
using dbbuild::TableSource;
using testing::Contains;
using testing::RigOptions;
using testing::ScreensRig;
using testing::SnapshotBeeps;
using testing::SnapshotRow;

DecimalValue Decimal(std::uint64_t integer) {
  DecimalValue v;
  v.integer = integer;
  return v;
}

ColumnSource NumberColumn(int column, const std::string& heading) {
  ColumnSource c;
  c.column = column;
  c.key = "c" + std::to_string(column);
  c.kind = ColumnKind::kNumber;
  c.heading = {heading, heading, ""};
  c.chars = 3;
  return c;
}

ColumnSource TextColumn(int column, const std::string& heading) {
  ColumnSource c = NumberColumn(column, heading);
  c.kind = ColumnKind::kText;
  c.chars.reset();
  return c;
}

// Number columns 10 to 9 + criteria, each a criterion of operator 6 and
// shown in the grid; row i holds i in every one of them.
TableSource NumberTable(int number, int rows, int criteria) {
  TableSource t;
  t.number = number;
  t.title = "Table " + std::to_string(number);
  t.titleGrid = {t.title, ""};
  for (int k = 0; k < criteria; ++k) {
    const int column = 10 + k;
    t.columns.push_back(NumberColumn(column, "P" + std::to_string(column)));
    t.display.push_back({column, false});
    t.criteria.push_back({column, 6, {}});
  }
  for (int i = 1; i <= rows; ++i) {
    RowSource r;
    r.part = "OV" + std::to_string(number * 1000 + i);
    for (int k = 0; k < criteria; ++k) r.cells[10 + k].number = Decimal(i);
    t.rows.push_back(r);
  }
  return t;
}

// Five columns, two tied pairs: Alpha with Beta, Delta with Epsilon; Gamma
// stands alone between them. Criteria on Beta, Epsilon and Alpha.
TableSource TiedTable() {
  TableSource t = NumberTable(7, 20, 0);
  const char* names[] = {"Alpha", "Beta", "Gamma", "Delta", "Epsilo"};
  for (int k = 0; k < 5; ++k) t.columns.push_back(NumberColumn(10 + k, names[k]));
  t.display = {{10, true}, {11, false}, {12, false}, {13, true}, {14, false}};
  t.criteria = {{11, 6, {}}, {14, 6, {}}, {10, 6, {}}};
  for (int i = 0; i < 20; ++i) {
    for (int k = 0; k < 5; ++k) t.rows[i].cells[10 + k].number = Decimal(i + 1);
  }
  return t;
}

// One picked criterion on a column of 300 different values V001 to V300.
TableSource PickTable() {
  TableSource t = NumberTable(8, 300, 0);
  t.columns.push_back(TextColumn(10, "Code"));
  t.display = {{10, false}};
  t.criteria = {{10, 7, {}}};
  for (int i = 1; i <= 300; ++i) {
    std::string v = std::to_string(i);
    t.rows[i - 1].cells[10].text = "V" + std::string(3 - v.size(), '0') + v;
  }
  return t;
}

// One display column, two criteria: with column-set codes 2 to 4 the working
// list is empty and only the first criterion is offered.
TableSource OneColumnTable() {
  TableSource t = NumberTable(15, 17, 2);
  t.display = {{10, false}};
  return t;
}

DatabaseSource Source() {
  DatabaseSource s;
  s.texts[3] = std::vector<dbbuild::NumberedText>(537, {"", {}});
  s.tables = {NumberTable(4, 20, 20),
              NumberTable(5, 20, 13),
              TiedTable(),
              PickTable(),
              NumberTable(10, 16, 2),
              NumberTable(12, 17, 2),
              NumberTable(13, 17, 0),
              NumberTable(14, 4095, 1),
              OneColumnTable()};
  s.families = {{"Fixtures", {4, 5, 7, 8, 10, 12, 13, 14, 15}, {}}};
  return s;
}

const dbbuild::CompiledDatabase& Compiled() {
  static const dbbuild::CompiledDatabase compiled = dbbuild::CompileDatabase(Source());
  return compiled;
}

// The selection guide over the fixture, with the grid and review beside it.
struct GuideRig : testing::EngineRig {
  explicit GuideRig(const std::string& keys, int columnSetCode = 1) : EngineRig(Options(keys)) {
    rig.settings.columnSetCode() = static_cast<std::uint8_t>(columnSetCode);
    engine.Start();
    engine.StartUpFrom("TEST", std::make_unique<MemoryByteSource>(Compiled().dat),
                       std::make_unique<MemoryByteSource>(Compiled().cmt));
    criteria.SetCrossRefComparer(&lookup);
    grids.Start(rig.blocks);
    grids.Wire(family);
  }
  static RigOptions Options(const std::string& keys) {
    RigOptions o;
    o.keys = keys;
    return o;
  }
  int Run(int t) {
    return rig.Run([&] {
      table.SelectTable(t);
      guide.RunSelectionGuide();
    });
  }
  std::size_t Snaps() const { return rig.platform.Snapshots().size(); }

  FamilyScreens family{rig.ui,          table,
                       cells,           lookup,
                       rig.blocks,      engine.Comments(),
                       engine.Tables(), rig.screens.printer};
  GridScreens grids{rig.ui, table, cells, results, criteria, family};
  SelectionGuide& guide = grids.guide;
};

struct MenuCase {
  const char* name;
  int table;
  int columnSetCode;
  int items;
  int criteria;  // of the table
};

class CriteriaMenu : public ::testing::TestWithParam<MenuCase> {};

TEST_P(CriteriaMenu, OffersTheCriteriaInOneOrTwoColumns) {
  const MenuCase& c = GetParam();
  GuideRig g("<snap>", c.columnSetCode);
  EXPECT_EQ(g.Run(c.table), kScriptExhaustedExitCode);
  ASSERT_GE(g.Snaps(), 1u);
  // The page size follows the table's criteria, offered or not.
  const bool twoColumns = c.criteria > 13;
  const int pageSize = twoColumns ? (c.criteria + 1) / 2 : 13;
  EXPECT_EQ(g.rig.ui.state.pageSize, pageSize);
  EXPECT_EQ(g.rig.ui.windows.ItemCount(), c.items);
  // Every offered criterion is an item; the one left out is not.
  std::string screen = testing::ScreenPart(g.Snap(0));
  for (int k = 0; k < c.items; ++k)
    EXPECT_TRUE(Contains(screen, " P" + std::to_string(10 + k) + " ")) << k;
  EXPECT_FALSE(Contains(screen, " P" + std::to_string(10 + c.items) + " "));
  // Item 1 and item page size + 1 share a row only in two columns.
  int first = 0;
  for (int r = 1; r <= 24 && first == 0; ++r) {
    if (Contains(g.SnapRow(0, r), " P10 ")) first = r;
  }
  ASSERT_GT(first, 0);
  EXPECT_EQ(Contains(g.SnapRow(0, first), " P" + std::to_string(10 + pageSize) + " "), twoColumns);
  EXPECT_TRUE(Contains(g.SnapRow(0, 25), "3:109"));
  EXPECT_TRUE(Contains(g.SnapRow(0, 25), c.items > pageSize ? "3:124" : "3:119"));
  EXPECT_TRUE(Contains(g.SnapRow(0, 23), "3:201: "));
}

INSTANTIATE_TEST_SUITE_P(Fixture, CriteriaMenu,
                         ::testing::Values(MenuCase{"TwentyCriteria", 4, 1, 20, 20},
                                           MenuCase{"TwentyLessTheLast", 4, 3, 19, 20},
                                           MenuCase{"Thirteen", 5, 1, 13, 13},
                                           MenuCase{"ThirteenLessTheLast", 5, 2, 12, 13}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(SelectionGuideRows, SixteenRowsAreListedAtOnceWithoutACriteriaMenu) {
  GuideRig g("<snap><Esc>");
  EXPECT_EQ(g.Run(10), -1);  // Escape in the grid ends the guide
  ASSERT_EQ(g.Snaps(), 1u);
  EXPECT_TRUE(Contains(g.SnapRow(0, 2), "1 of 16"));
  EXPECT_TRUE(Contains(g.SnapRow(0, 5), "OV10001"));
  EXPECT_TRUE(Contains(g.SnapRow(0, 20), "OV10016"));
  EXPECT_FALSE(Contains(testing::ScreenPart(g.Snap(0)), "3:180"));
  EXPECT_FALSE(g.grids.review.inSelectionGuide);
  EXPECT_EQ(g.rig.ui.state.fieldLength, 20);
  EXPECT_EQ(g.rig.ui.state.pageSize, 17);
}

TEST(SelectionGuideRows, SeventeenRowsOpenTheCriteriaMenuAndPassAfterPass) {
  // S, Escape from the grid: a new pass; Escape in the menu ends the guide.
  GuideRig g("<snap>S<snap><Esc><snap><Esc>");
  EXPECT_EQ(g.Run(12), -1);
  ASSERT_EQ(g.Snaps(), 3u);
  EXPECT_TRUE(Contains(testing::ScreenPart(g.Snap(0)), "3:180"));
  EXPECT_TRUE(Contains(g.SnapRow(1, 2), "1 of 17"));
  EXPECT_TRUE(Contains(g.SnapRow(1, 20), "OV12016"));
  EXPECT_TRUE(Contains(g.SnapRow(2, 23), "3:201: "));
  EXPECT_FALSE(g.grids.review.inSelectionGuide);
}

TEST(SelectionGuideRows, AnEmptyCriteriaMenuRefusesEnterAndStillShowsTheDevices) {
  GuideRig g("<Enter><Down><snap>S<snap>");
  EXPECT_EQ(g.Run(13), kScriptExhaustedExitCode);
  ASSERT_EQ(g.Snaps(), 3u);
  EXPECT_EQ(SnapshotBeeps(g.Snap(0)), 2);
  EXPECT_TRUE(Contains(g.SnapRow(1, 2), "1 of 17"));
}

TEST(SelectionGuideRows, TheLargestTableIsListedWholeAndNarrowedWhole) {
  // 4095 rows: S at once lists them all; a criterion every row passes
  // keeps them all; End reaches the last.
  GuideRig g("S<End><snap><Esc><Enter>1<Enter><End><snap>");
  EXPECT_EQ(g.Run(14), kScriptExhaustedExitCode);
  ASSERT_EQ(g.Snaps(), 3u);
  for (int s : {0, 1}) {
    EXPECT_TRUE(Contains(g.SnapRow(s, 2), "4095 of 4095")) << g.Snap(s);
    EXPECT_TRUE(Contains(testing::ScreenPart(g.Snap(s)), "►OV18095")) << g.Snap(s);
    EXPECT_EQ(SnapshotBeeps(g.Snap(s)), 0);
  }
  EXPECT_EQ(g.results.RowsCount(), 4095);
}

TEST(SelectionGuideRows, AnEmptyWorkingListAddsNoColumnForItsCriterion) {
  // Column-set code 3 leaves the one display column out.
  GuideRig g("<Enter>1<Enter><snap>S<snap>", 3);
  EXPECT_EQ(g.Run(15), kScriptExhaustedExitCode);
  ASSERT_EQ(g.Snaps(), 3u);
  EXPECT_EQ(g.rig.ui.windows.ItemCount(), 0);
  EXPECT_EQ(g.table.OrderCount(), 0);
  EXPECT_TRUE(Contains(g.SnapRow(1, 2), "1 of 17"));
  EXPECT_TRUE(Contains(g.SnapRow(1, 5), "OV15001"));
  for (int r = 3; r <= 4; ++r) {
    EXPECT_FALSE(Contains(g.SnapRow(1, r), "P10")) << r;
    EXPECT_FALSE(Contains(g.SnapRow(1, r), "P11")) << r;
  }
}

// The column headings on a grid row, left to right, each as often as shown.
std::vector<std::string> Headings(const std::string& row) {
  std::vector<std::string> words;
  for (std::size_t at = 0; at < row.size(); ++at) {
    for (const char* name : {"Alpha", "Beta", "Gamma", "Delta", "Epsilo"}) {
      if (row.compare(at, std::string(name).size(), name) == 0) words.push_back(name);
    }
  }
  return words;
}

struct TieCase {
  const char* name;
  const char* keys;
  std::vector<std::string> headings;
};

class TiedGroups : public ::testing::TestWithParam<TieCase> {};

TEST_P(TiedGroups, CriteriaColumnsComeFirstWithTheirWholeGroup) {
  const TieCase& c = GetParam();
  GuideRig g(std::string(c.keys) + "S<snap>");
  EXPECT_EQ(g.Run(7), kScriptExhaustedExitCode);
  ASSERT_GE(g.Snaps(), 1u);
  EXPECT_EQ(Headings(g.SnapRow(g.Snaps() - 2, 3)), c.headings);
}

// Criteria: 1 on Beta (tied to Alpha before it), 2 on Epsilon (tied to Delta
// before it), 3 on Alpha (whose group is Alpha and Beta).
INSTANTIATE_TEST_SUITE_P(
    Fixture, TiedGroups,
    ::testing::Values(
        TieCase{"NoCriterion", "", {"Alpha", "Beta", "Gamma", "Delta", "Epsilo"}},
        TieCase{"SecondGroupFirst",
                "<Down><Enter><Enter>",
                {"Delta", "Epsilo", "Alpha", "Beta", "Gamma"}},
        TieCase{"BothGroups",
                "<Down><Enter><Enter><Home><Enter><Enter>",
                {"Delta", "Epsilo", "Alpha", "Beta", "Gamma"}},
        TieCase{"SharedGroupAddsNothing",
                "<Home><Down><Down><Enter><Enter><Home><Enter><Enter><Home><Down><Enter><Enter>",
                {"Alpha", "Beta", "Delta", "Epsilo", "Gamma"}},
        // Escape on Alpha, whose group Beta's criterion already added, takes
        // out nothing of the other criteria's columns.
        TieCase{"EscapeOnASharedGroup",
                "<Home><Enter><Enter><Home><Down><Enter><Enter><Home><Down><Down><Enter><Esc>",
                {"Alpha", "Beta", "Delta", "Epsilo", "Gamma"}},
        TieCase{"EscapeTakesOutItsOwnGroup",
                "<Home><Enter><Enter><Home><Down><Enter><Esc>",
                {"Alpha", "Beta", "Gamma", "Delta", "Epsilo"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(SelectionGuidePick, APickBeyondTheTwoHundredFiftyFifthValueSelectsThatValue) {
  // The only criterion taken: the grid comes at once. Then the next pass
  // offers the same pick again, marked.
  GuideRig g("<Enter><End><snap><Enter><snap>R<snap><Esc><Esc><Enter><snap>");
  EXPECT_EQ(g.Run(8), kScriptExhaustedExitCode);
  ASSERT_EQ(g.Snaps(), 5u);
  EXPECT_TRUE(Contains(g.SnapRow(0, 23), "3:191"));
  EXPECT_TRUE(Contains(g.SnapRow(1, 2), "1 of 1"));
  EXPECT_TRUE(Contains(g.SnapRow(1, 5), "OV8300"));
  EXPECT_TRUE(Contains(g.SnapRow(1, 5), "V300"));
  bool reviewed = false;
  for (int r = 1; r <= 22; ++r) reviewed = reviewed || Contains(g.SnapRow(2, r), "Code.... V300 ");
  EXPECT_TRUE(reviewed) << g.Snap(2);
  bool marked = false;
  for (int r = 1; r <= 22; ++r) marked = marked || Contains(g.SnapRow(3, r), "* V300");
  EXPECT_TRUE(marked) << g.Snap(3);
}

TEST(SelectionGuidePick, EscapeInThePickListDropsTheCriterion) {
  GuideRig g("<Enter><Esc><snap>");
  EXPECT_EQ(g.Run(8), kScriptExhaustedExitCode);
  ASSERT_EQ(g.Snaps(), 2u);
  EXPECT_EQ(g.guide.CriteriaTaken(), 0);
  EXPECT_FALSE(g.guide.UsedFlag(0));
  EXPECT_TRUE(Contains(g.SnapRow(0, 23), "3:201: "));
  EXPECT_FALSE(Contains(testing::ScreenPart(g.Snap(0)), "*"));
}

TEST(SelectionGuideOrder, CriteriaTakenBThenAAreProposedBThenAInTheNextPass) {
  // Table 5: take P12 then P10, show, back: P12 is highlighted first.
  GuideRig g("<Down><Down><Enter>1<Enter><Home><Enter>1<Enter>S<Esc><snap>");
  EXPECT_EQ(g.Run(5), kScriptExhaustedExitCode);
  EXPECT_EQ(g.guide.CriteriaOrder(5, 0), 2);
  EXPECT_EQ(g.guide.CriteriaOrder(5, 1), 0);
  EXPECT_EQ(g.guide.NextOpenCriterion(), 2);
  // Other tables keep their own order.
  EXPECT_EQ(g.guide.CriteriaOrder(4, 0), 0);
}

}  // namespace
}  // namespace orvelt
