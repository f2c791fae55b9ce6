// The main menu and everything it reaches without the device tables, run
// headless on the sample database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "param_names.h"
#include "screens/printing.h"
#include "screens_e2e_support.h"
#include "text/cp437.h"

namespace orvelt::e2e {
namespace {

// Drives the headless program with key scripts and checks what comes back: screen snapshots, the
// bytes sent to the printer and the exit code. Expected wording is looked up by text number in the
// sample database; the fixture turns it into the form the screen shows, while PrintedText and
// ListLine rebuild the form the printer gets. The <snap> marks add snapshots in order and the run
// adds one more at its end, so the asserted counts are one above the marks. A script that runs out
// while the program is still up gives exit code 3. The two keys "xx" dismiss the two start
// screens, so the scripts count their moves from the main menu.
constexpr char kPastStartScreens[] = "xx";

std::string Downs(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "<Down>";
  return s;
}

// What a printed line of text becomes on printer kind 1.
std::string PrintedText(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    // The byte has to be unsigned here: CP437 codes from 0x80 up could be negative as plain char
    // and would be dropped with the control codes.
    if (c > 15) out += static_cast<char>(TranslateForPrinter(c));
  }
  return out;
}

// A list line as the list print takes it: tildes as spaces, colour codes
// dropped, the last character gone when it holds a caret.
std::string ListLine(std::string text) {
  std::string plain;
  for (unsigned char c : text) {
    if (c == '~') c = ' ';
    if (c >= 9) plain += static_cast<char>(c);
  }
  // The caret may stand anywhere, yet it is the last character that goes: "AB^C" becomes "AB^".
  // The string cannot be empty here, since it holds at least the caret.
  if (plain.find('^') != std::string::npos) plain.pop_back();
  return PrintedText(plain);
}

class ScreensE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and keeps the test body from running, so no test sees texts3
    // unfilled.
    if (!SampleDatabaseBuilt()) GTEST_SKIP() << "the sample database is not built";
    texts3 = SampleTexts(3);
  }
  std::string T(int n) { return Cp437ToUtf8(CutVisible(texts3[n])); }
  // The part of a text the screen shows: up to a caret, without colour codes.
  static std::string CutVisible(const std::string& text) {
    std::string s;
    for (unsigned char c : text) {
      if (c == '^') break;
      // Code 7 is not in this list and stays in the result.
      if (c == 2 || c == 3 || c == 4 || c == 5 || c == 6 || c == 8) continue;
      s += static_cast<char>(c == '~' ? ' ' : c);
    }
    return s;
  }
  // Kept as raw CP437 bytes, because the print expectations work on those; T converts to UTF-8 for
  // comparison with snapshots.
  std::map<int, std::string> texts3;
};

TEST_F(ScreensE2e, StartScreensThenTheMainMenu) {
  const HeadlessRun run = RunHeadless("<snap>x<snap>x<snap>");
  ASSERT_EQ(run.exitCode, 3);
  ASSERT_EQ(run.snapshots.size(), 4u);
  EXPECT_TRUE(Contains(Row(run.snapshots[0], 1), T(153)));
  EXPECT_TRUE(Contains(run.snapshots[0], T(526)));
  EXPECT_TRUE(Contains(run.snapshots[1], T(290)));
  const std::string& menu = run.snapshots[2];
  EXPECT_TRUE(Contains(Row(menu, 1), T(154)));
  EXPECT_TRUE(Contains(Row(menu, 3), T(156)));
  // Eight items: texts 157 to 164 on rows 5 to 12.
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(Contains(Row(menu, 5 + i), T(157 + i))) << i;
  EXPECT_TRUE(Contains(Row(menu, 25), T(105).substr(0, 4)));
  EXPECT_FALSE(Contains(menu, T(519)));
}

TEST_F(ScreensE2e, MemoryWarningShowsTheSizeInKilobytes) {
  const HeadlessRun run = RunHeadless("xx<snap><Down><snap>", {"--free-memory", "250000"});
  ASSERT_EQ(run.snapshots.size(), 3u);
  const std::string line = Row(run.snapshots[0], 18);
  // Finding the number first and then searching only the text before it also pins their order: the
  // wording leads, the size follows.
  const auto at = line.find("463");
  ASSERT_NE(at, std::string::npos) << run.snapshots[0];
  EXPECT_TRUE(Contains(line.substr(0, at), T(519).substr(0, 20)));
  EXPECT_FALSE(Contains(run.snapshots[1], "463"));
}

// One information list: the number of Downs that reach it from the top of the main menu, its title
// in texts3, the text kind that holds its lines, and the inclusive range of line numbers. A last
// of 0 stands for the highest number present in that kind.
struct InfoList {
  int item;
  int title;
  int kind;
  int first;
  int last;
  const char* suffix;
};

