// Scrolling lists: the list loop, scrolling menus and the scroll bar.
#include <gtest/gtest.h>

#include "ui/keys.h"
#include "ui_fixture.h"

namespace orvelt::testing {
namespace {

// Runs lists too long for their window on a fresh interface: Boot takes a script of keys and
// clicks, generated items are shown, and then ListLoop runs until a leaving key or click, or
// NavigateList handles one input. The view, a first and last item number counted from 0, ties the
// checks together: input moves it, the rows show it and the thumb of the scroll bar follows it.
// Some tests skip the input and call SetView before a drawing or scrolling method. Tests with case
// tables boot again for each case, so beeps and view start anew.
class ScrollListsTest : public UiTest {
 protected:
  // 40 items of 10 characters in a text list: window 35..47 x 3..23,
  // items in column 37 on rows 5 to 21.
  void ShowTextList(int items = 40) { ShowList(6, Items(items, 10), kTextList); }
  std::string ItemOnRow(int row) { return Cells(37, row, 3); }
};

// What one run of ListLoop leaves behind. The four byte fields are code page 437 characters read
// from the frame: 0x1E and 0x1F are up and down triangles and 0xF9 is a dot, used on an edge with
// more items beyond it. 0xDA, 0xC0 and 0xC4 are plain corners and lines. View 34..39 of 40
// therefore has a marked top and a plain bottom.
struct LoopCase {
  const char* name;
  const char* keys;
  int viewFirst, viewLast;
  int beeps;
  std::uint8_t topLeft, topFill, bottomLeft, bottomFill;
  std::string firstRow;  // item on row 5
};

// Paging goes by whole pages of 17 rows, so End lands on 34..39, the third page (2 x 17), and not
// on 23..39. A scroll key that cannot move the view beeps once per press: in <End><End><PgDn> the
// first End moves and the other two make the 2 beeps.
TEST_F(ScrollListsTest, FortyItemTextListWithoutAMouse) {
  const LoopCase cases[] = {
      {"as shown", "<Esc>", 0, 16, 0, 0xDA, 0xC4, 0x1F, 0xF9, "I00"},
      {"Down", "<Down><Esc>", 1, 17, 0, 0x1E, 0xF9, 0x1F, 0xF9, "I01"},
      {"End", "<End><Esc>", 34, 39, 0, 0x1E, 0xF9, 0xC0, 0xC4, "I34"},
      {"PgDn", "<PgDn><Esc>", 17, 33, 0, 0x1E, 0xF9, 0x1F, 0xF9, "I17"},
      {"PgDn twice", "<PgDn><PgDn><Esc>", 34, 39, 0, 0x1E, 0xF9, 0xC0, 0xC4, "I34"},
      {"Down then Up", "<Down><Up><Esc>", 0, 16, 0, 0xDA, 0xC4, 0x1F, 0xF9, "I00"},
      {"End then Home", "<End><Home><Esc>", 0, 16, 0, 0xDA, 0xC4, 0x1F, 0xF9, "I00"},
      {"Up at the top beeps", "<Up><Esc>", 0, 16, 1, 0xDA, 0xC4, 0x1F, 0xF9, "I00"},
      {"PgUp at the top beeps", "<PgUp><Esc>", 0, 16, 1, 0xDA, 0xC4, 0x1F, 0xF9, "I00"},
      {"Home at the top beeps", "<Home><Esc>", 0, 16, 1, 0xDA, 0xC4, 0x1F, 0xF9, "I00"},
      {"End at the end beeps", "<End><End><PgDn><Esc>", 34, 39, 2, 0x1E, 0xF9, 0xC0, 0xC4, "I34"},
      {"Enter beeps", "<Enter><Esc>", 0, 16, 1, 0xDA, 0xC4, 0x1F, 0xF9, "I00"},
      {"a letter beeps", "x<Esc>", 0, 16, 1, 0xDA, 0xC4, 0x1F, 0xF9, "I00"},
      {"Left and Right do nothing", "<Left><Right><Esc>", 0, 16, 0, 0xDA, 0xC4, 0x1F, 0xF9, "I00"},
      {"M leaves", "m", 0, 16, 0, 0xDA, 0xC4, 0x1F, 0xF9, "I00"},
  };
  for (const auto& c : cases) {
    Boot(c.keys);
    ShowTextList();
    // The loop ends only on a leaving input, so each script has one as its last key, Esc or M.
    windows().ListLoop(40, "Title", 1);
    EXPECT_EQ(windows().ViewFirst(), c.viewFirst) << c.name;
    EXPECT_EQ(windows().ViewLast(), c.viewLast) << c.name;
    EXPECT_EQ(Beeps(), c.beeps) << c.name;
    EXPECT_EQ(Char(35, 3), c.topLeft) << c.name;
    EXPECT_EQ(Char(40, 3), c.topFill) << c.name;
    EXPECT_EQ(Char(35, 23), c.bottomLeft) << c.name;
    EXPECT_EQ(Char(40, 23), c.bottomFill) << c.name;
    EXPECT_EQ(ItemOnRow(5), c.firstRow) << c.name;
    // The flag must be down again whichever key ended the loop.
    EXPECT_FALSE(state().listLoopActive) << c.name;
  }
}

TEST_F(ScrollListsTest, LineScrollMovesTheInteriorAndWritesTheNewLine) {
  Boot("<Down><Down><Esc>");
  ShowTextList();
  windows().ListLoop(40, "", 1);
  EXPECT_EQ(ItemOnRow(5), "I02");
  // The first Down wrote I17 on row 21 and the second moved it up to row 20, so this row checks
  // the moved text and row 21 the newly written line.
  EXPECT_EQ(ItemOnRow(20), "I17");
  EXPECT_EQ(ItemOnRow(21), "I18");
  // The frame is not scrolled.
  EXPECT_EQ(Char(35, 12), 0xB3);
  EXPECT_EQ(Char(47, 12), 0xB3);
  // Colour flag 1, scheme 1: the scrolled-in line is black on cyan.
  EXPECT_EQ(Attr(37, 21), AttrOf(0, 3));
}

TEST_F(ScrollListsTest, EndShowsTheLastPageWithABlankRest) {
  Boot("<End><Esc>");
  ShowTextList();
  windows().ListLoop(40, "", 1);
  EXPECT_EQ(ItemOnRow(10), "I39");
  // The six items 34 to 39 fill rows 5 to 10. Row 11 showed I06 before End, and that text would
  // remain if the rest of the page were not blanked.
  EXPECT_EQ(ItemOnRow(11), "   ");
}

// Eight keys give eight beeps. Left and Right count too, although they are silent in the 40-item
// list that scrolls.
TEST_F(ScrollListsTest, AListThatFitsBeepsForEveryScrollKey) {
  Boot("<Up><Down><PgUp><PgDn><Home><End><Left><Right><Esc>");
  ShowTextList(5);
  windows().ListLoop(5, "", 1);
  EXPECT_EQ(Beeps(), 8);
}

TEST_F(ScrollListsTest, PInTheListLoopPrintsTheList) {
  Boot("p<Esc>");
  int calls = 0;
  int count = 0;
  CountedString title;
  // The hook has to be set after Boot, which builds a new Ui. It records the item count and
  // heading that ListLoop hands over.
  ui().hooks.printList = [&](int n, const CountedString& t) {
    ++calls;
    count = n;
    title = t;
  };
  ShowTextList();
  windows().ListLoop(40, "Heading", 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(count, 40);
  EXPECT_EQ(title, "Heading");
  // P counts as handled, unlike the letter x, which beeps in the same loop.
  EXPECT_EQ(Beeps(), 0);
}

// The view fields are item numbers, the thumb fields screen rows: items 0..16 of 40 give a thumb
// on rows 5 to 11.
struct BarCase {
  const char* name;
  const char* keys;
  int viewFirst, viewLast;
  int thumbFirst, thumbLast;
  int beeps;
};

TEST_F(ScrollListsTest, FortyItemTextListWithAMouse) {
  const BarCase cases[] = {
      {"as shown", "<Esc>", 0, 16, 5, 11, 0},
      {"down arrow of the bar", "<click:47,22><Esc>", 1, 17, 6, 11, 0},
      {"right of the bar counts too", "<click:48,22><Esc>", 1, 17, 6, 11, 0},
      {"up arrow at the top beeps", "<click:47,4><Esc>", 0, 16, 5, 11, 1},
      {"the track of a text list beeps", "<click:47,12><Esc>", 0, 16, 5, 11, 1},
      {"End", "<End><Esc>", 34, 39, 18, 21, 0},
      {"PgDn", "<PgDn><Esc>", 17, 33, 11, 18, 0},
      {"right click leaves", "<rclick:40,10>", 0, 16, 5, 11, 0},
  };
  for (const auto& c : cases) {
    Boot(c.keys, true);
    ShowTextList();
    windows().ListLoop(40, "", 1);
    EXPECT_EQ(windows().ViewFirst(), c.viewFirst) << c.name;
    EXPECT_EQ(windows().ViewLast(), c.viewLast) << c.name;
    EXPECT_EQ(windows().ThumbFirst(), c.thumbFirst) << c.name;
    EXPECT_EQ(windows().ThumbLast(), c.thumbLast) << c.name;
    EXPECT_EQ(Beeps(), c.beeps) << c.name;
    // Arrows on rows 4 and 22, the track on rows 5 to 21, no dotted lines.
    EXPECT_EQ(Char(47, 4), 0x18) << c.name;
    EXPECT_EQ(Char(47, 22), 0x19) << c.name;
    for (int r = 5; r <= 21; ++r) {
      EXPECT_EQ(Char(47, r), 0xB0) << c.name << " row " << r;
      // Thumb and track share the character 0xB0, so only the attribute tells them apart: 11 on 0
      // inside the thumb, 7 on 4 outside.
      bool inThumb = r >= c.thumbFirst && r <= c.thumbLast;
      EXPECT_EQ(Attr(47, r), inThumb ? AttrOf(11, 0) : AttrOf(7, 4)) << c.name << " row " << r;
    }
    EXPECT_EQ(Char(40, 23), 0xC4) << c.name;
  }
}

TEST_F(ScrollListsTest, TableWindowScrollBar) {
  struct Case {
    int rows, viewFirst, viewLast, thumbFirst, thumbLast;
  };
  // Window rows 2..21: track 4..19, 16 cells for the factor.
  const Case cases[] = {
      {40, 0, 15, 4, 9},
      {17, 0, 15, 4, 19},  // 17 rows: one row more at the top
      {18, 0, 15, 4, 18},
      {17, 1, 16, 5, 19},
  };
  for (const auto& c : cases) {
    Boot("", true);
    screen().SetBaseColourKind(2);
    windows().OpenListWindow(5, 0, kTextList, 0, true);
    // The table window is opened with no list items, so its row count is supplied here and in the
    // two calls that follow.
    state().tableRowCount = static_cast<std::uint16_t>(c.rows);
    windows().SizeTableWindow(c.rows);
    windows().SetThumbFactor(c.rows, 16);
    windows().SetView(c.viewFirst, c.viewLast);
    windows().DrawScrollBar();
    EXPECT_EQ(windows().ThumbFirst(), c.thumbFirst) << c.rows << "/" << c.viewFirst;
    EXPECT_EQ(windows().ThumbLast(), c.thumbLast) << c.rows << "/" << c.viewFirst;
    EXPECT_EQ(Char(79, 3), 0x18);
    EXPECT_EQ(Char(79, 20), 0x19);
  }
}

TEST_F(ScrollListsTest, TableWindowClicks) {
  // A click yields either a result line or a track position. The line is -1 when no result line
  // was hit, and the position, counted from 1, is 0 when the track was not hit.
  struct Case {
    const char* keys;
    std::uint8_t key;
    int line, position;
  };
  const Case cases[] = {
      {"<click:30,7>", kKeyEnter, 2, 0},  // a result line: row - 5
      {"<click:79,3>", kScanUp, -1, 0},  {"<click:79,20>", kScanDown, -1, 0},
      {"<click:79,4>", 'G', -1, 1},      {"<click:80,19>", 'G', -1, 40},
      {"<click:79,12>", 'G', -1, 23},  // round(9 x 40 / 16)
  };
  for (const auto& c : cases) {
    Boot(c.keys, true);
    screen().SetBaseColourKind(2);
    windows().OpenListWindow(5, 0, kTextList, 0, true);
    state().tableRowCount = 40;
    windows().SizeTableWindow(40);
    windows().SetThumbFactor(40, 16);
    int selected = 0;
    std::uint8_t key = 0;
    bool ok = false;
    // Track rows 4 to 19 are cells 1 to 16. Row 12 is cell 9, and 9 x 40 / 16 = 22.5 gives 23; row
    // 19 is cell 16 and gives 40. The top cell gives 1, the very start.
    windows().NavigateList(selected, key, ok);
    EXPECT_EQ(key, c.key) << c.keys;
    EXPECT_EQ(windows().LastClick().item, c.line) << c.keys;
    EXPECT_EQ(windows().LastClick().position, c.position) << c.keys;
  }
}

// With no track cells or no items there is nothing to divide by. The thumb is then empty,
// expressed as a first row greater than the last, and the call must still return.
TEST_F(ScrollListsTest, ThumbWithoutTrackOrItemsDoesNotLoop) {
  Boot("", true);
  ShowTextList();
  windows().SetThumbFactor(40, 0);
  windows().SetView(5, 20);
  windows().DrawScrollBar();
  EXPECT_GT(windows().ThumbFirst(), windows().ThumbLast());
  windows().SetThumbFactor(0, 16);
  windows().DrawScrollBar();
  EXPECT_GT(windows().ThumbFirst(), windows().ThumbLast());
}

// A menu too wide for columns: 40 items of 30, window 23..59 x 3..23,
// items in column 25 on rows 5 to 21.
struct MenuCase {
  const char* name;
  const char* keys;
  // Item selected beforehand, passed both to the window when it opens and to NavigateList.
  int from;
  int selected, viewFirst, viewLast, highlightRow;
  int beeps;
};

// The highlight row is 5 + selected - viewFirst. Down from item 16 scrolls by one line and stays
// on row 21 (5 + 17 - 1), while End gives row 10 (5 + 39 - 34).
TEST_F(ScrollListsTest, ScrollingMenu) {
  const MenuCase cases[] = {
      {"Down on the last visible row scrolls", "<Down>", 16, 17, 1, 17, 21, 0},
      {"Down inside the view", "<Down>", 3, 4, 0, 16, 9, 0},
      {"Up at the top beeps", "<Up>", 0, 0, 0, 16, 5, 1},
      {"PgDn", "<PgDn>", 0, 17, 17, 33, 5, 0},
      {"End", "<End>", 0, 39, 34, 39, 10, 0},
      {"Home at the top beeps", "<Home>", 0, 0, 0, 16, 5, 1},
      {"Left moves nothing", "<Left>", 5, 5, 0, 16, 10, 0},
  };
  for (const auto& c : cases) {
    Boot(c.keys);
    ShowList(1, Items(40, 30), kMenuList, c.from);
    int selected = c.from;
    std::uint8_t key = 0;
    bool ok = false;
    windows().NavigateList(selected, key, ok);
    EXPECT_EQ(selected, c.selected) << c.name;
    EXPECT_EQ(windows().ViewFirst(), c.viewFirst) << c.name;
    EXPECT_EQ(windows().ViewLast(), c.viewLast) << c.name;
    EXPECT_EQ(windows().CurrentRow(), c.highlightRow) << c.name;
    EXPECT_EQ(Beeps(), c.beeps) << c.name;
    const ListObject& list = windows().CurrentList();
    EXPECT_EQ(Attr(25, c.highlightRow), AttrOf(list.selectedText, list.selectedBackground))
        << c.name;
    char expected[4];
    std::snprintf(expected, sizeof expected, "I%02d", c.selected);
    EXPECT_EQ(Cells(25, c.highlightRow, 3), expected) << c.name;
    // Only one row is highlighted.
    int highlighted = 0;
    // A scroll moves attributes along with text, so an old highlight left in place would turn up
    // one row higher. Counting the highlighted rows catches that.
    for (int r = 5; r <= 21; ++r)
      highlighted += Attr(25, r) == AttrOf(list.selectedText, list.selectedBackground);
    EXPECT_EQ(highlighted, 1) << c.name;
  }
}

TEST_F(ScrollListsTest, ClicksOnAScrollingMenu) {
  struct Case {
    const char* name;
    const char* keys;
    bool result;
    int selected;
    int viewFirst;
  };
  const Case cases[] = {
      {"a row of the view chooses its item", "<click:30,7>", true, 2, 0},
      {"the track brings that part into view", "<click:59,15>", false, 17, 17},
  };
  for (const auto& c : cases) {
    Boot(c.keys, true);
    ShowList(1, Items(40, 30), kMenuList, 0);
    int selected = 0;
    std::uint8_t key = 0;
    bool ok = false;
    // True means an item was chosen. A click on the track only moves view and selection, to item
    // 17 at the head of the second page, and returns false.
    bool result = windows().NavigateList(selected, key, ok);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(selected, c.selected) << c.name;
    EXPECT_EQ(windows().ViewFirst(), c.viewFirst) << c.name;
    EXPECT_EQ(Beeps(), 0) << c.name;
  }
}

// Targets count from 1, while the view and the returned offset count from 0. Target 20 is item 19,
// which lies on page 17..33 at offset 2; target 400 is cut to 40, item 39, at offset 5 of the last
// page.
TEST_F(ScrollListsTest, ScrollToItem) {
  struct Case {
    int first, last, target;
    int offset, viewFirst, viewLast;
  };
  const Case cases[] = {
      {0, 16, 5, 4, 0, 16},     // in view: nothing moves
      {0, 16, 20, 2, 17, 33},   // one page on
      {0, 16, 40, 5, 34, 39},   // the last page ends at the last item
      {34, 39, 1, 0, 0, 16},    // back to the start
      {0, 16, 400, 5, 34, 39},  // beyond the list: its last item
  };
  for (const auto& c : cases) {
    Boot();
    ShowTextList();
    windows().SetView(c.first, c.last);
    EXPECT_EQ(windows().ScrollToItem(c.target), c.offset) << c.target;
    EXPECT_EQ(windows().ViewFirst(), c.viewFirst) << c.target;
    EXPECT_EQ(windows().ViewLast(), c.viewLast) << c.target;
  }
}

TEST_F(ScrollListsTest, MarkColumnAndHorizontalMarks) {
  Boot();
  ShowTextList();
  // The star goes on row 8, beside item 3 (5 + 3), in the free column between the frame and the
  // items.
  windows().MarkColumn(3, 3);
  EXPECT_EQ(Char(36, 8), '*');
  EXPECT_EQ(Char(36, 7), ' ');
  // Argument 30 puts the left mark at column 32 and the right one at 38, with columns 36 and 37
  // between them.
  windows().DrawHorizontalMarks(30);
  EXPECT_EQ(Cells(32, 25, 4), "\x11---");
  EXPECT_EQ(Cells(38, 25, 4), "---\x10");
  EXPECT_EQ(Attr(32, 25), AttrOf(7, 4));
}

}  // namespace
}  // namespace orvelt::testing
