// The screens over the texts of the sample database as the build compiles
// it: the directory ranges hold, the lists have their fixed line counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "screens_rig.h"

namespace orvelt {
namespace {

using testing::RigOptions;
using testing::ScreensRig;
using testing::SnapshotRow;

// The path without its extension, or an empty string when the .DAT file is absent; SetUp skips the
// test on that.
std::string SampleBase() {
  const std::string base = std::string(ORVELT_BINARY_DIR) + "/ORVELT";
  return std::filesystem::exists(base + ".DAT") ? base : std::string();
}

// A text as printer kind 1 prints it.
std::string TranslatedLine(ScreensRig&, const CountedString& text) {
  std::string out;
  for (unsigned char c : text) {
    // Done before the translation, because TranslateForPrinter leaves '~' unchanged.
    if (c == '~') c = ' ';
    if (c > 15) out += static_cast<char>(TranslateForPrinter(c));
  }
  return out + "\r\n";
}

class SampleScreens : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping is needed because an empty database name makes the rig leave engine null, and the
    // tests below use it.
    if (SampleBase().empty()) GTEST_SKIP() << "the sample database is not built";
  }
  static RigOptions Options(const std::string& keys) {
    RigOptions o;
    o.keys = keys;
    o.database = SampleBase();
    return o;
  }
};

TEST_F(SampleScreens, EveryAreaAndRegionHasLinesWithinKindFour) {
  ScreensRig rig(Options(""));
  const int lines = rig.engine->GetTexts().TextCount(4);
  SalesOffices& sales = rig.screens.sales;
  for (int k = 1; k <= kAreaCount; ++k) {
    const int first = sales.RangeNumber(460 + k);
    const int next = sales.RangeNumber(461 + k);
    // Two lines or more keep an area clear of the fallback texts 771 and 772, which stand in for a
    // list of one line. The last line of an area is next - 1.
    EXPECT_GE(next - first, 2) << "area " << k;
    EXPECT_LE(next - 1, lines) << "area " << k;
  }
  for (int r = 1; r <= kRegionCount; ++r) {
    const int first = sales.RangeNumber(510 + r);
    const int next = sales.RangeNumber(511 + r);
    // A region's list is one line shorter than its range, so its last line is next - 2.
    EXPECT_GE(next - first - 1, 2) << "region " << r;
    EXPECT_LE(next - 2, lines) << "region " << r;
  }
  // The fallback needs text 772 to exist.
  EXPECT_GE(lines, 772);
}

TEST_F(SampleScreens, LastAreaAndLastRegionListTheirLines) {
  // Opens the directory, prints the last area, goes back with two Escapes and prints the last
  // region.
  ScreensRig rig(
      Options("xx<Down><Down><Down><Down><Down><Enter><Enter><End><Enter><snap>p<Esc><Esc>"
              "<End><Enter><snap>p"));
  rig.Run([&] { rig.screens.mainMenu.RunMainLoop(); });
  ASSERT_EQ(rig.platform.Snapshots().size(), 3u);  // two, and the one at the end
  SalesOffices& sales = rig.screens.sales;
  // Text 510 is 460 + 50 and holds the start of the last area; 515 is 510 + 5, for the last
  // region.
  const int areaFirst = sales.RangeNumber(510);
  const int regionFirst = sales.RangeNumber(515);
  const std::string& out = rig.platform.PrinterBytes();
  EXPECT_NE(out.find(TranslatedLine(rig, rig.texts.GetText(3, 50))), std::string::npos);
  EXPECT_NE(out.find(TranslatedLine(rig, rig.texts.GetText(4, areaFirst))), std::string::npos);
  EXPECT_NE(out.find(TranslatedLine(rig, rig.texts.GetText(3, 233))), std::string::npos);
  EXPECT_NE(out.find(TranslatedLine(rig, rig.texts.GetText(4, regionFirst))), std::string::npos);
  // One form feed for each of the two print jobs.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\f'), 2);
}

TEST_F(SampleScreens, WhatIsNewListsEveryKindSixText) {
  ScreensRig rig(Options("xx<Down><Down><Enter>p"));
  rig.Run([&] { rig.screens.mainMenu.RunMainLoop(); });
  const int count = rig.engine->GetTexts().TextCount(6);
  ASSERT_GT(count, 13);  // more than one page: the list scrolls
  const std::string& out = rig.platform.PrinterBytes();
  int lines = 0;
  for (std::size_t at = out.find("\r\n"); at != std::string::npos; at = out.find("\r\n", at + 2)) {
    ++lines;
  }
  // The heading has three line ends: a blank line, the title and another blank line.
  EXPECT_EQ(lines, 3 + count);
}

TEST_F(SampleScreens, MainMenuFitsItsDesignedPlace) {
  ScreensRig rig(Options("xx<snap>"));
  rig.Run([&] { rig.screens.mainMenu.RunMainLoop(); });
  ASSERT_EQ(rig.platform.Snapshots().size(), 2u);  // and the one at the end
  // Rows are UTF-8, where the corner takes three bytes, so four bytes hold one blank and the
  // corner in column 2.
  const std::string& menu = rig.platform.Snapshots()[0];
  // Columns 2 to 54, rows 3 to 14.
  EXPECT_EQ(SnapshotRow(menu, 3).substr(0, 4), " ┌");
  EXPECT_EQ(SnapshotRow(menu, 15).find("└"), std::string::npos);
  EXPECT_NE(SnapshotRow(menu, 14).find("└"), std::string::npos);
}

}  // namespace
}  // namespace orvelt
