/*
 * Plays scripted keys and clicks through the main menu loop and checks what is shown, printed and
 * saved. A test fills a RigOptions, builds a ScreensRig from it, sets hooks if it needs them, and
 * calls RunMain, which returns at a confirmed exit or when the script runs out. A <snap> in the
 * script stores the screen at that moment, and Snap(rig, n) reads the stored screens back in order
 * from 0, so the checks come after the run. Screen texts appear as kind:number, such as 3:157, so
 * a check can name the exact text it wants.
 */
#include "screens/main_menu.h"

#include <gtest/gtest.h>

#include <string>

#include "param_names.h"
#include "screens_rig.h"

namespace orvelt {
namespace {

using testing::Contains;
using testing::RigOptions;
using testing::RunMain;
using testing::ScreensRig;
using testing::Snap;
using testing::SnapshotRow;

// Past the two start screens.
constexpr char kStart[] = "xx";

// The highlight starts on item 0, so n presses reach item n.
std::string Downs(int n) {
  std::string keys;
  for (int i = 0; i < n; ++i) keys += "<Down>";
  return keys;
}

// One key leaves each start screen, a the first and b the second. Menu item i sits on row 5 + i
// with text 157 + i, so item 2 is row 7 and text 159. The click and highlight tests further down
// rely on the same rows.
TEST(MainLoop, StartScreensThenTheMainMenu) {
  RigOptions o;
  o.keys = "<snap>a<snap>b<snap>";
  ScreensRig rig(o);
  EXPECT_EQ(RunMain(rig), kScriptExhaustedExitCode);
  const std::string first = Snap(rig, 0);
  EXPECT_TRUE(Contains(SnapshotRow(first, 1), "3:153"));
  EXPECT_TRUE(Contains(first, "3:526"));
  EXPECT_TRUE(Contains(first, "3:537"));
  EXPECT_TRUE(Contains(SnapshotRow(first, 25), "3:192"));
  const std::string second = Snap(rig, 1);
  EXPECT_TRUE(Contains(second, "3:290"));
  EXPECT_TRUE(Contains(second, "3:308"));
  const std::string menu = Snap(rig, 2);
  EXPECT_TRUE(Contains(SnapshotRow(menu, 1), "3:154"));
  EXPECT_TRUE(Contains(SnapshotRow(menu, 3), "3:156"));  // title on the top frame
  for (int i = 0; i < kMainMenuItems; ++i) {
    EXPECT_TRUE(Contains(SnapshotRow(menu, 5 + i), "3:" + std::to_string(157 + i))) << i;
  }
  EXPECT_TRUE(Contains(SnapshotRow(menu, 25), "3:106"));  // no mouse
  EXPECT_TRUE(Contains(SnapshotRow(menu, 25), "3:119"));
  EXPECT_FALSE(Contains(menu, "3:519"));
}

// Row 25 has text 105 with a mouse and 106 without, so the tests that run without one use 3:106 as
// proof that the main menu is back.
TEST(MainLoop, MainMenuWithAMouseShowsItsOwnHelpText) {
  RigOptions o;
  o.noMouse = false;
  o.keys = std::string(kStart) + "<snap>";
  ScreensRig rig(o);
  RunMain(rig);
  EXPECT_TRUE(Contains(SnapshotRow(Snap(rig, 0), 25), "3:105"));
}

// line is the text looked for on row 18. When warned is false it must be absent.
struct MemoryCase {
  std::int32_t free;
  bool warned;
  const char* line;
};

class MemoryWarning : public ::testing::TestWithParam<MemoryCase> {};

TEST_P(MemoryWarning, ShowsTheSizeInKilobytesUnderTheMenuUntilTheFirstKey) {
  RigOptions o;
  o.freeMemory = GetParam().free;
  o.keys = std::string(kStart) + "<snap><Down><snap>";
  ScreensRig rig(o);
  RunMain(rig);
  const std::string warned = Snap(rig, 0);
  EXPECT_EQ(Contains(SnapshotRow(warned, 18), GetParam().line), GetParam().warned) << warned;
  EXPECT_EQ(Contains(warned, "3:523"), GetParam().warned);
  EXPECT_FALSE(Contains(Snap(rig, 1), "3:519"));
}

// The figures fit (free + 225000) / 1024, rounded down, with a warning below 512: 250000 gives
// 463, 299287 gives 511, and one byte more gives exactly 512 and no warning. Free memory alone
// would give 244 for the first case. The frame character after the number pins its last digit. For
// the largest 32-bit value such a sum no longer fits in 32 bits, and there must still be no
// warning.
INSTANTIATE_TEST_SUITE_P(
    Sizes, MemoryWarning,
    ::testing::Values(MemoryCase{250000, true, "3:519463│"}, MemoryCase{299287, true, "3:519511│"},
                      MemoryCase{299288, false, "3:519"}, MemoryCase{2147483647, false, "3:519"}),
    [](const auto& p) {
      // GoogleTest takes only letters, digits and underscores in a case name, so free text goes
      // through CaseName.
      return test_names::CaseName(p.index, std::to_string(p.param.free) + " bytes");
    });

// Settings are saved once, at the confirmed exit. The next test expects no save when the
// confirmation is turned down.
TEST(MainLoop, ConfirmedExitEndsWithCodeZeroAndSavesTheSettings) {
  RigOptions o;
  o.keys = std::string(kStart) + "e<snap><Enter>";
  ScreensRig rig(o);
  EXPECT_EQ(RunMain(rig), 0);
  EXPECT_TRUE(Contains(Snap(rig, 0), "3:132"));
  EXPECT_TRUE(Contains(SnapshotRow(Snap(rig, 0), 25), "3:104"));
  EXPECT_EQ(rig.settingsSaved, 1);
}

// The loop goes on after x until the script ends. Equal screens before and after show that the
// confirmation window left nothing behind.
TEST(MainLoop, AnyOtherKeyAtTheExitConfirmationReturnsToTheMenu) {
  RigOptions o;
  o.keys = std::string(kStart) + "<snap>Ex<snap>";
  ScreensRig rig(o);
  EXPECT_EQ(RunMain(rig), kScriptExhaustedExitCode);
  EXPECT_EQ(testing::ScreenPart(Snap(rig, 0)), testing::ScreenPart(Snap(rig, 1)));
  EXPECT_EQ(rig.settingsSaved, 0);
}

TEST(MainLoop, LeftClickOffTheEscapeZoneConfirmsTheExit) {
  RigOptions o;
  o.noMouse = false;
  o.keys = std::string(kStart) + "E<click:40,10>";
  ScreensRig rig(o);
  EXPECT_EQ(RunMain(rig), 0);
}

// Column 2 of row 25 means Escape while the confirmation is open. At the menu itself the same spot
// acts as E, as BottomLineZones checks.
TEST(MainLoop, ClickOnTheEscapeZoneDoesNotExit) {
  RigOptions o;
  o.noMouse = false;
  o.keys = std::string(kStart) + "E<click:2,25>";
  ScreensRig rig(o);
  EXPECT_EQ(RunMain(rig), kScriptExhaustedExitCode);
}

// z and Escape together may give only one beep. Row 7 belongs to item 2, so comparing it catches a
// highlight that moved or changed its look.
TEST(MainLoop, UnknownKeyBeepsAndEscapeKeepsTheHighlight) {
  RigOptions o;
  o.keys = std::string(kStart) + "<Down><Down><snap>z<Esc><snap>";
  ScreensRig rig(o);
  RunMain(rig);
  EXPECT_EQ(rig.screens.mainMenu.mainMenuPosition, 2);
  const std::string& after = Snap(rig, 1);
  EXPECT_EQ(testing::SnapshotBeeps(after), 1);
  EXPECT_EQ(SnapshotRow(Snap(rig, 0), 7), SnapshotRow(after, 7));
}

TEST(MainLoop, ItemZeroBeepsUntilTheFamilySelectionIsThere) {
  RigOptions o;
  o.keys = std::string(kStart) + "<Enter><snap>";
  ScreensRig rig(o);
  RunMain(rig);
  EXPECT_EQ(testing::SnapshotBeeps(Snap(rig, 0)), 1);
}

// The hook has to be set before RunMain. Without it the same key only beeps, as in the test above.
TEST(MainLoop, ItemZeroRunsTheFamilySelectionHook) {
  RigOptions o;
  o.keys = std::string(kStart) + "<Enter>";
  ScreensRig rig(o);
  int runs = 0;
  rig.screens.mainMenu.hooks.runFamilySelection = [&] { ++runs; };
  RunMain(rig);
  EXPECT_EQ(runs, 1);
}

// topRow holds the window's title and equals 5 + item, the item's own row in the menu. The first
// line is two rows further down. suffix is what follows each line in print, two spaces for item 3.
struct InfoCase {
  int item;
  int title;
  int firstLine;
  int lastLine;
  int topRow;
  const char* suffix;
};

class InformationList : public ::testing::TestWithParam<InfoCase> {};

// Snapshot 0 is the list as opened, 1 the list after End, and 2 the menu again. p is pressed while
// the end of the list is showing, so a printout that begins at firstLine proves that printing does
// not start from the visible part.
TEST_P(InformationList, ShowsScrollsAndPrintsItsLines) {
  const InfoCase& c = GetParam();
  RigOptions o;
  o.keys = std::string(kStart) + Downs(c.item) + "<Enter><snap><End><snap>p<Esc><snap>";
  ScreensRig rig(o);
  rig.screens.mainMenu.hooks.textCount = [&](int kind) { return kind == 6 ? 20 : 0; };
  RunMain(rig);
  const std::string shown = Snap(rig, 0);
  EXPECT_TRUE(Contains(SnapshotRow(shown, c.topRow), std::to_string(c.title)));
  const std::string first = std::string(c.item == 2 ? "6:" : "3:") + std::to_string(c.firstLine);
  EXPECT_TRUE(Contains(SnapshotRow(shown, c.topRow + 2), first)) << shown;
  EXPECT_TRUE(Contains(SnapshotRow(shown, 25), "3:107"));
  // End shows the last line.
  const std::string last = std::string(c.item == 2 ? "6:" : "3:") + std::to_string(c.lastLine);
  EXPECT_TRUE(Contains(Snap(rig, 1), last));
  // P printed the whole list under its title.
  std::string expected = "\r\n3:" + std::to_string(c.title) + "\r\n\r\n";
  for (int n = c.firstLine; n <= c.lastLine; ++n) {
    expected += std::string(c.item == 2 ? "6:" : "3:") + std::to_string(n) + c.suffix + "\r\n";
  }
  expected += "\f";
  EXPECT_EQ(rig.platform.PrinterBytes(), expected);
  // Escape is back at the main menu with the page size put back.
  EXPECT_TRUE(Contains(SnapshotRow(Snap(rig, 2), 25), "3:106"));
  EXPECT_EQ(rig.ui.state.pageSize, 17);
}

INSTANTIATE_TEST_SUITE_P(
    Items, InformationList,
    ::testing::Values(InfoCase{1, 309, 310, 324, 6, ""}, InfoCase{2, 159, 1, 20, 7, ""},
                      InfoCase{3, 160, 361, 420, 8, "  "}, InfoCase{6, 349, 351, 356, 11, ""},
                      InfoCase{7, 164, 237, 242, 12, ""}),
    [](const auto& p) {
      return test_names::CaseName(p.index, "item " + std::to_string(p.param.item));
    });

// Item 3 has 60 lines, 361 to 420, more than 25 rows can show. m leaves a list even without a
// mouse, though at the main menu it then opens nothing.
TEST(MainLoop, MInALongListReturnsToTheMainMenuWithTheUsualPageSize) {
  RigOptions o;
  o.keys = std::string(kStart) + "<Down><Down><Down><Enter><PgDn>m<snap>";
  ScreensRig rig(o);
  RunMain(rig);
  EXPECT_EQ(rig.ui.state.pageSize, 17);
  const std::string menu = Snap(rig, 0);
  EXPECT_FALSE(Contains(menu, "3:361"));
  EXPECT_TRUE(Contains(SnapshotRow(menu, 25), "3:106"));
}

TEST(MainLoop, FixedDocumentEscapePrintsNothing) {
  RigOptions o;
  o.keys = std::string(kStart) + "<Down><Down><Down><Down><Enter><snap><Esc><snap>";
  ScreensRig rig(o);
  RunMain(rig);
  EXPECT_TRUE(Contains(Snap(rig, 0), "3:225"));
  EXPECT_TRUE(Contains(SnapshotRow(Snap(rig, 0), 9), "3:161"));
  EXPECT_EQ(rig.platform.PrinterBytes(), "");
  EXPECT_FALSE(Contains(Snap(rig, 1), "3:225"));
}

// A line end before each of the 25 rows of 80 cells and a closing form feed make 25 * 82 + 1 =
// 2051 bytes. Row r starts at 2 + 82 * (r - 1), so row 5 with item 0 starts at 330 and row 25 at
// 1970.
TEST(MainLoop, PAtTheMainMenuPrintsTheScreen) {
  RigOptions o;
  o.keys = std::string(kStart) + "p<snap>";
  ScreensRig rig(o);
  RunMain(rig);
  const std::string& out = rig.platform.PrinterBytes();
  ASSERT_EQ(out.size(), 2051u);
  EXPECT_TRUE(Contains(out.substr(2 + 82 * 4, 80), "3:157"));
  EXPECT_TRUE(Contains(out.substr(2 + 82 * 24, 80), "3:106"));  // row 25 as it was
}

// Items 1 to 7 start with the hunk cache dropped; the family item keeps it.
TEST(MainLoop, ItemsOtherThanTheFamiliesPurgeTheHunkCache) {
  // A purge must clear both the size and the loaded mark of block 12. For item 0 the size is also
  // read inside the hook, because the block has to be there while the selection runs, not just
  // afterwards.
  for (int item : {0, 1, 7}) {
    RigOptions o;
    o.keys = std::string(kStart) + Downs(item) + "<Enter>";
    ScreensRig rig(o);
    rig.blocks.AllocBlock(100, 12);
    rig.blocks.SetLoaded(12, true);
    bool cachedDuringItem = true;
    rig.screens.mainMenu.hooks.runFamilySelection = [&] {
      cachedDuringItem = rig.blocks.BlockSize(12) != 0;
    };
    RunMain(rig);
    if (item == 0) {
      EXPECT_TRUE(cachedDuringItem);
      EXPECT_EQ(rig.blocks.BlockSize(12), 100);
    } else {
      EXPECT_EQ(rig.blocks.BlockSize(12), 0) << item;
      EXPECT_FALSE(rig.blocks.Loaded(12)) << item;
    }
  }
}

struct ZoneCase {
  int column;
  const char* shows;  // a text of the window the zone opens
  bool prints;
};

class BottomLineZones : public ::testing::TestWithParam<ZoneCase> {};

// With a mouse, row 25 of the main menu is Exit, Print, Utilities and M.
TEST_P(BottomLineZones, ClickActsLikeTheKey) {
  RigOptions o;
  o.noMouse = false;
  o.keys = std::string(kStart) + "<Down><click:" + std::to_string(GetParam().column) + ",25><snap>";
  ScreensRig rig(o);
  EXPECT_EQ(RunMain(rig), kScriptExhaustedExitCode);
  EXPECT_TRUE(Contains(Snap(rig, 0), GetParam().shows)) << Snap(rig, 0);
  EXPECT_EQ(rig.platform.PrinterBytes().empty(), !GetParam().prints);
}

// Printing opens no window, so column 12 looks for 3:157, item 0 of the menu that stays on the
// screen. The printed bytes are what show that this zone worked.
INSTANTIATE_TEST_SUITE_P(Map1, BottomLineZones,
                         ::testing::Values(ZoneCase{2, "3:132", false},   // E
                                           ZoneCase{12, "3:157", true},   // P
                                           ZoneCase{25, "3:166", false},  // U
                                           ZoneCase{35, "3:135", false}   // M window
                                           ),
                         [](const auto& p) {
                           return test_names::CaseName(p.index,
                                                       "column " + std::to_string(p.param.column));
                         });

// Row 6 is item 1. A single click both moves the highlight there and starts the item, with no
// Enter.
TEST(MainLoop, ClickOnAnItemStartsIt) {
  RigOptions o;
  o.noMouse = false;
  o.keys = std::string(kStart) + "<click:10,6><snap>";
  ScreensRig rig(o);
  RunMain(rig);
  EXPECT_TRUE(Contains(Snap(rig, 0), "3:309"));
  EXPECT_EQ(rig.screens.mainMenu.mainMenuPosition, 1);
}

TEST(MainLoop, MWithoutAMouseOpensNothing) {
  RigOptions o;
  o.keys = std::string(kStart) + "m<snap>";
  ScreensRig rig(o);
  RunMain(rig);
  EXPECT_FALSE(Contains(Snap(rig, 0), "3:135"));
}

// Any trace of 3:135 in the second snapshot would mean that x did not close the window.
TEST(MainLoop, MWithAMouseOpensTheMouseWindow) {
  RigOptions o;
  o.noMouse = false;
  o.keys = std::string(kStart) + "m<snap>x<snap>";
  ScreensRig rig(o);
  RunMain(rig);
  EXPECT_TRUE(Contains(Snap(rig, 0), "3:135"));
  EXPECT_TRUE(Contains(Snap(rig, 0), "3:148"));
  EXPECT_TRUE(Contains(SnapshotRow(Snap(rig, 0), 25), "3:192"));
  EXPECT_FALSE(Contains(Snap(rig, 1), "3:135"));
}

}  // namespace
}  // namespace orvelt
