// Menus and text lists: navigation, clicks, marks.
#include <gtest/gtest.h>

#include "ui/colours.h"
#include "ui/keys.h"
#include "ui_fixture.h"

namespace orvelt::testing {
namespace {

class ListsTest : public UiTest {
 protected:
  struct Nav {
    bool result;
    int selected;
    std::uint8_t key;
    bool ok;
  };
  // NavigateList takes the selection by reference and changes it in place; the copy in Nav leaves
  // the caller's number alone, so a test passes the new selection on itself when it navigates
  // again.
  Nav Navigate(int selected) {
    Nav n{false, selected, 0, false};
    n.result = windows().NavigateList(n.selected, n.key, n.ok);
    return n;
  }
};

struct MoveCase {
  const char* keys;
  int from, to;
};

// Twenty items at ten to a column put 0-9 on the left and 10-19 on the right. Right adds 10, and
// from the right column goes to the left one a row lower: 14 - 10 + 1 = 5. Left from the left
// column also ends a row lower: 5 + 10 + 1 = 16. Down and Right both wrap from 19 to 0.
TEST_F(ListsTest, TwoColumnMenuMoves) {
  const MoveCase cases[] = {
      {"<Right>", 4, 14}, {"<Right>", 14, 5}, {"<Left>", 5, 16}, {"<Left>", 0, 11},
      {"<Right>", 19, 0}, {"<Down>", 19, 0},  {"<Up>", 0, 19},   {"<Home>", 12, 0},
      {"<End>", 3, 19},   {"<Left>", 15, 5},
  };
  for (const auto& c : cases) {
    Boot(c.keys);
    // The page size decides where the columns break, so it is set before the list is built.
    state().pageSize = 10;
    ShowList(1, Items(20, 6), kMenuList, c.from);
    Nav n = Navigate(c.from);
    EXPECT_TRUE(n.result) << c.keys << " from " << c.from;
    EXPECT_TRUE(n.ok) << c.keys << " from " << c.from;
    EXPECT_EQ(n.selected, c.to) << c.keys << " from " << c.from;
    EXPECT_EQ(Beeps(), 0) << c.keys << " from " << c.from;
    // The new item is highlighted, the old one is not.
    const ListObject& list = windows().CurrentList();
    const ListItem& to = list.items[c.to];
    const ListItem& from = list.items[c.from];
    EXPECT_EQ(Attr(to.column, to.row), AttrOf(list.selectedText, list.selectedBackground));
    EXPECT_EQ(Attr(from.column, from.row), AttrOf(list.itemText, list.background));
  }
}

TEST_F(ListsTest, ThreeItemMenuWraps) {
  Boot("<Down><Up>");
  ShowList(1, Items(3, 5), kMenuList, 2);
  EXPECT_EQ(Navigate(2).selected, 0);
  EXPECT_EQ(Navigate(0).selected, 2);
}

struct ReplyCase {
  const char* name;
  const char* keys;
  int mode;
  int items;
  bool result, ok;
  std::uint8_t key;
  int beeps;
};

// The two flags are independent and a caller needs both: a plain letter gives false/false, Enter
// on an item false/true, the M hotkey true/false, and a navigation key true/true even when it
// cannot move. None of these keys changes the selection.
TEST_F(ListsTest, WhatNavigateListReports) {
  const ReplyCase cases[] = {
      {"a letter is for the caller", "x", kMenuList, 3, false, false, 'X', 0},
      {"Enter chooses the selection", "<Enter>", kMenuList, 3, false, true, kKeyEnter, 0},
      {"M returns", "m", kMenuList, 3, true, false, 'M', 0},
      {"Escape", "<Esc>", kMenuList, 3, false, true, kKeyEscape, 0},
      {"Home in a text list beeps", "<Home>", kTextList, 3, true, true, kScanHome, 1},
      {"Up in a text list does nothing", "<Up>", kTextList, 3, true, true, kScanUp, 0},
      {"PgDn in a list of one page beeps", "<PgDn>", kMenuList, 3, true, true, kScanPgDn, 1},
      {"Right with one column beeps", "<Right>", kMenuList, 3, true, true, kScanRight, 1},
      {"F1 is refused with a beep", "<F1>", kMenuList, 3, true, false, kScanF1, 1},
      {"Enter on an empty menu chooses nothing", "<Enter>", kMenuList, 0, false, false, kKeyEnter,
       1},
      {"Down on an empty menu", "<Down>", kMenuList, 0, true, false, kScanDown, 1},
  };
  for (const auto& c : cases) {
    Boot(c.keys);
    if (c.items > 0) {
      // Starting on the middle of three items makes a step in either direction show up in the
      // selection.
      ShowList(1, Items(c.items, 5), c.mode, 1);
    } else {
      // The empty list is opened directly with no items added, and there the selection starts at
      // 0.
      screen().SetBaseColourKind(2);
      windows().OpenListWindow(1, 0, c.mode, 0, false);
      windows().ShowWindow(1, true);
    }
    int start = c.items > 0 ? 1 : 0;
    Nav n = Navigate(start);
    EXPECT_EQ(n.result, c.result) << c.name;
    EXPECT_EQ(n.ok, c.ok) << c.name;
    EXPECT_EQ(n.key, c.key) << c.name;
    EXPECT_EQ(n.selected, start) << c.name;
    EXPECT_EQ(Beeps(), c.beeps) << c.name;
  }
}

// Left is still refused here, with ok false, but silently; Down is accepted.
TEST_F(ListsTest, InHeaderModeAndListLoopsOtherExtendedKeysAreNotRefusedWithABeep) {
  Boot("<Left><Down>");
  state().headerListMode = true;
  ShowList(1, Items(3, 5), kTextList);
  Nav n = Navigate(0);
  EXPECT_FALSE(n.ok);
  n = Navigate(0);
  EXPECT_TRUE(n.ok);
  EXPECT_EQ(n.key, kScanDown);
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(ListsTest, ClicksOnAMenu) {
  struct Case {
    const char* name;
    int column, row;
    bool result, ok;
    int selected;
    std::uint8_t key;
  };
  // 15 items, page size 10: column 1 holds items 0-9, column 2 items 10-14.
  // The window spans 31..51 x 6..19; items from row 8, column 2 at 42.
  const Case cases[] = {
      {"an item of column 1", 34, 9, true, true, 1, kKeyEnter},
      {"an item of column 2", 43, 10, true, true, 12, kKeyEnter},
      {"an empty row of column 2", 43, 14, false, false, 0, kKeySpace},
      {"the indent is not the item area", 33, 9, false, false, 0, kKeySpace},
  };
  // The row gives the item: row 9 is 9 - 8 = 1 in column 1, and row 10 is 10 + 2 = 12 in column 2.
  // Row 14 would be item 16 of 15, so it counts as no item. A hit moves the selection and reports
  // Enter; a miss leaves it and reports Space.
  for (const auto& c : cases) {
    Boot("<click:" + std::to_string(c.column) + "," + std::to_string(c.row) + ">", true);
    state().pageSize = 10;
    ShowList(1, Items(15, 6), kMenuList, 0);
    const WindowRecord& w = windows().Window(1);
    // The click positions hold only for a window in this place, so a shifted layout stops the test
    // here.
    ASSERT_EQ(w.x1, 31);
    ASSERT_EQ(w.y1, 6);
    Nav n = Navigate(0);
    EXPECT_EQ(n.result, c.result) << c.name;
    EXPECT_EQ(n.ok, c.ok) << c.name;
    EXPECT_EQ(n.selected, c.selected) << c.name;
    EXPECT_EQ(n.key, c.key) << c.name;
    EXPECT_EQ(Beeps(), 0) << c.name;
  }
}

// Column 10 of map 2 is the M zone with its hotkey, so the click also lowers the screen depth to
// 1.
TEST_F(ListsTest, ClickOnAZoneOfTheBottomLine) {
  Boot("<click:10,25>", true);
  state().clickZoneMap = 2;
  ShowList(1, Items(3, 5), kMenuList);
  screen().SetDepth(2);
  Nav n = Navigate(0);
  EXPECT_EQ(n.key, 'M');
  EXPECT_TRUE(n.result);
  EXPECT_FALSE(n.ok);  // a command for the caller, like the typed letter
  EXPECT_TRUE(state().returnToMain);
  EXPECT_EQ(screen().Depth(), 1);
  EXPECT_FALSE(ui().keyboard.NotCancelled());
}

TEST_F(ListsTest, AZoneKeyIsALetterForTheCaller) {
  Boot("<click:3,25>", true);
  state().clickZoneMap = 1;
  ShowList(1, Items(3, 5), kMenuList, 1);
  Nav n = Navigate(1);
  EXPECT_EQ(n.key, 'E');
  EXPECT_FALSE(n.result);
  EXPECT_FALSE(n.ok);
  EXPECT_EQ(n.selected, 1);
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(ListsTest, MarkItemAndRedrawItem) {
  Boot();
  ShowList(1, Items(5, 10), kMenuList, 0);
  const ListItem& item = windows().CurrentList().items[2];
  // The mark goes into the column left of the item. The code \x02 takes up no cell and only turns
  // the star white (15).
  windows().MarkItem(2, "\x02*");
  EXPECT_EQ(Char(item.column - 1, item.row), '*');
  EXPECT_EQ(Attr(item.column - 1, item.row) & 0x0F, 15);
  int selected = 0;
  bool ok = false;
  windows().SelectItemAt(2, selected, ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(selected, 2);
  windows().RedrawItem(2);
  const ListObject& list = windows().CurrentList();
  EXPECT_EQ(Attr(item.column, item.row), AttrOf(list.itemText, list.background));
  // Index 7 is past the five items: ok turns false and the earlier selection is kept.
  windows().SelectItemAt(7, selected, ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(selected, 2);
}

TEST_F(ListsTest, MarkItemOnAnotherPageDrawsNothing) {
  Boot();
  ShowList(1, Items(40, 30), kMenuList, 0);  // pages: items 0-16 shown
  // The list must really be paged, or item 20 would be on the screen and the comparison below
  // would mean nothing.
  ASSERT_NE(windows().CurrentList().page, 0);
  std::vector<std::uint8_t> before(kTextScreenBytes);
  std::copy_n(platform().TextMemory(), kTextScreenBytes, before.begin());
  windows().MarkItem(20, "*");
  windows().RedrawItem(20);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), platform().TextMemory()));
  // The counter-check: item 3 is on the shown page, so the same call must change the screen
  // memory.
  windows().MarkItem(3, "*");
  EXPECT_FALSE(std::equal(before.begin(), before.end(), platform().TextMemory()));
}

TEST_F(ListsTest, ItemTextsAndPlainText) {
  Boot();
  // The literal is split after \x02 because c is a hex digit and would be read as part of the
  // escape.
  ShowList(1,
           {"a~b\x02"
            "c",
            "plain"},
           kMenuList);
  EXPECT_EQ(windows().ItemCount(), 2);
  EXPECT_EQ(windows().ItemText(0),
            "a~b\x02"
            "c");
  // Plain text shows a tilde as a space and drops colour codes, while ItemText gives back what was
  // stored. An index past the end gives an empty text.
  EXPECT_EQ(windows().ItemPlainText(0), "a bc");
  EXPECT_EQ(windows().ItemText(2), "");
}

TEST_F(ListsTest, InitialSelectionPastTheListIsHeldInside) {
  Boot("<Down>");
  ShowList(1, Items(3, 5), kMenuList, 12);
  // A selection out of range falls back to the first item, not to the last.
  EXPECT_EQ(windows().CurrentList().selected, 0);
  EXPECT_EQ(Navigate(windows().CurrentList().selected).selected, 1);
}

}  // namespace
}  // namespace orvelt::testing
