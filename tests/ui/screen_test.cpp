/*
 * Drives the text screen on a headless platform and reads the result back from there: characters,
 * attributes, cursor, clock and memory. A test normally boots with a colour scheme, sets colours,
 * calls the screen and then looks at single cells. Two pieces of state reach beyond one call: the
 * current attribute, which colour codes inside a text can change for later writes, and
 * returnToMain, which holds back the restoring of saved screens and rows.
 */
#include <gtest/gtest.h>

#include "dbengine/block_table.h"
#include "ui/colours.h"
#include "ui/text_helpers.h"
#include "ui_fixture.h"

namespace orvelt::testing {
namespace {

class ScreenTest : public UiTest {};

struct WriteCase {
  const char* name;
  CountedString text;
  int column, row;
  std::string expectFirst;  // what stands from (column, row)
  int expectVisibleCells;   // cells written in all
};

// The limit of 80 applies to bytes before colour codes are taken out: ten codes and 90 letters
// leave 80 - 10 = 70 visible cells.
TEST_F(ScreenTest, WriteAtShowsOnlyWhatTheTextAllows) {
  CountedString hundred(100, 'A');
  CountedString coded;
  for (int i = 0; i < 10; ++i) coded += "\x05";
  coded += CountedString(90, 'B');
  const WriteCase cases[] = {
      {"first 80 bytes only", hundred, 1, 3, std::string(80, 'A'), 80},
      {"colour codes count towards 80", coded, 1, 3, std::string(70, 'B'), 70},
      {"caret ends the text", CountedString("AB^CD"), 1, 3, "AB", 2},
      {"tilde is a space", CountedString("A~B"), 1, 3, "A B", 3},
  };
  for (const auto& c : cases) {
    Boot("", false, 3);
    screen().ClearLines(1, 25);  // black on black in scheme 3
    screen().SetColours(14, 4);
    screen().WriteAt(c.column, c.row, c.text);
    EXPECT_EQ(Cells(c.column, c.row, static_cast<int>(c.expectFirst.size())), c.expectFirst)
        << c.name;
    // Counts cells with background 4 over the whole screen. The clearing left background 0
    // everywhere, so this also finds cells written outside the expected stretch.
    int written = 0;
    for (int r = 1; r <= 25; ++r)
      for (int col = 1; col <= 80; ++col) written += (Attr(col, r) >> 4) == 4;
    EXPECT_EQ(written, c.expectVisibleCells) << c.name;
  }
  // The caret ends what WriteAt shows, but VisibleLength counts it and all that follows.
  EXPECT_EQ(VisibleLength(CountedString("AB^CD")), 5u);
}

TEST_F(ScreenTest, WriteAtRunsOnIntoTheNextRowAndDropsCellsPastTheScreen) {
  Boot();
  screen().SetColours(15, 1);
  screen().WriteAt(75, 10, "0123456789");
  EXPECT_EQ(Cells(75, 10, 6), "012345");
  EXPECT_EQ(Cells(1, 11, 4), "6789");
  screen().WriteAt(78, 25, "WXYZ");  // the last two fall beyond the last cell
  EXPECT_EQ(Cells(78, 25, 3), "WXY");
  // The letters a to f would fall on columns -5 to 0, so g is the first to land, in column 1.
  screen().WriteAt(-5, 1, "abcdefgh");  // columns before the screen are dropped
  EXPECT_EQ(Cells(1, 1, 2), "gh");
}

// Code 3 replaces only the foreground. The next WriteAt starts with the colour left behind, so a
// caller that wants its own colours must set them again.
TEST_F(ScreenTest, ColourCodesChangeCurrentAttrAndItStays) {
  Boot("", false, 1);
  screen().SetColours(7, 1);
  screen().WriteAt(1, 3,
                   "ab\x03"
                   "cd");
  EXPECT_EQ(Attr(1, 3), AttrOf(7, 1));
  EXPECT_EQ(Attr(3, 3), AttrOf(4, 1));  // scheme 1: code 3 is red
  screen().WriteAt(1, 4, "ef");
  EXPECT_EQ(Attr(1, 4), AttrOf(4, 1));
}

TEST_F(ScreenTest, InlineColourTablePerScheme) {
  struct Case {
    std::uint8_t code;
    int expected[4];
  };
  const Case cases[] = {{2, {15, 15, 15, 15}},
                        {3, {4, 15, 12, 15}},
                        {5, {12, 12, 4, 15}},
                        {6, {11, 14, 11, 15}},
                        {8, {14, 12, 0, 15}}};
  for (const auto& c : cases) {
    // Only the low four bits are compared, which hold the foreground; the expected values stand in
    // the order of schemes 1 to 4.
    for (int scheme = 1; scheme <= 4; ++scheme) {
      Boot("", false, scheme);
      screen().SetColours(7, 0);
      screen().WriteAt(1, 5, CountedString(1, static_cast<char>(c.code)) + "x");
      EXPECT_EQ(Attr(1, 5) & 0x0F, c.expected[scheme - 1]) << int(c.code) << " scheme " << scheme;
    }
  }
  // Code 4 takes the item text colour of the text colour kind.
  Boot();
  settings_.textColourKind = 4;
  screen().WriteAt(1, 5, "\x04x");
  EXPECT_EQ(Attr(1, 5) & 0x0F, 14);
}

// 17 is 16 + 1, which gives the blink bit 0x80 and colour 1. Background 9 keeps its low three
// bits, 1, and leaves the blink bit alone: 0x91. A foreground below 16 clears it again: 0x13.
TEST_F(ScreenTest, ForegroundAboveFifteenBlinksAndBackgroundKeepsThreeBits) {
  Boot();
  screen().SetCurrentAttr(0);
  screen().SetForeground(17);
  EXPECT_EQ(screen().CurrentAttr(), 0x81);
  screen().SetBackground(9);
  EXPECT_EQ(screen().CurrentAttr(), 0x91);
  screen().SetForeground(3);
  EXPECT_EQ(screen().CurrentAttr(), 0x13);
}

TEST_F(ScreenTest, SchemeColoursTakeThePairOfTheScheme) {
  // Pairs stand in the order of schemes 1, 4, 3, 2.
  const int expectedFg[] = {1, 7, 5, 3};
  for (int scheme = 1; scheme <= 4; ++scheme) {
    Boot("", false, scheme);
    screen().SetSchemeColours(1, 0, 3, 0, 5, 0, 7, 0);
    EXPECT_EQ(screen().CurrentAttr(), AttrOf(expectedFg[scheme - 1], 0)) << scheme;
  }
  // Scheme 0 has no pair, so the attribute must stay as it was.
  Boot("", false, 0);
  screen().SetCurrentAttr(0x42);
  screen().SetSchemeColours(1, 0, 3, 0, 5, 0, 7, 0);
  EXPECT_EQ(screen().CurrentAttr(), 0x42);
}

// SelectColourKind picks a base kind, and opening a window adds an offset for the scheme: 0 for
// scheme 1, 6 for schemes 2 and 4, and 15 for scheme 3, so base 3 becomes 18. The result is stored
// in the settings and decides the frame colour.
TEST_F(ScreenTest, ColourKindAndSchemeOffset) {
  struct Case {
    int scheme, windowType, base, opened;
  };
  const Case cases[] = {
      {1, 1, 2, 2},  {1, 2, 3, 3},  {1, 3, 3, 3},  {1, 9, 4, 4},  {2, 1, 2, 8},  {2, 3, 2, 8},
      {3, 1, 2, 17}, {3, 3, 2, 17}, {3, 2, 3, 18}, {4, 1, 8, 14}, {4, 2, 7, 13}, {4, 5, 8, 14},
  };
  for (const auto& c : cases) {
    Boot("", false, c.scheme);
    screen().SelectColourKind(c.windowType);
    EXPECT_EQ(screen().BaseColourKind(), c.base);
    windows().OpenListWindow(1, 0, 0, 0, false);
    EXPECT_EQ(settings_.textColourKind, c.opened) << c.scheme << "/" << c.windowType;
    EXPECT_EQ(windows().Window(1).frameColour, WindowColourTable(c.opened).frame);
  }
}

TEST_F(ScreenTest, ClearLinesUsesTheClearingColoursEvenWhenNothingIsCleared) {
  Boot("", false, 1);
  screen().SetColours(7, 0);
  screen().WriteAt(1, 5, "keep");
  // The first line lies after the last, so no cell changes, yet the attribute does: later writes
  // use the clearing colours.
  screen().ClearLines(5, 4);
  EXPECT_EQ(Cells(1, 5, 4), "keep");
  EXPECT_EQ(screen().CurrentAttr(), AttrOf(9, 1));
  Boot("", false, 3);
  screen().ClearLines(2, 3);
  EXPECT_EQ(Attr(40, 3), AttrOf(0, 0));
  // The cursor is left at the start of the last line cleared.
  EXPECT_EQ(platform().CursorRow(), 3);
  EXPECT_EQ(platform().CursorColumn(), 1);
}

TEST_F(ScreenTest, WriteCentredPlacesTextAndCursor) {
  Boot();
  screen().SetColours(15, 4);
  // Ten characters leave 70 cells, 35 on each side, so the text fills columns 36 to 45. The cursor
  // stands at 47, with one blank between.
  screen().WriteCentred(12, 1, "0123456789");
  EXPECT_EQ(Cells(36, 12, 10), "0123456789");
  EXPECT_EQ(Attr(36, 12), AttrOf(15, 4));
  EXPECT_EQ(platform().CursorColumn(), 47);
  EXPECT_EQ(platform().CursorRow(), 12);
}

TEST_F(ScreenTest, TextHelpers) {
  EXPECT_EQ(CutAtCaret("AB^CD"), "AB");
  EXPECT_EQ(CutAtCaret("ABCD"), "ABCD");
  EXPECT_EQ(VisibleLength("\x02"
                          "ab\x08"),
            2u);
  EXPECT_EQ(TrimSpaces("  a b  "), "a b");
  EXPECT_EQ(TrimSpaces("    "), "");
  // Unlike TrimSpaces, this keeps one blank of a text made up of blanks only.
  EXPECT_EQ(TrimLeadingSpaces("   "), " ");
  EXPECT_EQ(TrimLeadingSpaces(""), "");
  EXPECT_EQ(TrimLeadingSpaces("  x "), "x ");
  // PadText cuts at the caret, puts one blank in front and fills up to the width. A longer text is
  // not shortened to the width, but the result stops at 255 characters.
  EXPECT_EQ(PadText("ab^c", 6), " ab   ");
  EXPECT_EQ(PadText("abcdef", 3), " abcdef");
  EXPECT_EQ(PadText("a", 400).size(), 255u);
}

// Six levels can be saved. Each case runs on a fresh boot and gives the code of the fatal error,
// or -1 when there is none.
TEST_F(ScreenTest, ScreenStackErrors) {
  struct Case {
    const char* name;
    std::function<void(Screen&, UiState&)> run;
    int code;
  };
  const Case cases[] = {
      {"seventh push",
       [](Screen& s, UiState&) {
         for (int i = 0; i < 7; ++i) s.PushScreen();
       },
       366},
      {"pop at depth 0", [](Screen& s, UiState&) { s.PopScreen(); }, 367},
      {"pop at depth 7",
       [](Screen& s, UiState&) {
         // Pushing cannot lead to this depth, since the seventh push already fails, so it is set
         // directly.
         s.SetDepth(7);
         s.PopScreen();
       },
       888},
      {"discard at depth 0", [](Screen& s, UiState&) { s.DiscardScreen(); }, 367},
      {"six pushes and pops are fine",
       [](Screen& s, UiState&) {
         for (int i = 0; i < 6; ++i) s.PushScreen();
         for (int i = 0; i < 6; ++i) s.PopScreen();
       },
       -1},
  };
  for (const auto& c : cases) {
    Boot();
    EXPECT_EQ(FatalCodeOf([&] { c.run(screen(), state()); }), c.code) << c.name;
  }
}

TEST_F(ScreenTest, PopRestoresTheScreenAndTheCursorRecord) {
  Boot();
  screen().SetColours(7, 0);
  screen().WriteAt(1, 1, "before");
  screen().MoveCursor(10, 5);
  screen().ShowCursor();
  screen().PushScreen();
  // Cursor, text and position are all changed after the push, so each must come back through the
  // pop.
  screen().HideCursor();
  screen().WriteAt(1, 1, "after!");
  screen().MoveCursor(1, 1);
  screen().PopScreen();
  EXPECT_EQ(Cells(1, 1, 6), "before");
  EXPECT_TRUE(screen().CursorShown());
  EXPECT_EQ(platform().CursorColumn(), 10);
  EXPECT_EQ(platform().CursorRow(), 5);
  EXPECT_EQ(screen().Depth(), 0);
  EXPECT_FALSE(screen().CursorRecordAt(1).shown);

  // A push with the cursor hidden leaves it hidden after the pop.
  screen().HideCursor();
  screen().PushScreen();
  screen().PopScreen();
  EXPECT_FALSE(screen().CursorShown());
}

TEST_F(ScreenTest, PopWithReturnToMainRestoresOnlyTheFirstLevel) {
  Boot();
  screen().SetColours(7, 0);
  screen().WriteAt(1, 1, "main");
  screen().PushScreen();
  screen().WriteAt(1, 1, "two ");
  screen().PushScreen();
  screen().WriteAt(1, 1, "three");
  screen().PushScreen();
  state().returnToMain = true;
  screen().WriteAt(1, 1, "top  ");
  // With returnToMain set, a pop above the first level neither redraws nor lowers the depth, which
  // stays 3. Only from depth 1 does it restore the main screen, so the depth has to be brought
  // down to 1 first.
  screen().PopScreen();
  EXPECT_EQ(screen().Depth(), 3);
  EXPECT_EQ(Cells(1, 1, 5), "top  ");
  screen().SetDepth(1);
  screen().PopScreen();
  EXPECT_EQ(screen().Depth(), 0);
  EXPECT_EQ(Cells(1, 1, 4), "main");
}

TEST_F(ScreenTest, SavedRowsAndScratchScreen) {
  Boot();
  screen().SetColours(0, 7);
  screen().WriteAt(1, 25, "help line");
  CountedString saved = screen().SaveScreenRow(25);
  // The saved text holds attributes as well as characters. Texts of other lengths, such as 5 and
  // 200, are refused.
  EXPECT_EQ(saved.size(), 185u);
  screen().ClearLine(25);
  screen().RestoreScreenRow(saved);
  EXPECT_EQ(Cells(1, 25, 9), "help line");
  EXPECT_EQ(Attr(1, 25), AttrOf(0, 7));
  // A text that was never a saved row changes nothing.
  screen().ClearLine(25);
  screen().RestoreScreenRow("short");
  screen().RestoreScreenRow(CountedString(200, 'x'));
  EXPECT_EQ(Cells(1, 25, 4), "    ");
  // With return-to-main set nothing is restored.
  state().returnToMain = true;
  screen().RestoreScreenRow(saved);
  EXPECT_EQ(Cells(1, 25, 4), "    ");
  state().returnToMain = false;

  screen().WriteAt(1, 2, "scratch");
  screen().SaveScratchScreen();
  screen().ClearLines(1, 25);
  screen().RestoreScratchScreen();
  EXPECT_EQ(Cells(1, 2, 7), "scratch");
}

TEST_F(ScreenTest, ReadScreenCharMovesTheHardwareCursor) {
  Boot();
  screen().SetColours(7, 0);
  screen().WriteAt(3, 2, "Q");
  // The argument is a byte offset at two bytes a cell: 160 for the first row and 4 for two
  // columns, which is column 3 of row 2.
  EXPECT_EQ(screen().ReadScreenChar(160 + 4), 'Q');
  EXPECT_EQ(platform().CursorColumn(), 3);
  EXPECT_EQ(platform().CursorRow(), 2);
}

TEST_F(ScreenTest, BeepIsOneToneAndEightHundredMilliseconds) {
  Boot();
  screen().Beep();
  EXPECT_EQ(Beeps(), 1);
  EXPECT_EQ(platform().ClockMs(), 800);
}

TEST_F(ScreenTest, CursorShapesAndRestoreVideo) {
  Boot();
  screen().ShowCursor();
  // The high byte is the first scan line of the cursor and the low byte the last; adding 0x20 to
  // the high byte hides it.
  EXPECT_EQ(platform().CursorShape(), 0x0607);
  screen().HideCursor();
  EXPECT_EQ(platform().CursorShape(), 0x2607);
  EXPECT_EQ(platform().VideoMode(), kModeColourText);
  screen().SetColours(14, 1);
  screen().WriteAt(1, 1, "x");
  screen().RestoreVideo();
  EXPECT_EQ(Char(1, 1), ' ');
  EXPECT_EQ(platform().CursorRow(), 1);
}

TEST_F(ScreenTest, ScreenStackBuffersComeFromTheBlockTable) {
  Boot();
  BlockTable blocks(platform(), *fatal_);
  blocks.Start();
  // Measured after the table has started, so only the screen buffers are counted. One of them
  // holds 80 x 25 cells of two bytes, 4000 in all.
  const std::int64_t before = platform().Allocated();
  screen().AllocateScreenStack(blocks);
  EXPECT_EQ(platform().Allocated() - before, 7 * 4000);
  EXPECT_EQ(blocks.Count(), 0);  // untracked: never purged
  screen().SetColours(7, 0);
  screen().WriteAt(1, 1, "saved");
  screen().PushScreen();
  // The same picture goes into the stack and into the scratch buffer. The pop uses up one copy,
  // and the scratch copy must still be whole afterwards.
  screen().SaveScratchScreen();
  screen().WriteAt(1, 1, "other");
  screen().PopScreen();
  EXPECT_EQ(Cells(1, 1, 5), "saved");
  screen().WriteAt(1, 1, "again");
  screen().RestoreScratchScreen();
  EXPECT_EQ(Cells(1, 1, 5), "saved");
}

TEST_F(ScreenTest, MonochromeAdapterFoundAtStart) {
  Boot(BootOptions{"", false, 4, true});
  EXPECT_TRUE(screen().IsMonochrome());
  EXPECT_EQ(platform().VideoMode(), kModeColourText);  // mode 3 is set anyway
  EXPECT_EQ(platform().CursorShape(), 0x2C0D);
  screen().ShowCursor();
  EXPECT_EQ(platform().CursorShape(), 0x0C0D);
  screen().RestoreVideo();
  // Leaving goes back to the adapter's own mode, not to the colour mode used while running.
  EXPECT_EQ(platform().VideoMode(), kModeMonoText);
}

}  // namespace
}  // namespace orvelt::testing
