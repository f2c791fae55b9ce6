/*
 * Drives the grid cursor over a result table, by line, by page, by column page and by jump, and
 * checks the view, the cursor line and the beeps after it. Each test builds its own rig with the
 * table window open on a headless platform, makes the move, then reads the windows or the screen.
 * The view is a pair of zero-based result rows held by the windows, while the line inside it
 * belongs to the test and is changed through a reference. The result row under the cursor is
 * therefore the view's first row plus the line. A move that cannot be made beeps once.
 */
#include "tables/grid_cursor.h"

#include <gtest/gtest.h>

#include "core/fatal.h"
#include "dbengine/block_table.h"
#include "platform/headless/headless_platform.h"
#include "ui/ui.h"

namespace orvelt {
namespace {

// Answers each text request with an empty string, so the rig needs no database texts.
class NoTexts : public TextSource {
 public:
  CountedString GetText(int, int) override { return {}; }
};

// A user interface with the table window open over `rows` result rows.
struct GridRig {
  explicit GridRig(int rows, int first = 0, int last = -1) : rowCount(rows) {
    ui.mouse.MouseInit();
    ui.screen.DetectVideo();
    ui.screen.StartVideo();
    blocks.Start();
    ui.screen.AllocateScreenStack(blocks);
    ui.windows.InitWindows();
    ui.keyboard.Start();
    ui.windows.OpenListWindow(kGridSlot, 0, 1, 0, true);
    ui.state.tableRowCount = static_cast<std::uint16_t>(rows);
    ui.windows.SizeTableWindow(rows);
    // A negative last row asks for the default view: 5 rows give 0 to 4, while 40 rows stop at the
    // window's last row.
    if (last < 0) last = rows < kTableRows ? rows - 1 : kTableRows - 1;
    ui.windows.SetView(first, last);
  }
  int Beeps() const { return platform.BeepCount(); }
  std::uint8_t Char(int column, int row) const { return ui.screen.CharAt(column, row); }

