/*
 * Checks the list that selects and orders result rows: a first pass gathers rows by the code of
 * one column, and later criteria drop rows and sort the rest inside the groups already formed. The
 * tests fill a fake table, run the first pass, narrow the list where needed, and compare both the
 * linked order and the group starts. A group start marks the first row of a run that earlier
 * criteria left equal, which bounds what a later sort may move. ListToRows then turns the list
 * into numbered result rows. The last tests hold the limits of 4095 items, codes and result rows.
 */
#include "tables/result_list.h"

#include <gtest/gtest.h>

#include <set>

#include "fake_store.h"

namespace orvelt::testing {
namespace {

constexpr int kAscending = 2;   // operator 2: ascending
constexpr int kDescending = 0;  // operator 0: descending

// Table 1: columns 1..7, one row per entry of codes5 (and codes6, codes7).
void MakeTable(Layer& l, const std::vector<int>& codes5, const std::vector<int>& codes6 = {},
               const std::vector<int>& codes7 = {}) {
  FakeTable& t = l.store.Table(1);
  // Eight entries because columns count from 1 and index 0 is only a filler.
  t.columns.assign(8, FakeColumn{});
  t.rows.clear();
  for (std::size_t i = 0; i < codes5.size(); ++i) {
    // A missing code becomes 1, so sorting on a column left out finds all rows equal and keeps
    // their order.
    t.rows.push_back(Row({{5, codes5[i]},
                          {6, i < codes6.size() ? codes6[i] : 1},
                          {7, i < codes7.size() ? codes7[i] : 1}}));
  }
  l.table.BindTable(1);
  l.list.SetTableRowTotal(static_cast<int>(codes5.size()));
}

// A first pass over all rows on column, as SelectRows does for a criterion every row passes.
void FirstPass(Layer& l, int column, int op) {
  // Clearing first lets a test run a second pass on the same layer.
  l.list.ClearList();
  for (int row = 1; row <= l.list.TableRowTotal(); ++row) {
    l.list.AddToList(row, l.table.FieldCode(row, column), op, column);
  }
  // The first item must be set before the list is read; 0 stands for an empty list, for which no
  // buckets are linked.
  l.list.SetFirstItem(l.list.ListCount() > 0 ? l.list.LinkBuckets() : 0);
}

// The predicate returns true for a row to drop; the rows that stay are sorted on the column within
// their groups.
void Narrow(Layer& l, int column, int op, std::set<int> removed) {
  l.list.NarrowList(column, op, 0, [removed](int row) { return removed.count(row) > 0; });
}

// Reads the final rows through their accessors, which count from 1, so tests can compare them with
// the linked order.
std::vector<int> Rows(Layer& l) {
  l.list.ListToRows();
  std::vector<int> rows;
  for (int i = 1; i <= l.list.RowsCount(); ++i) rows.push_back(l.list.RowAt(i));
  return rows;
}

using Starts = std::vector<bool>;

// Code 7 is row 4, code 5 rows 2 and 5, code 2 rows 1 and 3. Rows with equal codes stay in row
// order, and each new code starts a group.
TEST(ResultList, DescendingFirstCriterionPutsHighCodesFirstInRowOrder) {
  Layer l;
  MakeTable(l, {2, 5, 2, 7, 5});
  FirstPass(l, 5, kDescending);
  EXPECT_EQ(l.list.ListRows(), (std::vector<int>{4, 2, 5, 1, 3}));
  EXPECT_EQ(l.list.GroupStarts(), (Starts{true, true, false, true, false}));
  EXPECT_EQ(Rows(l), (std::vector<int>{4, 2, 5, 1, 3}));
}

// On column 7 the descending operator puts codes 1, 2, 3 in rising order, which is rows 2, 3, 1,
// and the ascending one the opposite.
TEST(ResultList, PriceColumnReversesTheDirection) {
  Layer l;
  MakeTable(l, {1, 1, 1}, {}, {3, 1, 2});
  FirstPass(l, 7, kDescending);
  EXPECT_EQ(l.list.ListRows(), (std::vector<int>{2, 3, 1}));
  FirstPass(l, 7, kAscending);
  EXPECT_EQ(l.list.ListRows(), (std::vector<int>{1, 3, 2}));
}

// All rows share one group, so column 6 orders them freely: code 1 gives rows 2 and 5, code 2 row
// 4, code 3 rows 1 and 3. The new codes split the group into three.
TEST(ResultList, SecondCriterionSortsInsideTheGroupStably) {
  Layer l;
  MakeTable(l, {4, 4, 4, 4, 4}, {3, 1, 3, 2, 1});
  FirstPass(l, 5, kAscending);
  EXPECT_EQ(l.list.GroupStarts(), (Starts{true, false, false, false, false}));
  Narrow(l, 6, kAscending, {});
  EXPECT_EQ(l.list.ListRows(), (std::vector<int>{2, 5, 4, 1, 3}));
  EXPECT_EQ(l.list.GroupStarts(), (Starts{true, false, true, true, false}));
  EXPECT_EQ(Rows(l), (std::vector<int>{2, 5, 4, 1, 3}));
}

TEST(ResultList, LaterCriteriaOrderOnlyInsideEarlierGroups) {
  Layer l;
  // First key groups {1,3} (code 1) and {2,4} (code 2); the second reorders inside each.
  MakeTable(l, {1, 2, 1, 2}, {9, 8, 7, 6});
  FirstPass(l, 5, kAscending);
  Narrow(l, 6, kAscending, {});
  EXPECT_EQ(l.list.ListRows(), (std::vector<int>{3, 1, 4, 2}));
  // Every group is now one row: a later criterion cannot undo the order.
  EXPECT_EQ(l.list.GroupStarts(), (Starts{true, true, true, true}));
  Narrow(l, 6, kDescending, {});
  EXPECT_EQ(l.list.ListRows(), (std::vector<int>{3, 1, 4, 2}));
}

// Codes for the first pass, the rows then removed, and the rows and group starts that must remain.
struct NarrowCase {
  const char* name;
  std::vector<int> firstCodes;  // groups by code on column 5
  std::set<int> removed;
  std::vector<int> rows;
  Starts starts;
};

class NarrowListTest : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(NarrowListTest, KeepsGroupBoundaries) {
  const NarrowCase& c = GetParam();
  Layer l;
  MakeTable(l, c.firstCodes);
  FirstPass(l, 5, kAscending);
  Narrow(l, 6, kAscending, c.removed);  // column 6 is 1 everywhere: no reordering
  EXPECT_EQ(l.list.ListCount(), static_cast<int>(c.rows.size()));
  EXPECT_EQ(l.list.ListRows(), c.rows);
  EXPECT_EQ(l.list.GroupStarts(), c.starts);
  EXPECT_EQ(Rows(l), c.rows);
}

// When a group loses its first row the start passes to the next one, as from row 3 to row 4 in the
// first case. When a whole group goes, its start goes with it and the neighbours stay apart.
INSTANTIATE_TEST_SUITE_P(
    Cases, NarrowListTest,
    ::testing::Values(
        NarrowCase{
            "groupsFirstItem", {1, 1, 2, 2, 2}, {3}, {1, 2, 4, 5}, {true, false, true, false}},
        NarrowCase{"wholeGroup", {1, 1, 2, 3, 3}, {3}, {1, 2, 4, 5}, {true, false, true, false}},
        NarrowCase{"listsFirstItem", {1, 1, 2}, {1}, {2, 3}, {true, true}},
        NarrowCase{"firstGroupWhole", {1, 1, 2}, {1, 2}, {3}, {true}},
        NarrowCase{"lastItem", {1, 2, 2}, {3}, {1, 2}, {true, true}},
        NarrowCase{"everything", {1, 2, 2}, {1, 2, 3}, {}, {}}),
    [](const ::testing::TestParamInfo<NarrowCase>& p) { return std::string(p.param.name); });

// With no items the first item is 0, and ListToRows must yield a count of zero.
TEST(ResultList, EmptyFirstPassGivesNoRows) {
  Layer l;
  MakeTable(l, {1, 2});
  l.list.ClearList();
  l.list.SetFirstItem(0);
  EXPECT_EQ(l.list.ListCount(), 0);
  EXPECT_EQ(Rows(l), std::vector<int>{});
}

// Storing a row does not count it; IncrementRowsCount does that separately, and SetRowsCount sets
// the count without any rows being filled.
TEST(ResultList, RowsAccessors) {
  Layer l;
  MakeTable(l, {1});
  l.list.ClearRows();
  l.list.SetRowAt(1, 17);
  l.list.IncrementRowsCount();
  EXPECT_EQ(l.list.RowsCount(), 1);
  EXPECT_EQ(l.list.RowAt(1), 17);
  l.list.SetRowsCount(4095);
  EXPECT_EQ(l.list.RowsCount(), 4095);
}

// All codes are 1, so only the number of items can cause the refusal.
TEST(ResultListLimits, A4096thItemIsRefused) {
  Layer l;
  MakeTable(l, std::vector<int>(4096, 1));
  const std::string message = l.EndMessage([&] { FirstPass(l, 5, kAscending); });
  EXPECT_NE(message.find("Error HUNK: 1-1110."), std::string::npos) << message;
}

// The largest list still works through narrowing: without row 1, result 1 is row 2 and result 4094
// is row 4095.
TEST(ResultListLimits, ExactlyFourThousandNinetyFiveItemsFit) {
  Layer l;
  MakeTable(l, std::vector<int>(4095, 3));
  FirstPass(l, 5, kDescending);
  EXPECT_EQ(l.list.ListCount(), 4095);
  Narrow(l, 6, kAscending, {1});
  l.list.ListToRows();
  EXPECT_EQ(l.list.RowsCount(), 4094);
  EXPECT_EQ(l.list.RowAt(1), 2);
  EXPECT_EQ(l.list.RowAt(4094), 4095);
}

// Two rows are far below the item limit, so here the code 4096 alone is refused.
TEST(ResultListLimits, ACodeAbove4095IsRefused) {
  Layer l;
  MakeTable(l, {1, 4096});
  const std::string message = l.EndMessage([&] { FirstPass(l, 5, kAscending); });
  EXPECT_NE(message.find("Error HUNK: 1-1110."), std::string::npos) << message;
}

// The first pass sees only column 5 and succeeds; code 5000 is met when the shared group is sorted
// on column 6.
TEST(ResultListLimits, ACodeAbove4095MetInAResortIsRefused) {
  Layer l;
  MakeTable(l, {1, 1}, {2, 5000});
  FirstPass(l, 5, kAscending);
  const std::string message = l.EndMessage([&] { Narrow(l, 6, kAscending, {}); });
  EXPECT_NE(message.find("Error HUNK: 1-1110."), std::string::npos) << message;
}

TEST(ResultListLimits, FillingResultRowsPast4095IsRefused) {
  Layer l;
  MakeTable(l, {1});
  // Setting the count directly reaches the limit without filling 4095 rows; the next increment is
  // the one refused.
  l.list.SetRowsCount(4095);
  const std::string message = l.EndMessage([&] { l.list.IncrementRowsCount(); });
  EXPECT_NE(message.find("Error HUNK: 1-1110."), std::string::npos) << message;
}

}  // namespace
}  // namespace orvelt::testing
