// From main-menu item 0 to the devices, run headless on the sample
// database: the three menus, the category page, device pages and their
// print, and the choices remembered in the settings file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid_e2e_support.h"
#include "screens_e2e_support.h"

namespace orvelt::e2e {
namespace {

// Past the start screens, onto the family menu.
constexpr char kFamilyMenu[] = "xx<Enter>";
// Family 1, its first table, display mode 2 (a fresh settings file opens
// the display mode menu on mode 1).
constexpr char kSearch[] = "xx<Enter><Enter><Enter><Down><Enter>";

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The character at column c (1..80) of a snapshot row, as UTF-8.
std::string CellAt(const std::string& row, int c) {
  int column = 0;
  for (std::size_t i = 0; i < row.size();) {
    const unsigned char b = static_cast<unsigned char>(row[i]);
    const std::size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    if (++column == c) return row.substr(i, n);
    i += n;
  }
  return {};
}

std::vector<std::string> PrintedLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (;;) {
    const std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(at));
      return lines;
    }
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
}

int Beeps(const std::string& snapshot) {
  const auto at = snapshot.find("beeps=");
  return at == std::string::npos ? -1 : std::stoi(snapshot.substr(at + 6));
}

// The sample database with one family more, "Comparators Only", whose
// single table is table 51 (Comparators); empty when that cannot be built.
std::string SampleWithASingleTableFamily() {
  return BuildSampleVariant([](dbbuild::DatabaseSource& source) {
    source.families.push_back({"Comparators Only", {51}, {}});
  });
}

class FamilyE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SampleDatabaseBuilt()) GTEST_SKIP() << "the sample database is not built";
  }
};

TEST_F(FamilyE2e, SeveralTablesEscapeWalksBackOneMenuAtATime) {
  const auto run =
      RunHeadless(std::string(kFamilyMenu) +
                  "<snap><Enter><snap><Down><Enter><snap><Esc><snap><Esc><snap><Esc><snap>");
  ASSERT_EQ(run.snapshots.size(), 7u);
  EXPECT_TRUE(Contains(run.snapshots[0], "Small-Signal Transistors"));
  // Family 1's table menu over its entry.
  EXPECT_TRUE(Contains(Row(run.snapshots[1], 9), "Small-Signal Bipolar Transistors"));
  EXPECT_TRUE(Contains(Row(run.snapshots[1], 10), "NPN General-Purpose Transistors"));
  // The second table's display mode menu, alone on the desktop.
  EXPECT_TRUE(Contains(Row(run.snapshots[2], 3), "NPN General-Purpose Transistors"));
  EXPECT_FALSE(Contains(run.snapshots[2], "Small-Signal Bipolar Transistors"));
  // Escape: the table menu again; Escape: the family menu; Escape: the main menu.
  EXPECT_TRUE(Contains(Row(run.snapshots[3], 10), "NPN General-Purpose Transistors"));
  EXPECT_TRUE(Contains(run.snapshots[3], "Small-Signal Bipolar Transistors"));
  EXPECT_FALSE(Contains(run.snapshots[4], "NPN General-Purpose Transistors"));
  EXPECT_TRUE(Contains(run.snapshots[4], "Small-Signal Transistors"));
  EXPECT_FALSE(Contains(run.snapshots[5], "Operational Amplifiers"));
  EXPECT_EQ(Beeps(run.snapshots[5]), 0);
}

TEST_F(FamilyE2e, SingleTableFamilyOpensItsDisplayModeMenuAndEscapeReturnsToTheFamilyMenu) {
  const std::string data = SampleWithASingleTableFamily();
  ASSERT_FALSE(data.empty());
  const auto texts = SampleTexts(3);
  // Family 13 is the last one of the menu.
  const auto run =
      RunHeadless(std::string(kFamilyMenu) + "<End><Enter><snap><Esc><snap><Esc><snap>", {}, data);
  ASSERT_GE(run.snapshots.size(), 3u);
  // No table menu: the display mode menu of table 51, alone on the desktop.
  const std::string& modes = run.snapshots[0];
  EXPECT_TRUE(Contains(Row(modes, 3), "Comparators"));
  EXPECT_FALSE(Contains(modes, "Comparators Only"));
  EXPECT_TRUE(Contains(modes, texts.at(181)));
  EXPECT_FALSE(Contains(modes, "Small-Signal Transistors"));
  // Escape: the family menu, not a table menu; Escape: the main menu.
  const std::string& families = run.snapshots[1];
  EXPECT_TRUE(Contains(families, "Comparators Only"));
  EXPECT_TRUE(Contains(families, "Small-Signal Transistors"));
  EXPECT_FALSE(Contains(families, texts.at(181)));
  EXPECT_TRUE(Contains(Row(run.snapshots[2], 3), "Main Menu"));
  EXPECT_EQ(Beeps(run.snapshots[2]), 0);
}