class InformationLists : public ScreensE2e, public ::testing::WithParamInterface<InfoList> {};

TEST_P(InformationLists, ScrollAndPrint) {
  const InfoList& c = GetParam();
  const auto lines = SampleTexts(c.kind);
  const int last = c.last ? c.last : lines.rbegin()->first;
  const HeadlessRun run =
      RunHeadless(kPastStartScreens + Downs(c.item) + "<Enter><snap><End><snap>p<Esc><snap>");
  ASSERT_EQ(run.snapshots.size(), 4u);
  EXPECT_TRUE(Contains(run.snapshots[0], T(c.title)));
  // End brings the last line into view.
  const std::string lastShown = Cp437ToUtf8(CutVisible(lines.at(last)));
  // An empty last line would make the check meaningless, so it is left out.
  if (!lastShown.empty()) {
    EXPECT_TRUE(Contains(run.snapshots[1], lastShown));
  }
  std::string expected = "\r\n" + PrintedText(texts3[c.title]) + "\r\n\r\n";
  for (int n = c.first; n <= last; ++n) {
    // The suffix goes on before ListLine trims. With two spaces as suffix, a line "A^" becomes "A^
    // " and loses one space, not its caret.
    expected += ListLine(lines.at(n) + c.suffix) + "\r\n";
  }
  expected += "\f";
  EXPECT_EQ(run.printed, expected);
  EXPECT_TRUE(Contains(Row(run.snapshots[3], 5), T(157)));  // back at the main menu
}

INSTANTIATE_TEST_SUITE_P(
    Items, InformationLists,
    ::testing::Values(InfoList{1, 309, 3, 310, 324, ""}, InfoList{2, 159, 6, 1, 0, ""},
                      InfoList{3, 160, 3, 361, 420, "  "}, InfoList{6, 349, 3, 351, 356, ""},
                      InfoList{7, 164, 3, 237, 242, ""}),
    [](const auto& p) {
      return test_names::CaseName(p.index, "item " + std::to_string(p.param.item));
    });

TEST_F(ScreensE2e, FixedDocumentWithItsBlankLinesAndVersion) {
  const HeadlessRun run = RunHeadless(kPastStartScreens + Downs(4) + "<Enter><snap><Enter>");
  ASSERT_EQ(run.snapshots.size(), 2u);
  EXPECT_TRUE(Contains(run.snapshots[0], T(225)));
  std::string expected;
  // Texts 254 to 288 give 35 lines, and 20 of them are followed by a blank one: 254 itself and the
  // 19 from 260 to 278. PrintedText is used rather than ListLine, so tildes and carets are
  // expected to go through the printer translation like other characters.
  for (int n = 254; n <= 288; ++n) {
    expected += PrintedText(texts3[n]) + "\r\n";
    if (n == 254 || (n >= 260 && n <= 278)) expected += "\r\n";
  }
  expected += "v2.00\r\n\f";
  EXPECT_EQ(run.printed, expected);
}

TEST_F(ScreensE2e, ScreenPrintOnPrinterKindOneTranslatesTheFrame) {
  const HeadlessRun run = RunHeadless("xxp<snap>");
  // 25 rows of 80 characters, a two-byte line end for each row, and the closing form feed. The
  // line end comes before its row, so row r starts at 2 + (r - 1) * 82: row 3 at 166, row 5 at
  // 330.
  ASSERT_EQ(run.printed.size(), 2000u + 50 + 1);
  // Row 3 of the printout: the main menu's top frame, corner 0xDA as "+".
  const std::string row3 = run.printed.substr(2 + 2 * 82, 80);
  EXPECT_EQ(row3.substr(1, 1), "+");
  EXPECT_TRUE(Contains(row3, PrintedText(texts3[156])));
  EXPECT_TRUE(Contains(run.printed.substr(2 + 4 * 82, 80), PrintedText(texts3[157])));
  EXPECT_EQ(run.printed.back(), '\f');
  EXPECT_EQ(run.printed.find('\xDA'), std::string::npos);
}

TEST_F(ScreensE2e, NotReadyPrinterAbandonsTheJobOnEscape) {
  const HeadlessRun run = RunHeadless("xx<snap>p<snap><Esc><snap>", {"--printer-status", "90"});
  ASSERT_EQ(run.snapshots.size(), 4u);
  // Ten sends of the first character (the line end before row 1), no more.
  EXPECT_EQ(run.printed, std::string(10, '\r'));
  const std::string row25 = Row(run.snapshots[1], 25);
  // Offset 20 is column 21, and the message fills 39 columns.
  EXPECT_EQ(row25.substr(20, 39), kPrinterNotReady);
  // Escape must put back the help line that the message covered.
  EXPECT_EQ(Row(run.snapshots[2], 25), Row(run.snapshots[0], 25));
}

