// Window slots, layout, frames, titles and shadows.
#include <gtest/gtest.h>

#include "ui/colours.h"
#include "ui/keys.h"
#include "ui_fixture.h"

namespace orvelt::testing {
namespace {

// Opens window slots, fills them with the announced number of items and shows them, then checks
// the computed bounds and the cells drawn. The order is fixed: open a slot, add its items, set
// titles, then ShowWindow, which works out the layout and draws. Tests of frames and shadows skip
// the layout by writing coordinates straight into the window record and calling DrawWindow. Misuse
// ends the program with a numbered error, which FatalCodeOf reads from the screen.
class WindowsTest : public UiTest {};

// Expected bounds and item indent for one list; paged means a single scrolling column instead of
// several side by side.
struct LayoutCase {
  const char* name;
  int items, length, mode, pageSize;
  CountedString title;
  int x1, x2, y1, y2, indent;
  bool paged;
};

// The height is the rows used plus 4: 5 items take rows 9 to 17, and a full page of 17 takes 3 to
// 23. A title wider than the items sets the width: 30 characters give 35 columns, and the items of
// 10 move in by 13 to stay centred.
TEST_F(WindowsTest, LayoutFromItemsAndTitles) {
  const LayoutCase cases[] = {
      {"5 items of 10", 5, 10, 0, 17, "", 34, 48, 9, 17, 2, false},
      {"with a 30-character title", 5, 10, 0, 17, CountedString(30, 'T'), 24, 58, 9, 17, 13, false},
      {"40 items of 20: three columns", 40, 20, 0, 17, "", 5, 77, 3, 23, 2, false},
      {"40 items of 30: too wide, pages", 40, 30, 0, 17, "", 23, 59, 3, 23, 2, true},
      {"mode-1 list of 60 short items pages", 60, 5, 1, 17, "", 37, 45, 3, 23, 2, true},
      {"20 items, page size 10: two columns", 20, 6, 0, 10, "", 31, 51, 6, 19, 2, false},
      // Eleven columns fit in 80 but cannot be placed: the list pages.
      {"143 items of 3 at page size 13", 143, 3, 0, 13, "", 37, 45, 5, 21, 2, true},
  };
  for (const auto& c : cases) {
    Boot();
    // Has to come after Boot, which creates the state, and before ShowWindow, which lays out by
    // it.
    state().pageSize = static_cast<std::uint8_t>(c.pageSize);
    screen().SetBaseColourKind(2);
    windows().OpenListWindow(1, c.items, c.mode, 0, false);
    for (const auto& item : Items(c.items, c.length)) windows().AddItem(item);
    windows().SetTitle(1, c.title);
    windows().ShowWindow(1, true);
    const WindowRecord& w = windows().Window(1);
    EXPECT_EQ(w.x1, c.x1) << c.name;
    EXPECT_EQ(w.x2, c.x2) << c.name;
    EXPECT_EQ(w.y1, c.y1) << c.name;
    EXPECT_EQ(w.y2, c.y2) << c.name;
    EXPECT_EQ(w.itemIndent, c.indent) << c.name;
    EXPECT_EQ(windows().CurrentList().page != 0, c.paged) << c.name;
    // The first item stands at x1 + indent on the second row inside.
    EXPECT_EQ(Cells(c.x1 + c.indent, c.y1 + 2, 3), "I00") << c.name;
  }
}

TEST_F(WindowsTest, ColumnsArePlacedSideBySide) {
  Boot();
  state().pageSize = 17;
  ShowList(1, Items(40, 20), 0);
  // Columns of width 23 from column 5 + 2: items 0, 17, 34 head them.
  EXPECT_EQ(Cells(7, 5, 3), "I00");
  EXPECT_EQ(Cells(30, 5, 3), "I17");
  EXPECT_EQ(Cells(53, 5, 3), "I34");
  // The third column starts with item 34, so item 39 is five rows down, on row 10.
  EXPECT_EQ(Cells(53, 10, 3), "I39");
  EXPECT_EQ(windows().CurrentList().groupCount, 3);
}

TEST_F(WindowsTest, FrameTitlesAndSolidShadow) {
  Boot();
  screen().SetBaseColourKind(2);  // scheme 1: frame 1, title 1, background 7
  windows().OpenListWindow(1, 5, 0, 0, false);
  for (const auto& item : Items(5, 10)) windows().AddItem(item);
  windows().SetTitle(1, "  Top  ");
  windows().SetBottomTitle(1, "Low");
  windows().ShowWindow(1, true);
  EXPECT_EQ(Char(34, 9), 0xDA);
  EXPECT_EQ(Char(48, 9), 0xBF);
  EXPECT_EQ(Char(34, 17), 0xC0);
  EXPECT_EQ(Char(48, 17), 0xD9);
  EXPECT_EQ(Char(40, 9), 0xC4);
  EXPECT_EQ(Char(34, 12), 0xB3);
  // The blanks around the title are gone, and the text begins right after the corner.
  EXPECT_EQ(Cells(35, 9, 3), "Top");
  EXPECT_EQ(Cells(44, 17, 3), "Low");  // ends two columns left of the corner
  EXPECT_EQ(Attr(34, 9), AttrOf(1, 7));
  // Solid shadow: two columns right of the frame, one row below it.
  EXPECT_EQ(Char(49, 10), 0xDB);
  EXPECT_EQ(Char(50, 17), 0xDB);
  EXPECT_EQ(Attr(49, 10), 0x00);
  EXPECT_EQ(Char(36, 18), 0xDB);
  EXPECT_EQ(Char(50, 18), 0xDB);
  // The shadow begins one row below the top of the frame and two columns in from its left side, so
  // row 9 and column 35 stay free of it.
  EXPECT_NE(Char(35, 18), 0xDB);
  EXPECT_NE(Char(49, 9), 0xDB);
}

TEST_F(WindowsTest, NoSolidShadowAtTheRightEdgeAndNothingBelowTheScreen) {
  Boot();
  screen().SetColours(7, 0);
  screen().WriteAt(1, 1, "row one");
  windows().OpenListWindow(1, 0, 0, 0, false);
  // The record is changed in place: DrawWindow uses these coordinates as they are, and no
  // ShowWindow call lays them out anew.
  WindowRecord& w = windows().Window(1);
  w.x1 = 60;
  w.x2 = 79;
  w.y1 = 20;
  w.y2 = 25;
  windows().DrawWindow();
  // A frame ending in column 79 leaves one column, too few for a shadow two columns wide, so that
  // side gets none.
  EXPECT_NE(Char(80, 21), 0xDB);
  w.x1 = 10;
  w.x2 = 40;
  windows().DrawWindow();
  // The shadow row would be row 26: it is dropped, row 1 is untouched.
  EXPECT_EQ(Char(41, 25), 0xDB);
  EXPECT_EQ(Cells(1, 1, 7), "row one");
}

TEST_F(WindowsTest, TransparentShadowShowsTheSavedCharactersInDarkGrey) {
  Boot();
  screen().SetColours(7, 1);
  for (int r = 1; r <= 25; ++r)
    screen().WriteAt(1, r, CountedString(80, static_cast<char>('a' + r % 26)));
  // The shadow takes its characters from this saved screen, so the push must come before the
  // window is drawn. Each row is filled with its own letter, s for row 18 and m for row 12, which
  // shows that the right row was used.
  screen().PushScreen();
  state().transparentShadow = true;
  ShowList(1, Items(5, 10), 0);  // 34..48 x 9..17
  const char row18 = static_cast<char>('a' + 18 % 26);
  const char row12 = static_cast<char>('a' + 12 % 26);
  EXPECT_EQ(static_cast<char>(Char(36, 18)), row18);
  EXPECT_EQ(Attr(36, 18), AttrOf(8, 0));
  EXPECT_EQ(static_cast<char>(Char(50, 18)), row18);
  EXPECT_EQ(static_cast<char>(Char(49, 12)), row12);
  EXPECT_EQ(Attr(49, 12), AttrOf(8, 0));
  // Column 35 lies left of where the shadow starts and keeps the original colours.
  EXPECT_EQ(Attr(35, 18), AttrOf(7, 1));
}

TEST_F(WindowsTest, MarksOnTheFrame) {
  struct Case {
    // The four flags say on which sides more content lies. Above and below change corners and edge
    // lines to triangles and dots; left and right change the corners to sideways arrows and the
    // sides to colons.
    bool mouse, above, below, left, right;
    std::uint8_t topLeft, topFill, topRight, bottomLeft, bottomFill, bottomRight, side;
  };
  const Case cases[] = {
      {false, true, true, false, false, 0x1E, 0xF9, 0x1E, 0x1F, 0xF9, 0x1F, 0xB3},
      {false, false, false, true, true, 0x11, 0xC4, 0x10, 0x11, 0xC4, 0x10, ':'},
      // With a mouse the scroll bar replaces the up and down marks.
      {true, true, true, false, false, 0xDA, 0xC4, 0xBF, 0xC0, 0xC4, 0xD9, 0xB3},
  };
  for (const auto& c : cases) {
    Boot("", c.mouse);
    windows().OpenListWindow(1, 0, 0, 0, false);
    WindowRecord& w = windows().Window(1);
    w.x1 = 10, w.x2 = 30, w.y1 = 5, w.y2 = 10;
    w.moreAbove = c.above, w.moreBelow = c.below, w.moreLeft = c.left, w.moreRight = c.right;
    windows().DrawWindow();
    EXPECT_EQ(Char(10, 5), c.topLeft);
    EXPECT_EQ(Char(20, 5), c.topFill);
    EXPECT_EQ(Char(30, 5), c.topRight);
    EXPECT_EQ(Char(10, 10), c.bottomLeft);
    EXPECT_EQ(Char(20, 10), c.bottomFill);
    EXPECT_EQ(Char(30, 10), c.bottomRight);
    EXPECT_EQ(Char(10, 7), c.side);
  }
}

// An empty string leaves the title as it was, while a string of blanks clears it. Long titles are
// cut to 78 characters.
TEST_F(WindowsTest, Titles) {
  Boot();
  windows().OpenListWindow(1, 0, 0, 0, false);
  windows().SetTitle(1, "Old");
  windows().SetTitle(1, "");
  EXPECT_EQ(windows().Window(1).title, "Old");
  windows().SetTitle(1, "    ");
  EXPECT_EQ(windows().Window(1).title, "");
  windows().SetTitle(1, CountedString(100, 'x'));
  EXPECT_EQ(windows().Window(1).title.size(), 78u);
}

TEST_F(WindowsTest, PlaceAndSizeTableWindow) {
  Boot();
  screen().SetBaseColourKind(2);
  windows().OpenListWindow(3, 5, 0, 0, false);
  for (const auto& item : Items(5, 10)) windows().AddItem(item);
  windows().PlaceWindow(3, 10, 4);
  // With false the window stays where PlaceWindow put it; the size is still worked out from the
  // items, 15 columns by 9 rows.
  windows().ShowWindow(3, false);
  const WindowRecord& w = windows().Window(3);
  EXPECT_EQ(w.x1, 10);
  EXPECT_EQ(w.x2, 24);
  EXPECT_EQ(w.y1, 4);
  EXPECT_EQ(w.y2, 12);
  EXPECT_EQ(Cells(12, 6, 3), "I00");

  windows().OpenListWindow(5, 0, 1, 0, true);
  // The bottom row is the row count plus 5, at most 21: 3 rows give 8, and 40 would give 45 but
  // stop at 21.
  windows().SizeTableWindow(3);
  EXPECT_EQ(windows().Window(5).y2, 8);
  windows().SizeTableWindow(40);
  EXPECT_EQ(windows().Window(5).y2, 21);
  EXPECT_EQ(windows().Window(5).x1, 2);
  EXPECT_EQ(windows().Window(5).x2, 79);
}

TEST_F(WindowsTest, FatalCodes) {
  struct Case {
    const char* name;
    std::function<void(Windows&)> run;
    // The number shown with the error, or -1 when the call returns normally.
    int code;
  };
  const Case cases[] = {
      {"select slot 10", [](Windows& w) { w.SelectWindow(10); }, 300},
      {"select an empty slot", [](Windows& w) { w.SelectWindow(4); }, 301},
      {"open slot 10", [](Windows& w) { w.OpenWindowSlot(10); }, 302},
      {"open a slot twice",
       [](Windows& w) {
         w.OpenListWindow(2, 0, 0, 0, false);
         w.OpenListWindow(2, 0, 0, 0, false);
       },
       303},
      {"close slot 10", [](Windows& w) { w.CloseWindowSlot(10); }, 304},
      {"mode 2", [](Windows& w) { w.OpenListWindow(2, 1, 2, 0, false); }, 305},
      {"a second list under construction",
       [](Windows& w) {
         // Slot 2 announces one item and gets none, so its list is still under construction when
         // slot 3 tries to begin another.
         w.OpenListWindow(2, 1, 0, 0, false);
         w.OpenListWindow(3, 1, 0, 0, false);
       },
       306},
      {"one item more than announced",
       [](Windows& w) {
         w.OpenListWindow(2, 1, 0, 0, false);
         w.AddItem("a");
         w.AddItem("b");
       },
       307},
      {"draw an empty slot",
       [](Windows& w) {
         // Closing a slot that is not open raises no error itself; the code 309 comes from the
         // DrawWindow that follows.
         w.CloseWindowSlot(3);
         w.DrawWindow();
       },
       309},
      {"more than 50 columns",
       [](Windows& w) {
         w.OpenListWindow(2, 51, 0, 0, false);
         for (int i = 0; i < 51; ++i) w.AddItem("a");
         w.ShowWindow(2, true);
       },
       310},
      {"list operation without a list",
       [](Windows& w) {
         w.CloseWindowSlot(3);
         w.ItemCount();
       },
       402},
      {"closing an empty slot is harmless", [](Windows& w) { w.CloseWindowSlot(7); }, -1},
  };
  for (const auto& c : cases) {
    Boot();
    // One item per column turns 51 items into 51 columns. The case is found by its name, so
    // renaming it in the table means changing this string too.
    if (std::string(c.name) == "more than 50 columns") state().pageSize = 1;
    EXPECT_EQ(FatalCodeOf([&] { c.run(windows()); }), c.code) << c.name;
  }
}

TEST_F(WindowsTest, CloseWindowPopsTheScreenAndSelectsTheNext) {
  Boot();
  screen().SetColours(7, 0);
  screen().WriteAt(1, 10, "under");
  ShowList(1, Items(3, 4), 0);
  // Saves the screen while only the first window is on it. CloseWindow(2, 1) pops that picture and
  // makes slot 1 current, so pushing after the second window was drawn would bring that window
  // back.
  screen().PushScreen();
  ShowList(2, Items(20, 60), 0);
  windows().CloseWindow(2, 1);
  EXPECT_EQ(windows().CurrentSlot(), 1);
  EXPECT_FALSE(windows().SlotOpen(2));
  EXPECT_EQ(Cells(1, 10, 5), "under");
}

TEST_F(WindowsTest, ClearWindowAndTableWindow) {
  Boot("", false, 1);
  ShowList(1, Items(5, 10), 0);  // kind 2: background 7
  windows().ClearWindow();
  EXPECT_EQ(Char(34, 9), ' ');
  // ClearWindow wipes the frame as well, leaving blanks with the background colour as foreground.
  // ClearTableWindow below clears the inside and keeps the frame.
  EXPECT_EQ(Attr(34, 9), AttrOf(7, 7));
  windows().OpenListWindow(5, 0, 1, 0, true);
  windows().SizeTableWindow(3);
  windows().ClearTableWindow();
  EXPECT_EQ(Attr(10, 4), AttrOf(1, 1));
  EXPECT_EQ(Char(2, 2), 0xDA);
}

TEST_F(WindowsTest, ReplaceTitleInPlaceKeepsTheStoredTitle) {
  Boot();
  screen().SetBaseColourKind(2);
  windows().OpenListWindow(4, 4, 0, 0, false);
  for (const auto& item : Items(4, 20)) windows().AddItem(item);
  windows().SetTitle(4, "A long stored title");
  windows().ShowWindow(4, true);
  const Windows::Bounds b = windows().WindowBounds();
  // Colours unlike those of the window, so the last check shows that the call restores the
  // caller's attribute.
  screen().SetColours(3, 5);
  windows().ReplaceTitleInPlace("New");
  // The rest of the old title must be overwritten with frame line; otherwise its fourth and fifth
  // letters would remain and the row would read "Newon".
  EXPECT_EQ(Cells(b.x1 + 1, b.y1, 5), "New\xC4\xC4");
  EXPECT_EQ(Char(b.x2, b.y1), 0xBF);
  EXPECT_EQ(windows().Window(4).title, "A long stored title");
  EXPECT_EQ(screen().CurrentAttr(), AttrOf(3, 5));
}

TEST_F(WindowsTest, WaitForKeyClickInsideTheWindowIsASpace) {
  Boot("<click:40,12>", true);
  ShowList(1, Items(5, 10), 0);  // 34..48 x 9..17
  EXPECT_EQ(ui().keyboard.WaitForKey(true), kKeySpace);
  // Row 12 is where the second item stands, yet the selection stays at 0: in WaitForKey a click
  // only stands for a key and chooses nothing.
  EXPECT_EQ(windows().CurrentList().selected, 0);
  EXPECT_EQ(Beeps(), 0);
}

}  // namespace
}  // namespace orvelt::testing
