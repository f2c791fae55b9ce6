/*
 * Checks how a typed criterion turns into a code value, how that value is looked up among a
 * column's texts, and which rows pass against it. A test fills table 1 of the fake store inside
 * its own Layer, then asks l.criteria directly or runs a selection and reads the result from
 * l.list. The row list lives in the Layer, so a second selection in the same test works on the
 * rows the first one left. Codes count from 1 in the ascending order of the column's texts, and
 * code 0 marks a row without a value, which passes no criterion.
 */
#include "tables/criteria.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "fake_store.h"
#include "param_names.h"

namespace orvelt::testing {
namespace {

constexpr int kColumn = 10;

// Table 1 whose column 10 is the given column; one row per code in rowCodes.
void MakeTable(Layer& l, FakeColumn column, const std::vector<int>& rowCodes,
               bool textList = false) {
  // The store is filled before SelectTable is called, because selecting reads the table from it.
  // The list is then given the row total, so that a selection has rows to work on.
  FakeTable& t = l.store.Table(1);
  // Columns are indexed by their own number, so column 10 needs eleven slots; the others keep
  // their defaults.
  t.columns.assign(kColumn + 1, FakeColumn{});
  t.columns[kColumn] = std::move(column);
  // A display list starts with its entry count. The single entry here is 0x4A: column 10 with the
  // 0x40 bit that makes IsTextListColumn answer true.
  if (textList) t.display = {1, 0x40 | kColumn};
  for (int code : rowCodes) t.rows.push_back(Row({{kColumn, code}}));
  l.table.SelectTable(1);
  l.list.SetTableRowTotal(static_cast<int>(rowCodes.size()));
}

// Runs one selection as pass 1 and returns the numbers of the rows that remain, in list order. It
// does not reset the list first, so repeated calls on one Layer narrow it further.
std::vector<int> Passing(Layer& l, int op, const CountedString& text) {
  // The operator sits above the five column bits: operator 6 on column 10 gives 6 * 32 + 10 = 202.
  l.criteria.SelectRows((op << 5) | kColumn, 1, text);
  l.list.ListToRows();
  std::vector<int> rows;
  for (int i = 1; i <= l.list.RowsCount(); ++i) rows.push_back(l.list.RowAt(i));
  return rows;
}

const std::vector<std::string> kSix = {"A1", "A2", "A3", "A4", "A6", "A7"};

struct ValueCase {
  const char* text;
  std::array<int, 8> values;  // criterion value for operators 0..7
};

class CodedValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(CodedValueTest, ValueForEveryOperator) {
  Layer l;
  MakeTable(l, CodedColumn(l.store, kSix), {});
  for (int op = 0; op <= 7; ++op) {
    EXPECT_EQ(l.criteria.CriterionValue(op, kColumn, GetParam().text),
              GetParam().values[static_cast<std::size_t>(op)])
        << "operator " << op;
  }
}

// A text found in the column gives its code for every operator. For "A5" the search stops between
// "A4" (4) and "A6" (5): operators 0 to 3 take the code below and 4 to 7 the code above. Outside
// the codes there is no such split: the value is 0 below the first and n + 1, here 7, above the
// last.
INSTANTIATE_TEST_SUITE_P(
    Cases, CodedValueTest,
    ::testing::Values(ValueCase{"A6", {5, 5, 5, 5, 5, 5, 5, 5}},  // exact
                      ValueCase{"a6", {5, 5, 5, 5, 5, 5, 5, 5}},  // case
                      ValueCase{"A5", {4, 4, 4, 4, 5, 5, 5, 5}},  // between 4 and 5
                      ValueCase{"A0", {0, 0, 0, 0, 0, 0, 0, 0}},  // below code 1
                      ValueCase{"B", {7, 7, 7, 7, 7, 7, 7, 7}},   // above code n
                      ValueCase{"A", {0, 0, 0, 0, 0, 0, 0, 0}},   // a proper prefix
                      ValueCase{"", {0, 0, 0, 0, 0, 0, 0, 0}}),
    [](const auto& p) { return test_names::CaseName(p.index, p.param.text); });  // empty

struct PassCase {
  int op;
  const char* text;
  std::vector<int> rows;
};

class CodedPassTest : public ::testing::TestWithParam<PassCase> {};

// Rows 1..6 hold codes 1..6, row 7 has no value.
TEST_P(CodedPassTest, RowsThatPassInOrder) {
  Layer l;
  MakeTable(l, CodedColumn(l.store, kSix), {1, 2, 3, 4, 5, 6, 0});
  EXPECT_EQ(Passing(l, GetParam().op, GetParam().text), GetParam().rows);
}

// Operators 0 and 2 pass codes up to the value, 4 and 6 codes from it up, 1 equal codes, and 3 and
// 5 unequal ones. Operators 0, 4 and 5 list the rows by descending code, 2, 3 and 6 by ascending
// code. With "A5", operator 0 compares against 4 and yields rows 4 to 1, while operator 4 compares
// against 5 and yields 6 and 5. Row 7 is absent everywhere, even for "not equal".
INSTANTIATE_TEST_SUITE_P(
    Cases, CodedPassTest,
    ::testing::Values(PassCase{0, "A5", {4, 3, 2, 1}}, PassCase{2, "A5", {1, 2, 3, 4}},
                      PassCase{4, "A5", {6, 5}}, PassCase{6, "A5", {5, 6}}, PassCase{1, "A5", {4}},
                      PassCase{3, "A5", {1, 2, 3, 5, 6}}, PassCase{0, "A0", {}},
                      PassCase{1, "A0", {}}, PassCase{2, "A0", {}},
                      PassCase{3, "A0", {1, 2, 3, 4, 5, 6}}, PassCase{6, "A0", {1, 2, 3, 4, 5, 6}},
                      PassCase{0, "B", {6, 5, 4, 3, 2, 1}}, PassCase{2, "B", {1, 2, 3, 4, 5, 6}},
                      PassCase{3, "B", {1, 2, 3, 4, 5, 6}}, PassCase{5, "B", {6, 5, 4, 3, 2, 1}},
                      PassCase{1, "B", {}}, PassCase{4, "B", {}}, PassCase{6, "B", {}}),
    [](const auto& p) {
      return test_names::CaseName(p.index, "op " + std::to_string(p.param.op) + " " + p.param.text);
    });

TEST(CriterionValue, NumberColumnAlignsOnThePoint) {
  Layer l;
  MakeTable(l, NumberColumn({"1", "2.5", "10", "100"}, 3, 6), {});
  for (int op = 0; op <= 6; ++op) {
    EXPECT_EQ(l.criteria.CriterionValue(op, kColumn, "2.5"), 2);
    EXPECT_EQ(l.criteria.CriterionValue(op, kColumn, "10"), 3);
    // Without a point the digits are counted in the untrimmed text.
    EXPECT_EQ(l.criteria.CriterionValue(op, kColumn, " 10 "), 5);
    EXPECT_EQ(l.criteria.CriterionValue(op, kColumn, "1000"), 5) << "too many integer digits";
    EXPECT_EQ(l.criteria.CriterionValue(op, kColumn, "1000.5"), 5);
    EXPECT_EQ(l.criteria.CriterionValue(op, kColumn, ".5"), 0) << "0.5 is below code 1";
  }
  // 5 lies between 2.5 (code 2) and 10 (code 3), so the operator decides which neighbour is taken.
  EXPECT_EQ(l.criteria.CriterionValue(0, kColumn, "5"), 2);
  EXPECT_EQ(l.criteria.CriterionValue(4, kColumn, "5"), 3);
}

TEST(CriterionValue, TypedNumbersInACodedColumnTakeTheStoredForm) {
  Layer l;
  // Stored in ascending order of their stored forms.
  MakeTable(l, CodedColumn(l.store, {"    0.5", "    1.5", "  -12"}), {});
  for (int op = 0; op <= 7; ++op) {
    // The comma is read as the decimal point, a missing leading zero is supplied, and the whole
    // part is right-aligned in five characters, so ",5" matches "    0.5".
    EXPECT_EQ(l.criteria.CriterionValue(op, kColumn, ",5"), 1);
    EXPECT_EQ(l.criteria.CriterionValue(op, kColumn, "1,5"), 2);
    EXPECT_EQ(l.criteria.CriterionValue(op, kColumn, "-12"), 3);
  }
}

TEST(CriterionValue, TextListColumnTrimsAndIgnoresCase) {
  Layer l;
  FakeColumn list;
  list.kind = FakeColumn::Kind::kTextList;
  for (const char* t : {"Alpha", "beta ", "Gamma"})
    list.elements.push_back(static_cast<std::uint16_t>(l.store.AddText(5, t)));
  MakeTable(l, list, {}, true);
  // Spaces are ignored on both sides: the stored text is "beta " and the typed one has a blank at
  // each end.
  EXPECT_EQ(l.criteria.CriterionValue(1, kColumn, " BETA "), 2);
  EXPECT_EQ(l.criteria.CriterionValue(4, kColumn, "c"), 3);
  EXPECT_EQ(l.criteria.CriterionValue(0, kColumn, "c"), 2);
}

TEST(SelectRows, MinusSignSwapsAnEvenOperator) {
  Layer l;
  // As texts these negative numbers ascend while their values fall: -1, -3, -5 get codes 1, 2, 3.
  // "At most -3" therefore means code 2 or higher. Rows 1 and 4 share code 3 and keep their row
  // order behind row 3.
  MakeTable(l, CodedColumn(l.store, {"   -1", "   -3", "   -5"}), {3, 1, 2, 3});
  // Operator 0 becomes 6: codes from that of "-3" up, ascending.
  EXPECT_EQ(Passing(l, 0, "-3"), (std::vector<int>{3, 1, 4}));
  EXPECT_EQ(l.list.LastCriterionOperator(), 6);
  EXPECT_EQ(l.list.LastCriterionColumn(), kColumn);
  // Odd operators keep their meaning.
  EXPECT_EQ(Passing(l, 1, "-3"), (std::vector<int>{3}));
  EXPECT_EQ(l.list.LastCriterionOperator(), 1);
}

TEST(SelectRows, PickedValueTakesItsCodeAndKeepsOperator7) {
  Layer l;
  MakeTable(l, CodedColumn(l.store, {"a-1", "b-2", "c-3"}), {2, 1, 2, 3});
  // The leading byte 255 marks a picked value and the next byte is its code. The literal is split
  // because a hex escape swallows every hex digit that follows, so the b of "b-2" would become
  // part of the number.
  const CountedString picked = CountedString("\xFF\x02") + "b-2";
  EXPECT_EQ(l.criteria.CriterionValue(7, kColumn, picked), 2);
  EXPECT_EQ(Passing(l, 7, picked), (std::vector<int>{1, 3}));
  EXPECT_EQ(l.list.LastCriterionOperator(), 7);
  // A lone 255 is no pick: it is searched as a text (above every code here).
  EXPECT_EQ(l.criteria.CriterionValue(7, kColumn, "\xFF"), 4);
}

TEST(SelectRows, LaterPassesNarrowAndAnEmptyListIsLeftAlone) {
  Layer l;
  MakeTable(l, CodedColumn(l.store, kSix), {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(Passing(l, 6, "A3"), (std::vector<int>{3, 4, 5, 6}));
  // "A6" has code 5, so rows 3, 4 and 5 stay of the four left by the first pass.
  l.criteria.SelectRows((0 << 5) | kColumn, 2, "A6");  // code <= 5, descending inside the groups
  l.list.ListToRows();
  EXPECT_EQ(l.list.RowsCount(), 3);
  // Value 0 lies below every code, so this empties the list; its operator is still recorded
  // because the list held rows when it began.
  EXPECT_EQ(Passing(l, 0, "A0"), std::vector<int>{});
  EXPECT_EQ(l.list.LastCriterionOperator(), 0);
  l.criteria.SelectRows((2 << 5) | kColumn, 2, "A7");
  EXPECT_EQ(l.list.ListCount(), 0);
  EXPECT_EQ(l.list.LastCriterionOperator(), 0);  // not recorded on an empty list
}

struct SearchCase {
  const char* text;
  int found;
  int insertion;
};

class SearchCodesTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(SearchCodesTest, FindsOrGivesTheInsertionPosition) {
  Layer l;
  MakeTable(l, CodedColumn(l.store, {"B", "D", "F", "H", "J"}), {});
  // A hit returns the code. A miss returns 0 and leaves the place of the next higher text in
  // InsertionPosition: "C" falls between codes 1 and 2 and gives 2. A text below the first code
  // gives 0, not 1, which is how CriterionValue arrives at 0 there.
  EXPECT_EQ(l.criteria.SearchCodes(GetParam().text, 1, 5, kColumn, 0), GetParam().found);
  if (GetParam().found == 0) {
    EXPECT_EQ(l.criteria.InsertionPosition(), GetParam().insertion);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SearchCodesTest,
                         ::testing::Values(SearchCase{"B", 1, 0}, SearchCase{"d", 2, 0},
                                           SearchCase{"J", 5, 0}, SearchCase{"F", 3, 0},
                                           SearchCase{"A", 0, 0}, SearchCase{"C", 0, 2},
                                           SearchCase{"E", 0, 3}, SearchCase{"G", 0, 4},
                                           SearchCase{"I", 0, 5}, SearchCase{"K", 0, 6},
                                           SearchCase{"", 0, 0}),
                         [](const auto& p) { return test_names::CaseName(p.index, p.param.text); });

TEST(SearchCodes, EmptyRangeAndCodeZero) {
  Layer l;
  MakeTable(l, CodedColumn(l.store, {"B"}), {});
  // With the upper bound below the lower one nothing is compared, so "B" is not found although it
  // is code 1.
  EXPECT_EQ(l.criteria.SearchCodes("B", 1, 0, kColumn, 0), 0);
  EXPECT_EQ(l.criteria.InsertionPosition(), 0);
  // Code 0 has no text of its own and must never compare as equal.
  EXPECT_EQ(l.criteria.CompareCodeText(0, kColumn, "B"), 1);
  EXPECT_EQ(l.criteria.CompareCodeText(1, kColumn, "b"), 0);
}

TEST(RowFails, EveryOperatorAgainstValue3) {
  Layer l;
  MakeTable(l, CodedColumn(l.store, kSix), {2, 3, 4, 0});
  // For rows with codes 2, 3, 4: true when the row fails.
  const std::array<std::array<bool, 3>, 8> fails = {{{false, false, true},
                                                     {true, false, true},
                                                     {false, false, true},
                                                     {false, true, false},
                                                     {true, false, false},
                                                     {false, true, false},
                                                     {true, false, false},
                                                     {true, false, true}}};
  for (int op = 0; op <= 7; ++op) {
    for (int row = 1; row <= 3; ++row) {
      // The second index is the row, not the code: row 1 holds code 2, one below the criterion
      // value 3.
      EXPECT_EQ(l.criteria.RowFails(row, kColumn, op, 3),
                fails[static_cast<std::size_t>(op)][static_cast<std::size_t>(row) - 1])
          << "operator " << op << " row " << row;
    }
    EXPECT_TRUE(l.criteria.RowFails(4, kColumn, op, 3)) << "no value fails every criterion";
  }
}

}  // namespace
}  // namespace orvelt::testing

namespace orvelt::testing {
namespace {

// Counts and codes above 32767 are ordinary unsigned numbers.
TEST(SearchCodes, LargeColumnsFindEveryCode) {
  Layer l;
  FakeColumn column;
  char text[16];
  for (int i = 1; i <= 40000; ++i) {
    // Zero padding keeps text order equal to code order, which the search relies on; without it
    // "K10" would sort before "K2".
    std::snprintf(text, sizeof text, "K%06d", i);
    column.elements.push_back(static_cast<std::uint16_t>(l.store.AddText(9, text)));
  }
  MakeTable(l, std::move(column), {39999, 2, 40000});
  EXPECT_EQ(l.table.ColumnCodeCount(kColumn), 40000);  // 60000 bytes of 12-bit codes
  EXPECT_EQ(l.criteria.SearchCodes("K039999", 1, 40000, kColumn, 0), 39999);
  EXPECT_EQ(l.criteria.SearchCodes("K000001", 1, 40000, kColumn, 0), 1);
  EXPECT_EQ(l.criteria.CriterionValue(4, kColumn, "K040001"), 40001);  // above every code, no wrap
  EXPECT_EQ(l.criteria.CriterionValue(1, kColumn, "K040000"), 40000);
  EXPECT_FALSE(l.criteria.RowFails(3, kColumn, 1, 40000));
}

TEST(SelectRows, APickBeyondThe255thValueTravelsBesideItsText) {
  Layer l;
  FakeColumn column;
  char text[16];
  for (int i = 1; i <= 300; ++i) {
    std::snprintf(text, sizeof text, "V%03d", i);
    column.elements.push_back(static_cast<std::uint16_t>(l.store.AddText(9, text)));
  }
  MakeTable(l, std::move(column), {44, 300, 1});
  // 300 is 0x12C, so its low byte is 0x2C, or 44. Without the extra argument the pick is therefore
  // taken as code 44.
  const CountedString picked = CountedString("\xFF\x2C") + "V300";  // one byte holds 300 AND 255
  EXPECT_EQ(l.criteria.CriterionValue(7, kColumn, picked), 44);
  EXPECT_EQ(l.criteria.CriterionValue(7, kColumn, picked, 300), 300);
  // Row 1 holds code 44 as a decoy: had only the byte in the text been used, row 1 would be
  // selected instead of row 2.
  l.criteria.SelectRows(7 << 5 | kColumn, 1, picked, 300);
  l.list.ListToRows();
  ASSERT_EQ(l.list.RowsCount(), 1);
  EXPECT_EQ(l.list.RowAt(1), 2);
}

}  // namespace
}  // namespace orvelt::testing