TEST_F(ScreensE2e, ColourSchemeThreeRedrawsTheMainScreen) {
  // The second item of the setup menu opens the colour menu, and two Downs there reach scheme 3.
  // AttrAt takes the column before the row; column 70, row 20 is a desktop cell.
  const HeadlessRun run =
      RunHeadless("xx<snap>u<Down><Enter><Down><Down><Enter><snap><Esc><snap>", {"--attrs"});
  ASSERT_EQ(run.snapshots.size(), 4u);
  // Scheme 1 clears the desktop light blue on blue (background 9 is 1),
  // scheme 3 black on black.
  EXPECT_EQ(AttrAt(run.snapshots[0], 70, 20), 0x19);
  EXPECT_EQ(AttrAt(run.snapshots[1], 70, 20), 0x00);
  EXPECT_TRUE(Contains(run.snapshots[1], T(166)));   // the setup menu stays
  EXPECT_FALSE(Contains(run.snapshots[1], T(170)));  // the colour menu is gone
  const std::string& back = run.snapshots[2];
  EXPECT_FALSE(Contains(back, T(166)));
  EXPECT_EQ(AttrAt(back, 70, 20), 0x00);
  // The high digit is the background and the low digit the foreground: 0x1C is colour 12 on colour
  // 1. Column 2 of row 3 is the corner of the menu frame.
  EXPECT_EQ(AttrAt(back, 2, 3), 0x1C);  // main menu frame in scheme 3
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(Contains(Row(back, 5 + i), T(157 + i))) << i;
}

TEST_F(ScreensE2e, SalesDirectoryAreaAndRegionLists) {
  const auto lines = SampleTexts(4);
  // These texts hold line numbers in text form. The start of the next area or region serves as the
  // end of the one before.
  const int areaFirst = std::stoi(texts3[461]);
  const int areaNext = std::stoi(texts3[462]);
  const int regionFirst = std::stoi(texts3[511]);
  const int regionNext = std::stoi(texts3[512]);
  const HeadlessRun run = RunHeadless(kPastStartScreens + Downs(5) +
                                      "<Enter><snap><Enter><snap><Enter><snap>p<Esc><Esc>"
                                      "<Down><Enter><snap>p");
  ASSERT_EQ(run.snapshots.size(), 5u);
  EXPECT_TRUE(Contains(run.snapshots[0], T(162)));
  EXPECT_TRUE(Contains(run.snapshots[0], T(228)));
  // The area menu with the first area's full name on its frame.
  EXPECT_TRUE(Contains(run.snapshots[1], T(151)));
  EXPECT_TRUE(Contains(run.snapshots[1], T(52)));
  EXPECT_TRUE(Contains(run.snapshots[1], T(1) + "┘"));
  // Area 1's lines, and region 1's, one line short of its range.
  std::string expected = "\r\n" + PrintedText(texts3[1]) + "\r\n\r\n";
  for (int n = areaFirst; n < areaNext; ++n) expected += ListLine(lines.at(n)) + "\r\n";
  // Both jobs land in one printed stream, so the form feed closing the area list is followed
  // directly by the line end that opens the region list.
  expected += "\f\r\n" + PrintedText(texts3[229]) + "\r\n\r\n";
  for (int n = regionFirst; n < regionNext - 1; ++n) expected += ListLine(lines.at(n)) + "\r\n";
  expected += "\f";
  EXPECT_EQ(run.printed, expected);
  EXPECT_TRUE(Contains(run.snapshots[2], T(1)));
  EXPECT_TRUE(Contains(run.snapshots[3], T(229)));
}

TEST_F(ScreensE2e, ExitSavesTheNewSchemeAndPrinterKind) {
  const HeadlessRun run = RunHeadless(
      "xxu<Enter><Down><Down><Enter><Esc><Down><Enter><Down><Down><Enter><Esc>e<snap><Enter>");
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.snapshots.size(), 2u);
  EXPECT_TRUE(Contains(run.snapshots[0], T(132)));
  const std::string settings = ReadFile(run.dataDir + "/ORVELT.USR");
  // The size is asserted first so that the byte checks below cannot index past the end of a short
  // or missing file.
  ASSERT_EQ(settings.size(), 288u);
  EXPECT_EQ(settings[0], 3);  // colour scheme
  EXPECT_EQ(settings[3], 3);  // printer kind
}

// The x after e answers the confirmation. Exit code 3 shows that the script ran out with the
// program still up, where a confirmed exit gives 0.
TEST_F(ScreensE2e, AKeyOtherThanEnterAtTheExitConfirmationKeepsRunning) {
  const HeadlessRun run = RunHeadless("xxex<snap>");
  EXPECT_EQ(run.exitCode, 3);
  ASSERT_EQ(run.snapshots.size(), 2u);
  EXPECT_FALSE(Contains(run.snapshots[0], T(132)));
}

}  // namespace
}  // namespace orvelt::e2e