TEST_F(FamilyE2e, Family9TableMenuOpensAtTheTopOfTheSecondColumn) {
  const auto run = RunHeadless(std::string(kFamilyMenu) + "<Right><Enter><snap>");
  ASSERT_GE(run.snapshots.size(), 1u);
  const std::string& snap = run.snapshots[0];
  // The family menu's top-left corner is at (4, 5): the table menu of
  // family 9 starts 35 columns right of it and 2 rows down.
  EXPECT_EQ(CellAt(Row(snap, 5), 4), "┌");
  EXPECT_EQ(CellAt(Row(snap, 7), 39), "┌");
  EXPECT_TRUE(Contains(Row(snap, 7), "Operational Amplifiers"));
}

TEST_F(FamilyE2e, CategoryTableShowsItsPage) {
  // Family 1's last table is a category table.
  const auto run = RunHeadless(std::string(kFamilyMenu) + "<Enter><End><Enter><snap><Esc><snap>");
  ASSERT_GE(run.snapshots.size(), 2u);
  const std::string& page = run.snapshots[0];
  EXPECT_TRUE(Contains(page, "Transistor Die and Wafer Products"));
  EXPECT_FALSE(Contains(page, "Part Number Search"));
  // Full width.
  bool fullWidth = false;
  for (int r = 2; r <= 24; ++r)
    fullWidth |= CellAt(Row(page, r), 1) == "┌" && CellAt(Row(page, r), 80) == "┐";
  EXPECT_TRUE(fullWidth);
  // Escape: the table menu of the family again.
  EXPECT_TRUE(Contains(run.snapshots[1], "Small-Signal Bipolar Transistors"));
}

TEST_F(FamilyE2e, CategoryPagePrintsAsAListUnderTheTableName) {
  const auto run = RunHeadless(std::string(kFamilyMenu) + "<Enter><End><Enter>P<snap>");
  ASSERT_GE(run.snapshots.size(), 1u);
  const std::string& bytes = run.printed;
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), '\f');
  const auto lines = PrintedLines(bytes.substr(0, bytes.size() - 1));
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(Trimmed(lines[1]), "Transistor Die and Wafer Products");
  EXPECT_EQ(lines[2], "");
  // Every text line of the category's range is printed, in order.
  auto texts3 = SampleTexts(3);
  auto texts17 = SampleTexts(17);
  const int a = std::stoi(texts3.at(433));
  const int b = std::stoi(texts3.at(434));
  // The form feed follows the last line's end.
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(3 + (b - a - 1) + 1));
  EXPECT_EQ(lines.back(), "");
  for (int i = 0; i < b - a - 1; ++i) {
    std::string plain;
    for (unsigned char c : texts17[a + 1 + i]) {
      if (c == '~') c = ' ';
      if (c >= 9 && c < 128) plain += static_cast<char>(c);
    }
    EXPECT_EQ(Trimmed(lines[3 + i]), Trimmed(plain)) << i;
  }
  // The page stays.
  EXPECT_TRUE(Contains(run.snapshots[0], "Transistor Die and Wafer Products"));
}

TEST_F(FamilyE2e, DevicePageByItsOwnNumber) {
  const auto run = RunHeadless(std::string(kSearch) + "OV2219A<Enter><snap>");
  ASSERT_GE(run.snapshots.size(), 1u);
  const std::string& page = run.snapshots[0];
  EXPECT_TRUE(Contains(page, "Device........ OV2219A"));
  EXPECT_FALSE(Contains(page, "Similar Replacement for"));
  for (int r = 22; r <= 24; ++r) EXPECT_EQ(Trimmed(Row(page, r)), "") << r;
}

TEST_F(FamilyE2e, DevicePageByACompetitorNumber) {
  const auto run =
      RunHeadless(std::string(kSearch) + "2N2222<Enter><snap><Esc>OV2219A<Enter><snap>");
  ASSERT_GE(run.snapshots.size(), 2u);
  const std::string& page = run.snapshots[0];
  EXPECT_TRUE(Contains(page, "Device........ OVM2222A"));
  EXPECT_TRUE(Contains(page, "Similar Replacement for 2N2222"));
  EXPECT_EQ(Trimmed(Row(page, 23)),
            " Pin-to-pin compatible. Meets all competitors specs; exceeds several.");
  EXPECT_EQ(Row(page, 24).rfind(" a=", 0), 0u);
  // The next search of a maker's number shows no replacement line.
  EXPECT_FALSE(Contains(run.snapshots[1], "Similar Replacement for"));
  EXPECT_FALSE(Contains(run.snapshots[1], "compatible"));
}

