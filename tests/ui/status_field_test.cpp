// Status and help lines, and field entry.
#include <gtest/gtest.h>

#include "ui/keys.h"
#include "ui/text_helpers.h"
#include "ui_fixture.h"

namespace orvelt::testing {
namespace {

// Draws the help, title and working texts and reads them back cell by cell, with FakeTexts
// supplying the numbered texts. Further down, field entry is tested by feeding scripted keys and
// clicks to EditField and checking the returned text, the beeps and the shared state it must leave
// as it was. The settings for a field, its length and the permitted characters, go in through
// UiState after Boot, because each Boot builds a new Ui with its own state.
class StatusLinesTest : public UiTest {
 protected:
  // 'H' for a hot letter, '.' for normal, per column from 2.
  std::string HighlightPattern(int n) {
    // A cell in neither of the two colours becomes '?', which no expected pattern contains, so a
    // wrong colour fails the test.
    std::string s;
    for (int c = 2; c < 2 + n; ++c)
      s.push_back(Attr(c, 25) == AttrOf(4, 7) ? 'H' : Attr(c, 25) == AttrOf(0, 7) ? '.' : '?');
    return s;
  }
};

// A letter after two spaces is hot, one after a single space normally is not. In "Ab c Enter q"
// the word Enter starts at position 6 and is hot in full, despite the single space before it.
TEST_F(StatusLinesTest, HelpKeysHighlighting) {
  struct Case {
    const char* name;
    CountedString text;
    std::string pattern;
  };
  const Case cases[] = {
      {"second letter s: three hot letters", "Esc  Main  Print", "HHH..H.....H..."},
      {"single spaces: only the first", "Go to it now", "H..........."},
      {"five-letter name at position 6", "Ab c Enter q", "H....HHHHH.."},
      {"leading spaces are trimmed", "   Xy  Z", "H...H"},
      {"a text of one character", "Q", "H"},
      {"a text of two", "Qs", "HH"},
  };
  for (const auto& c : cases) {
    Boot("", false, 1);
    ui().status.DrawHelpKeys(c.text);
    // The length of the pattern decides how many cells are compared, counted from column 2.
    EXPECT_EQ(HighlightPattern(static_cast<int>(c.pattern.size())), c.pattern) << c.name;
    EXPECT_EQ(Cells(2, 25, static_cast<int>(TrimSpaces(c.text).size())), TrimSpaces(c.text))
        << c.name;
  }
}

TEST_F(StatusLinesTest, HotLettersDoNotStandOutInSchemeFour) {
  Boot("", false, 4);
  ui().status.DrawHelpKeys("Esc  Main");
  // Columns 2 to 10 cover the whole text, including columns 2 to 4 and 7, which are hot in scheme
  // 1.
  for (int c = 2; c <= 10; ++c) EXPECT_EQ(Attr(c, 25), AttrOf(0, 7)) << c;
}

TEST_F(StatusLinesTest, AColourCodeTakesAColumnOfItsOwn) {
  Boot();
  // The literal is split because B is a hexadecimal digit: written as one string, the escape would
  // read on and become \x03B.
  ui().status.DrawHelpKeys(
      "A\x03"
      "B");
  EXPECT_EQ(Char(2, 25), 'A');
  EXPECT_EQ(Char(3, 25), ' ');
  EXPECT_EQ(Char(4, 25), 'B');
}

TEST_F(StatusLinesTest, ALongHelpTextStopsAtTheLastCell) {
  Boot();
  screen().SetColours(7, 0);
  screen().WriteAt(1, 1, "top");
  // From column 2 only 79 of the 200 characters fit. Row 1 holds a text so that any output running
  // on past the last cell would show.
  ui().status.DrawHelpKeys(CountedString(200, 'k'));
  EXPECT_EQ(Char(80, 25), 'k');
  EXPECT_EQ(Cells(1, 1, 3), "top");
}

TEST_F(StatusLinesTest, ShowHelpLine) {
  Boot();
  texts_.Set(3, 10, "Esc  Main");
  texts_.Set(3, 11, "Right");
  texts_.Set(3, 12, "Other");
  ui().status.ShowHelpLine(10, 11);
  EXPECT_EQ(Cells(2, 25, 9), "Esc  Main");
  // The right-hand text ends in column 79, so five letters start at 75 and column 80 stays blank.
  EXPECT_EQ(Cells(75, 25, 5), "Right");
  EXPECT_EQ(Char(80, 25), ' ');
  // -1 leaves the left part and rewrites only the right-hand text.
  ui().status.ShowHelpLine(-1, 12);
  EXPECT_EQ(Cells(2, 25, 9), "Esc  Main");
  EXPECT_EQ(Cells(75, 25, 5), "Other");
  // The cursor comes back where it was, shown.
  screen().MoveCursor(10, 5);
  // Drawing the line must restore the position and the visibility of the cursor: shown stays shown
  // here, and hidden stays hidden below.
  screen().ShowCursor();
  ui().status.ShowHelpLine(10, 11);
  EXPECT_TRUE(screen().CursorShown());
  EXPECT_EQ(platform().CursorColumn(), 10);
  EXPECT_EQ(platform().CursorRow(), 5);
  screen().HideCursor();
  ui().status.ShowHelpLine(10, 11);
  EXPECT_FALSE(screen().CursorShown());
}

TEST_F(StatusLinesTest, DesktopAndWorking) {
  Boot("", false, 1);
  texts_.Set(3, 153, "Title of the screen");
  // Selects the text stored under kind 3, number 153, as the title on row 1.
  ui().status.titleTextNumber = 153;
  ui().status.DrawDesktop();
  EXPECT_EQ(Cells(2, 1, 19), "Title of the screen");
  EXPECT_EQ(Attr(2, 1), AttrOf(0, 7));
  EXPECT_EQ(Attr(80, 1), AttrOf(0, 7));
  EXPECT_EQ(Attr(40, 12), AttrOf(9, 1));
  EXPECT_EQ(Attr(1, 25), AttrOf(0, 7));
  ui().status.ShowWorking();
  EXPECT_EQ(Cells(73, 2, 7), "Working");
  EXPECT_EQ(Attr(73, 2), AttrOf(11, 1));
  ui().status.HideWorking();
  EXPECT_EQ(Cells(73, 2, 7), "       ");
  // Hiding has to bring back the desktop colour 9 on 1 as well as blanks, or a strip in the colour
  // of the message would remain.
  EXPECT_EQ(Attr(73, 2), AttrOf(9, 1));
}

class FieldEntryTest : public UiTest {};

// One entry from first key to last. In "12A345" with length 4 and digits only, A is refused with a
// beep, 1234 fills the field and 5 beeps again: 2 beeps. With letters only, a digit is dropped
// without a beep.
struct FieldCase {
  const char* name;
  const char* keys;
  bool mouse;
  int length;
  bool digits, letters;
  CountedString initial;
  CountedString expected;
  int beeps;
};

TEST_F(FieldEntryTest, EditField) {
  const FieldCase cases[] = {
      {"digits only", "12A345<Enter>", false, 4, true, false, "", "1234", 2},
      {"digits, minus and point", "-1.5<Enter>", false, 6, true, false, "", "-1.5", 0},
      {"letters only ignore digits silently", "A1B<Enter>", false, 10, false, true, "", "AB", 0},
      {"backspace on an empty text beeps", "<BS><Enter>", false, 10, false, false, "", "", 1},
      {"escape after typing", "AB<Esc>", false, 10, false, false, "", "", 0},
      {"right click", "AB<rclick:5,5>", true, 10, false, false, "", "", 0},
      {"M is a letter here", "m<Enter>", false, 10, false, false, "", "M", 0},
      {"P is a letter here", "p<Enter>", false, 10, false, false, "", "P", 0},
      {"initial text, typing appends", "D<Enter>", false, 10, false, false, "ABC", "ABCD", 0},
      {"backspace removes the initial text", "<BS><BS><Enter>", false, 10, false, false, "ABC", "A",
       0},
      {"Enter at once keeps the initial text", "<Enter>", false, 10, false, false, "ABC", "ABC", 0},
      {"cursor keys beep", "<Up><Left>X<Enter>", false, 10, false, false, "", "X", 2},
      {"full field beeps", "ABCDE<Enter>", false, 4, false, false, "", "ABCD", 1},
      {"a click off the zones beeps", "<click:40,10>A<Enter>", true, 10, false, false, "", "A", 1},
      {"a click on the Escape zone", "A<click:3,25>", true, 10, false, false, "", "", 0},
      {"a click on the M zone types M", "<click:10,25><Enter>", true, 10, false, false, "", "M", 0},
      {"an initial text longer than the field is cut", "<Enter>", false, 3, false, false, "ABCDEF",
       "ABC", 0},
  };
  for (const auto& c : cases) {
    Boot(c.keys, c.mouse);
    screen().SetColours(15, 1);
    state().fieldLength = static_cast<std::uint8_t>(c.length);
    state().digitsOnly = c.digits;
    state().lettersOnly = c.letters;
    // Map 2 and, below, depth 3 are set before the call so that the checks can tell whether
    // EditField puts both back.
    state().clickZoneMap = 2;
    screen().SetDepth(3);
    CountedString text = ui().field.EditField(c.initial, 10, 12);
    EXPECT_EQ(text, c.expected) << c.name;
    EXPECT_EQ(Beeps(), c.beeps) << c.name;
    EXPECT_EQ(screen().Depth(), 3) << c.name;
    // M and P are typed as letters here, so neither may trigger its usual action. These flags must
    // come out the same whether Enter, Escape or a click ended the entry.
    EXPECT_FALSE(state().returnToMain) << c.name;
    EXPECT_TRUE(state().printKeyEnabled) << c.name;
    EXPECT_TRUE(state().mpReturn) << c.name;
    EXPECT_EQ(state().clickZoneMap, 2) << c.name;
    EXPECT_FALSE(screen().CursorShown()) << c.name;
  }
}

TEST_F(FieldEntryTest, TheFieldIsShownAndBlanked) {
  Boot("X<Enter>");
  screen().SetColours(15, 1);
  screen().WriteAt(10, 12, "junkjunkjunkjunk");
  state().fieldLength = 10;
  ui().field.EditField("ABC", 10, 12);
  // Only the ten cells of the field, columns 10 to 19, are blanked; the old text from column 20 on
  // stays.
  EXPECT_EQ(Cells(10, 12, 16), "ABCX      nkjunk");
  Boot("Y<Enter>");
  screen().SetColours(15, 1);
  screen().WriteAt(10, 12, "junkjunkjunkjunk");
  // The length is set again because the second Boot replaced the state.
  state().fieldLength = 10;
  ui().field.EditField("", 10, 12);
  EXPECT_EQ(Cells(10, 12, 16), "Y         nkjunk");
}

TEST_F(FieldEntryTest, ControlBytesAreRefused) {
  Boot();
  state().fieldLength = 10;
  CountedString text;
  for (std::uint8_t b :
       {std::uint8_t{2}, std::uint8_t{8}, std::uint8_t{27}, std::uint8_t{127}, std::uint8_t{255}}) {
    // AppendChar is called directly, so 8 and 27 arrive as plain bytes and not as Backspace and
    // Escape. Each refused byte beeps once and leaves the text unchanged.
    ui().field.AppendChar(text, b);
  }
  EXPECT_EQ(text, "");
  EXPECT_EQ(Beeps(), 5);
  ui().field.AppendChar(text, 0x9A);  // a code page 437 letter is fine
  EXPECT_EQ(text, "\x9A");
}

}  // namespace
}  // namespace orvelt::testing
