/*
 * Drives a headless text screen through mode, cursor, write and scroll calls and reads the cells
 * back, then checks the code page 437 conversions in both directions. Columns and rows count from
 * 1 on a screen of 80 by 25. The fixture sets the colour text mode before each test, so each
 * begins with a blank screen and the cursor at the top left.
 */
#include "platform/pc_machine.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "text/cp437.h"

namespace orvelt {
namespace {

class PcMachineTest : public ::testing::Test {
 protected:
  PcMachineTest() : p_(HeadlessOptions{}) { p_.SetVideoMode(kModeColourText); }
  HeadlessPlatform p_;
};

TEST_F(PcMachineTest, ModeSetClearsAndHomesTheCursor) {
  // Changes the cells, their colours, the cursor's place and its shape first, so that a mode set
  // that left one of them alone would show below.
  p_.ConsoleWrite("abc", 0x1F);
  p_.SetCursorShape(0x2607);
  p_.SetVideoMode(kModeColourText);
  EXPECT_EQ(p_.Char(1, 1), ' ');
  EXPECT_EQ(p_.Attr(1, 1), 0x07);
  EXPECT_EQ(p_.CursorColumn(), 1);
  EXPECT_EQ(p_.CursorRow(), 1);
  EXPECT_EQ(p_.CursorShape(), 0x0607);
}

TEST_F(PcMachineTest, ConsoleWrapsAtColumn80AndScrollsAtTheBottom) {
  p_.SetCursorPos(79, 1);
  p_.ConsoleWrite("xyz", 0x07);
  EXPECT_EQ(p_.Char(79, 1), 'x');
  EXPECT_EQ(p_.Char(80, 1), 'y');
  EXPECT_EQ(p_.Char(1, 2), 'z');
  p_.SetCursorPos(1, 1);
  p_.ConsoleWrite("top", 0x07);
  p_.SetCursorPos(80, 25);
  // The a fills the last cell and the b needs another row, so all rows move up by one: z comes
  // from row 2 to row 1, and "top" is lost.
  p_.ConsoleWrite("ab", 0x4E);
  EXPECT_EQ(p_.Char(80, 24), 'a');  // the screen moved up one row
  EXPECT_EQ(p_.Char(1, 25), 'b');
  EXPECT_EQ(p_.Attr(2, 25), 0x4E);  // the new row in the write's colours
  EXPECT_EQ(p_.ScreenText(1).substr(0, 1), "z");
}

TEST_F(PcMachineTest, FillingTheLastCellDoesNotScroll) {
  p_.SetCursorPos(1, 1);
  p_.ConsoleWrite("keep", 0x07);
  p_.SetCursorPos(71, 25);
  // Ten characters from column 71 end exactly at column 80; only a further character would need a
  // new row.
  p_.ConsoleWrite("0123456789", 0x07);
  EXPECT_EQ(p_.Char(1, 1), 'k');
  EXPECT_EQ(p_.Char(80, 25), '9');
}

TEST_F(PcMachineTest, ReadCharAttrAtCursor) {
  p_.SetCursorPos(10, 5);
  p_.ConsoleWrite("Q", 0x3A);
  p_.SetCursorPos(10, 5);
  EXPECT_EQ(p_.ReadCharAttrAtCursor(), 0x3A00 | 'Q');
}

TEST_F(PcMachineTest, ScrollRectangleUpAndDown) {
  for (int r = 1; r <= 5; ++r) {
    p_.SetCursorPos(1, r);
    p_.ConsoleWrite(std::string(10, static_cast<char>('0' + r)), 0x07);
  }
  // Left, top, right, bottom, then the colours of the freed row. Columns 3 to 6 of rows 2 to 4
  // move up, so row 2 takes 3333 from row 3, and the columns on both sides keep their digits.
  p_.ScrollUp(3, 2, 6, 4, 0x70);
  EXPECT_EQ(p_.ScreenText(2).substr(0, 10), "2233332222");
  EXPECT_EQ(p_.ScreenText(3).substr(0, 10), "3344443333");
  EXPECT_EQ(p_.ScreenText(4).substr(0, 10), "44    4444");
  EXPECT_EQ(p_.Attr(3, 4), 0x70);
  EXPECT_EQ(p_.ScreenText(5).substr(0, 10), "5555555555");
  p_.ScrollDown(3, 2, 6, 4, 0x07);
  EXPECT_EQ(p_.ScreenText(2).substr(0, 10), "22    2222");
  EXPECT_EQ(p_.ScreenText(3).substr(0, 10), "3333333333");
  EXPECT_EQ(p_.ScreenText(4).substr(0, 10), "4444444444");
  // A rectangle reaching past the screen is cut to it.
  p_.ScrollUp(70, 20, 200, 40, 0x07);
}

TEST_F(PcMachineTest, CursorIsKeptOnTheScreen) {
  p_.SetCursorPos(0, 99);
  EXPECT_EQ(p_.CursorColumn(), 1);
  EXPECT_EQ(p_.CursorRow(), 25);
}

TEST(Cp437, GlyphsOfAllBytes) {
  struct Case {
    std::uint8_t c;
    char32_t u;
  };
  const Case cases[] = {{0x00, U' '},      {0x01, U'\u263A'}, {0x10, U'\u25BA'}, {0x11, U'\u25C4'},
                        {0x1E, U'\u25B2'}, {0x1F, U'\u25BC'}, {'A', U'A'},       {0x7F, U'\u2302'},
                        {0x82, U'\u00E9'}, {0xB3, U'\u2502'}, {0xC9, U'\u2554'}, {0xDB, U'\u2588'},
                        {0xE1, U'\u00DF'}, {0xF8, U'\u00B0'}, {0xFF, U'\u00A0'}};
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.c), c.u) << int(c.c);
  // Every byte from 1 on has its own glyph, so the screen reads back.
  for (int c = 1; c < 256; ++c) {
    // Byte 0 is left out because it shows as a space, as 0x20 does, and the way back can give only
    // one of them.
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<std::uint8_t>(c))), c) << c;
  }
  EXPECT_EQ(UnicodeToCp437(U'\u4E2D'), -1);
  EXPECT_EQ(Cp437ToUtf8("\xC9\xCD"), "\u2554\u2550");
}

}  // namespace
}  // namespace orvelt