TEST_F(FamilyE2e, PrintingADevicePage) {
  const auto run = RunHeadless(std::string(kSearch) + "2N2222<Enter>P<snap>");
  ASSERT_GE(run.snapshots.size(), 1u);
  const std::string& bytes = run.printed;
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), '\f');
  const auto lines = PrintedLines(bytes.substr(0, bytes.size() - 1));
  ASSERT_GE(lines.size(), 7u);
  EXPECT_EQ(lines.front(), "");
  EXPECT_EQ(lines[1].rfind("Device........ OVM2222A", 0), 0u);
  const std::size_t n = lines.size();
  // The field lines, a blank line, the three foot rows, then the form feed.
  EXPECT_EQ(lines[n - 5], "");
  EXPECT_EQ(lines[n - 4], "");
  EXPECT_EQ(Trimmed(lines[n - 3]),
            " Pin-to-pin compatible. Meets all competitors specs; exceeds several.");
  EXPECT_EQ(lines[n - 2].rfind(" a=", 0), 0u);
  EXPECT_EQ(lines[n - 1], "");
  for (std::size_t i = 1; i + 5 < n; ++i)
    EXPECT_NE(lines[i].find(".. "), std::string::npos) << lines[i];
  // The page stays on the screen.
  EXPECT_TRUE(Contains(run.snapshots[0], "Similar Replacement for 2N2222"));
}

TEST_F(FamilyE2e, PrinterNotReadyStopsThePrintAndThePageStays) {
  const auto run = RunHeadless(std::string(kSearch) + "2N2222<Enter>P<snap><Esc><snap><Down><snap>",
                               {"--printer-status", "0x00"});
  ASSERT_GE(run.snapshots.size(), 3u);
  EXPECT_TRUE(Contains(Row(run.snapshots[0], 25), "Printer Not Ready.  Press ESC to Abort."));
  // After Escape: the page is still there and takes keys.
  EXPECT_TRUE(Contains(run.snapshots[1], "Similar Replacement for 2N2222"));
  EXPECT_FALSE(Contains(run.snapshots[1], "Printer Not Ready"));
  EXPECT_TRUE(Contains(run.snapshots[2], "Similar Replacement for 2N2222"));
  EXPECT_EQ(run.printed.find('\f'), std::string::npos);
}

struct ReturnCase {
  const char* name;
  const char* keys;
};

class FamilyReturnToMain : public FamilyE2e, public ::testing::WithParamInterface<ReturnCase> {};

// M leaves every level at once and the main menu is the only window left.
// (In the search field M is a letter of the part number.)
TEST_P(FamilyReturnToMain, MReachesTheMainMenu) {
  const auto run = RunHeadless(std::string(GetParam().keys) + "M<snap>");
  EXPECT_EQ(run.exitCode, 3);  // the script ran out, no failure
  ASSERT_GE(run.snapshots.size(), 1u);
  const std::string& menu = run.snapshots.back();
  EXPECT_TRUE(Contains(Row(menu, 3), "Main Menu"));
  EXPECT_FALSE(Contains(menu, "Small-Signal Bipolar Transistors"));
  EXPECT_FALSE(Contains(menu, "Part Number Search"));
}

INSTANTIATE_TEST_SUITE_P(
    Levels, FamilyReturnToMain,
    ::testing::Values(ReturnCase{"FamilyMenu", "xx<Enter>"},
                      ReturnCase{"TableMenu", "xx<Enter><Enter>"},
                      ReturnCase{"DisplayModeMenu", "xx<Enter><Enter><Enter>"},
                      ReturnCase{"DevicePage",
                                 "xx<Enter><Enter><Enter><Down><Enter>OV2219A<Enter>"},
                      ReturnCase{"CategoryPage", "xx<Enter><Enter><End><Enter>"}),
    [](const ::testing::TestParamInfo<ReturnCase>& param) {
      return std::string(param.param.name);
    });

TEST_F(FamilyE2e, FamilyTableAndDisplayModeAreRememberedInTheNextRun) {
  // Family 2, its second table, display mode 2 (left again with Escape),
  // then back to the main menu and out.
  const auto first = RunHeadless(std::string(kFamilyMenu) +
                                 "<Down><Enter><Down><Enter><Down><Enter><Esc>M" + "e<Enter>");
  ASSERT_EQ(first.exitCode, 0);
  const auto second = RunHeadless(
      std::string(kFamilyMenu) + "<Enter><snap><Enter><snap><Enter><snap>", {}, first.dataDir);
  ASSERT_GE(second.snapshots.size(), 3u);
  // Enter opens family 2 on its second table and that table's menu on mode 2.
  EXPECT_TRUE(Contains(second.snapshots[0], "Power Transistors"));
  const std::string& modeMenu = second.snapshots[1];
  const std::string secondTable = Trimmed(Row(modeMenu, 3));
  EXPECT_FALSE(Contains(secondTable, "Small-Signal"));
  EXPECT_TRUE(Contains(second.snapshots[2], "Part Number Search"));
  EXPECT_TRUE(Contains(second.snapshots[2], "Type an Orvelt or industry part number:"));
}

}  // namespace
}  // namespace orvelt::e2e
