/*
 * Checks the bytes that reach the printer for texts, lists, screens and the fixed document, and
 * what happens when the printer fails. Tests set the printer kind and status in RigOptions, call a
 * method of rig.screens.printer, and read PrinterBytes(), where retries and line ends show up too.
 * A job goes out byte by byte: a byte that meets a bad status is tried again or given up, then a
 * notice on row 25 waits for Escape, and after that the job sends nothing more. Row 25 and the
 * cursor are kept when a job starts and put back when it ends.
 */
#include "screens/printing.h"

#include <gtest/gtest.h>

#include <string>

#include "param_names.h"
#include "screens_rig.h"

namespace orvelt {
namespace {

using testing::RigOptions;
using testing::ScreensRig;
using testing::SnapshotRow;

struct TranslationCase {
  std::uint8_t c;
  char sent;
};

class Translation : public ::testing::TestWithParam<TranslationCase> {};

// Both sides are compared as unsigned bytes, since a plain char may be signed. The int cast makes
// a failure show the code in hex instead of a raw character.
TEST_P(Translation, SendsThePlainLookAlike) {
  EXPECT_EQ(TranslateForPrinter(GetParam().c), static_cast<std::uint8_t>(GetParam().sent))
      << std::hex << int(GetParam().c);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Translation,
    ::testing::Values(
        TranslationCase{0xEA, ' '}, TranslationCase{0x82, 'e'}, TranslationCase{0xDA, '+'},
        TranslationCase{0xF8, '.'}, TranslationCase{0xE1, 'B'}, TranslationCase{0xE6, 'u'},
        TranslationCase{0x80, 'C'}, TranslationCase{0x8E, 'A'}, TranslationCase{0x99, 'O'},
        TranslationCase{0x9A, 'U'}, TranslationCase{0xA4, 'n'}, TranslationCase{0xA5, 'N'},
        TranslationCase{0xA8, '?'}, TranslationCase{0xB3, '|'}, TranslationCase{0xBA, '|'},
        TranslationCase{0xC4, '-'}, TranslationCase{0xCD, '-'}, TranslationCase{0xDB, ' '},
        TranslationCase{0xD9, '+'}, TranslationCase{0x10, '>'}, TranslationCase{0x11, '<'},
        TranslationCase{0x18, '^'}, TranslationCase{0x19, 'v'}, TranslationCase{0x1E, '^'},
        TranslationCase{0x1F, 'v'}, TranslationCase{0x12, ' '}, TranslationCase{0x7F, ' '},
        TranslationCase{'A', 'A'}, TranslationCase{'~', '~'}, TranslationCase{' ', ' '},
        TranslationCase{0x05, ' '}, TranslationCase{0x00, ' '}),
    [](const auto& p) {
      return test_names::CaseName(p.index, "byte " + std::to_string(p.param.c));
    });

// The range stops at 0x7E because 0x7F is not printable and becomes a space in the table above.
// The table's cases run under the name Table/Translation, so this plain test can share the suite
// name.
TEST(Translation, PrintableAsciiIsUnchanged) {
  for (int c = 0x20; c <= 0x7E; ++c) EXPECT_EQ(TranslateForPrinter(c), c);
}

// kind goes into RigOptions::printerKind and decides how much of text is changed on its way to
// printed.
struct TextCase {
  const char* name;
  int kind;
  std::string text;
  std::string printed;
};

class PrintTextByKind : public ::testing::TestWithParam<TextCase> {};

TEST_P(PrintTextByKind, SendsWhatThePrinterKindTakes) {
  const TextCase& c = GetParam();
  RigOptions o;
  o.printerKind = c.kind;
  ScreensRig rig(o);
  rig.screens.printer.PrintText(c.text);
  EXPECT_EQ(rig.platform.PrinterBytes(), c.printed);
}

// Kind 1 translates and drops colour codes, where the table alone would turn a byte such as 0x05
// into a space. Kind 2 sends bytes above 128 as they are, but 128 itself still becomes C. Kind 3
// changes nothing, not even a zero byte, which is why its strings are given a length of 4.
// Literals are split after some hex escapes because a following A, b or c would be read as another
// hex digit.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PrintTextByKind,
    ::testing::Values(TextCase{"Kind1Translates", 1,
                               "\xDA\x82\xEA"
                               "A",
                               "+e A"},
                      TextCase{"Kind1DropsColourCodes", 1,
                               "a\x02"
                               "b\x0F"
                               "c",
                               "abc"},
                      TextCase{"Kind2KeepsAbove128", 2, "\xDA\x82", "\xDA\x82"},
                      TextCase{"Kind2TranslatesExactly128", 2, "\x80", "C"},
                      TextCase{"Kind2DropsControlBytes", 2, "\x03x", "x"},
                      TextCase{"Kind3SendsEverythingRaw", 3, std::string("\x02\xDA~\x00", 4),
                               std::string("\x02\xDA~\x00", 4)}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(PrintLine, EndsWithCarriageReturnAndLineFeed) {
  ScreensRig rig(RigOptions{});
  rig.screens.printer.PrintLine("ab");
  rig.screens.printer.PrintLine("");
  EXPECT_EQ(rig.platform.PrinterBytes(), "ab\r\n\r\n");
}

// Status 0x10 ends the call after one send. The clock still at 0 shows that no retry wait took
// place.
TEST(PrintByte, BusyStatusIsSuccessAndSendsOnce) {
  ScreensRig rig(RigOptions{});  // status 0x10
  rig.screens.printer.PrintByte('x');
  EXPECT_EQ(rig.platform.PrinterBytes(), "x");
  EXPECT_EQ(rig.platform.ClockMs(), 0);
  EXPECT_TRUE(rig.screens.printer.PrinterOk());
}

// Ten tries have nine waits between them, so at least 9 * 200 = 1800 ms must pass. The notice
// takes 39 characters from column 21 of row 25. Of the two beeps, one comes with the notice and
// one from the key a.
TEST(PrintByte, ReadyButNotBusyIsTriedTenTimesThenNotReady) {
  RigOptions o;
  o.printerStatus = 0x90;
  o.keys = "<snap>a<Esc>";
  ScreensRig rig(o);
  rig.screens.printer.StartPrintJob();
  EXPECT_EQ(rig.Run([&] { rig.screens.printer.PrintByte('x'); }), -1);
  EXPECT_EQ(rig.platform.PrinterBytes(), std::string(10, 'x'));
  EXPECT_EQ(rig.platform.ClockMs() >= 9 * 200, true);
  ASSERT_EQ(rig.platform.Snapshots().size(), 1u);
  const std::string row25 = SnapshotRow(rig.platform.Snapshots()[0], 25);
  EXPECT_EQ(row25.substr(20, 39), kPrinterNotReady);
  EXPECT_FALSE(rig.screens.printer.PrinterOk());
  // A second key, not Escape, beeps once more before Escape ends the wait.
  EXPECT_EQ(rig.platform.BeepCount(), 2);
}

// With the time-out bit set there is no second try, so one x goes out instead of ten. Escape is
// still needed to leave the notice.
TEST(PrintByte, TimeOutGivesUpAfterOneSend) {
  RigOptions o;
  o.printerStatus = 0x11;  // selected, time-out
  o.keys = "<Esc>";
  ScreensRig rig(o);
  rig.Run([&] { rig.screens.printer.PrintByte('x'); });
  EXPECT_EQ(rig.platform.PrinterBytes(), "x");
  EXPECT_FALSE(rig.screens.printer.PrinterOk());
}

// The script holds a single Escape, so a second notice would find no key. The abort has to last
// across calls until the job is over.
TEST(PrintByte, NothingIsSentOnceAborted) {
  RigOptions o;
  o.printerStatus = 0x08;  // error
  o.keys = "<Esc>";
  ScreensRig rig(o);
  rig.Run([&] {
    rig.screens.printer.PrintLine("abc");
    rig.screens.printer.PrintByte(kFormFeed);
  });
  // Ten tries of the first character, then nothing: no line end, no form feed.
  EXPECT_EQ(rig.platform.PrinterBytes(), std::string(10, 'a'));
}

// Status 0x90 makes the other kinds' retry test send ten times, but kind 3 ignores it and sends
// every byte once.
TEST(PrintByte, DosDeviceHasNoStatus) {
  RigOptions o;
  o.printerKind = 3;
  o.printerStatus = 0x90;
  ScreensRig rig(o);
  rig.screens.printer.PrintLine("ok");
  EXPECT_EQ(rig.platform.PrinterBytes(), "ok\r\n");
  EXPECT_TRUE(rig.screens.printer.PrinterOk());
}

// The row and the cursor are kept by StartPrintJob, not when the notice appears. The move to 3, 3
// in between must therefore be lost, and the cursor returns to 10, 5.
TEST(PrinterNotReady, EscapeRestoresTheStatusRowAndTheCursor) {
  RigOptions o;
  o.printerStatus = 0x90;
  o.keys = "<Esc>";
  ScreensRig rig(o);
  rig.ui.screen.WriteAt(1, 25, "bottom line");
  rig.ui.screen.MoveCursor(10, 5);
  rig.ui.screen.ShowCursor();
  const std::string before = rig.Row(25);
  rig.screens.printer.StartPrintJob();
  EXPECT_NE(rig.Row(25), before);  // "Checking Printer . . ."
  EXPECT_NE(rig.Row(25).find(kCheckingPrinter), std::string::npos);
  rig.ui.screen.MoveCursor(3, 3);
  rig.Run([&] { rig.screens.printer.PrintByte('x'); });
  EXPECT_EQ(rig.Row(25), before);
  EXPECT_EQ(rig.ui.screen.CursorColumn(), 10);
  EXPECT_EQ(rig.ui.screen.CursorRow(), 5);
  EXPECT_TRUE(rig.ui.screen.CursorShown());
}

// A display list in slot 6, as the list loop prints it.
void OpenList(ScreensRig& rig, const std::vector<std::string>& items) {
  // PrintList gets a count and a title but no items, so the window has to be opened, filled and
  // shown before the call.
  rig.ui.screen.SelectColourKind(2);
  rig.ui.windows.OpenListWindow(6, static_cast<int>(items.size()), kTextList, 0, false);
  for (const auto& item : items) rig.ui.windows.AddItem(item);
  rig.ui.windows.ShowWindow(6, true);
}

// A list changes more than PrintText does: the tilde becomes a space, though the translation table
// keeps it, and AB^C loses its C. Trailing spaces stay, and the colour code is dropped.
TEST(PrintList, BlankTitleBlankItemsFormFeed) {
  ScreensRig rig(RigOptions{});
  OpenList(rig, {"one  ", "t~o", "AB^C",
                 "\x02"
                 "x"});
  rig.screens.printer.PrintList(4, "Title");
  EXPECT_EQ(rig.platform.PrinterBytes(), "\r\nTitle\r\n\r\none  \r\nt o\r\nAB^\r\nx\r\n\f");
}

TEST(PrintList, CountLimitsTheItemsPrinted) {
  ScreensRig rig(RigOptions{});
  OpenList(rig, {"771", "772"});
  rig.screens.printer.PrintList(1, "T");
  EXPECT_EQ(rig.platform.PrinterBytes(), "\r\nT\r\n\r\n771\r\n\f");
}

// A count of 0 still prints the title, the blank line and the form feed.
TEST(PrintList, EmptyListRestoresTheStatusRow) {
  ScreensRig rig(RigOptions{});
  rig.ui.screen.WriteAt(1, 25, "help");
  const std::string before = rig.Row(25);
  rig.screens.printer.PrintList(0, "T");
  EXPECT_EQ(rig.platform.PrinterBytes(), "\r\nT\r\n\r\n\f");
  EXPECT_EQ(rig.Row(25), before);
}

// The line end comes before each row, so none stands between row 25 and the form feed. That puts
// the last row at size - 81: 80 cells and one form feed.
TEST(PrintScreen, OneLinePerRowStartingWithALineEnd) {
  ScreensRig rig(RigOptions{});
  rig.ui.screen.WriteAt(1, 1, "\xDA\xC4\xBF top");
  rig.ui.screen.WriteAt(1, 25, "last row");
  rig.ui.screen.MoveCursor(7, 8);
  rig.screens.printer.PrintScreen();
  const std::string& out = rig.platform.PrinterBytes();
  ASSERT_EQ(out.size(), 2000u + 25 * 2 + 1);
  EXPECT_EQ(out.substr(0, 2), "\r\n");
  EXPECT_EQ(out.substr(2, 8), "+-+ top ");
  EXPECT_EQ(out.substr(2 + 80, 2), "\r\n");
  // Row 25 is printed as it was, not with the job's message on it.
  EXPECT_EQ(out.substr(out.size() - 81, 8), "last row");
  EXPECT_EQ(out.back(), '\f');
  EXPECT_EQ(rig.ui.screen.CursorColumn(), 7);
  EXPECT_EQ(rig.ui.screen.CursorRow(), 8);
  EXPECT_TRUE(rig.ui.state.printKeyEnabled);
}

// A control cell becomes a space instead of being dropped, because a missing byte would shift the
// rest of the row to the left. 0x1E has a look-alike and prints as ^. Kind 3 gets the translated +
// for 0xDA here, unlike in PrintText, and only kind 2 gets the byte itself.
TEST(PrintScreen, ControlCellsGoOutAsSpacesForEveryKind) {
  for (int kind : {1, 2, 3}) {
    RigOptions o;
    o.printerKind = kind;
    ScreensRig rig(o);
    rig.ui.screen.PutCellAt(1, 1, 0x07, 0x07);
    rig.ui.screen.PutCellAt(2, 1, 0x1E, 0x07);
    rig.ui.screen.PutCellAt(3, 1, 0xDA, 0x07);
    rig.screens.printer.PrintScreen();
    const std::string& out = rig.platform.PrinterBytes();
    ASSERT_GE(out.size(), 5u);
    EXPECT_EQ(out.substr(2, 2), " ^") << "kind " << kind;
    EXPECT_EQ(out[4], kind == 2 ? '\xDA' : '+') << "kind " << kind;
  }
}

// The call uses up the escape flag, so the next print is not skipped as well.
TEST(PrintScreen, DoesNothingAfterEscape) {
  ScreensRig rig(RigOptions{});
  rig.ui.state.escape = true;
  rig.screens.printer.PrintScreen();
  EXPECT_EQ(rig.platform.PrinterBytes(), "");
  EXPECT_FALSE(rig.ui.state.escape);
}

// The first byte of a screen is the carriage return of its leading line end, so that is the byte
// tried ten times.
TEST(PrintScreen, NotReadyPrintsNoFormFeed) {
  RigOptions o;
  o.printerStatus = 0x90;
  o.keys = "<Esc>";
  ScreensRig rig(o);
  rig.screens.printer.PrintScreen();
  EXPECT_EQ(rig.platform.PrinterBytes(), std::string(10, '\r'));
  EXPECT_TRUE(rig.screens.printer.PrinterOk());  // cleared for the next job
}

TEST(PrintFixedDocument, EnterPrintsTheDocumentWithBlankLines) {
  RigOptions o;
  o.keys = "<Enter>";
  ScreensRig rig(o);
  rig.ui.screen.SetDepth(0);
  rig.ui.screen.PushScreen();  // the main menu's level
  rig.ui.screen.SelectColourKind(1);
  rig.ui.windows.OpenListWindow(1, 1, kMenuList, 0, false);
  rig.ui.windows.AddItem("menu");
  rig.ui.windows.ShowWindow(1, true);
  rig.screens.printer.PrintFixedDocument();
  std::string expected;
  for (int n = 254; n <= 288; ++n) {
    expected += "3:" + std::to_string(n) + "\r\n";
    if (n == 254 || (n >= 260 && n <= 278)) expected += "\r\n";
  }
  expected += "v2.00\r\n\f";
  EXPECT_EQ(rig.platform.PrinterBytes(), expected);
}

// Escape is used up here too. If the flag stayed set, the caller would see an Escape that was
// meant for the document.
TEST(PrintFixedDocument, EscapePrintsNothing) {
  RigOptions o;
  o.keys = "<Esc>";
  ScreensRig rig(o);
  rig.ui.screen.SelectColourKind(1);
  rig.ui.windows.OpenListWindow(1, 1, kMenuList, 0, false);
  rig.ui.windows.AddItem("menu");
  rig.ui.windows.ShowWindow(1, true);
  rig.screens.printer.PrintFixedDocument();
  EXPECT_EQ(rig.platform.PrinterBytes(), "");
  EXPECT_FALSE(rig.ui.state.escape);
}

}  // namespace
}  // namespace orvelt
