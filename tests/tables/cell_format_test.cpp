/*
 * Checks the text the cell layer produces: footnote lines and marks, part numbers, padded grid
 * cells, headings and labels. A test fills table 1 of a fake store, usually through Code, which
 * hands out the codes that rows and entries then refer to. Start selects the table and builds its
 * footnotes, and the test reads the results through l.cells. Footnote marks need one more step in
 * between, as CollectRowFootnotes gathers them from a row before they are read. The expected
 * strings hold raw control bytes, which mostly take no cell on the screen, so byte length and
 * visible width differ.
 */
#include "tables/cell_format.h"

#include <gtest/gtest.h>

#include "fake_store.h"

namespace orvelt::testing {
namespace {

// Table 1: columns 1..9; column 1 and 3 coded, column 2 a number column,
// column 9 the footnote references. Footnote texts come from heading line 0.
struct CellLayer : Layer {
  // The column list gets one element more than asked for because columns count from 1 and element
  // 0 stays unused. Column 2's codes follow its list: 1 gives 1, 2 gives 12.5 and 3 gives .5.
  explicit CellLayer(const std::vector<std::string>& notes = {}, int columns = 9) {
    FakeTable& t = store.Table(1);
    t.columns.assign(static_cast<std::size_t>(columns) + 1, FakeColumn{});
    t.columns[2] = NumberColumn({"1", "12.5", ".5"});
    t.footnotes = static_cast<std::uint8_t>(notes.size());
    for (const auto& n : notes)
      t.headings[0].push_back(static_cast<std::uint16_t>(store.AddText(10, n)));
  }
  // Adds a code to column's code table for text; gives the code.
  int Code(int column, const std::string& text) {
    FakeColumn& c = store.Table(1).columns[static_cast<std::size_t>(column)];
    c.elements.push_back(static_cast<std::uint16_t>(store.AddText(9, text)));
    // The size after the push is the new code, so codes start at 1 and 0 is left to mean an empty
    // cell.
    return static_cast<int>(c.elements.size());
  }
  // Comes after the table is filled. Link codes, footnote columns and screen settings are set
  // after it, in the tests that need them.
  void Start() {
    table.SelectTable(1);
    cells.BuildFootnotes();
  }
};

// The table has a footnote, but no row was collected, so nothing is marked as used and neither
// line lists it.
TEST(FootnoteLines, NoneUsedGivesTwoEmptyLines) {
  CellLayer l({"first note"});
  l.Start();
  auto [line1, line2] = l.cells.FootnoteLines();
  EXPECT_EQ(line1, "");
  EXPECT_EQ(line2, "");
}

TEST(FootnoteLines, OneUsedFootnoteEndsLineOneWithAFullStop) {
  CellLayer l({"first note", "second"});
  // A footnote reference is a pair of bytes, the column number and then the letter of the note, so
  // this one puts note a on column 5. The literal is split because a hex escape would swallow the
  // letter: \x05a is the single byte 0x5A.
  l.store.Table(1).rows = {Row({{9, l.Code(9,
                                           "\x05"
                                           "a")}})};
  l.Start();
  l.cells.CollectRowFootnotes(1);
  auto [line1, line2] = l.cells.FootnoteLines();
  EXPECT_EQ(line1,
            " \x05"
            "a\x02=first note.");
  EXPECT_EQ(line2, "");
  EXPECT_EQ(l.cells.FootnoteMarks(5), "a");
}

TEST(FootnoteLines, SecondLineTakesWhatTheFirstCannot) {
  const std::string longText(60, 'x');  // cut to 50 bytes with its prefix: 48 visible
  CellLayer l({longText, longText, longText});
  l.store.Table(1).rows = {Row({{9, l.Code(9,
                                           "\x05"
                                           "a\x05"
                                           "b\x05"
                                           "c")}})};
  l.Start();
  l.cells.CollectRowFootnotes(1);
  auto [line1, line2] = l.cells.FootnoteLines();
  // The prefix is 4 bytes and 46 x's bring it to 50. Two of the prefix bytes are colour codes,
  // which leaves 48 visible cells.
  const std::string note1 = std::string(
                                "\x05"
                                "a\x02=") +
                            std::string(46, 'x');
  const std::string note2 = std::string(
                                "\x05"
                                "b\x02=") +
                            std::string(46, 'x');
  // The semicolon shows that the list goes on. The full stop closes line two although note c was
  // left out.
  EXPECT_EQ(line1, " " + note1 + ";");
  EXPECT_EQ(line2, " " + note2 + ".");  // the third fits neither line
}

TEST(CollectRowFootnotes, FourLettersAtMostAndBadPairsIgnored) {
  CellLayer l({"n1", "n2", "n3", "n4", "n5", "n6"});
  // Five good pairs for column 5 come first, then three bad ones. The second string is given its
  // length of 2 because it starts with a zero byte, which would otherwise end it at once.
  const std::string refs = std::string(
                               "\x05"
                               "a\x05"
                               "B\x05"
                               "c\x05"
                               "d\x05"
                               "e") +
                           std::string(
                               "\x00"
                               "f",
                               2) +
                           "\x20"
                           "f"
                           "\x04"
                           "{";
  l.store.Table(1).rows = {Row({{9, l.Code(9, refs)}})};
  l.Start();
  l.cells.CollectRowFootnotes(1);
  // The fifth pair, e, gets no mark because a column holds four letters. B keeps its capital in
  // the mark but still means note 2.
  EXPECT_EQ(l.cells.FootnoteMarks(5), "aBcd");
  // Note 5 counts as used even though its letter found no room among the marks.
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(l.cells.FootnoteUsed(i)) << i;
  EXPECT_FALSE(l.cells.FootnoteUsed(6));    // its pairs name column 0 and column 32
  EXPECT_EQ(l.cells.FootnoteMarks(4), "");  // "{" is beyond the 31st letter
}

TEST(CollectRowFootnotes, OnlyFootnoteColumnsCollect) {
  CellLayer l({"n1", "n2"});
  l.store.Table(1).rows = {Row({{9, l.Code(9,
                                           "\x05"
                                           "a\x06"
                                           "b")}})};
  l.Start();
  // 0 and 255 are no columns of this table and must not upset the choice of column 6. Once a
  // column is chosen, the pair for column 5 is passed over, so note 1 is not marked as used
  // either.
  l.cells.SetFootnoteColumn(0);
  l.cells.SetFootnoteColumn(6);
  l.cells.SetFootnoteColumn(255);
  l.cells.CollectRowFootnotes(1);
  EXPECT_EQ(l.cells.FootnoteMarks(5), "");
  EXPECT_EQ(l.cells.FootnoteMarks(6), "b");
  EXPECT_FALSE(l.cells.FootnoteUsed(1));
  EXPECT_TRUE(l.cells.FootnoteUsed(2));
}

TEST(CollectRowFootnotes, LinkCodesAddTheRequiredFootnotes) {
  CellLayer l({"n1"});
  l.store.Table(1).rows = {Row({})};
  l.Start();
  // The two required notes follow the table's own. With one note of its own they become notes 2
  // and 3, lettered b and c.
  EXPECT_EQ(l.cells.FootnoteText(2),
            "\x05"
            "b\x02=2 required");
  EXPECT_EQ(l.cells.FootnoteText(3),
            "\x05"
            "c\x02=3 required");
  // The row has no references at all, so the mark on column 3 comes from the link code alone: 1
  // own note + 3 - 1 = note 3, letter c.
  l.table.SetLinkCode(3);
  l.cells.CollectRowFootnotes(1);
  EXPECT_EQ(l.cells.FootnoteMarks(3), "c");
  auto [line1, line2] = l.cells.FootnoteLines();
  EXPECT_EQ(line1,
            " \x05"
            "c\x02=3 required.");
}

TEST(FootnoteMark, PrefixDependsOnTheScreen) {
  CellLayer l({"n1"});
  l.store.Table(1).rows = {Row({{9, l.Code(9,
                                           "\x05"
                                           "a")}})};
  l.Start();
  l.cells.CollectRowFootnotes(1);
  // Monochrome puts the space before the colour byte, colour displays put it after. Scheme 1
  // appears twice because there the attribute decides: 0x1E gives \x05 and 0x17 gives \x03.
  struct Case {
    bool mono;
    int scheme;
    std::uint8_t attr;
    const char* mark;
  };
  for (const Case& c : {Case{true, 4, 0x07,
                             " \x03"
                             "a"},
                        Case{false, 2, 0x17, "\x05 a"}, Case{false, 3, 0x17, "\x05 a"},
                        Case{false, 1, 0x1E, "\x05 a"}, Case{false, 1, 0x17, "\x03 a"},
                        Case{false, 4, 0x1E, "\x03 a"}}) {
    // The screen changes between calls without collecting again, so the prefix has to be worked
    // out on each call.
    l.screen.mono = c.mono;
    l.screen.scheme = c.scheme;
    l.screen.attr = c.attr;
    EXPECT_EQ(l.cells.FootnoteMark(5), c.mark);
  }
  EXPECT_EQ(l.cells.FootnoteMark(6), "");
}

TEST(FootnoteMark, PartNumberColumnMarksTheLinkFootnoteUsed) {
  CellLayer l({"n1", "n2"});
  l.Start();
  l.table.SetLinkCode(2);
  // Called for its side effect: asking for the part number column's mark is enough to mark the
  // link footnote as used, with no row collected. Two own notes and link code 2 give 2 + 2 - 1 =
  // note 3.
  l.cells.FootnoteMark(3);
  EXPECT_TRUE(l.cells.FootnoteUsed(3));
  EXPECT_FALSE(l.cells.FootnoteUsed(4));
}

TEST(RowFieldText, APartThatWouldReach128IsLeftOut) {
  CellLayer l;
  const int c1 = l.Code(1, std::string(100, 'P'));
  const int c3 = l.Code(3, std::string(24, 'S'));
  // One byte shorter than c3, which puts the two rows on either side of the limit: 100 + 4 + 23 =
  // 127 is kept whole. A part that does not fit is dropped entirely, not cut.
  const int c3b = l.Code(3, std::string(23, 'S'));
  l.store.Table(1).rows = {Row({{1, c1}, {2, 2}, {3, c3}}), Row({{1, c1}, {2, 2}, {3, c3b}})};
  l.Start();
  EXPECT_EQ(l.cells.RowFieldText(1, 3, 9), std::string(100, 'P') + "12.5");  // 104 + 24 reaches 128
  EXPECT_EQ(l.cells.RowFieldText(2, 3, 9).size(), 127u);
}

TEST(RowFieldText, PartsOfThePartNumberAreTrimmed) {
  CellLayer l;
  l.store.Table(1).rows = {
      Row({{1, l.Code(1, " LM ")}, {2, 3}, {3, l.Code(3, " AN ")}, {4, l.Code(4, " x ")}})};
  l.Start();
  // Columns 1 to 3 are trimmed one by one before they are joined, so no blanks remain inside the
  // number.
  EXPECT_EQ(l.cells.RowFieldText(1, 3, 9), "LM.5AN");
  EXPECT_EQ(l.cells.RowFieldText(1, 4, 9), " x ");  // columns from 4 are left as they are
  EXPECT_EQ(l.cells.CellText(1, 4), "x");
  EXPECT_EQ(l.cells.CellText(1, 3), "LM.5AN");
  // Read on its own, the number gets a leading zero. Inside the part number the same code gives
  // .5.
  EXPECT_EQ(l.cells.CellText(1, 2), "0.5");
}

TEST(CodeText, EachKindOfColumn) {
  CellLayer l({}, 6);
  FakeTable& t = l.store.Table(1);
  t.columns[4] = NumberColumn({".25", "3"});
  t.columns[5].kind = FakeColumn::Kind::kTextList;
  t.columns[5].elements = {static_cast<std::uint16_t>(l.store.AddText(5, "Listed  "))};
  t.display = {1, 0x45};
  l.Code(6, "Coded   " + std::string(90, 'z'));
  l.Start();
  EXPECT_EQ(l.cells.CodeText(1, 4), "0.25");
  EXPECT_EQ(l.cells.CodeText(1, 5), "Listed");
  // The list has one element, so code 2 is above it. CodeText answers with a filler here, while
  // CellText ends the program for the same kind of code.
  EXPECT_EQ(l.cells.CodeText(2, 5), "=====");
  // Of the 98 bytes stored, 80 are kept: 8 for the word and its blanks, then 72 z's. Blanks inside
  // the text stay.
  EXPECT_EQ(l.cells.CodeText(1, 6), "Coded   " + std::string(72, 'z'));
  EXPECT_EQ(l.cells.CodeText(0, 6), "");
}

TEST(RowFieldText, TextListCodeAboveTheListEnds392) {
  CellLayer l({}, 5);
  FakeTable& t = l.store.Table(1);
  t.columns[5].kind = FakeColumn::Kind::kTextList;
  t.columns[5].elements = {1};
  t.display = {1, 0x45};
  t.rows = {Row({{5, 2}})};
  l.Start();
  EXPECT_NE(l.EndMessage([&] { l.cells.CellText(1, 5); }).find("ERROR      392"),
            std::string::npos);
}

TEST(GridCell, PadsToTheColumnWidth) {
  CellLayer l;
  FakeTable& t = l.store.Table(1);
  // The first element counts the columns listed after it.
  t.display = {3, 5, 6, 7};
  t.format[3] = 8;
  t.format[5] = 4;
  t.format[6] = 4;
  t.format[7] = 0x80 | 3;
  t.columns[7] = NumberColumn({"2", "1.250"});
  t.rows = {Row({{1, l.Code(1, "AB")},
                 {3, l.Code(3, "12")},
                 {5, l.Code(5, "DIP")},
                 {6, l.Code(6, "Si")},
                 {7, 1}}),
            Row({{7, 2}})};
  l.Start();
  // An assertion, since the expected strings below are laid out for exactly this width: format 8
  // plus 2.
  ASSERT_EQ(l.table.ColumnWidth(3), 10);
  EXPECT_EQ(l.cells.GridCell(1, 3), "AB12      ");
  // The cross-reference grid moves the part number one cell to the right and takes that cell from
  // the fill, so the width stays 10. The setting lasts until it is switched off again.
  l.cells.SetCrossRefGrid(true);
  EXPECT_EQ(l.cells.GridCell(1, 3), " AB12     ");
  l.cells.SetCrossRefGrid(false);
  ASSERT_EQ(l.table.ColumnWidth(5), 9);             // "Package" is 7 wide
  EXPECT_EQ(l.cells.GridCell(1, 5), "  DIP    ");   // pad (9 - 4) div 2
  EXPECT_EQ(l.cells.GridCell(1, 6), " Si       ");  // one space, whatever the pad
  // Both values come out with two decimals, so 2 gains zeros and 1.250 loses one, and the points
  // line up.
  EXPECT_EQ(l.cells.GridCell(1, 7), "   2.00 ");
  EXPECT_EQ(l.cells.GridCell(2, 7), "   1.25 ");
  EXPECT_EQ(l.cells.GridCell(2, 5), std::string(9, ' '));  // code 0: only the fill
}

TEST(GridCell, MonochromeFillAfterAMarkOnLightGrey) {
  CellLayer l({"n1"});
  FakeTable& t = l.store.Table(1);
  t.display = {1, 5};
  t.format[5] = 6;
  t.rows = {Row({{5, l.Code(5, "DIP")},
                 {9, l.Code(9,
                            "\x05"
                            "a")}})};
  l.Start();
  l.screen.mono = true;
  l.screen.attr = 0x70;
  l.cells.CollectRowFootnotes(1);
  const std::string cell = l.cells.GridCell(1, 5);
  // width 9, pad 1: " DIP" + " \x03a" takes 6 cells; three fill bytes.
  EXPECT_EQ(cell,
            " DIP \x03"
            "a\x02\x02\x02");
  // Only the attribute changes and the marks need not be collected again. On 0x07 the three fill
  // cells are plain spaces.
  l.screen.attr = 0x07;
  EXPECT_EQ(l.cells.GridCell(1, 5),
            " DIP \x03"
            "a   ");
}

TEST(Headings, PartNumberHeadingCentresOrveltAboveDevice) {
  CellLayer l;
  // Gives a width of 10 + 2 = 12, so the six letters of either word stand between three spaces on
  // each side.
  l.store.Table(1).format[3] = 10;
  l.Start();
  EXPECT_EQ(l.cells.ColumnHeading(2, 3), "   Orvelt   ");
  EXPECT_EQ(l.cells.ColumnHeading(3, 3), "   Device   ");
  EXPECT_EQ(l.cells.ColumnHeading(1, 3), "Device");
  EXPECT_EQ(l.cells.IndustryHeading(2), " Industry   ");
  EXPECT_EQ(l.cells.IndustryHeading(3), " Number     ");
  // The leading colour byte takes no cell: 2 letters and 10 spaces fill the 12 cells, in 13 bytes.
  EXPECT_EQ(l.cells.PadToIndustryWidth("\x02"
                                       "ab"),
            "\x02"
            "ab          ");
}

TEST(Headings, FieldLabelLeadsDotsToTheLabelWidth) {
  CellLayer l;
  l.store.Table(1).display = {1, 7};
  l.Start();
  // Price (100+) is the longest label with 12 characters. Dots run to 12 + 2 = 14 and a space
  // follows, so Device gets 8 dots and Price (100+) gets 2.
  ASSERT_EQ(l.table.LabelWidth(), 12);
  EXPECT_EQ(l.cells.FieldLabel(3), "Device........ ");
  EXPECT_EQ(l.cells.FieldLabel(7), "Price (100+).. ");
}

TEST(CrossRefPartNumber, ReadsTheEntrysParts) {
  CellLayer l;
  FakeTable& t = l.store.Table(1);
  const int a = l.Code(1, " XR");
  const int b = l.Code(3, "B ");
  t.rows.resize(1);
  // An entry's codes are indexed by column, with element 0 unused. The second entry has code 0 in
  // columns 2 and 3, and those parts add nothing.
  t.entries = {
      FakeEntry{{0, static_cast<std::uint16_t>(a), 1, static_cast<std::uint16_t>(b)}, 1, 0},
      FakeEntry{{0, static_cast<std::uint16_t>(a), 0, 0}, 1, 0}};
  l.Start();
  EXPECT_EQ(l.cells.CrossRefPartNumber(1), "XR1B");
  EXPECT_EQ(l.cells.CrossRefPartNumber(2), "XR");
}

// Decoded numbers are kept by table and number in a fixed table of slots:
// table 1's entry 6578 and table 2's entry 1 share a slot, and a number too
// long for a slot is decoded each time.
TEST(CrossRefPartNumber, NumbersSharingASlotOrTooLongForOneKeepTheirOwnText) {
  CellLayer l;
  const int a = l.Code(1, "AAA");
  const int b = l.Code(1, "BBB");
  const int longCode = l.Code(1, std::string(30, 'L'));
  l.store.Table(2);  // made first: a later resize would move table 1
  FakeTable& one = l.store.Table(1);
  one.rows.resize(1);
  auto entry = [](int code) {
    return FakeEntry{{0, static_cast<std::uint16_t>(code), 0, 0}, 1, 0};
  };
  one.entries.assign(6578, entry(longCode));
  one.entries[6577] = entry(a);
  // Copying the whole table gives table 2 the same code tables, so code b has a meaning there too.
  // Only the entries are then replaced.
  l.store.Table(2) = one;
  l.store.Table(2).entries = {entry(b)};
  l.Start();
  // The second pass may meet slots filled by the first. A slot that did not check which table and
  // entry it holds would then give BBB where AAA belongs.
  for (int pass = 0; pass < 2; ++pass) {
    l.table.SelectTable(1);
    EXPECT_EQ(l.cells.CrossRefPartNumber(6578), "AAA") << pass;
    EXPECT_EQ(l.cells.CrossRefPartNumber(1), std::string(30, 'L')) << pass;
    l.table.SelectTable(2);
    EXPECT_EQ(l.cells.CrossRefPartNumber(1), "BBB") << pass;
  }
}

// The whole table's part numbers at once, each code's text read once, are
// the ones read row by row: shared codes, empty parts and the 128 limit.
TEST(RowPartNumbers, AreTheNumbersReadRowByRow) {
  CellLayer l;
  const int c1 = l.Code(1, std::string(100, 'P'));
  const int lm = l.Code(1, " LM ");
  const int c3 = l.Code(3, std::string(24, 'S'));
  const int an = l.Code(3, " AN ");
  // Rows 2, 3 and 5 share codes, row 4 has nothing but the number part and row 6 is empty, yet it
  // must still be visited to keep the count at six.
  l.store.Table(1).rows = {Row({{1, c1}, {2, 2}, {3, c3}}), Row({{1, lm}, {2, 3}, {3, an}}),
                           Row({{1, lm}, {3, an}}),         Row({{2, 1}}),
                           Row({{1, c1}, {3, an}}),         Row({})};
  l.Start();
  std::vector<CountedString> numbers;
  // Each number is copied during the pass, so nothing depends on how long the view stays valid.
  // Kind 0 walks the rows, kind 1 the cross-reference entries.
  l.cells.ForEachPartNumber(0, [&](int, std::string_view number) { numbers.emplace_back(number); });
  ASSERT_EQ(numbers.size(), 6u);
  for (int row = 1; row <= 6; ++row) {
    EXPECT_EQ(numbers[static_cast<std::size_t>(row) - 1], l.cells.RowFieldText(row, 3, 9)) << row;
  }
  EXPECT_EQ(numbers[1], "LM.5AN");
  EXPECT_EQ(numbers[0], std::string(100, 'P') + "12.5");
}

// The same for chosen rows and for every cross-reference entry: equal to the
// numbers a layer that read nothing before decodes one at a time.
TEST(RowPartNumbers, ChosenRowsAndEntriesAreTheNumbersReadOneByOne) {
  auto make = [](CellLayer& l) {
    const int c1 = l.Code(1, std::string(100, 'P'));
    const int lm = l.Code(1, " LM ");
    const int c3 = l.Code(3, std::string(24, 'S'));
    const int an = l.Code(3, " AN ");
    auto entry = [](int a, int b, int c) {
      return FakeEntry{{0, static_cast<std::uint16_t>(a), static_cast<std::uint16_t>(b),
                        static_cast<std::uint16_t>(c)},
                       1,
                       0};
    };
    FakeTable& t = l.store.Table(1);
    t.rows = {Row({{1, c1}, {2, 2}, {3, c3}}), Row({{1, lm}, {2, 3}, {3, an}}),
              Row({{1, lm}, {3, an}}), Row({{2, 1}})};
    t.entries = {entry(c1, 2, c3), entry(lm, 3, an), entry(lm, 0, an), entry(0, 1, 0),
                 entry(0, 0, 0)};
    l.Start();
  };
  // Both layers hold the same data. Only batch reads ahead, so single shows what plain decoding
  // gives.
  CellLayer batch, single;
  make(batch);
  make(single);
  // Out of order and with row 2 twice, so reading ahead may rely neither on sorted nor on distinct
  // rows.
  const std::vector<int> rows = {4, 2, 2, 7};  // 7 is past the table's rows
  batch.cells.CacheRowPartNumbers(rows);
  std::vector<CountedString> numbers;
  for (int row : rows) numbers.push_back(batch.cells.RowFieldText(row, 3, 9));
  ASSERT_EQ(numbers.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(numbers[i], single.cells.RowFieldText(rows[i], 3, 9)) << rows[i];
  }
  std::vector<CountedString> entries;
  batch.cells.ForEachPartNumber(
      1, [&](int, std::string_view number) { entries.emplace_back(number); });
  // The last entry has only zero codes and an empty number, but it is counted like the others.
  ASSERT_EQ(entries.size(), 5u);
  for (int e = 1; e <= 5; ++e) {
    EXPECT_EQ(entries[static_cast<std::size_t>(e) - 1], single.cells.CrossRefPartNumber(e)) << e;
  }
  EXPECT_EQ(entries[1], "LM.5AN");
  EXPECT_EQ(entries[0], std::string(100, 'P') + "12.5");

  // A pass over every row and every entry gives the same numbers in order.
  for (const int kind : {0, 1}) {
    const int count = kind == 0 ? 4 : 5;
    std::vector<int> order;
    // The numbers to compare with come from single, so the callback does not disturb the walk
    // under way in batch. The order list proves that each number from 1 to count is visited once,
    // in rising order.
    batch.cells.ForEachPartNumber(kind, [&](int n, std::string_view number) {
      order.push_back(n);
      EXPECT_EQ(number,
                kind == 0 ? single.cells.RowFieldText(n, 3, 9) : single.cells.CrossRefPartNumber(n))
          << kind << " " << n;
    });
    std::vector<int> expected(static_cast<std::size_t>(count));
    for (int n = 1; n <= count; ++n) expected[static_cast<std::size_t>(n) - 1] = n;
    EXPECT_EQ(order, expected) << kind;
  }
}

}  // namespace
}  // namespace orvelt::testing

namespace orvelt::testing {
namespace {

TEST(Headings, PaddingStopsAtTheTextLimit) {
  // Ten columns, because the default of nine would leave out column 10, whose headings are set
  // here.
  CellLayer l({}, 10);
  FakeTable& t = l.store.Table(1);
  t.display = {1, 10};
  t.headings[1] = {0, static_cast<std::uint16_t>(l.store.AddText(10, std::string(255, 'h')))};
  // This heading is already 255 bytes long but only 100 cells wide, so padding by visible width
  // alone would never reach its goal.
  t.headings[2] = {0, static_cast<std::uint16_t>(
                          l.store.AddText(10, std::string(100, 'h') + std::string(155, '\x02')))};
  l.Start();
  EXPECT_EQ(l.table.LabelWidth(), 255);
  EXPECT_EQ(l.cells.FieldLabel(10).size(), 255u);  // label width + 2 is out of reach
  // Width 102 cannot be reached in 255 bytes when 155 of them are colour codes.
  EXPECT_EQ(l.cells.ColumnHeading(2, 10).size(), 255u);
}

}  // namespace
}  // namespace orvelt::testing