  // Members are built in this order and later ones take references to earlier ones, so the
  // platform must stay first and the cursor after the user interface.
  HeadlessPlatform platform{HeadlessOptions{}};
  Fatal fatal{platform};
  UserSettings settings;
  NoTexts texts;
  BlockTable blocks{platform, fatal};
  Ui ui{platform, fatal, settings, texts};
  GridCursor cursor{ui};
  int rowCount;
};

// One page move: the view before it, the direction, and the view expected after it.
struct PageCase {
  const char* name;
  int rows, first, last;
  bool down;
  bool moved;
  int newFirst, newLast;
};

class PageMoves : public ::testing::TestWithParam<PageCase> {};

// The line starts at 5 so that a reset to 0 after a move differs from the untouched line of a
// refused one.
TEST_P(PageMoves, MoveTheViewByAWindowLessOneRow) {
  const PageCase& c = GetParam();
  GridRig rig(c.rows, c.first, c.last);
  int line = 5;
  const bool moved = c.down ? rig.cursor.PageDown(line, c.rows) : rig.cursor.PageUp(line);
  EXPECT_EQ(moved, c.moved);
  EXPECT_EQ(rig.ui.windows.ViewFirst(), c.newFirst);
  EXPECT_EQ(rig.ui.windows.ViewLast(), c.newLast);
  EXPECT_EQ(rig.Beeps(), c.moved ? 0 : 1);
  EXPECT_EQ(line, c.moved ? 0 : 5);
}

// Pages overlap by one row: 0 to 15 becomes 15 to 30. The next page down would end at 45, so it is
// held at row 39 and shows ten rows.
INSTANTIATE_TEST_SUITE_P(
    Grid, PageMoves,
    ::testing::Values(PageCase{"DownFromTop", 40, 0, 15, true, true, 15, 30},
                      PageCase{"DownToShortLastView", 40, 15, 30, true, true, 30, 39},
                      PageCase{"DownAtEndBeeps", 40, 30, 39, true, false, 30, 39},
                      PageCase{"UpToTop", 40, 15, 30, false, true, 0, 15},
                      PageCase{"UpByFifteen", 40, 16, 31, false, true, 1, 16},
                      PageCase{"UpAtTopBeeps", 40, 0, 15, false, false, 0, 15},
                      PageCase{"FiveRowsDownBeeps", 5, 0, 4, true, false, 0, 4}),
    [](const auto& param) { return std::string(param.param.name); });

// The last view, 30 to 39, fills fewer lines than the one before. Nothing redraws the grid here,
// so the blank can come only from PageDown itself.
TEST(GridCursor, PageDownToTheLastViewClearsTheWindow) {
  GridRig rig(40, 15, 30);
  rig.ui.screen.WriteAt(10, 20, "stale");
  int line = 3;
  ASSERT_TRUE(rig.cursor.PageDown(line, 40));
  EXPECT_EQ(rig.Char(10, 20), ' ');
}

// LineDown returns whether the view scrolled, not whether the cursor moved. In both halves the
// line stays at 15, and only the result, the beep and the view tell them apart.
TEST(GridCursor, LineDownOnTheLastRowBeepsAndWithRowsBelowScrolls) {
  GridRig end(40, 24, 39);
  int line = 15;
  EXPECT_FALSE(end.cursor.LineDown(line, 40));
  EXPECT_EQ(end.Beeps(), 1);
  EXPECT_EQ(line, 15);

  GridRig middle(40, 0, 15);
  line = 15;
  EXPECT_TRUE(middle.cursor.LineDown(line, 40));
  EXPECT_EQ(middle.Beeps(), 0);
  EXPECT_EQ(line, 15);
  EXPECT_EQ(middle.ui.windows.ViewFirst(), 1);
  EXPECT_EQ(middle.ui.windows.ViewLast(), 16);
}

TEST(GridCursor, FiveRowsStopTheCursorOnTheFifth) {
  GridRig rig(5);
  int line = 0;
  // Moving the cursor inside the view also returns false, here without a beep, as the line goes
  // from 0 to 4.
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(rig.cursor.LineDown(line, 5));
  EXPECT_EQ(line, 4);
  EXPECT_EQ(rig.Beeps(), 0);
  EXPECT_FALSE(rig.cursor.LineDown(line, 5));
  EXPECT_EQ(line, 4);
  EXPECT_EQ(rig.Beeps(), 1);
}

TEST(GridCursor, LineUpScrollsAtTheTopLineAndKeepsAShortLastView) {
  GridRig full(40, 1, 16);
  int line = 0;
  EXPECT_TRUE(full.cursor.LineUp(line));
  EXPECT_EQ(full.ui.windows.ViewFirst(), 0);
  EXPECT_EQ(full.ui.windows.ViewLast(), 15);

  // A view shorter than the window at the end keeps its last row.
  GridRig shortView(40, 30, 39);
  line = 0;
  EXPECT_TRUE(shortView.cursor.LineUp(line));
  EXPECT_EQ(shortView.ui.windows.ViewFirst(), 29);
  EXPECT_EQ(shortView.ui.windows.ViewLast(), 39);

  GridRig top(40, 0, 15);
  line = 0;
  EXPECT_FALSE(top.cursor.LineUp(line));
  EXPECT_EQ(top.Beeps(), 1);
}

TEST(GridCursor, LineMovesEraseTheOldRowMark) {
  GridRig rig(10);
  int line = 2;
  // The mark is drawn first so that LineDown has something to erase on the line it leaves.
  rig.cursor.DrawRowMark(line, kRowMarkChar);
  EXPECT_EQ(rig.Char(kRowMarkColumn, kGridFirstLine + 2), kRowMarkChar);
  rig.cursor.LineDown(line, 10);
  EXPECT_EQ(rig.Char(kRowMarkColumn, kGridFirstLine + 2), ' ');
  EXPECT_EQ(line, 3);
}

// Column pages count from 1; the last two fields are the marks expected for further pages on
// either side.
struct ColumnCase {
  const char* name;
  int pages, page;
  bool right;
  bool moved;
  int newPage;
  bool moreLeft, moreRight;
};

class ColumnMoves : public ::testing::TestWithParam<ColumnCase> {};

// With several pages a turn past either end wraps, so from page 3 of 3 right leads to page 1. With
// one page there is nowhere to go, and the move beeps.
TEST_P(ColumnMoves, TurnPagesAndWrapAtTheEnds) {
  const ColumnCase& c = GetParam();
  GridRig rig(20);
  rig.cursor.ResetColumnPaging(c.pages);
  int page = c.page;
  const bool moved = c.right ? rig.cursor.ColumnPageRight(page, c.pages, 20)
                             : rig.cursor.ColumnPageLeft(page, c.pages, 20);
  EXPECT_EQ(moved, c.moved);
  EXPECT_EQ(page, c.newPage);
  const WindowRecord& w = rig.ui.windows.Window(kGridSlot);
  EXPECT_EQ(w.moreLeft, c.moreLeft);
  EXPECT_EQ(w.moreRight, c.moreRight);
  EXPECT_EQ(rig.Beeps(), c.moved ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(
    Grid, ColumnMoves,
    ::testing::Values(ColumnCase{"RightFromLastToFirst", 3, 3, true, true, 1, false, true},
                      ColumnCase{"LeftFromFirstToLast", 3, 1, false, true, 3, true, false},
                      ColumnCase{"RightInTheMiddle", 3, 1, true, true, 2, true, true},
                      ColumnCase{"LeftInTheMiddle", 3, 3, false, true, 2, true, true},
                      ColumnCase{"OnePageRightBeeps", 1, 1, true, false, 1, false, false},
                      ColumnCase{"OnePageLeftBeeps", 1, 1, false, false, 1, false, false}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(GridCursor, ResetColumnPagingShowsTheRightMarkOnlyWithMorePages) {
  GridRig rig(20);
  // This must be a reference: the flags are read again after each reset, and a copy would keep the
  // old values.
  WindowRecord& w = rig.ui.windows.Window(kGridSlot);
  // Set beforehand so that the checks below show the reset clearing them.
  w.moreLeft = w.moreAbove = w.moreBelow = true;
  rig.cursor.ResetColumnPaging(2);
  EXPECT_FALSE(w.moreLeft);
  EXPECT_FALSE(w.moreAbove);
  EXPECT_FALSE(w.moreBelow);
  EXPECT_TRUE(w.moreRight);
  rig.cursor.ResetColumnPaging(1);
  EXPECT_FALSE(w.moreRight);
}

// JumpTo takes a result number counted from 1, while view and line count from 0. Result 25 is thus
// row 24, and first plus line plus 1 must give 25 however the view is placed.
TEST(GridCursor, JumpToEndAndHomeAndToAResult) {
  GridRig rig(40);
  int line = 4;
  EXPECT_TRUE(rig.cursor.JumpTo(line, 40, 40));
  EXPECT_LE(rig.ui.windows.ViewFirst(), 39);
  EXPECT_EQ(rig.ui.windows.ViewLast(), 39);
  EXPECT_EQ(rig.ui.windows.ViewFirst() + line + 1, 40);

  EXPECT_TRUE(rig.cursor.JumpTo(line, 40, 1));
  EXPECT_EQ(rig.ui.windows.ViewFirst(), 0);
  EXPECT_EQ(line, 0);

  EXPECT_TRUE(rig.cursor.JumpTo(line, 40, 25));
  EXPECT_EQ(rig.ui.windows.ViewFirst() + line + 1, 25);
  // Already there: nothing moves, a beep.
  const int beeps = rig.Beeps();
  EXPECT_FALSE(rig.cursor.JumpTo(line, 40, 25));
  EXPECT_EQ(rig.Beeps(), beeps + 1);
  // Beyond the count: held at the last result.
  EXPECT_TRUE(rig.cursor.JumpTo(line, 40, 500));
  EXPECT_EQ(rig.ui.windows.ViewFirst() + line + 1, 40);
}

}  // namespace
}  // namespace orvelt
