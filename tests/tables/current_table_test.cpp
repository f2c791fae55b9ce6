/*
 * Checks the table that is currently bound: its column layout, display, criteria and order lists,
 * headings, field codes, links, saved criterion texts and family list. BindTable reads and checks
 * a table's lists, ComputeColumnLayout derives widths and pads from them, and SelectTable does
 * both. Widths, visible flags and the link code outlive the call that set them, so several tests
 * bind a second table to see what stays. The last tests add the store's epoch, which decides
 * whether lists and layouts already read may be reused. Damaged data must end the program with a
 * fixed message, which EndMessage captures as text.
 */
#include "tables/current_table.h"

#include <gtest/gtest.h>

#include "fake_store.h"
#include "param_names.h"

namespace orvelt::testing {
namespace {

// Table 1 with columns 1..n: all coded-text columns with two codes.
void MakeColumns(Layer& l, int table, int n) {
  // Slot 0 is unused so that columns can be indexed by number. Two codes per column are enough for
  // tests that only need valid columns.
  FakeTable& t = l.store.Table(table);
  t.columns.assign(static_cast<std::size_t>(n) + 1, FakeColumn{});
  for (int c = 1; c <= n; ++c)
    t.columns[static_cast<std::size_t>(c)] = CodedColumn(l.store, {"X", "Y"});
}

TEST(ComputeColumnLayout, EmptyDisplayListHasOnlyThePartNumber) {
  Layer l;
  MakeColumns(l, 1, 3);
  l.store.Table(1).format[3] = 10;
  l.table.SelectTable(1);
  EXPECT_EQ(l.table.LabelWidth(), 6);  // "Device"
  // The width is the widest content plus one blank on each side: 10 + 2. The pad centres a text in
  // that width, so the six letters of "Device" get (12 - 6) / 2 = 3 in front.
  EXPECT_EQ(l.table.ColumnWidth(3), 12);
  EXPECT_EQ(l.table.CellPad(3), 1);
  EXPECT_EQ(l.table.HeadingPad(3), 3);
}

TEST(ComputeColumnLayout, DecimalsAddThePointAndHeadingsWiden) {
  Layer l;
  MakeColumns(l, 1, 12);
  FakeTable& t = l.store.Table(1);
  t.display = {2, 7, 12};
  t.format[3] = 4;
  // Bit 0x80 of a format byte adds a point and two decimals to the digits counted in the low bits.
  t.format[7] = 0x80 | 3;  // 3 before the point, 2 decimals: 6 characters
  t.format[12] = 2;
  t.headings[1] = {0, 0, 0, static_cast<std::uint16_t>(l.store.AddText(10, "A long label"))};
  t.headings[2] = {0, 0, 0, static_cast<std::uint16_t>(l.store.AddText(10, "\x05Wide head"))};
  l.table.SelectTable(1);
  // Price: "Price " (6) against 6 characters.
  EXPECT_EQ(l.table.ColumnWidth(7), 8);
  EXPECT_EQ(l.table.CellPad(7), 1);
  // Column 12: heading line 2 is 9 visible characters (the colour code takes none).
  EXPECT_EQ(l.table.ColumnWidth(12), 11);
  // The format asks for 2 characters in a width of 11, so the cell pad is (11 - 2) / 2, rounded
  // down to 4.
  EXPECT_EQ(l.table.CellPad(12), 4);
  EXPECT_EQ(l.table.HeadingPad(12), 1);
  EXPECT_EQ(l.table.LabelWidth(), 12);  // "Price (100+)" and "A long label"
}

TEST(ComputeColumnLayout, ThirtyListedColumnsAreAccepted) {
  Layer l;
  MakeColumns(l, 1, 31);
  FakeTable& t = l.store.Table(1);
  t.display = {30};
  // Column 3 is replaced by column 1, so the list names columns 1, 2 and 4 to 31: exactly 30
  // different ones.
  for (int c = 2; c <= 31; ++c) t.display.push_back(static_cast<std::uint8_t>(c == 3 ? 1 : c));
  l.table.SelectTable(1);
  // This column has neither a format nor a heading, so only the two margin blanks are left.
  EXPECT_EQ(l.table.ColumnWidth(31), 2);
}

TEST(CurrentTableFailures, ThirtyOneListedColumnsEnd372) {
  Layer l;
  MakeColumns(l, 1, 31);
  FakeTable& t = l.store.Table(1);
  t.display = {31};
  for (int c = 1; c <= 31; ++c) t.display.push_back(static_cast<std::uint8_t>(c));
  // One entry more than the largest accepted list. Binding alone already ends here; no layout is
  // needed.
  EXPECT_NE(l.EndMessage([&] { l.table.BindTable(1); }).find("ERROR      372"), std::string::npos);
}

// One way to end the program. setUp prepares the data and must itself return normally, since only
// act runs inside EndMessage.
struct FatalCase {
  // Also used as the test name suffix, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::function<void(Layer&)> setUp;
  std::function<void(Layer&)> act;
  const char* message;
};

class CurrentTableFatal : public ::testing::TestWithParam<FatalCase> {};

TEST_P(CurrentTableFatal, EndsWithItsCode) {
  Layer l;
  // Both tables start out valid with nine columns, so the only damage is what setUp does. A table
  // count of two also makes table 3 the first one past the end.
  MakeColumns(l, 1, 9);
  MakeColumns(l, 2, 9);
  GetParam().setUp(l);
  const std::string row = l.EndMessage([&] { GetParam().act(l); });
  EXPECT_NE(row.find(GetParam().message), std::string::npos) << row;
}

// Family 1 lists tables 3 and 5, family 2 lists table 7. Families are numbered from 1, so 0 and 3
// are the nearest numbers outside.
const std::vector<std::uint8_t> kTwoFamilies = {0, 0, 0x09, 0xCB, 2,   0, 2,  3,
                                                5, 1, 7,    1,    'A', 1, 'B'};

INSTANTIATE_TEST_SUITE_P(
    Cases, CurrentTableFatal,
    ::testing::Values(FatalCase{"table0", [](Layer&) {}, [](Layer& l) { l.table.BindTable(0); },
                                "ERROR      323"},
                      FatalCase{"pastTableCount", [](Layer&) {},
                                [](Layer& l) { l.table.SelectTable(3); }, "ERROR      323"},
                      FatalCase{"width32", [](Layer& l) { l.table.SelectTable(1); },
                                [](Layer& l) { l.table.ColumnWidth(32); }, "ERROR      500"},
                      FatalCase{"layoutColumn35",
                                [](Layer& l) {
                                  // 0x23 is column 35 with neither the 0x80 nor the 0x40 mark.
                                  // Widths exist only up to column 31, so the layout step ends
                                  // just as ColumnWidth(32) does.
                                  l.store.Table(1).display = {1, 0x23};
                                },
                                [](Layer& l) { l.table.SelectTable(1); }, "ERROR      500"},
                      FatalCase{"family0", [](Layer& l) { l.store.family = kTwoFamilies; },
                                [](Layer& l) { l.table.LoadFamilyTables(0); }, "ERROR      321"},
                      FatalCase{"family3", [](Layer& l) { l.store.family = kTwoFamilies; },
                                [](Layer& l) { l.table.LoadFamilyTables(3); }, "ERROR      321"},
                      FatalCase{"family43Tables",
                                [](Layer& l) {
                                  l.store.family = {0, 0, 0x09, 0xCB, 1, 0, 43};
                                  // All 43 tables are really present, so the list does not run
                                  // past its data and the count alone is refused.
                                  for (int i = 0; i < 43; ++i) l.store.family.push_back(1);
                                },
                                [](Layer& l) { l.table.LoadFamilyTables(1); }, "ERROR      322"},
                      FatalCase{"familyListPastHunk",
                                [](Layer& l) { l.store.family = {0, 0, 0x09, 0xCB, 1, 0, 3, 1}; },
                                [](Layer& l) { l.table.LoadFamilyTables(1); },
                                "Error HUNK: 9-1200."},
                      FatalCase{"linkPastRows",
                                [](Layer& l) {
                                  l.store.Table(2).rows.resize(2);
                                  // The entry links to row 3 while the table has two rows. The
                                  // link is checked against the row count before it is handed out.
                                  l.store.Table(2).entries = {FakeEntry{{}, 3, 0}};
                                },
                                [](Layer& l) {
                                  l.table.BindTable(2);
                                  l.table.LinkedRow(1);
                                },
                                "Error HUNK: 1-1210."},
                      FatalCase{"criteriaOnColumn3",
                                [](Layer& l) {
                                  // The low bits name the column, so 0x43 is a criterion on column
                                  // 3, which may not have one.
                                  l.store.Table(2).criteria = {1, 0x43};
                                },
                                [](Layer& l) { l.table.BindTable(2); }, "Error HUNK: 1-1210."},
                      FatalCase{"criteriaPastColumns",
                                [](Layer& l) {
                                  // 0x4A names column 10, one past the nine columns of table 2.
                                  l.store.Table(2).criteria = {1, 0x4A};
                                },
                                [](Layer& l) { l.table.BindTable(2); }, "Error HUNK: 1-1210."},
                      FatalCase{"thirtyTwoCriteria",
                                [](Layer& l) {
                                  auto& c = l.store.Table(2).criteria;
                                  c = {32};
                                  // Every entry names column 4, which is valid, so only the number
                                  // of criteria can be the reason for the end.
                                  for (int i = 0; i < 32; ++i) c.push_back(0x44);
                                },
                                [](Layer& l) { l.table.BindTable(2); }, "Error HUNK: 1-1210."},
                      FatalCase{"displayColumn0",
                                [](Layer& l) {
                                  // A text-list mark on column 0: the mark does not make up for a
                                  // missing column number.
                                  l.store.Table(2).display = {1, 0x40};
                                },
                                [](Layer& l) { l.table.BindTable(2); }, "Error HUNK: 1-1210."},
                      FatalCase{"thirtyFootnotes",
                                [](Layer& l) { l.store.Table(2).footnotes = 30; },
                                [](Layer& l) { l.table.BindTable(2); }, "Error HUNK: 2-1220."},
                      FatalCase{"codeBits0", [](Layer& l) { l.store.Table(2).codeBits = 0; },
                                [](Layer& l) { l.table.BindTable(2); }, "Error HUNK: 1-1210."}),
    [](const ::testing::TestParamInfo<FatalCase>& p) { return std::string(p.param.name); });

TEST(BindTable, LeavesTheLayoutOfThePreviousTable) {
  Layer l;
  MakeColumns(l, 1, 3);
  MakeColumns(l, 2, 3);
  l.store.Table(1).format[3] = 10;
  l.store.Table(2).format[3] = 20;
  l.table.SelectTable(1);
  l.table.BindTable(2);
  EXPECT_EQ(l.table.Table(), 2);
  // Still 10 + 2 from table 1. A caller that binds without laying out reads the old widths until
  // ComputeColumnLayout turns them into 20 + 2.
  EXPECT_EQ(l.table.ColumnWidth(3), 12);
  l.table.ComputeColumnLayout();
  EXPECT_EQ(l.table.ColumnWidth(3), 22);
}

struct ColumnSetCase {
  int code;
  int count;
};

class BuildColumnListsTest : public ::testing::TestWithParam<ColumnSetCase> {};

TEST_P(BuildColumnListsTest, LastColumnLeftOutForCodes2To4) {
  Layer l;
  MakeColumns(l, 1, 9);
  // Entries are columns 4, 5 and 6, and the 0x80 bit hides column 5. A hidden column stays in the
  // working list with its hidden mark but gets visible flag 0.
  l.store.Table(1).display = {3, 4, 0x85, 6};
  // The code must be set before BuildColumnLists, which uses it to decide whether the last entry
  // is dropped.
  l.settings.columnSetCode() = static_cast<std::uint8_t>(GetParam().code);
  l.table.BindTable(1);
  l.table.BuildColumnLists();
  EXPECT_EQ(l.table.WorkingListCount(), GetParam().count);
  EXPECT_EQ(l.table.WorkingListColumn(1), 4);
  EXPECT_EQ(l.table.WorkingListColumn(2), 5);
  EXPECT_TRUE(l.table.WorkingListHidden(2));
  // Column 3 is not in the display list and is visible all the same.
  EXPECT_EQ(l.table.VisibleFlag(3), 1);
  EXPECT_EQ(l.table.VisibleFlag(4), 1);
  EXPECT_EQ(l.table.VisibleFlag(5), 0);
  // When the last entry is left out, its column is not flagged visible either.
  EXPECT_EQ(l.table.VisibleFlag(6), GetParam().count == 3 ? 1 : 0);
  EXPECT_EQ(l.table.OrderCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Codes, BuildColumnListsTest,
                         ::testing::Values(ColumnSetCase{1, 3}, ColumnSetCase{5, 3},
                                           ColumnSetCase{2, 2}, ColumnSetCase{3, 2},
                                           ColumnSetCase{4, 2}),
                         [](const auto& p) {
                           return test_names::CaseName(p.index,
                                                       "code " + std::to_string(p.param.code));
                         });

TEST(BuildColumnLists, KeepsFlagsOfUnlistedColumnsAndNeverWrapsAnEmptyList) {
  Layer l;
  MakeColumns(l, 1, 9);
  MakeColumns(l, 2, 9);
  l.store.Table(1).display = {1, 8};
  l.settings.columnSetCode() = 2;
  l.store.Table(2).display = {2, 8, 9};
  l.table.BindTable(2);
  l.table.BuildColumnLists();  // 8 listed, 9 left out
  EXPECT_EQ(l.table.VisibleFlag(8), 1);
  // With a count of 0 there is no last entry to leave out. Code 2 must not take one off
  // regardless, or the count would fall below zero.
  l.store.Table(1).display = {0};
  l.table.BindTable(1);
  l.table.BuildColumnLists();
  EXPECT_EQ(l.table.WorkingListCount(), 0);
  EXPECT_EQ(l.table.VisibleFlag(8), 1);  // not cleared
}

TEST(IsTextListColumn, TheLaterEntryAnswers) {
  Layer l;
  MakeColumns(l, 1, 9);
  // Column 5 is listed twice, first with the 0x40 mark and last without it; the last entry wins.
  // The list can be changed and bound again here because this test sets no epoch, so nothing is
  // kept.
  l.store.Table(1).display = {3, 0x45, 6, 5};
  l.table.BindTable(1);
  EXPECT_FALSE(l.table.IsTextListColumn(5));
  l.store.Table(1).display = {3, 5, 6, 0x45};
  l.table.BindTable(1);
  EXPECT_TRUE(l.table.IsTextListColumn(5));
  EXPECT_FALSE(l.table.IsTextListColumn(7));  // not listed
}

TEST(ColumnCodeCount, CountsEachKindOfColumnTable) {
  Layer l;
  MakeColumns(l, 1, 6);
  FakeTable& t = l.store.Table(1);
  t.columns[4] = NumberColumn({"1", "2", "3"});
  t.columns[5].kind = FakeColumn::Kind::kTextList;
  t.columns[5].elements = {1, 2, 3, 4, 5};
  // The count is worked back from the size: 6 bytes are 48 bits, which hold four codes of 12 bits.
  t.columns[6].elements = {1, 2, 3, 4};  // 4 codes of 12 bits: 6 bytes
  l.table.BindTable(1);
  EXPECT_EQ(l.table.ColumnCodeCount(4), 3);
  EXPECT_EQ(l.table.ColumnCodeCount(5), 5);
  EXPECT_EQ(l.table.ColumnCodeCount(6), 4);
  EXPECT_TRUE(l.table.IsNumberColumn(4));
  EXPECT_FALSE(l.table.IsNumberColumn(5));
  EXPECT_EQ(l.table.ColumnCodeCount(9), 0);  // the table has no column 9
}

TEST(FieldCode, RowZeroAndMissingColumnsHaveNoValue) {
  Layer l;
  MakeColumns(l, 1, 5);
  // One row with code 2 in column 1 and code 7 in column 5. Row 2, row 0 and column 9 do not exist
  // and must read as "no value" instead of ending the program.
  l.store.Table(1).rows = {Row({{1, 2}, {5, 7}})};
  l.table.BindTable(1);
  EXPECT_EQ(l.table.FieldCode(1, 5), 7);
  EXPECT_EQ(l.table.FieldCode(1, 1), 2);
  EXPECT_EQ(l.table.FieldCode(0, 5), 0);
  EXPECT_EQ(l.table.FieldCode(2, 5), 0);
  EXPECT_EQ(l.table.FieldCode(1, 9), 0);
  EXPECT_EQ(l.table.CodeTextNumber(0, 1), 0);
  // The first argument is a code here, not a row: code 2 of column 1 is its second text, "Y".
  EXPECT_EQ(l.store.GetText(9, l.table.CodeTextNumber(2, 1)), "Y");
}

TEST(LinkedRow, SetsTheCurrentLinkCode) {
  Layer l;
  MakeColumns(l, 1, 5);
  FakeTable& t = l.store.Table(1);
  t.rows.resize(6);
  // Each entry holds the cross-reference codes, the linked row and the link code. Row 6 is the
  // last of the six rows and so the highest link allowed.
  t.entries = {FakeEntry{{}, 0, 3}, FakeEntry{{}, 5, 2}, FakeEntry{{0, 4, 0, 6}, 6, 0}};
  l.table.BindTable(1);
  EXPECT_EQ(l.table.LinkedRow(2), 5);
  // LinkCode reports on the latest LinkedRow call, so it has to be read before the next one.
  EXPECT_EQ(l.table.LinkCode(), 2);
  EXPECT_EQ(l.table.LinkedRow(1), 0);
  // Entry 1 stores code 3 but links to row 0. Without a linked row the result is 4, a value two
  // bits cannot hold, so it cannot be confused with a stored code.
  EXPECT_EQ(l.table.LinkCode(), 4);  // whatever the two code bits hold
  EXPECT_EQ(l.table.LinkedRow(3), 6);
  EXPECT_EQ(l.table.LinkCode(), 0);
  EXPECT_EQ(l.table.CrossRefCode(3, 1), 4);
  EXPECT_EQ(l.table.CrossRefCode(3, 3), 6);
  EXPECT_EQ(l.table.CrossRefCode(3, 4), 0);  // only the part-number columns
}

TEST(CriterionTexts, CutToFourAndSavedPerTable) {
  Layer l;
  MakeColumns(l, 1, 3);
  MakeColumns(l, 2, 3);
  l.table.BindTable(1);
  l.table.SetCriterionText(2, "123456");
  EXPECT_EQ(l.table.CriterionText(2), "1234");
  // Column 31 is the highest slot; it can be used although the table has only three columns.
  l.table.SaveCriterionText(31, "ab");
  l.table.SaveCriterionText(1, "wxyz!");
  l.table.BindTable(2);
  // Saved texts belong to the table bound at the time, so table 2 starts empty and its own "zz"
  // must not replace the "ab" of table 1.
  EXPECT_EQ(l.table.SavedCriterionText(31), "");
  l.table.SaveCriterionText(31, "zz");
  l.table.BindTable(1);
  EXPECT_EQ(l.table.SavedCriterionText(31), "ab");
  EXPECT_EQ(l.table.SavedCriterionText(1), "wxyz");
  l.table.ClearCriterionTexts();
  EXPECT_EQ(l.table.CriterionText(2), "");
}

TEST(LoadFamilyTables, CopiesTheFamilysList) {
  Layer l;
  l.store.family = kTwoFamilies;
  l.table.LoadFamilyTables(1);
  // The count is asserted first, so that the entries are read only when they exist.
  ASSERT_EQ(l.table.FamilyTableCount(), 2);
  EXPECT_EQ(l.table.FamilyTable(1), 3);
  EXPECT_EQ(l.table.FamilyTable(2), 5);
  l.table.LoadFamilyTables(2);
  ASSERT_EQ(l.table.FamilyTableCount(), 1);
  EXPECT_EQ(l.table.FamilyTable(1), 7);
  // Loading a family also makes it the current one in the settings.
  EXPECT_EQ(l.settings.currentFamily(), 2);
  // A family without tables is valid: the count drops to 0 and the table loaded before does not
  // linger.
  l.store.family = {0, 0, 0x09, 0xCB, 1, 0, 0};
  l.table.LoadFamilyTables(1);
  EXPECT_EQ(l.table.FamilyTableCount(), 0);
}

TEST(OrderList, EntriesAndCounts) {
  Layer l;
  MakeColumns(l, 1, 9);
  l.store.Table(1).display = {2, 0x84, 9};
  // SelectTable and not BindTable, because OrderWidth needs widths that have been laid out.
  l.table.SelectTable(1);
  l.table.SetOrderEntry(1, 3);
  // Copies display entry 1 to order position 2. Its 0x80 bit comes along as the order mark, while
  // the entry set by plain column number has none.
  l.table.CopyDisplayEntry(1, 2);
  l.table.IncrementOrderCount();
  l.table.IncrementOrderCount();
  EXPECT_EQ(l.table.OrderCount(), 2);
  EXPECT_EQ(l.table.OrderColumn(2), 4);
  EXPECT_TRUE(l.table.OrderMark(2));
  EXPECT_FALSE(l.table.OrderMark(1));
  EXPECT_EQ(l.table.OrderWidth(1), l.table.ColumnWidth(3));
  l.table.DecrementOrderCount();
  l.table.DecrementOrderCount();
  // The third decrement finds the count at 0 and must leave it there.
  l.table.DecrementOrderCount();
  EXPECT_EQ(l.table.OrderCount(), 0);
}

TEST(Headings, NumbersAndBuiltInTexts) {
  Layer l;
  MakeColumns(l, 1, 12);
  FakeTable& t = l.store.Table(1);
  t.headings[0] = {11, 12};
  t.headings[1] = {21, 0, 0, 24};
  t.headings[2] = {31, 0, 0, 34};
  t.headings[3] = {41, 0, 0, 44};
  l.table.BindTable(1);
  EXPECT_EQ(l.table.HeadingNumber(0, 2), 12);
  EXPECT_EQ(l.table.HeadingNumber(1, 0), 21);
  EXPECT_EQ(l.table.HeadingNumber(1, 12), 24);
  EXPECT_EQ(l.table.HeadingNumber(2, 12), 34);
  EXPECT_EQ(l.table.HeadingNumber(3, 12), 44);
  EXPECT_EQ(l.table.HeadingNumber(5, 12), 24);
  // Columns below 10 other than 0 have no stored heading number; their texts are built in.
  EXPECT_EQ(l.table.HeadingNumber(1, 9), 0);
  EXPECT_EQ(l.table.HeadingText(1, 7), "Price (100+)");
  EXPECT_EQ(l.table.HeadingText(2, 7), "Price ");
  EXPECT_EQ(l.table.HeadingText(3, 7), "(100+)");
  EXPECT_EQ(l.table.HeadingText(2, 4), "        ");
  EXPECT_EQ(l.table.HeadingText(1, 2).size(), 19u);
  // Five of the 19 bytes are not counted, so the size of the text cannot stand in for its length
  // on screen.
  EXPECT_EQ(l.table.HeadingLength(1, 2), 14);
  EXPECT_EQ(BuiltInHeadingWord(3), "Device");
  EXPECT_EQ(BuiltInHeadingWord(9), "Footnotes:");
  // 1 and 10 are outside the numbers that have a word; they give an empty text and do not end the
  // program.
  EXPECT_EQ(BuiltInHeadingWord(1), "");
  EXPECT_EQ(BuiltInHeadingWord(10), "");
}

}  // namespace
}  // namespace orvelt::testing

namespace orvelt::testing {
namespace {

TEST(ComputeColumnLayout, AVeryWideHeadingClampsTheWidth) {
  Layer l;
  MakeColumns(l, 1, 10);
  FakeTable& t = l.store.Table(1);
  t.display = {1, 10};
  t.headings[2] = {0, static_cast<std::uint16_t>(l.store.AddText(10, std::string(254, 'w')))};
  l.table.SelectTable(1);
  // 254 characters and two blanks would need 256, so the width stops at 255. The one character
  // left over gives a pad of 1 / 2 = 0.
  EXPECT_EQ(l.table.ColumnWidth(10), 255);
  EXPECT_EQ(l.table.HeadingPad(10), 0);
}

// A table may be kept as read and checked until the store's epoch changes:
// then its lists are read again.
TEST(BindTable, ListsAreReadAgainInANewEpoch) {
  Layer l;
  MakeColumns(l, 1, 9);
  FakeTable& t = l.store.Table(1);
  l.store.epoch = 1;
  t.display = {2, 4, 5};
  t.criteria = {1, 0x44};
  l.table.BindTable(1);
  EXPECT_EQ(l.table.DisplayListCount(), 2);
  // Changes the stored table without moving the epoch, to show that the second bind does not read
  // it again.
  t.display = {1, 7};
  l.table.BindTable(1);
  EXPECT_EQ(l.table.DisplayListEntry(1), 4);  // kept: the epoch holds
  l.store.epoch = 2;
  t.display = {1, 6};
  t.criteria = {2, 0x45, 0x46};
  l.table.BindTable(1);
  EXPECT_EQ(l.table.DisplayListCount(), 1);
  EXPECT_EQ(l.table.DisplayListEntry(1), 6);
  EXPECT_EQ(l.table.CriteriaCount(), 2);
  EXPECT_EQ(l.table.CriteriaColumn(2), 6);
}

// What failed its checks is never kept as checked.
TEST(BindTable, ADamagedKeptTableEndsEveryBind) {
  Layer l;
  MakeColumns(l, 1, 3);
  MakeColumns(l, 2, 3);
  l.store.epoch = 1;
  l.store.Table(2).display = {1, 0x40};
  // The second pass matters: if the first had kept the table before checking it, this bind would
  // find it and succeed.
  for (int pass = 1; pass <= 2; ++pass) {
    EXPECT_NE(l.EndMessage([&] { l.table.BindTable(2); }).find("Error HUNK: 1-1210."),
              std::string::npos)
        << pass;
  }
}

// Two tables whose layouts share some columns, on a store read again at every
// bind and on one whose reads are kept: every width, pad and the label
// width agree after each step, so a kept layout is laid down exactly as one
// made anew (the columns it does not list keep what the last layout left).
TEST(ComputeColumnLayout, AKeptLayoutIsTheOneMadeAnew) {
  // Both layers get the same data and differ only in the epoch: 0 makes every bind read again, 1
  // lets reads be kept.
  auto make = [](Layer& l, std::uint64_t epoch) {
    MakeColumns(l, 1, 12);
    MakeColumns(l, 2, 12);
    FakeTable& one = l.store.Table(1);
    // Column 7 is listed twice, and column 10 is shared with table 2 at another width: 13 + 2 = 15
    // from its heading here, 20 + 2 = 22 from the format there.
    one.display = {3, 7, 10, 7};
    one.format[3] = 9;
    one.format[7] = 0x80 | 3;
    one.format[10] = 5;
    one.headings[1] = {0, static_cast<std::uint16_t>(l.store.AddText(10, "Long label one"))};
    one.headings[2] = {0, static_cast<std::uint16_t>(l.store.AddText(10, "Head ten wide"))};
    FakeTable& two = l.store.Table(2);
    two.display = {2, 10, 12};
    two.format[3] = 4;
    two.format[10] = 20;
    two.format[12] = 3;
    two.headings[2] = {0, 0, 0, static_cast<std::uint16_t>(l.store.AddText(10, "Twelve"))};
    l.store.epoch = epoch;
  };
  Layer fresh, kept;
  make(fresh, 0);
  make(kept, 1);
  // Each step is a table and whether to lay it out. The step with false binds table 2 without a
  // layout, so the widths of table 1 must survive it in both layers.
  const std::vector<std::pair<int, bool>> steps = {{1, true},  {2, true}, {1, true},
                                                   {2, false}, {1, true}, {2, true}};
  for (std::size_t step = 0; step < steps.size(); ++step) {
    for (Layer* l : {&fresh, &kept}) {
      l->table.BindTable(steps[step].first);
      if (steps[step].second) l->table.ComputeColumnLayout();
    }
    EXPECT_EQ(kept.table.LabelWidth(), fresh.table.LabelWidth()) << step;
    // Compares every column number, listed or not, because a leftover from an earlier layout would
    // show only in the unlisted ones.
    for (int c = 0; c <= CurrentTable::kMaxColumns; ++c) {
      EXPECT_EQ(kept.table.ColumnWidth(c), fresh.table.ColumnWidth(c)) << step << " column " << c;
      EXPECT_EQ(kept.table.CellPad(c), fresh.table.CellPad(c)) << step << " column " << c;
      EXPECT_EQ(kept.table.HeadingPad(c), fresh.table.HeadingPad(c)) << step << " column " << c;
    }
  }
}

// A kept layout holds while the epoch does: the format bytes and headings
// it measured are read again when it moves.
TEST(ComputeColumnLayout, ANewEpochLaysTheTableOutAnew) {
  Layer l;
  MakeColumns(l, 1, 10);
  FakeTable& t = l.store.Table(1);
  l.store.epoch = 1;
  t.display = {1, 10};
  t.format[10] = 4;
  t.headings[2] = {0, static_cast<std::uint16_t>(l.store.AddText(10, "Short"))};
  l.table.SelectTable(1);
  // "Short" has five characters and beats the format's 4, so the width is 5 + 2.
  EXPECT_EQ(l.table.ColumnWidth(10), 7);
  t.format[10] = 8;
  l.table.SelectTable(1);
  EXPECT_EQ(l.table.ColumnWidth(10), 7);  // kept
  l.store.epoch = 2;
  l.table.SelectTable(1);
  EXPECT_EQ(l.table.ColumnWidth(10), 10);
  // Replaces the text under the same number, so the heading number in the table gives no hint of
  // the change; only the epoch does.
  l.store.texts[{10, t.headings[2][1]}] = "A much wider head";
  ++l.store.epoch;
  // Called without a new bind: the layout notices the moved epoch by itself and measures the 17
  // characters again, giving 19.
  l.table.ComputeColumnLayout();
  EXPECT_EQ(l.table.ColumnWidth(10), 19);
}

}  // namespace
}  // namespace orvelt::testing
