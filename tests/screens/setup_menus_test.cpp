#include "screens/setup_menus.h"

#include <gtest/gtest.h>

#include <string>

#include "screens_rig.h"

namespace orvelt {
namespace {

using testing::Contains;
using testing::RigOptions;
using testing::RunMain;
using testing::ScreenPart;
using testing::ScreensRig;
using testing::Snap;
using testing::SnapshotBeeps;
using testing::SnapshotRow;

constexpr char kStart[] = "xx";

// The character in column c (1..80) of a snapshot row, as UTF-8 text.
std::string Cell(const std::string& row, int c) {
  std::size_t at = 0;
  for (int i = 1; i < c && at < row.size(); ++i) {
    do ++at;
    while (at < row.size() && (static_cast<unsigned char>(row[at]) & 0xC0) == 0x80);
  }
  std::size_t end = at + 1;
  while (end < row.size() && (static_cast<unsigned char>(row[end]) & 0xC0) == 0x80) ++end;
  return row.substr(at, end - at);
}

TEST(SetupMenu, PrinterKindMovesTheStarAndIsKept) {
  RigOptions o;
  o.keys = std::string(kStart) +
           "u<snap><Enter><snap><Down><Enter><snap><Down><Enter><snap><Esc><snap><Esc><snap>";
  ScreensRig rig(o);
  EXPECT_EQ(RunMain(rig), kScriptExhaustedExitCode);
  EXPECT_TRUE(Contains(Snap(rig, 0), "3:166"));
  EXPECT_TRUE(Contains(SnapshotRow(Snap(rig, 0), 25), "3:107"));
  // The printer menu at column 33, row 13: items on rows 15 to 17, the
  // mark one column left of the item text.
  const std::string menu = Snap(rig, 1);
  EXPECT_TRUE(Contains(SnapshotRow(menu, 13), "3:175"));
  EXPECT_TRUE(Contains(SnapshotRow(menu, 15), "3:176"));
  EXPECT_EQ(Cell(SnapshotRow(menu, 15), 34), "*");
  EXPECT_EQ(Cell(SnapshotRow(Snap(rig, 2), 15), 34), " ");
  EXPECT_EQ(Cell(SnapshotRow(Snap(rig, 2), 16), 34), "*");
  EXPECT_EQ(Cell(SnapshotRow(Snap(rig, 3), 16), 34), " ");
  EXPECT_EQ(Cell(SnapshotRow(Snap(rig, 3), 17), 34), "*");
  EXPECT_EQ(rig.settings.printerKind(), 3);
  EXPECT_FALSE(Contains(Snap(rig, 4), "3:176"));  // back in the setup menu
  EXPECT_TRUE(Contains(Snap(rig, 4), "3:166"));
  EXPECT_FALSE(Contains(Snap(rig, 5), "3:166"));  // back at the main menu
  EXPECT_EQ(SnapshotBeeps(Snap(rig, 5)), 0);
}

TEST(SetupMenu, ColourSchemeThreeRedrawsEverythingInItsColours) {
  RigOptions o;
  o.keys = std::string(kStart) + "<snap>u<Down><Enter><snap><Down><Down><Enter><snap><Esc><snap>";
  ScreensRig rig(o);
  const std::uint8_t desktopBefore = 0x19;  // light blue on blue in scheme 1
  EXPECT_EQ(RunMain(rig), kScriptExhaustedExitCode);
  EXPECT_EQ(rig.settings.colourScheme(), 3);
  EXPECT_TRUE(Contains(Snap(rig, 1), "3:170"));  // the colour menu
  EXPECT_EQ(Cell(SnapshotRow(Snap(rig, 1), 16), 34), "*");
  // After the change: desktop, main menu and setup menu, no colour menu,
  // the setup menu's second item highlighted.
  const std::string changed = Snap(rig, 2);
  EXPECT_FALSE(Contains(changed, "3:170"));
  EXPECT_TRUE(Contains(changed, "3:166"));
  EXPECT_TRUE(Contains(changed, "3:157"));
  EXPECT_EQ(rig.ui.windows.CurrentSlot(), 1);
  // Escape: a freshly drawn main menu; the setup menu is gone.
  const std::string back = Snap(rig, 3);
  EXPECT_FALSE(Contains(back, "3:166"));
  EXPECT_EQ(ScreenPart(back).substr(0, 10), ScreenPart(Snap(rig, 0)).substr(0, 10));
  // Scheme 3 clears in black on black and frames the main menu light red
  // on blue (colour kind 2 + 15).
  EXPECT_NE(rig.platform.Attr(70, 20), desktopBefore);
  EXPECT_EQ(rig.platform.Attr(70, 20), 0x00);
  EXPECT_EQ(rig.platform.Attr(2, 3), 0x1C);
  EXPECT_FALSE(rig.screens.mainMenu.colourChanged);
}

TEST(SetupMenu, ColourChangeKeepsTheSetupMenuOnItsSecondItem) {
  RigOptions o;
  o.keys = std::string(kStart) + "u<Down><Enter><Down><Down><Enter><Enter><snap>";
  ScreensRig rig(o);
  RunMain(rig);
  // Enter on the second item opens the colour menu again, now marking 3.
  EXPECT_TRUE(Contains(Snap(rig, 0), "3:170"));
  EXPECT_EQ(Cell(SnapshotRow(Snap(rig, 0), 18), 34), "*");
}

TEST(SetupMenu, ChoosingTheCurrentSchemeKeepsTheColourMenuOpen) {
  RigOptions o;
  o.keys = std::string(kStart) + "u<Down><Enter><Enter><snap>";
  ScreensRig rig(o);
  RunMain(rig);
  EXPECT_TRUE(Contains(Snap(rig, 0), "3:170"));
  EXPECT_EQ(SnapshotBeeps(Snap(rig, 0)), 0);
  EXPECT_EQ(rig.settings.colourScheme(), 1);
  EXPECT_FALSE(rig.screens.mainMenu.colourChanged);
}

TEST(SetupMenu, SchemeFourOnAColourDisplayIsTheMonochromeLook) {
  RigOptions o;
  o.keys = std::string(kStart) + "u<Down><Enter><End><Enter><Esc>";
  ScreensRig rig(o);
  RunMain(rig);
  EXPECT_EQ(rig.settings.colourScheme(), 4);
  EXPECT_TRUE(rig.settings.monochromeLook);
}

TEST(SetupMenu, MonochromeDisplayRefusesEveryScheme) {
  RigOptions o;
  o.mono = true;
  o.keys = std::string(kStart) + "u<Down><Enter><snap><Up><Enter><Home><Enter><snap>";
  ScreensRig rig(o);
  RunMain(rig);
  EXPECT_EQ(Cell(SnapshotRow(Snap(rig, 0), 19), 34), "*");  // scheme 4 marked
  EXPECT_EQ(SnapshotBeeps(Snap(rig, 1)) - SnapshotBeeps(Snap(rig, 0)), 2);
  EXPECT_EQ(rig.settings.colourScheme(), 4);
  EXPECT_TRUE(Contains(Snap(rig, 1), "3:170"));
}

TEST(SetupMenu, MInTheColourMenuUnwindsToTheMainMenu) {
  RigOptions o;
  o.keys = std::string(kStart) + "u<Down><Enter>m<snap>";
  ScreensRig rig(o);
  EXPECT_EQ(RunMain(rig), kScriptExhaustedExitCode);
  const std::string menu = Snap(rig, 0);
  EXPECT_FALSE(Contains(menu, "3:166"));
  EXPECT_FALSE(Contains(menu, "3:170"));
  EXPECT_TRUE(Contains(menu, "3:157"));
  EXPECT_EQ(rig.ui.screen.Depth(), 0);
}

TEST(SetupMenu, OtherKeysBeep) {
  RigOptions o;
  o.keys = std::string(kStart) + "uq<snap>";
  ScreensRig rig(o);
  RunMain(rig);
  EXPECT_EQ(SnapshotBeeps(Snap(rig, 0)), 1);
}

}  // namespace
}  // namespace orvelt
