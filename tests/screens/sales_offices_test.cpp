/*
 * Checks the sales office directory: the rule that puts distributor names into office lines, the
 * region and area menus, and the lists they open and print. SetRanges writes the range limits as
 * kind-3 texts, and RunMain then plays the keys from the main menu down to the directory. Lists
 * are recognised by their kind-4 text numbers, because unset texts read as kind:number. The limits
 * must be set before the menus run, since the default 3:461 is not a number and RangeNumber ends
 * the program on such text.
 */
#include "screens/sales_offices.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "screens_rig.h"

namespace orvelt {
namespace {

using testing::Contains;
using testing::RigOptions;
using testing::RunMain;
using testing::ScreensRig;
using testing::Snap;
using testing::SnapshotBeeps;
using testing::SnapshotRow;

constexpr std::array<DistributorPair, 2> kPairs{{
    {"555-0100", "Northwind Parts"},
    {"555-0199", "Contoso Supply"},
}};

struct RuleCase {
  const char* name;
  std::string line;
  std::string shown;
};

class DistributorRule : public ::testing::TestWithParam<RuleCase> {};

// The first pair whose phone number occurs in the line wins, in pair order and not by place in the
// line. Three spaces, the name and a comma then replace the first three characters, whatever they
// are. Tel 555-0100 loses Tel and keeps the space before the number, while the bare 555-0100 loses
// its own 555 and ends in -0100.
TEST_P(DistributorRule, ReplacesTheFirstThreeCharactersOfAMatchingLine) {
  EXPECT_EQ(ApplyDistributorRule(GetParam().line, kPairs), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, DistributorRule,
    ::testing::Values(RuleCase{"NoPhone", "Office 555-0123", "Office 555-0123"},
                      RuleCase{"FirstPair", "Tel 555-0100", "   Northwind Parts, 555-0100"},
                      RuleCase{"SecondPair", "Tel555-0199", "   Contoso Supply,555-0199"},
                      RuleCase{"FirstPairWins", "xx 555-0199 / 555-0100",
                               "   Northwind Parts,555-0199 / 555-0100"},
                      RuleCase{"ShortLine", "555-0100", "   Northwind Parts,-0100"}),
    [](const auto& param) { return std::string(param.param.name); });

// The program's own pair table leaves a line alone that kPairs would change.
TEST(DistributorRule, NoPairsLeaveTheLine) {
  EXPECT_EQ(ApplyDistributorRule("Tel 555-0100", kDistributorPairs), "Tel 555-0100");
}

// Area k holds kind-4 lines 10 + 2(k - 1) and the next; regions r hold the
// four lines from 110 + 5(r - 1), the fifth line skipped.
void SetRanges(ScreensRig& rig) {
  for (int i = 0; i <= kAreaCount; ++i) rig.texts.Set(3, 461 + i, std::to_string(10 + 2 * i));
  for (int r = 1; r <= kRegionCount; ++r) rig.texts.Set(3, 511 + r, std::to_string(110 + 5 * r));
}

// Main menu item 5.
std::string ToDirectory() { return "xx<Down><Down><Down><Down><Down><Enter>"; }

TEST(SalesDirectory, RegionListIsOneLineShorterThanItsRange) {
  RigOptions o;
  // The first menu entry, 3:228, leads to the areas, so one Down reaches region 1, titled 3:229.
  o.keys = ToDirectory() + "<snap><Down><Enter><snap>p<Esc><snap>";
  ScreensRig rig(o);
  SetRanges(rig);
  EXPECT_EQ(RunMain(rig), kScriptExhaustedExitCode);
  const std::string menu = Snap(rig, 0);
  EXPECT_TRUE(Contains(SnapshotRow(menu, 10), "3:162"));
  EXPECT_TRUE(Contains(SnapshotRow(menu, 12), "3:228"));
  EXPECT_TRUE(Contains(SnapshotRow(menu, 17), "3:233"));
  EXPECT_TRUE(Contains(SnapshotRow(menu, 25), "3:118"));
  const std::string list = Snap(rig, 1);
  EXPECT_TRUE(Contains(list, "3:229"));
  // Region 1 runs from 110 to 115. An area would show the lines up to 114; a region also drops
  // that last one.
  EXPECT_TRUE(Contains(list, "4:110"));
  EXPECT_TRUE(Contains(list, "4:113"));
  EXPECT_FALSE(Contains(list, "4:114"));
  EXPECT_EQ(rig.platform.PrinterBytes(), "\r\n3:229\r\n\r\n4:110\r\n4:111\r\n4:112\r\n4:113\r\n\f");
  // Escape goes back to the region menu, not further.
  EXPECT_TRUE(Contains(Snap(rig, 2), "3:228"));
  EXPECT_FALSE(Contains(Snap(rig, 2), "4:110"));
}

TEST(SalesDirectory, AreaMenuShowsTheFullNameOfTheHighlightedArea) {
  RigOptions o;
  o.keys =
      ToDirectory() + "<Enter><snap><Right><snap><End><snap><PgUp><snap><Enter><snap><Esc><snap>";
  ScreensRig rig(o);
  SetRanges(rig);
  RunMain(rig);
  const std::string first = Snap(rig, 0);
  // The menu lists the areas by texts 3:52 to 3:101, whereas the frame shows the highlighted
  // area's text from 3:1 to 3:50.
  EXPECT_TRUE(Contains(first, "3:151"));
  EXPECT_TRUE(Contains(first, "3:52"));
  EXPECT_TRUE(Contains(first, "3:101"));
  EXPECT_TRUE(Contains(SnapshotRow(first, 25), "3:122"));
  // The bottom frame row carries the name, ending just left of the corner.
  int bottom = 0;
  // The row is found by the name together with the corner sign, so 3:1 cannot match inside a
  // longer number such as 3:101.
  for (int r = 2; r <= 24; ++r) {
    if (Contains(SnapshotRow(first, r), "3:1┘")) bottom = r;
  }
  ASSERT_GT(bottom, 0) << first;
  // One Right moves from area 1 to area 11, so a menu column holds ten areas.
  EXPECT_TRUE(Contains(SnapshotRow(Snap(rig, 1), bottom), "─3:11┘"));
  EXPECT_TRUE(Contains(SnapshotRow(Snap(rig, 2), bottom), "─3:50┘"));
  EXPECT_FALSE(Contains(SnapshotRow(Snap(rig, 2), bottom), "3:11"));
  const std::string area = Snap(rig, 4);
  // PgUp from the last area has no other page; Enter chose area 50.
  EXPECT_TRUE(Contains(area, "4:108"));
  EXPECT_TRUE(Contains(area, "4:109"));
  EXPECT_FALSE(Contains(area, "4:110"));
  // Escape: back in the area menu with the same area highlighted.
  EXPECT_TRUE(Contains(SnapshotRow(Snap(rig, 5), bottom), "3:50┘"));
}

TEST(SalesDirectory, OneLineRangeShowsTheTwoFallbackLinesButPrintsOne) {
  RigOptions o;
  o.keys = ToDirectory() + "<Enter><Enter><snap>p";
  ScreensRig rig(o);
  SetRanges(rig);
  // Set after SetRanges to overwrite its 12: area 1 is now 10 to 11, a single line. The list then
  // shows 4:771 and 4:772 in place of 4:10, but the printer gets one line, 4:771.
  rig.texts.Set(3, 462, "11");
  RunMain(rig);
  const std::string list = Snap(rig, 0);
  EXPECT_TRUE(Contains(list, "4:771"));
  EXPECT_TRUE(Contains(list, "4:772"));
  EXPECT_FALSE(Contains(list, "4:10 "));
  EXPECT_EQ(rig.platform.PrinterBytes(), "\r\n3:1\r\n\r\n4:771\r\n\f");
}

TEST(SalesDirectory, EmptyOrReversedRangeBeepsAndShowsNoList) {
  // Area 1 starts at 10, so 10 as the next limit gives no lines and 9 gives minus one.
  for (const char* next : {"10", "9"}) {
    RigOptions o;
    o.keys = ToDirectory() + "<Enter><snap><Enter><snap>";
    ScreensRig rig(o);
    SetRanges(rig);
    rig.texts.Set(3, 462, next);
    RunMain(rig);
    // Beeps add up over the run, so the difference isolates the one caused by Enter. The screens
    // are compared without their header line, which carries that count.
    EXPECT_EQ(SnapshotBeeps(Snap(rig, 1)) - SnapshotBeeps(Snap(rig, 0)), 1) << next;
    EXPECT_EQ(testing::ScreenPart(Snap(rig, 1)), testing::ScreenPart(Snap(rig, 0))) << next;
  }
}

TEST(SalesDirectory, RangeNumbersAreTrimmedDecimalNumbers) {
  RigOptions o;
  ScreensRig rig(o);
  rig.texts.Set(3, 470, " 42 ");
  EXPECT_EQ(rig.screens.sales.RangeNumber(470), 42);
}

TEST(SalesDirectory, RangeTextThatIsNoNumberEndsTheProgram) {
  // No digits, a trailing letter, a sign and ten digits are all refused, even though 1234567890
  // would fit a 32-bit int.
  for (const char* bad : {"", "12a", "-3", "1234567890"}) {
    RigOptions o;
    ScreensRig rig(o);
    rig.texts.Set(3, 470, bad);
    // Run would give -1 if RangeNumber returned, so 1 shows that the program ended inside it.
    EXPECT_EQ(rig.Run([&] { rig.screens.sales.RangeNumber(470); }), 1) << bad;
  }
}

TEST(SalesDirectory, DistributorNamesAreShownAndPrinted) {
  RigOptions o;
  o.keys = "<snap>p";
  ScreensRig rig(o);
  // Built with kPairs, so the expected names do not depend on the program's own pair table.
  SalesOffices sales(rig.ui, kPairs);
  rig.texts.Set(4, 20, "Tel 555-0199 ext 1");
  rig.texts.Set(4, 21, "Main office");
  rig.ui.screen.SelectColourKind(1);
  rig.ui.windows.OpenListWindow(8, 1, kMenuList, 0, false);
  rig.ui.windows.AddItem("region");
  rig.ui.windows.ShowWindow(8, true);
  // Shows two lines starting at text 4:20. The name is put in for the screen and the printer
  // alike, and Main office, which has no listed number, stays as it is.
  rig.Run([&] { sales.ShowOffices(2, 20, "Title"); });
  EXPECT_TRUE(Contains(Snap(rig, 0), "   Contoso Supply, 555-0199 ext 1"));
  EXPECT_EQ(rig.platform.PrinterBytes(),
            "\r\nTitle\r\n\r\n   Contoso Supply, 555-0199 ext 1\r\nMain office\r\n\f");
}

}  // namespace
}  // namespace orvelt
