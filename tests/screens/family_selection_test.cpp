/*
 * Drives the family, table and display mode menus, the part-number search, the category text page
 * and the device page with scripted keys and clicks, then checks screen snapshots, window records,
 * saved settings and printer bytes. A test builds or alters a small database in memory, has it
 * compiled, and starts an engine on it; the SampleDevices tests use the built sample database
 * instead. The key script is fixed before a rig is built, while settings may still be changed
 * until the menus run. Later tests rewrite a member of the comment file to reach short, absent and
 * oversized compatibility records.
 */
#include "screens/family_selection.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "dbbuild/database_writer.h"
#include "dbengine/byte_source.h"
#include "dbengine/database_engine.h"
#include "engine_rig.h"
#include "param_names.h"
#include "screens_rig.h"
#include "tables/cell_format.h"
#include "tables/criteria.h"
#include "tables/current_table.h"
#include "tables/engine_store.h"
#include "tables/lookup.h"
#include "tables/result_list.h"
#include "tables/ui_screen_facts.h"

namespace orvelt {
namespace {

using dbbuild::Cell;
using dbbuild::ColumnKind;
using dbbuild::ColumnSource;
using dbbuild::CrossRefSource;
using dbbuild::DatabaseSource;
using dbbuild::DecimalValue;
using dbbuild::RowSource;
using dbbuild::TableSource;
using testing::Contains;
using testing::RigOptions;
using testing::ScreensRig;
using testing::SnapshotBeeps;
using testing::SnapshotRow;

// The fraction is held as digits, not as a number, so its zeros count: Decimal(0, "22") is the
// price the page shows as 0.22.
DecimalValue Decimal(std::uint64_t integer, std::string fraction = "") {
  DecimalValue v;
  v.integer = integer;
  v.fraction = std::move(fraction);
  return v;
}

// A device table with a package column (5), price (7), footnotes (9) and
// a voltage column (10) shown on the page.
TableSource DeviceTable(int number, const std::string& title, int rows) {
  TableSource t;
  t.number = number;
  t.title = title;
  t.titleGrid = {title, ""};
  ColumnSource package;
  package.column = 5;
  package.key = "package";
  package.kind = ColumnKind::kText;
  ColumnSource price;
  price.column = 7;
  price.key = "price";
  price.kind = ColumnKind::kNumber;
  price.chars = 3;
  price.decimals = 2;
  ColumnSource notes;
  notes.column = 9;
  notes.key = "notes";
  notes.kind = ColumnKind::kFootnotes;
  ColumnSource volts;
  volts.column = 10;
  volts.key = "vceo";
  volts.kind = ColumnKind::kNumber;
  // Only this column is given a heading. The package and price columns have none, yet the device
  // page labels them "Package" and "Price (100+)".
  volts.heading = {"Vceo (V)", "Vceo", "(V)"};
  volts.chars = 3;
  t.columns = {package, price, notes, volts};
  // Column 9 is left out, so footnotes never appear as a field of their own. With the part number
  // as column 3, the page order becomes 3, 5, 7, 10, which the device page tests count on.
  t.display = {{5, false}, {7, false}, {10, false}};
  t.footnotes = {"Not for new designs", "Also on tape and reel"};
  // The tests derive part numbers and values from this loop: row 2 of table 4 is OV4002 in SOT-23
  // at 0.22 with 32 volts. Numbers stay unique between tables as long as a table has fewer than
  // 1000 rows.
  for (int i = 1; i <= rows; ++i) {
    RowSource r;
    r.part = "OV" + std::to_string(number * 1000 + i);
    r.cells[5].text = i % 2 ? "TO-92" : "SOT-23";
    // One digit is kept so the fraction has two places; row 17 therefore costs 0.27, the same as
    // row 7.
    r.cells[7].number = Decimal(0, "2" + std::to_string(i % 10));
    r.cells[10].number = Decimal(30 + i);
    t.rows.push_back(r);
  }
  return t;
}

// Ten families: 1 one table, 2 three tables (two with competitor numbers),
// 3 a category table, 9 two tables, 10 one table with 17 devices.
DatabaseSource SampleSource() {
  DatabaseSource s;
  // Text n stands at index n - 1, which is why the indexes below are written as 433 - 1 and so on.
  std::vector<dbbuild::NumberedText> kind3(537, {"", {}});
  // A category's lines lie strictly between the numbers in two neighbouring texts. "0" and "4"
  // give texts 1 to 3, "4" and "40" give 5 to 39. Text 434 closes category 1 and opens category 2,
  // so changing it moves both.
  kind3[433 - 1].text = "0";  // category 1: texts 1 to 3
  kind3[434 - 1].text = "4";
  kind3[435 - 1].text = "40";  // category 2: texts 5 to 39
  s.texts[3] = kind3;
  std::vector<dbbuild::NumberedText> kind17;
  kind17.push_back({"How to choose a small-signal transistor", {}});
  kind17.push_back({"Gain groups are marked by a letter", {}});
  kind17.push_back({"All devices ship in bulk packs", {}});
  for (int i = 4; i <= 40; ++i) kind17.push_back({"Line " + std::to_string(i), {}});
  s.texts[17] = kind17;

  TableSource single = DeviceTable(4, "General Purpose Transistors", 3);
  // Each pair is a column and a footnote number, counted from 1: the part number (column 3)
  // carries footnote 1 and the package (column 5) footnote 2. The page turns them into the marks a
  // and b.
  single.rows[0].cells[9].footnotes = {{3, 1}, {5, 2}};
  TableSource cross = DeviceTable(5, "Switching Transistors", 4);
  TableSource plain = DeviceTable(7, "Darlington Transistors", 2);
  TableSource cross8 = DeviceTable(8, "Power Transistors", 2);
  // The three codes become sentences on the device page: pin "*" gives "Primary pins compatible;
  // secondary pins not", electrical "E" gives "Meets all competitors specs; exceeds several", and
  // the remark is shown as it stands. "Yes" and "I" give "Pin-to-pin compatible" and "Electrically
  // identical".
  CrossRefSource x1;
  x1.competitor = "2N2222A";
  // Taken from the row itself, here OV5002, so the link cannot name a device the table lacks.
  x1.replacement = cross.rows[1].part;
  x1.pin = "*";
  x1.electrical = "E";
  x1.remark = "TO";
  CrossRefSource x2;
  x2.competitor = "2N3904";
  x2.replacement = cross.rows[0].part;
  x2.pin = "Yes";
  x2.electrical = "I";
  // The order matters to the compatibility tests, which rely on 2N3904 being entry 2 of this
  // table.
  cross.crossRefs = {x1, x2};
  CrossRefSource y1;
  y1.competitor = "2N3055";
  y1.replacement = cross8.rows[0].part;
  y1.pin = "Yes";
  CrossRefSource y2;
  y2.competitor = "MJ2955";
  y2.replacement = cross8.rows[1].part;
  y2.pin = "No";
  y2.electrical = "FE";
  cross8.crossRefs = {y1, y2};
  cross.rows[1].cells[9].footnotes = {{3, 1}, {10, 2}};

  TableSource category = DeviceTable(1, "Transistor Selection Notes", 1);
  TableSource category2 = DeviceTable(2, "Diode Notes", 1);
  TableSource big = DeviceTable(10, "Zener Diodes", 17);
  TableSource nine1 = DeviceTable(18, "Rectifiers", 2);
  TableSource nine2 = DeviceTable(19, "Fast Recovery Rectifiers", 2);
  // The tables are copied here, so a change to one of the local variables after this line would
  // not reach the database.
  s.tables = {category, category2, single, cross, plain, cross8, big, nine1, nine2};

  // Families 4 to 8 share table 7 and mainly fill the first menu column, so that "Rectifiers", the
  // ninth, starts the second. Several tests give family 4 or 5 (indexes 3 and 4) other tables;
  // keep them free for that.
  s.families = {
      {"Small-Signal Transistors", {4}, {}},
      {"Switching and Power", {5, 7, 8}, {}},
      {"Application Notes", {1}, {}},
      {"Family Four", {7}, {}},
      {"Family Five", {7}, {}},
      {"Family Six", {7}, {}},
      {"Family Seven", {7}, {}},
      {"Family Eight", {7}, {}},
      {"Rectifiers", {18, 19}, {}},
      {"Zener Diodes", {10}, {}},
  };
  return s;
}

// The screens of the devices on a compiled fixture, wired to the main menu.
struct FamilyRig : testing::EngineRig {
  // The defaults open the menus on family 1 and on display mode 2, the part-number search, so
  // "<Enter><Enter>" in a script leads straight to the search in table 4.
  explicit FamilyRig(const RigOptions& o, const DatabaseSource& source = SampleSource(),
                     std::uint8_t family = 1, std::uint8_t displayMode = 2)
      : EngineRig(o) {
    rig.settings.currentFamily() = family;
    rig.settings.displayMode() = displayMode;
    const auto compiled = dbbuild::CompileDatabase(source);
    engine.Start();
    // Both halves of the compiled database are served from memory, so these tests need no database
    // files on disk.
    engine.StartUpFrom("TEST", std::make_unique<MemoryByteSource>(compiled.dat),
                       std::make_unique<MemoryByteSource>(compiled.cmt));
    // Criteria and lookup need each other. The lookup takes the criteria in its constructor, so
    // the way back can only be set afterwards.
    criteria.SetCrossRefComparer(&lookup);
    family_.Wire(rig.screens.mainMenu);
    // Switched on so that the display mode menu shows its hint until a mode is chosen; one test
    // checks that it then goes away.
    rig.screens.mainMenu.firstTimeHint = true;
  }

  // The result tells how the run ended: -1 when f returned by itself, kScriptExhaustedExitCode
  // when a screen was still waiting as the keys ran out, and 1 when the program stopped with a
  // fatal message.
  int Run(const std::function<void()>& f) { return rig.Run(f); }
  // From the main menu's window, as main-menu item 0 does.
  int ChooseFamily() {
    return Run([&] {
      rig.screens.mainMenu.DrawMainMenu();
      family_.selection.ChooseFamily();
    });
  }

  // Constructed before the constructor's body runs, so the engine has not started and holds no
  // database yet at this point.
  FamilyScreens family_{rig.ui,          table,
                        cells,           lookup,
                        rig.blocks,      engine.Comments(),
                        engine.Tables(), rig.screens.printer};
};

[[maybe_unused]] std::string Screen(const std::string& snap) { return testing::ScreenPart(snap); }

// Keys that reach the part-number search of family 2's first table.
constexpr char kToSearch[] = "<Down><Enter><Enter><Enter>";

// Cuts the printed bytes at each CR LF. Whatever follows the last line end is a line too, even
// when empty: "a\r\n" gives "a" and "". The line counts in the print tests include that last empty
// piece.
std::vector<std::string> PrintedLines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (true) {
    const std::size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(at));
      return lines;
    }
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
}

// Removes blanks at the end only. The foot rows begin with a space that belongs to the expected
// text, so the left side must stay.
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The device screens over the sample database as the build compiles it.
struct SampleRig {
  // The path has no extension; SampleBuilt looks for the .DAT file of the same name. The options
  // are changed here, before the ScreensRig that reads them is built.
  static RigOptions WithSample(RigOptions o) {
    o.database = std::string(ORVELT_BINARY_DIR) + "/ORVELT";
    return o;
  }
  explicit SampleRig(const RigOptions& o) : rig(WithSample(o)) {
    criteria.SetCrossRefComparer(&lookup);
    screens.Wire(rig.screens.mainMenu);
    rig.screens.mainMenu.firstTimeHint = true;
  }
  int ChooseFamily() {
    return rig.Run([&] {
      rig.screens.mainMenu.DrawMainMenu();
      screens.selection.ChooseFamily();
    });
  }
  std::string Snap(std::size_t i) const {
    const auto& s = rig.platform.Snapshots();
    return i < s.size() ? s[i] : std::string();
  }

  ScreensRig rig;
  // The ScreensRig's own engine, not a second one as in EngineRig. Members are initialised in the
  // order they are declared, so rig has to stand above this line and the store, which asks the
  // engine for its parts, below it.
  DatabaseEngine& engine = *rig.engine;
  EngineTableStore store{engine.Hunks(), engine.Tables(), engine.GetTexts(), engine.Values()};
  UiScreenFacts facts{rig.ui};
  CurrentTable table{store, rig.fatal, rig.settings};
  CellFormat cells{table, facts};
  ResultList results{table};
  Criteria criteria{table, cells, results};
  PartNumberLookup lookup{table, cells, criteria};
  FamilyScreens screens{rig.ui,          table,
                        cells,           lookup,
                        rig.blocks,      engine.Comments(),
                        engine.Tables(), rig.screens.printer};
};

// Looks only for the .DAT file; that is enough to decide whether the SampleDevices tests run or
// are skipped.
bool SampleBuilt() {
  return std::filesystem::exists(std::string(ORVELT_BINARY_DIR) + "/ORVELT.DAT");
}

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class SampleDevices : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so no SampleRig is built without its
    // database.
    if (!SampleBuilt()) GTEST_SKIP() << "the sample database is not built";
  }
  static RigOptions Keys(const std::string& keys) {
    RigOptions o;
    o.keys = keys;
    return o;
  }
};

// Enter on family 1 opens its table menu, Down and Enter take the second table, and each Escape
// closes one level. The script ends in the family menu, hence the exhausted exit code and
// kFamilyMenuSlot.
TEST_F(SampleDevices, SeveralTablesEscapeWalksBackUp) {
  SampleRig f(Keys("<Enter><snap><Down><Enter><snap><Esc><snap><Esc><snap>"));
  f.rig.settings.currentFamily() = 1;
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  EXPECT_TRUE(Contains(SnapshotRow(f.Snap(0), 10), "NPN General-Purpose Transistors"));
  EXPECT_TRUE(Contains(SnapshotRow(f.Snap(1), 3), "NPN General-Purpose Transistors"));
  EXPECT_FALSE(Contains(Screen(f.Snap(1)), "Small-Signal Bipolar Transistors"));
  // The table menu again, on the table just used.
  EXPECT_TRUE(Contains(SnapshotRow(f.Snap(2), 10), "NPN General-Purpose Transistors"));
  EXPECT_EQ(f.rig.ui.windows.CurrentSlot(), kFamilyMenuSlot);
  EXPECT_FALSE(Contains(Screen(f.Snap(3)), "NPN General-Purpose Transistors"));
  // lastTable holds the table's place in the family's list, counted from 1, not the table number.
  EXPECT_EQ(f.rig.settings.lastTable(1), 2);
  EXPECT_EQ(SnapshotBeeps(f.Snap(3)), 0);
}

TEST_F(SampleDevices, Family9TableMenu) {
  SampleRig f(Keys("<Enter><snap>"));
  f.rig.settings.currentFamily() = 9;
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  const WindowRecord& menu = f.rig.ui.windows.Window(kTableMenuSlot);
  const WindowRecord& families = f.rig.ui.windows.Window(kFamilyMenuSlot);
  // With the family menu's corner at column 4, row 5, this is column 39, row 7: the same spot the
  // placement test expects for family 9.
  EXPECT_EQ(menu.x1, families.x1 + 35);
  EXPECT_EQ(menu.y1, families.y1 + 2);
  EXPECT_EQ(f.rig.ui.windows.CurrentList().itemCount, 4);
  EXPECT_TRUE(Contains(SnapshotRow(f.Snap(0), menu.y1), "Operational Amplifiers"));
}

TEST_F(SampleDevices, CategoryTableShowsItsPage) {
  // Table 1 is the fifth table of family 1.
  SampleRig f(Keys("<Enter><End><Enter><snap>"));
  f.rig.settings.currentFamily() = 1;
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  EXPECT_EQ(f.table.Table(), 1);
  const std::string page = f.Snap(0);
  const WindowRecord& w = f.rig.ui.windows.Window(6);
  EXPECT_EQ(w.x1, 1);
  EXPECT_EQ(w.x2, 80);
  // Its first text line is on the page, under the table's name.
  const CountedString first = f.engine.GetText(17, ParseRangeNumber(f.engine.GetText(3, 433)) + 1);
  EXPECT_TRUE(Contains(page, Trimmed(first).substr(0, 40)));
  EXPECT_TRUE(Contains(SnapshotRow(page, w.y1), Trimmed(f.table.HeadingText(1, 0))));
}

// The first Enter takes the family, the second its first table, the third the display mode. Mode 2
// is set below so that the third one opens the part-number search.
TEST_F(SampleDevices, OwnNumberPage) {
  SampleRig f(Keys("<Enter><Enter><Enter>OV2219A<Enter><snap>"));
  f.rig.settings.currentFamily() = 1;
  f.rig.settings.displayMode() = 2;
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  const std::string page = f.Snap(0);
  EXPECT_TRUE(Contains(page, "Device........ OV2219A"));
  EXPECT_FALSE(Contains(page, "Similar Replacement for"));
  for (int r = 22; r <= 24; ++r) EXPECT_EQ(Trimmed(SnapshotRow(page, r)), "") << r;
  // Twenty is the full page. Each footnote or compatibility line at the bottom takes one row from
  // it, so this value also proves that the foot is empty.
  EXPECT_EQ(f.rig.ui.state.pageSize, 20);
}

TEST_F(SampleDevices, CompetitorNumberPageAndItsPrint) {
  SampleRig f(Keys("<Enter><Enter><Enter>2N2222<Enter><snap>P"));
  f.rig.settings.currentFamily() = 1;
  f.rig.settings.displayMode() = 2;
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  const std::string page = f.Snap(0);
  EXPECT_TRUE(Contains(page, "Similar Replacement for 2N2222"));
  // Compatibility directly above the one footnote line.
  EXPECT_EQ(Trimmed(SnapshotRow(page, 23)),
            " Pin-to-pin compatible. Meets all competitors specs; exceeds several.");
  EXPECT_EQ(SnapshotRow(page, 24).rfind(" a=", 0), 0u);
  EXPECT_EQ(Trimmed(SnapshotRow(page, 22)), "");
  // One compatibility line and one footnote line: 20 - 2.
  EXPECT_EQ(f.rig.ui.state.pageSize, 18);

  const std::string& bytes = f.rig.platform.PrinterBytes();
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), '\f');
  const auto lines = PrintedLines(bytes.substr(0, bytes.size() - 1));
  const std::size_t fields = f.table.OrderCount();
  // The six beyond the fields are an empty line at the top, a blank line after the fields, the
  // three foot rows 22 to 24, and the empty piece after the last line end.
  ASSERT_EQ(lines.size(), fields + 6);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1].rfind("Device........ OVM2222A", 0), 0u);
  EXPECT_EQ(lines[fields + 1], "");
  EXPECT_EQ(lines[fields + 2], "");  // row 22 holds nothing
  EXPECT_EQ(Trimmed(lines[fields + 3]),
            " Pin-to-pin compatible. Meets all competitors specs; exceeds several.");
  EXPECT_EQ(lines[fields + 4].rfind(" a=", 0), 0u);
  EXPECT_EQ(lines[fields + 5], "");
}

TEST_F(SampleDevices, RememberedChoicesAfterARestart) {
  // Family 2, its second table, display mode 3 (not there yet: a beep).
  SampleRig first(Keys("<Down><Enter><Down><Enter><Down><Down><Enter><Esc><Esc><Esc>"));
  first.rig.settings.currentFamily() = 1;
  first.rig.settings.displayMode() = 1;
  // Three Escapes close the display mode, table and family menus in turn, so the run ends by
  // itself and not for want of keys.
  EXPECT_EQ(first.ChooseFamily(), -1);
  EXPECT_EQ(first.rig.settings.currentFamily(), 2);
  EXPECT_EQ(first.rig.settings.lastTable(2), 2);
  EXPECT_EQ(first.rig.settings.displayMode(), 3);

  SampleRig second(Keys("<snap><Enter><snap><Enter><snap>"));
  // The whole record is copied into the new rig before its menus run, in place of a settings file
  // kept between two runs.
  second.rig.settings.bytes = first.rig.settings.bytes;
  EXPECT_EQ(second.ChooseFamily(), kScriptExhaustedExitCode);
  EXPECT_TRUE(Contains(SnapshotRow(second.Snap(0), 8), "Power Transistors"));
  EXPECT_EQ(second.table.Table(), 10);
  EXPECT_EQ(second.rig.ui.windows.CurrentSlot(), kDisplayModeSlot);
  // List selections count from 0 and display modes from 1, so mode 3 is item 2.
  EXPECT_EQ(second.rig.ui.windows.CurrentList().selected, 2);
}

TEST(FamilyMenu, ListsTheFamiliesInColumnsOfEight) {
  RigOptions o;
  o.keys = "<snap>";
  FamilyRig f(o);
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  const WindowRecord& menu = f.rig.ui.windows.Window(kFamilyMenuSlot);
  EXPECT_EQ(menu.x1, 4);
  EXPECT_EQ(menu.y1, 5);
  EXPECT_TRUE(Contains(f.SnapRow(0, 5), "3:157"));
  // Entries start on row 7 and a column holds eight, so families 1 and 9 share this row and family
  // 8 stands on row 14.
  EXPECT_TRUE(Contains(f.SnapRow(0, 7), "Small-Signal Transistors"));
  EXPECT_TRUE(Contains(f.SnapRow(0, 7), "Rectifiers"));
  EXPECT_TRUE(Contains(f.SnapRow(0, 14), "Family Eight"));
  EXPECT_TRUE(Contains(f.SnapRow(0, 25), "3:107"));
  EXPECT_TRUE(Contains(f.SnapRow(0, 25), "3:124"));
}

// A family with one table skips the table menu in both directions: Enter goes to the display
// modes, and one Escape returns to the families.
TEST(FamilyMenu, SingleTableFamilyOpensTheDisplayModeMenuAndEscapeReturns) {
  RigOptions o;
  o.keys = "<Enter><snap><Esc><snap><Esc>";
  FamilyRig f(o);
  EXPECT_EQ(f.ChooseFamily(), -1);  // Escape in the family menu returns
  EXPECT_TRUE(Contains(f.SnapRow(0, 3), "General Purpose Transistors"));
  EXPECT_TRUE(Contains(f.SnapRow(0, 5), "Display All Devices"));
  EXPECT_FALSE(Contains(Screen(f.Snap(0)), "Small-Signal Transistors"));
  // Straight back to the family menu, no table menu in between.
  EXPECT_TRUE(Contains(f.SnapRow(1, 7), "Small-Signal Transistors"));
  EXPECT_FALSE(Contains(Screen(f.Snap(1)), "General Purpose Transistors"));
  EXPECT_EQ(f.rig.settings.currentFamily(), 1);
  // The page size belongs to the shared screen state, so leaving the menus must leave the default
  // behind for the next screen.
  EXPECT_EQ(f.rig.ui.state.pageSize, kDefaultPageSize);
}

TEST(FamilyMenu, SeveralTablesEscapeWalksBackThroughTheTableMenu) {
  RigOptions o;
  o.keys = "<Down><Enter><snap><Down><Down><Enter><snap><Esc><snap><Esc><snap><Esc>";
  FamilyRig f(o);
  EXPECT_EQ(f.ChooseFamily(), -1);
  // The table menu over the family's entry, first table highlighted.
  EXPECT_TRUE(Contains(f.SnapRow(0, 8), "Switching and Power"));
  EXPECT_TRUE(Contains(f.SnapRow(0, 10), "Switching Transistors"));
  EXPECT_TRUE(Contains(f.SnapRow(0, 12), "Power Transistors"));
  // The third table's display mode menu.
  EXPECT_TRUE(Contains(f.SnapRow(1, 3), "Power Transistors"));
  // Escape: the table menu again, without a key, on the same table.
  EXPECT_TRUE(Contains(f.SnapRow(2, 12), "Power Transistors"));
  EXPECT_TRUE(Contains(f.SnapRow(2, 7), "Small-Signal Transistors"));
  // Escape there: the family menu alone.
  EXPECT_FALSE(Contains(Screen(f.Snap(3)), "Power Transistors"));
  EXPECT_TRUE(Contains(f.SnapRow(3, 8), "Switching and Power"));
  // Table 8 is third in the family's list 5, 7, 8, so 3 is remembered.
  EXPECT_EQ(f.rig.settings.lastTable(2), 3);
  EXPECT_EQ(SnapshotBeeps(f.Snap(3)), 0);
}

// A click on an item chooses it in each of the three menus; a right click
// walks back one menu like Escape.
TEST(FamilyMenu, ClicksChooseAndARightClickGoesBack) {
  RigOptions o;
  // Clicks in a script only count with the mouse switched on. A click is written as column, then
  // row.
  o.noMouse = false;
  // Family 2 on row 8; its table menu's third table on row 12; display
  // mode 2 on row 6 of the display mode menu.
  o.keys = "<click:8,8><snap><click:10,12><snap><click:6,6><snap><rclick:40,20><snap>";
  FamilyRig f(o);
  int ran = 0;
  // Takes the place of the real search. Setting escape is how a screen reports that it was left,
  // which brings the display mode menu back for the right click.
  f.family_.selection.hooks.runPartNumberSearch = [&] {
    ++ran;
    f.rig.ui.state.escape = true;
  };
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  EXPECT_TRUE(Contains(f.SnapRow(0, 12), "Power Transistors"));
  EXPECT_TRUE(Contains(f.SnapRow(1, 3), "Power Transistors"));
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(f.rig.settings.currentFamily(), 2);
  EXPECT_EQ(f.rig.settings.lastTable(2), 3);
  EXPECT_EQ(f.rig.settings.displayMode(), 2);
  // The right click: the table menu again, on the third table.
  EXPECT_TRUE(Contains(f.SnapRow(3, 12), "Power Transistors"));
  EXPECT_TRUE(Contains(f.SnapRow(3, 8), "Switching and Power"));
  EXPECT_EQ(f.rig.ui.windows.CurrentSlot(), kTableMenuSlot);
  // Item 2 counted from 0 is the table remembered as 3.
  EXPECT_EQ(f.rig.ui.windows.CurrentList().selected, 2);
  EXPECT_EQ(SnapshotBeeps(f.Snap(3)), 0);
}

TEST(FamilyMenu, TableMenuStaysOpenOnTheRememberedTable) {
  RigOptions o;
  o.keys = "<Down><Enter>";
  FamilyRig f(o);
  // Set after start-up but before the menus run, which is when it is read. Place 2 highlights item
  // 1.
  f.rig.settings.lastTable(2) = 2;
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  EXPECT_EQ(f.rig.ui.windows.CurrentSlot(), kTableMenuSlot);
  EXPECT_EQ(f.rig.ui.windows.CurrentList().selected, 1);
}

// The items are the table names padded to the longest name's length + 2,
// colour codes counted as characters.
TEST(FamilyMenu, TableNamesArePaddedToTheLongestNamePlusTwo) {
  DatabaseSource s = SampleSource();
  s.tables.push_back(DeviceTable(12, "Ab", 2));
  s.tables.push_back(DeviceTable(13, "\x03Xyz\x04", 2));
  // Index 4 is family 5, which four Downs and Enter reach from family 1.
  s.families[4].tables = {12, 13};
  RigOptions o;
  o.keys = "<Down><Down><Down><Down><Enter>";
  FamilyRig f(o, s);
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  ASSERT_EQ(f.rig.ui.windows.CurrentSlot(), kTableMenuSlot);
  // The longer name has five characters, two of them colour codes, so every item is 5 + 2 = 7
  // characters: a leading blank, the name, and blanks up to the width.
  EXPECT_EQ(f.rig.ui.windows.ItemText(0), " Ab    ");
  EXPECT_EQ(f.rig.ui.windows.ItemText(1), " \x03Xyz\x04 ");
}

TEST(FamilyMenu, RememberedTablePositionOutOfRangeIsTakenAsTheFirst) {
  RigOptions o;
  o.keys = "<Down><Enter>";
  FamilyRig f(o);
  // Family 2 has three tables, so 9 points past its list.
  f.rig.settings.lastTable(2) = 9;
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  EXPECT_EQ(f.rig.ui.windows.CurrentList().selected, 0);
  // The corrected place is also written back, not just used for the highlight.
  EXPECT_EQ(f.rig.settings.lastTable(2), 1);
}

// The expected column and row are those of the table menu's top left corner.
struct PlacementCase {
  int family;
  int column;
  int row;
};

class TableMenuPlacement : public ::testing::TestWithParam<PlacementCase> {};

// Fifteen families, each with the same two tables.
DatabaseSource FifteenFamilies() {
  DatabaseSource s = SampleSource();
  s.families.clear();
  // Fifteen entries fill the first column of eight and seven rows of the second. Each family has
  // two tables, because one table alone would open no table menu.
  for (int f = 1; f <= 15; ++f) s.families.push_back({"Family " + std::to_string(f), {18, 19}, {}});
  return s;
}

TEST_P(TableMenuPlacement, OverTheFamilysEntry) {
  const auto& c = GetParam();
  RigOptions o;
  o.keys = "<Enter>";
  // The rig opens on the family under test, so a single Enter chooses it wherever it stands in the
  // menu.
  FamilyRig f(o, FifteenFamilies(), static_cast<std::uint8_t>(c.family));
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  const WindowRecord& menu = f.rig.ui.windows.Window(kTableMenuSlot);
  EXPECT_EQ(menu.x1, c.column);
  EXPECT_EQ(menu.y1, c.row);
  const WindowRecord& family1 = f.rig.ui.windows.Window(kFamilyMenuSlot);
  EXPECT_EQ(family1.x1, 4);
}

// The row is that of the family's entry: 6 + n for families 1 to 8, and n - 2 from 9 on, which
// makes 13 for family 15. The cases take both ends of the first column and the start and end of
// the second.
INSTANTIATE_TEST_SUITE_P(Families, TableMenuPlacement,
                         ::testing::Values(PlacementCase{1, 6, 7}, PlacementCase{8, 6, 14},
                                           PlacementCase{9, 39, 7}, PlacementCase{14, 39, 12},
                                           PlacementCase{15, 39, 13}),
                         [](const auto& p) {
                           return test_names::CaseName(p.index,
                                                       "family " + std::to_string(p.param.family));
                         });

TEST(FamilyMenu, Family15TableMenuIsTwoColumnsNarrower) {
  auto widthOf = [](int family) {
    RigOptions o;
    o.keys = "<Enter>";
    FamilyRig f(o, FifteenFamilies(), static_cast<std::uint8_t>(family));
    // The exit code is of no interest here; the menu's window record is still there to be measured
    // once the keys have run out.
    f.ChooseFamily();
    const WindowRecord& menu = f.rig.ui.windows.Window(kTableMenuSlot);
    return menu.x2 - menu.x1;
  };
  // Both families have the same tables and names of equal length, so the difference can only come
  // from the family's place in the menu.
  EXPECT_EQ(widthOf(15), widthOf(14) - 2);
}

TEST(FamilyMenu, Family9TableMenuOpensAtTheTopOfTheSecondColumn) {
  RigOptions o;
  o.keys = "<Enter><snap>";
  FamilyRig g(o, SampleSource(), 9);
  EXPECT_EQ(g.ChooseFamily(), kScriptExhaustedExitCode);
  // The family's name is set into the top frame directly after the corner. The first table has the
  // same name as the family, so the corner character is what tells the title from the item two
  // rows below.
  EXPECT_TRUE(Contains(g.SnapRow(0, 7), "┌Rectifiers"));
  EXPECT_TRUE(Contains(g.SnapRow(0, 9), "Rectifiers"));
  EXPECT_TRUE(Contains(g.SnapRow(0, 10), "Fast Recovery Rectifiers"));
  EXPECT_EQ(g.rig.ui.windows.Window(kTableMenuSlot).x1, 39);
}

TEST(FamilyMenu, RememberedFamilyBeyondTheDatabaseOpensOnTheFirst) {
  RigOptions o;
  o.keys = "<Enter><snap>";
  FamilyRig f(o, SampleSource(), 12);  // the database has ten
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  EXPECT_TRUE(Contains(f.SnapRow(0, 3), "General Purpose Transistors"));
  // Choosing the entry replaces the remembered 12, so the next run opens on a family that exists.
  EXPECT_EQ(f.rig.settings.currentFamily(), 1);
}

TEST(FamilyMenu, FamilyWithoutTablesBeepsAndStays) {
  DatabaseSource s = SampleSource();
  s.families[3].tables.clear();
  s.families[3].name = "Empty Family";
  RigOptions o;
  o.keys = "<Down><Down><Down><Enter><snap>";
  FamilyRig f(o, s);
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  // Exactly one beep: the refusal must not be reported again by the menu when it goes on waiting.
  EXPECT_EQ(SnapshotBeeps(f.Snap(0)), 1);
  EXPECT_EQ(f.rig.ui.windows.CurrentSlot(), kFamilyMenuSlot);
  EXPECT_TRUE(Contains(f.SnapRow(0, 10), "Empty Family"));
}

TEST(FamilyMenu, EmptyMenuRefusesEnterAndEscapeLeaves) {
  DatabaseSource s = SampleSource();
  s.families.clear();
  RigOptions o;
  o.keys = "<Enter><snap><Esc>";
  FamilyRig f(o, s);
  EXPECT_EQ(f.ChooseFamily(), -1);
  EXPECT_EQ(SnapshotBeeps(f.Snap(0)), 1);  // one refusal, one beep
  // Neither the refused Enter nor the Escape may change the remembered family.
  EXPECT_EQ(f.rig.settings.currentFamily(), 1);
}

TEST(FamilyMenu, PlainLettersBeep) {
  RigOptions o;
  o.keys = "q<snap>";
  FamilyRig f(o);
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  EXPECT_EQ(SnapshotBeeps(f.Snap(0)), 1);
}

TEST(DisplayModeMenu, FirstItemDependsOnTheRowCount) {
  DatabaseSource s = SampleSource();
  // Sixteen devices here and seventeen in table 10 are the two sides of the limit at which the
  // first item changes.
  s.tables.push_back(DeviceTable(12, "Signal Diodes", 16));
  s.families[4].tables = {12};
  RigOptions o;
  // One Escape is enough to come back to the families, as family 5 has a single table. The menu is
  // still on family 5 then, so five more Downs reach family 10.
  o.keys = "<Down><Down><Down><Down><Enter><snap><Esc><Down><Down><Down><Down><Down><Enter><snap>";
  FamilyRig f(o, s);
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  EXPECT_TRUE(Contains(f.SnapRow(0, 3), "Signal Diodes"));
  EXPECT_TRUE(Contains(f.SnapRow(0, 5), "Display All Devices"));
  EXPECT_TRUE(Contains(f.SnapRow(1, 3), "Zener Diodes"));  // 17 devices
  EXPECT_TRUE(Contains(f.SnapRow(1, 5), "3:180"));
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(Contains(f.SnapRow(1, 6 + i), "3:" + std::to_string(181 + i)));
}

TEST(DisplayModeMenu, OpensOnTheRememberedDisplayMode) {
  RigOptions o;
  o.keys = "<Enter>";
  FamilyRig f(o, SampleSource(), 1, 3);
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  EXPECT_EQ(f.rig.ui.windows.CurrentSlot(), kDisplayModeSlot);
  EXPECT_EQ(f.rig.ui.windows.CurrentList().selected, 2);
}

// The rig opens on mode 2, so Up leads to mode 1. After it has run, Escape and Enter close the
// menu and open it again, which shows that the hint stays away on a newly drawn menu too.
TEST(DisplayModeMenu, ChoosingAModeClearsTheFirstTimeHintForTheRun) {
  RigOptions o;
  // Mode 1 has no screen yet: it beeps and returns to the menu.
  o.keys = "<Enter><snap><Up><Enter><snap><Esc><Enter><snap>";
  FamilyRig f(o);
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  EXPECT_TRUE(Contains(f.SnapRow(0, 19), "3:218"));
  EXPECT_TRUE(Contains(f.SnapRow(0, 21), "3:220"));
  EXPECT_FALSE(Contains(Screen(f.Snap(1)), "3:218"));
  EXPECT_EQ(SnapshotBeeps(f.Snap(1)), 1);
  EXPECT_EQ(f.rig.settings.displayMode(), 1);
  // The flag itself is cleared, not just the drawing skipped; that is what keeps the hint away on
  // later visits.
  EXPECT_FALSE(f.rig.screens.mainMenu.firstTimeHint);
  EXPECT_FALSE(Contains(Screen(f.Snap(2)), "3:218"));
}

TEST(DisplayModeMenu, ReturnToMainLeavesEveryLevel) {
  RigOptions o;
  o.keys = "<Down><Enter><Enter>M";
  FamilyRig f(o);
  EXPECT_EQ(f.ChooseFamily(), -1);
  EXPECT_TRUE(f.rig.ui.state.returnToMain);
  // Escape from this menu would go back to the family's table menu. M must clear that request as
  // well, or the next visit to the families would start in a table menu.
  EXPECT_EQ(f.family_.selection.FamilyReopen() & kReopenTableMenu, 0);
}

struct ModeCase {
  int mode;
  std::uint8_t zoneMap;  // 0: left as the menu had it
};

class RunDisplayModeTest : public ::testing::TestWithParam<ModeCase> {};

// The same hook stands in for the four screens and notes what it finds when it is called. Family 1
// has one table, so the first Enter leads to the display modes and the second runs the remembered
// mode.
TEST_P(RunDisplayModeTest, StartsItsScreenWithItsClickZoneMap) {
  const auto& c = GetParam();
  RigOptions o;
  o.keys = "<Enter><Enter><snap>";
  FamilyRig f(o, SampleSource(), 1, static_cast<std::uint8_t>(c.mode));
  int ran = 0;
  std::uint8_t map = 0;
  // Measured before any menu is open, as the base for the depth seen inside the hook.
  const int depth = f.rig.ui.screen.Depth();
  int depthInside = 0;
  auto hook = [&] {
    ++ran;
    map = f.rig.ui.state.clickZoneMap;
    depthInside = f.rig.ui.screen.Depth();
    f.rig.ui.state.escape = true;  // the screen was left with Escape
  };
  // Mode 1 sets no map of its own, so the hook must still find this 2. With any other starting
  // value that case would test nothing.
  f.rig.ui.state.clickZoneMap = 2;  // as the main menu leaves it
  auto& hooks = f.family_.selection.hooks;
  hooks.runSelectionGuide = hooks.runPartNumberSearch = hooks.runPartialSearch =
      hooks.runCrossReferenceSearch = hook;
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  EXPECT_EQ(ran, 1);
  if (c.zoneMap != 0)
    EXPECT_EQ(map, c.zoneMap);
  else
    EXPECT_EQ(map, 2);  // left as the menus had it
  // Back in the display mode menu: escape cleared, map 2, the screen popped.
  EXPECT_EQ(f.rig.ui.state.clickZoneMap, 2);
  EXPECT_EQ(f.rig.ui.windows.CurrentSlot(), kDisplayModeSlot);
  EXPECT_EQ(f.rig.settings.displayMode(), c.mode);
  // The screen runs on top of saved ones, so that what lies behind can be put back when it is
  // left.
  EXPECT_GT(depthInside, depth);
  EXPECT_EQ(SnapshotBeeps(f.Snap(0)), 0);
}

// The two searches of modes 2 and 3 use map 5, mode 4 uses map 8, and mode 1 keeps the menu's.
INSTANTIATE_TEST_SUITE_P(Modes, RunDisplayModeTest,
                         ::testing::Values(ModeCase{1, 0}, ModeCase{2, 5}, ModeCase{3, 5},
                                           ModeCase{4, 8}),
                         [](const auto& p) {
                           return test_names::CaseName(p.index,
                                                       "mode " + std::to_string(p.param.mode));
                         });

TEST(Settings, FamilyTableAndDisplayModeSurviveARestart) {
  RigOptions o;
  // Family 2, its third table, then Down from mode 2 to mode 3. The three Escapes leave through
  // all three menus.
  o.keys = "<Down><Enter><Down><Down><Enter><Down><Enter><Esc><Esc><Esc>";
  FamilyRig first(o);
  EXPECT_EQ(first.ChooseFamily(), -1);
  EXPECT_EQ(first.rig.settings.currentFamily(), 2);
  EXPECT_EQ(first.rig.settings.lastTable(2), 3);
  EXPECT_EQ(first.rig.settings.displayMode(), 3);

  // A new run on the saved record.
  o.keys = "<snap><Enter><snap><Enter><snap>";
  // Family 1 and mode 1 differ from what was saved, so the checks below can only pass if the
  // copied record is the one used.
  FamilyRig second(o, SampleSource(), 1, 1);
  second.rig.settings.bytes = first.rig.settings.bytes;
  EXPECT_EQ(second.ChooseFamily(), kScriptExhaustedExitCode);
  EXPECT_EQ(second.rig.ui.windows.CurrentList().selected, 2);  // mode 3
  EXPECT_TRUE(Contains(second.SnapRow(2, 3), "Power Transistors"));
}

TEST(CategoryPage, CategoryTableShowsItsTextPage) {
  RigOptions o;
  // A category table has neither a table menu nor display modes in front of it: one Enter on
  // family 3 opens its text.
  o.keys = "<Down><Down><Enter><snap>";
  FamilyRig f(o);
  // Row 13 is where a fatal message stands, so a failure here prints the reason with it.
  ASSERT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode) << f.rig.Row(13);
  const std::string page = f.Snap(0);
  EXPECT_TRUE(Contains(page, "Transistor Selection Notes"));
  EXPECT_TRUE(Contains(page, "How to choose a small-signal transistor"));
  EXPECT_TRUE(Contains(page, "All devices ship in bulk packs"));
  // Text 4 is the upper bound of category 1, one past its last line.
  EXPECT_FALSE(Contains(page, "Line 4"));
  EXPECT_FALSE(Contains(page, "3:181"));  // no display mode menu
  EXPECT_TRUE(Contains(SnapshotRow(page, 25), "3:107"));
  // This mark appears in the status row only when there is more text than fits, as the scrolling
  // test shows. Three lines fit.
  EXPECT_FALSE(Contains(SnapshotRow(page, 25), "3:120"));
  // Full width: the frame spans columns 1 to 80.
  const WindowRecord& w = f.rig.ui.windows.Window(6);
  EXPECT_EQ(w.x1, 1);
  EXPECT_EQ(w.x2, 80);
  EXPECT_EQ(SnapshotRow(page, w.y1).rfind("┌", 0), 0u);
}

TEST(CategoryPage, EscapeReturnsToTheFamilyMenu) {
  RigOptions o;
  o.keys = "<Down><Down><Enter><Esc><snap>";
  FamilyRig f(o);
  ASSERT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode) << f.rig.Row(13);
  EXPECT_TRUE(Contains(f.SnapRow(0, 9), "Application Notes"));
  EXPECT_FALSE(Contains(Screen(f.Snap(0)), "How to choose"));
  EXPECT_EQ(f.rig.ui.windows.CurrentSlot(), kFamilyMenuSlot);
}

TEST(CategoryPage, LongTextScrollsAndSaysSo) {
  DatabaseSource s = SampleSource();
  s.families[3].tables = {2};
  RigOptions o;
  o.keys = "<Down><Down><Down><Enter><snap><Down><snap>";
  FamilyRig f(o, s);
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  EXPECT_TRUE(Contains(f.SnapRow(0, 25), "3:120"));
  EXPECT_TRUE(Contains(Screen(f.Snap(0)), "Line 5 "));
  EXPECT_FALSE(Contains(Screen(f.Snap(1)), "Line 5 "));
  EXPECT_TRUE(Contains(Screen(f.Snap(1)), "Line 6 "));
  EXPECT_EQ(SnapshotBeeps(f.Snap(1)), 0);
}

TEST(CategoryPage, RangeComesFromTheTwoNumbersAroundTheCategory) {
  RigOptions o;
  FamilyRig f(o);
  std::pair<int, int> first, second;
  // Nothing in here waits for a key, so an empty script will do and the run ends with -1.
  // CategoryRange works on the selected table, so SelectTable has to come first.
  EXPECT_EQ(f.Run([&] {
    f.table.SelectTable(1);
    first = f.family_.category.CategoryRange();
    f.table.SelectTable(2);
    second = f.family_.category.CategoryRange();
  }),
            -1);
  // The pair is the number of lines, then the first text: 4 - 0 - 1 = 3 lines from text 0 + 1. For
  // the second category it is 40 - 4 - 1 = 35 lines from text 5.
  EXPECT_EQ(first, std::make_pair(3, 1));    // texts 433 "0" and 434 "4"
  EXPECT_EQ(second, std::make_pair(35, 5));  // texts 434 "4" and 435 "40"
}

// Range texts that give no line to show end the program with 704.
TEST(CategoryPage, RangeWithoutLinesEndsTheProgram) {
  // "4" and "5" leave 5 - 4 - 1 = 0 lines, and equal or falling numbers fewer still. The others
  // cannot be read as numbers; "4b" must be refused whole, since its leading 4 would give a valid
  // range of three lines.
  const std::pair<const char*, const char*> ranges[] = {{"4", "5"}, {"4", "4"}, {"9", "4"},
                                                        {"x", "4"}, {"", "4"},  {"0", "4b"}};
  for (const auto& [a, b] : ranges) {
    DatabaseSource s = SampleSource();
    s.texts[3][433 - 1].text = a;
    s.texts[3][434 - 1].text = b;
    RigOptions o;
    o.keys = "<Down><Down><Enter><snap>";
    FamilyRig f(o, s);
    // A fatal end gives exit code 1, so the snapshot at the end of the script is never reached.
    EXPECT_EQ(f.ChooseFamily(), 1) << a << " " << b;
    EXPECT_TRUE(Contains(f.rig.Row(13), "704")) << f.rig.Row(13);
  }
}

TEST(DevicePage, OwnNumberWithoutFootnotesHasAFullPageAndNoFoot) {
  RigOptions o;
  o.keys = "<Enter><Enter>OV4002<Enter><snap>";
  FamilyRig f(o);
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  const std::string page = f.Snap(0);
  EXPECT_TRUE(Contains(page, "Device........ OV4002"));
  EXPECT_TRUE(Contains(page, "Package....... SOT-23"));
  EXPECT_TRUE(Contains(page, "Price (100+).. 0.22"));
  EXPECT_TRUE(Contains(page, "Vceo (V)...... 32"));
  EXPECT_FALSE(Contains(page, "Similar Replacement for"));
  for (int r = 22; r <= 24; ++r) EXPECT_EQ(TrimRight(SnapshotRow(page, r)), "") << r;
  // No foot, so the page keeps its full 20 rows.
  EXPECT_EQ(f.rig.ui.state.pageSize, 20);
  EXPECT_TRUE(f.rig.ui.state.headerListMode);
  EXPECT_TRUE(Contains(SnapshotRow(page, 25), "3:107"));
  // Four fields fit on the page, so the status row shows no scrolling keys.
  EXPECT_FALSE(Contains(SnapshotRow(page, 25), "3:120"));
}

TEST(DevicePage, ColumnSetCodesTwoToFourLeaveTheLastColumnOut) {
  for (std::uint8_t code : {1, 2, 3, 4, 5}) {
    RigOptions o;
    o.keys = "<Enter><Enter>OV4002<Enter><snap>";
    FamilyRig f(o);
    // Set after the engine has started and still in time, because the code is read when the
    // table's columns are listed.
    f.rig.settings.columnSetCode() = code;
    EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
    // The shortened order is 3, 5, 7: column 10 falls out and three entries remain, counting the
    // part number.
    const bool shortened = code >= 2 && code <= 4;
    EXPECT_EQ(Contains(f.Snap(0), "Vceo (V)...... 32"), !shortened) << int(code);
    EXPECT_TRUE(Contains(f.Snap(0), "Price (100+).. 0.22")) << int(code);
    EXPECT_EQ(f.table.OrderCount(), shortened ? 3 : 4) << int(code);
  }
}

// The page takes its columns from the table's display list; the working
// list a screen below has narrowed (the selection guide) stays as it was.
TEST(DevicePage, ColumnsComeFromTheDisplayListAndTheWorkingListIsKept) {
  RigOptions o;
  o.keys = "<snap><Esc>";
  FamilyRig f(o);
  EXPECT_EQ(f.Run([&] {
    f.rig.screens.mainMenu.DrawMainMenu();
    f.table.SelectTable(4);
    f.table.BuildColumnLists();
    // Blanks the first entry of the working list, as a narrowed list would have it. The page must
    // neither use nor repair this.
    f.table.SetWorkingListEntry(1, 0);
    // Spoils the order list with a wrong first column and one entry too many. The page can only
    // come out right if it builds the order again.
    f.table.SetOrderEntry(1, 10);
    f.table.IncrementOrderCount();
    // The argument is the row in the selected table, so 2 is OV4002.
    f.family_.page.ShowDevicePage(2);
  }),
            -1);
  EXPECT_TRUE(Contains(f.Snap(0), "Device........ OV4002"));
  EXPECT_TRUE(Contains(f.Snap(0), "Package....... SOT-23"));
  EXPECT_EQ(f.table.OrderCount(), 4);
  const int expected[] = {3, 5, 7, 10};
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(f.table.OrderColumn(i), expected[i - 1]) << i;
  // The working list has no entry for the part number: 5, 7 and 10 before the change, and 0, 7, 10
  // now.
  EXPECT_EQ(f.table.WorkingListCount(), 3);
  EXPECT_EQ(f.table.WorkingListColumn(1), 0);
  EXPECT_EQ(f.table.WorkingListColumn(2), 7);
}

// Row 1 of table 4 carries both footnotes. They are short enough to share one line, so the page
// loses one row.
TEST(DevicePage, OwnNumberWithFootnotesShowsThemAtTheBottom) {
  RigOptions o;
  o.keys = "<Enter><Enter>OV4001<Enter><snap>";
  FamilyRig f(o);
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  const std::string page = f.Snap(0);
  EXPECT_EQ(TrimRight(SnapshotRow(page, 24)), " a=Not for new designs; b=Also on tape and reel.");
  EXPECT_EQ(TrimRight(SnapshotRow(page, 23)), "");
  EXPECT_EQ(f.rig.ui.state.pageSize, 19);
}

// The statements are too long for one row and wrap into two above the footnotes. The second number
// is typed in the same search after Escape, to show that nothing of the first page is carried
// over.
TEST(DevicePage, CompetitorNumberShowsTheReplacedNumberAndCompatibility) {
  RigOptions o;
  o.keys = std::string(kToSearch) + "2N2222A<Enter><snap><Esc>OV5001<Enter><snap>";
  FamilyRig f(o);
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  const std::string page = f.Snap(0);
  EXPECT_TRUE(Contains(page, "Device........ OV5002"));
  EXPECT_TRUE(Contains(page, "Similar Replacement for 2N2222A"));
  // Compatibility above the one footnote line.
  EXPECT_EQ(TrimRight(SnapshotRow(page, 22)),
            " Primary pins compatible; secondary pins not. Meets all competitors specs;");
  EXPECT_EQ(TrimRight(SnapshotRow(page, 23)), " exceeds several. TO.");
  EXPECT_EQ(TrimRight(SnapshotRow(page, 24)), " a=Not for new designs; b=Also on tape and reel.");
  EXPECT_EQ(TrimRight(SnapshotRow(page, 21)), "");
  // The maker's own number next: no replacement line, no compatibility.
  const std::string own = f.Snap(1);
  EXPECT_TRUE(Contains(own, "Device........ OV5001"));
  EXPECT_FALSE(Contains(own, "Similar Replacement for"));
  EXPECT_FALSE(Contains(own, "compatible"));
  // The first page lost rows to its foot; the size must be worked out anew for each page.
  EXPECT_EQ(f.rig.ui.state.pageSize, 20);
}

// The cross-reference grid opens pages of its lines: the selected line's
// entry names the competitor and its compatibility record.
TEST(DevicePage, FromTheCrossReferenceGridItUsesTheSelectedEntry) {
  RigOptions o;
  o.keys = "<snap><Esc>";
  FamilyRig f(o);
  int entry = 0;
  EXPECT_EQ(f.Run([&] {
    f.rig.screens.mainMenu.DrawMainMenu();
    f.table.SelectTable(5);
    // The entry is looked up by its number because the grid's order need not be that of the
    // source. The check for 0 after the run catches a number that was not found.
    for (int e = 1; e <= 2; ++e) {
      if (f.cells.CrossRefPartNumber(e) == "2N3904") entry = e;
    }
    // The grid flag and the selected entry must both be set before the page opens, as it takes the
    // competitor's number from them and not from a typed text. Row 1 is the device that replaces
    // 2N3904.
    f.cells.SetCrossRefGrid(true);
    f.family_.page.origin.gridEntry = entry;
    f.family_.page.ShowDevicePage(1);
  }),
            -1);
  ASSERT_NE(entry, 0);
  const std::string page = f.Snap(0);
  EXPECT_TRUE(Contains(page, "Device........ OV5001"));
  EXPECT_TRUE(Contains(page, "Similar Replacement for 2N3904"));
  EXPECT_EQ(TrimRight(SnapshotRow(page, 24)), " Pin-to-pin compatible. Electrically identical.");
  EXPECT_EQ(TrimRight(SnapshotRow(page, 23)), "");
  EXPECT_EQ(f.rig.ui.state.pageSize, 19);
}

TEST(DevicePage, ATableWithoutCompetitorNumbersShowsNoCompatibilityFromTheGrid) {
  RigOptions o;
  o.keys = "<snap><Esc>";
  FamilyRig f(o);
  EXPECT_EQ(f.Run([&] {
    f.rig.screens.mainMenu.DrawMainMenu();
    f.table.SelectTable(4);
    // The grid flag and an entry are set although table 4 has no competitor numbers, so the page
    // must notice that itself and leave the foot empty.
    f.cells.SetCrossRefGrid(true);
    f.family_.page.origin.gridEntry = 1;
    f.family_.page.ShowDevicePage(2);
  }),
            -1);
  const std::string page = f.Snap(0);
  EXPECT_TRUE(Contains(page, "Device........ OV4002"));
  for (int r = 22; r <= 24; ++r) EXPECT_EQ(TrimRight(SnapshotRow(page, r)), "") << r;
  EXPECT_EQ(f.rig.ui.state.pageSize, 20);
}

TEST(DevicePage, PinAndElectricalOnOneLineWithoutFootnotes) {
  RigOptions o;
  // Typed in lower case on purpose: the search finds 2N3904 regardless, and the page shows it as
  // it is stored.
  o.keys = std::string(kToSearch) + "2n3904<Enter><snap>";
  FamilyRig f(o);
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  const std::string page = f.Snap(0);
  EXPECT_TRUE(Contains(page, "Similar Replacement for 2N3904"));
  EXPECT_EQ(TrimRight(SnapshotRow(page, 24)), " Pin-to-pin compatible. Electrically identical.");
  EXPECT_EQ(TrimRight(SnapshotRow(page, 23)), "");
  EXPECT_EQ(f.rig.ui.state.pageSize, 19);
}

TEST(DevicePage, PrintingSendsFieldLinesABlankLineTheFootAndAFormFeed) {
  RigOptions o;
  o.keys = std::string(kToSearch) + "2N2222A<Enter>P<snap>";
  FamilyRig f(o);
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  const std::string& bytes = f.rig.platform.PrinterBytes();
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), '\f');
  const auto lines = PrintedLines(bytes.substr(0, bytes.size() - 1));
  // Empty line, four field lines, empty line, three foot rows, then the
  // form feed after the last line end.
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "");
  // Only the beginning is compared, because a footnote mark follows the value. Device 5002 has
  // marks on the part number and the voltage, while the package and price lines can be compared
  // whole.
  EXPECT_EQ(lines[1].rfind("Device........ OV5002", 0), 0u);
  EXPECT_EQ(lines[2], "Package....... SOT-23");
  EXPECT_EQ(lines[3], "Price (100+).. 0.22");
  EXPECT_EQ(lines[4].rfind("Vceo (V)...... 32", 0), 0u);
  EXPECT_EQ(lines[5], "");
  // A foot row with text goes to the printer at full width with its trailing blanks, which is why
  // the foot lines are trimmed before they are compared and the field lines are not.
  EXPECT_EQ(lines[6].size(), 79u);
  EXPECT_EQ(TrimRight(lines[6]),
            " Primary pins compatible; secondary pins not. Meets all competitors specs;");
  EXPECT_EQ(TrimRight(lines[7]), " exceeds several. TO.");
  EXPECT_EQ(TrimRight(lines[8]), " a=Not for new designs; b=Also on tape and reel.");
  EXPECT_EQ(lines[9], "");
  // The page stays, with the status row put back.
  EXPECT_TRUE(Contains(f.Snap(0), "Similar Replacement for 2N2222A"));
  EXPECT_TRUE(Contains(f.SnapRow(0, 25), "3:107"));
  // Left set, the request would print the page a second time.
  EXPECT_FALSE(f.rig.ui.state.pagePrintRequest);
}

TEST(DevicePage, PrintingAPageWithoutFootPrintsEmptyFootRows) {
  RigOptions o;
  o.keys = "<Enter><Enter>OV4002<Enter>P<snap>";
  FamilyRig f(o);
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  const std::string& bytes = f.rig.platform.PrinterBytes();
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), '\f');
  const auto lines = PrintedLines(bytes.substr(0, bytes.size() - 1));
  // The same count as with a foot: the three foot rows are sent even when blank, so a printed page
  // keeps its shape. They are sent as empty lines, without padding.
  ASSERT_EQ(lines.size(), 10u);
  for (std::size_t i : {5u, 6u, 7u, 8u, 9u}) EXPECT_EQ(lines[i], "") << i;
}

// A cross-reference table whose device has two footnote lines and many
// fields, reached through a competitor's number with two compatibility lines.
DatabaseSource WithLongPage() {
  DatabaseSource s = SampleSource();
  TableSource t = DeviceTable(12, "Wide Band Amplifiers", 2);
  // Together the two notes are longer than a row, so each gets a line of its own, unlike the short
  // notes of DeviceTable.
  t.footnotes = {"Not for new designs; use the successor part",
                 "Also on tape and reel, 3000 pieces per reel"};
  t.rows[0].cells[9].footnotes = {{3, 1}, {10, 2}};
  // Twenty more fields, each with its own column number as the value, so "Parameter 27.. 27" shows
  // at once whether label and value belong together.
  for (int c = 11; c <= 30; ++c) {
    ColumnSource col;
    col.column = c;
    col.key = "p" + std::to_string(c);
    col.kind = ColumnKind::kNumber;
    col.heading = {"Parameter " + std::to_string(c), "P" + std::to_string(c), ""};
    col.chars = 3;
    t.columns.push_back(col);
    t.display.push_back({c, false});
    // Both rows get the values; row 1 has the footnotes and the competitor's number, and row 2 has
    // a page without a foot.
    for (auto& r : t.rows) r.cells[c].number = Decimal(c);
  }
  CrossRefSource x;
  x.competitor = "MAX4000";
  x.replacement = t.rows[0].part;
  x.pin = "*";
  x.electrical = "E";
  t.crossRefs = {x};
  s.tables.push_back(t);
  // The only table of family 5, so four Downs and two Enters reach its search without a table
  // menu.
  s.families[4].tables = {12};
  return s;
}

TEST(DevicePage, TwoFootnoteLinesAndTwoCompatibilityLines) {
  RigOptions o;
  // The search starts in table 5 of family 2, while MAX4000 belongs to table 12, so this also
  // needs the lookup to reach beyond the current table.
  o.keys = std::string(kToSearch) + "MAX4000<Enter><snap>";
  FamilyRig f(o, WithLongPage());
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  const std::string page = f.Snap(0);
  EXPECT_EQ(TrimRight(SnapshotRow(page, 21)),
            " Primary pins compatible; secondary pins not. Meets all competitors specs;");
  EXPECT_EQ(TrimRight(SnapshotRow(page, 22)), " exceeds several.");
  EXPECT_EQ(TrimRight(SnapshotRow(page, 23)), " a=Not for new designs; use the successor part;");
  EXPECT_EQ(TrimRight(SnapshotRow(page, 24)), " b=Also on tape and reel, 3000 pieces per reel.");
  // Four foot rows: 20 - 4.
  EXPECT_EQ(f.rig.ui.state.pageSize, 16);
  EXPECT_TRUE(Contains(page, "Similar Replacement for MAX4000"));
}

TEST(DevicePage, MoreFieldsThanThePageScroll) {
  RigOptions o;
  o.keys = "<Down><Down><Down><Down><Enter><Enter>OV12002<Enter><snap><Down><snap><End><snap>";
  FamilyRig f(o, WithLongPage(), 1, 2);
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  const std::string top = f.Snap(0);
  EXPECT_EQ(f.rig.ui.state.pageSize, 20);
  EXPECT_TRUE(Contains(SnapshotRow(top, 25), "3:107"));
  EXPECT_TRUE(Contains(SnapshotRow(top, 25), "3:120"));
  EXPECT_TRUE(Contains(top, "Package......."));
  EXPECT_FALSE(Contains(top, "Parameter 27.."));
  // Down moves the fields up by one line.
  const std::string down = f.Snap(1);
  EXPECT_FALSE(Contains(down, "Package......."));
  EXPECT_TRUE(Contains(down, "Parameter 27.. 27"));
  // End shows the last field.
  EXPECT_TRUE(Contains(f.Snap(2), "Parameter 30.. 30"));
  EXPECT_EQ(SnapshotBeeps(f.Snap(2)), 0);
}

// The part-number line is the page's fixed header: it keeps the first row
// inside the frame while the other fields scroll under it, and no page move
// writes a field over the bottom frame.
TEST(DevicePage, PartNumberLineStaysAboveTheScrolledFields) {
  struct Step {
    const char* keys;
    const char* firstField;  // on the row under the part-number line
    const char* lastField;   // on the last row inside the frame
  };
  // 24 lines: the part number, Package, Price, Vceo, Parameters 11 to 30;
  // 19 fields fit under the part-number line.
  const Step steps[] = {
      {"", "Package....... SOT-23", "Parameter 26.. 26"},
      {"<Down>", "Price (100+).. 0.22", "Parameter 27.. 27"},
      {"<End>", "Parameter 27.. 27", ""},
      {"<Home>", "Package....... SOT-23", "Parameter 26.. 26"},
      {"<Down><Down><PgDn>", "Parameter 29.. 29", ""},
      // Back by the rows the page shows, without a field on the frame.
      {"<PgUp>", "Vceo (V)...... 32", "Parameter 28.. 28"},
      {"<Up>", "Price (100+).. 0.22", "Parameter 27.. 27"},
  };
  RigOptions o;
  o.keys = "<Down><Down><Down><Down><Enter><Enter>OV12002<Enter>";
  // The steps share one page, so each starts where the one before ended and their order cannot be
  // changed. PgDn moves by the 19 fields shown: from Vceo, the 3rd, to Parameter 29, the 22nd.
  // PgUp comes back to Vceo.
  for (const auto& step : steps) o.keys += std::string(step.keys) + "<snap>";
  FamilyRig f(o, WithLongPage(), 1, 2);
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  const WindowRecord& w = f.rig.ui.windows.Window(kDevicePageSlot);
  ASSERT_EQ(w.y2 - w.y1 - 1, 20);  // compact: the page size inside the frame
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const auto& step = steps[i];
    EXPECT_TRUE(Contains(f.SnapRow(i, w.y1), "Wide Band Amplifiers")) << step.keys;
    EXPECT_TRUE(Contains(f.SnapRow(i, w.y1 + 1), "Device........ OV12002")) << step.keys;
    EXPECT_TRUE(Contains(f.SnapRow(i, w.y1 + 2), step.firstField)) << step.keys;
    const std::string last = f.SnapRow(i, w.y2 - 1);
    // An empty lastField means that the fields end above this row. A field line always has dots
    // between label and value, so ".." must not be found there.
    if (*step.lastField != 0)
      EXPECT_TRUE(Contains(last, step.lastField)) << step.keys;
    else
      EXPECT_FALSE(Contains(last, "..")) << step.keys;
    // The bottom frame is the first row to be overwritten if a page move draws one field too many.
    EXPECT_FALSE(Contains(f.SnapRow(i, w.y2), "Parameter")) << step.keys;
    EXPECT_EQ(SnapshotBeeps(f.Snap(i)), 0) << step.keys;
  }
}

TEST(DevicePage, KeysThatMeanNothingOnThePageBeep) {
  struct Case {
    // The same key can differ by page: Left beeps on the short page and not on the long one, and
    // Up and Home beep on the long page because it is already at its top.
    const char* key;
    bool longPage;
    int beeps;
  };
  // Function keys are no command of the page and pass without a beep.
  const Case cases[] = {
      {"<Enter>", false, 1}, {"x", false, 1},     {"<Down>", false, 1}, {"<PgDn>", false, 1},
      {"<Left>", false, 1},  {"<F2>", false, 0},  {"<Left>", true, 0},  {"<Up>", true, 1},
      {"<Home>", true, 1},   {"<Down>", true, 0},
  };
  for (const auto& c : cases) {
    RigOptions o;
    o.keys = c.longPage ? "<Down><Down><Down><Down><Enter><Enter>OV12002<Enter>"
                        : "<Enter><Enter>OV4002<Enter>";
    o.keys += std::string(c.key) + "<snap>";
    // The long-page database serves both kinds of case; table 4 in it is unchanged and gives the
    // short page.
    FamilyRig f(o, WithLongPage(), 1, 2);
    EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode) << c.key;
    EXPECT_EQ(SnapshotBeeps(f.Snap(0)), c.beeps) << c.key << (c.longPage ? " long" : " short");
    // A key that is refused must also leave the page open.
    EXPECT_TRUE(Contains(f.Snap(0), "Device........ OV")) << c.key;
  }
}

TEST(DevicePage, ColourSchemeThreeMarksThePartNumberLineWithCodeFive) {
  for (int scheme : {1, 3}) {
    RigOptions o;
    o.colourScheme = scheme;
    o.keys = "<Enter><Enter>OV4002<Enter>";
    FamilyRig f(o);
    EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
    // The script ends with the page still open, so the current window is the page and item 0 its
    // part-number line.
    const CountedString first = f.rig.ui.windows.ItemText(0);
    if (scheme == 3) {
      // The literal is split because D and e are hexadecimal digits and would otherwise be read as
      // part of the escape.
      EXPECT_EQ(first.rfind("\x05"
                            "Device",
                            0),
                0u);
      // Scheme 3 opens the line with another code and, unlike the others, does not close it with
      // code 4.
      EXPECT_NE(first.back(), '\x04');
    } else {
      EXPECT_EQ(first.rfind("\x03"
                            "Device",
                            0),
                0u);
      EXPECT_EQ(first.back(), '\x04');
    }
  }
}

TEST(DevicePage, LeavingRestoresTheSearchScreen) {
  RigOptions o;
  o.keys = std::string(kToSearch) + "<snap>OV5003<Enter><Esc><snap>";
  FamilyRig f(o);
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  // The first snapshot is taken before anything is typed, so the search must come back with an
  // empty input as well as the same frame and title.
  EXPECT_EQ(Screen(f.Snap(0)), Screen(f.Snap(1)));
}

TEST(PartNumberSearch, NotFoundOffersThePartialSearch) {
  RigOptions o;
  o.keys = std::string(kToSearch) + "7400X<Enter><snap>N<snap>";
  FamilyRig f(o);
  std::string offered;
  // Must stay uncalled: the script answers N, so the text remains empty.
  f.family_.search.partialSearch = [&](const CountedString& text, bool) { offered = text; };
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  EXPECT_TRUE(Contains(f.SnapRow(0, 15), "7400X not found."));
  EXPECT_TRUE(Contains(f.SnapRow(0, 16), "Conduct Partial Part Number Search? (Y/N)"));
  EXPECT_EQ(offered, "");
  EXPECT_FALSE(Contains(Screen(f.Snap(1)), "not found."));
}

TEST(PartNumberSearch, YesStartsThePartialSearchWithTheDigits) {
  struct Case {
    const char* typed;
    const char* initial;
  };
  // Digits alone are handed on as the start of the partial search. One letter among them and it
  // starts empty: nothing is passed, not even the digits before the letter.
  for (const Case c : {Case{"7400", "7400"}, Case{"7400X", ""}}) {
    RigOptions o;
    o.keys = std::string(kToSearch) + c.typed + "<Enter>Y";
    FamilyRig f(o);
    int runs = 0;
    // A value no search would pass, so that an empty start text can be told from a call that never
    // came.
    std::string initial = "unset";
    f.family_.search.partialSearch = [&](const CountedString& text, bool offered) {
      ++runs;
      initial = text;
      EXPECT_TRUE(offered);
    };
    EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
    EXPECT_EQ(runs, 1) << c.typed;
    EXPECT_EQ(initial, c.initial) << c.typed;
  }
}

TEST(PartNumberSearch, ClickOnTheYOfTheQuestionCountsAsYes) {
  RigOptions o;
  o.noMouse = false;
  o.keys = std::string(kToSearch) + "7400<Enter><click:50,16>";
  FamilyRig f(o);
  int runs = 0;
  f.family_.search.partialSearch = [&](const CountedString&, bool) { ++runs; };
  f.ChooseFamily();
  EXPECT_EQ(runs, 1);

  // The same row five columns to the left, still within the question but not on its Y. The click
  // must not count as yes. The changed script needs a rig of its own.
  o.keys = std::string(kToSearch) + "7400<Enter><click:45,16>";
  FamilyRig g(o);
  int missed = 0;
  g.family_.search.partialSearch = [&](const CountedString&, bool) { ++missed; };
  g.ChooseFamily();
  EXPECT_EQ(missed, 0);
}

TEST(PartNumberSearch, FoundInAnotherFamilysTableRetitlesTheMenuBehind) {
  RigOptions o;
  // The search opens in table 5, and OV7001 is row 1 of table 7. Both the page and the search
  // screen it returns to must carry the title of table 7.
  o.keys = std::string(kToSearch) + "OV7001<Enter><snap><Esc><snap>";
  FamilyRig f(o);
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  EXPECT_TRUE(Contains(f.SnapRow(0, 3), "Darlington Transistors"));
  EXPECT_TRUE(Contains(f.SnapRow(1, 3), "Darlington Transistors"));
  // Escape does not go back to table 5; the next search starts from the table of the device found.
  EXPECT_EQ(f.table.Table(), 7);
}

// Table 49 is a category table with competitor numbers.
DatabaseSource WithCategoryCrossReferences() {
  DatabaseSource s = SampleSource();
  auto kind3 = s.texts[3];
  // Category 25 reads texts 457 and 458. The numbers 0 and 4 give it the same three lines as
  // category 1, so the page can be recognised by its first line.
  kind3[432 + 25 - 1].text = "0";  // category 25 (table 49): texts 1 to 3
  kind3[433 + 25 - 1].text = "4";
  // kind3 above is a copy, so the changes have no effect until it is stored back.
  s.texts[3] = kind3;
  TableSource notes = DeviceTable(49, "Thyristor Notes", 1);
  CrossRefSource x;
  x.competitor = "2N5060";
  x.replacement = notes.rows[0].part;
  x.pin = "Yes";
  notes.crossRefs = {x};
  s.tables.push_back(notes);
  return s;
}

TEST(PartNumberSearch, CategoryHitDoesNotLeaveAStaleCrossReferenceMatch) {
  RigOptions o;
  // The first number opens a text page, not a device page, so the match it left must be dropped
  // there. Otherwise OV5001, the maker's own number, would be shown as a replacement for 2N5060.
  o.keys = std::string(kToSearch) + "2N5060<Enter><snap><Esc>OV5001<Enter><snap>";
  FamilyRig f(o, WithCategoryCrossReferences());
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  EXPECT_TRUE(Contains(f.Snap(0), "How to choose a small-signal transistor"));
  const std::string page = f.Snap(1);
  EXPECT_TRUE(Contains(page, "Device........ OV5001"));
  EXPECT_FALSE(Contains(page, "Similar Replacement for"));
  EXPECT_FALSE(Contains(page, "compatible"));
}

// The compiled comment file with the member `name` replaced by `bytes`
// (or left out when bytes is nullopt).
std::vector<std::uint8_t> CommentFileWith(const std::vector<std::uint8_t>& compiled,
                                          const std::string& name,
                                          const std::optional<std::vector<std::uint8_t>>& bytes) {
  // Banner up to 0x1A, one byte, then the count and the directory, each
  // number as a length byte and that many little-endian bytes.
  std::size_t at = 0;
  while (compiled[at] != 0x1A) ++at;
  // Steps over the 0x1A and the single byte behind it. The search for 0x1A has no end check, so
  // the input must be a compiled file with its banner.
  at += 2;
  // Moves p past what it has read, so calls in a row read consecutive numbers. The bytes 2, 0x34,
  // 0x12 give 0x1234. More than four value bytes would not fit the result.
  auto number = [&](std::size_t& p) {
    const int length = compiled[p++];
    std::uint32_t v = 0;
    for (int i = 0; i < length; ++i) v |= static_cast<std::uint32_t>(compiled[p++]) << (8 * i);
    return v;
  };
  const std::uint32_t count = number(at);
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> members;
  std::vector<std::uint32_t> sizes;
  // The whole directory comes before the first contents, so the sizes are collected here and the
  // bytes fetched in a second pass.
  for (std::uint32_t i = 0; i < count; ++i) {
    const int length = compiled[at++];
    std::string n(compiled.begin() + at, compiled.begin() + at + length);
    at += length;
    sizes.push_back(number(at));
    members.push_back({n, {}});
  }
  // The contents follow each other in directory order with nothing between them; a member's place
  // is simply the sum of the sizes before it.
  for (std::uint32_t i = 0; i < count; ++i) {
    members[i].second.assign(compiled.begin() + at, compiled.begin() + at + sizes[i]);
    at += sizes[i];
  }
  std::vector<std::uint8_t> out(compiled.begin(),
                                compiled.begin() + (compiled.size() - compiled.size()));
  std::size_t bannerEnd = 0;
  while (compiled[bannerEnd] != 0x1A) ++bannerEnd;
  // Copies the banner with the 0x1A and the byte after it unchanged; only the count, the directory
  // and the contents are written anew.
  out.assign(compiled.begin(), compiled.begin() + bannerEnd + 2);
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> kept;
  for (auto& m : members) {
    // The new bytes take the old member's place in the order. With nullopt neither branch applies
    // and the member disappears from the directory too.
    if (m.first != name)
      kept.push_back(m);
    else if (bytes)
      kept.push_back({name, *bytes});
  }
  // Always uses four value bytes, where the compiler may have used fewer. The length byte in front
  // tells the reader, so both forms are valid.
  auto put = [&](std::uint32_t v) {
    out.push_back(4);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  put(static_cast<std::uint32_t>(kept.size()));
  for (auto& m : kept) {
    out.push_back(static_cast<std::uint8_t>(m.first.size()));
    out.insert(out.end(), m.first.begin(), m.first.end());
    put(static_cast<std::uint32_t>(m.second.size()));
  }
  // Must run over the members in the same order as the directory above, since the file holds no
  // offsets.
  for (auto& m : kept) out.insert(out.end(), m.second.begin(), m.second.end());
  return out;
}

// The number of a word in the word list the compiler writes: the words of
// every compatibility record, in byte order, from 1.
std::uint8_t WordNumber(const std::string& word) {
  // A set gives what the word list needs: each word once and in byte order. For the sample these
  // are *, E, FE, I, No, TO, Yes, so "I" is 4 and "Yes" is 7.
  std::set<std::string> words;
  for (const auto& t : SampleSource().tables) {
    for (const auto& x : t.crossRefs) {
      for (const std::string* w : {&x.pin, &x.electrical, &x.remark}) {
        // Empty codes get no number of their own; a record holds 0 in their place.
        if (!w->empty()) words.insert(*w);
      }
    }
  }
  // The word must occur in the sample's records. For any other word this would give one more than
  // the last number, not an error.
  return static_cast<std::uint8_t>(std::distance(words.begin(), words.find(word)) + 1);
}

// A rig whose comment file was rewritten before start.
struct RewrittenRig : testing::EngineRig {
  // The member's new bytes, or nullopt to leave it out. It holds the compatibility records of
  // table 5; the other tables' members stay as compiled.
  RewrittenRig(const RigOptions& o, const std::optional<std::vector<std::uint8_t>>& member)
      : EngineRig(o) {
    rig.settings.currentFamily() = 1;
    rig.settings.displayMode() = 2;
    const auto compiled = dbbuild::CompileDatabase(SampleSource());
    engine.Start();
    engine.StartUpFrom(
        "TEST", std::make_unique<MemoryByteSource>(compiled.dat),
        std::make_unique<MemoryByteSource>(CommentFileWith(compiled.cmt, "PRO4.DAT", member)));
    // The lookup already holds the criteria from its constructor, so only this direction is left
    // to connect.
    criteria.SetCrossRefComparer(&lookup);
    screens.Wire(rig.screens.mainMenu);
  }
  int ChooseFamily() {
    return rig.Run([&] {
      rig.screens.mainMenu.DrawMainMenu();
      screens.selection.ChooseFamily();
    });
  }

  FamilyScreens screens{rig.ui,          table,
                        cells,           lookup,
                        rig.blocks,      engine.Comments(),
                        engine.Tables(), rig.screens.printer};
};

TEST(Compatibility, MissingMemberEndsTheProgramWith998) {
  RigOptions o;
  o.keys = std::string(kToSearch) + "2N2222A<Enter><snap>";
  RewrittenRig f(o, std::nullopt);
  // The database starts without the member and the search still finds the number. The program ends
  // when the page asks for the records, and a failure prints the screen to show how far it came.
  EXPECT_EQ(f.ChooseFamily(), 1) << testing::ScreenPart(f.rig.platform.SnapshotText());
  EXPECT_TRUE(Contains(f.rig.Row(13), "998")) << f.rig.Row(13);
}

TEST(Compatibility, RecordBeyondTheMemberHasNoStatements) {
  RigOptions o;
  o.keys = std::string(kToSearch) + "2N3904<Enter><snap>";
  // Only entry 1's record; the typed number is entry 2.
  RewrittenRig f(o, std::vector<std::uint8_t>{1, 2, 3});
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  const std::string page = f.rig.platform.Snapshots().at(0);
  EXPECT_TRUE(Contains(page, "Similar Replacement for 2N3904"));
  EXPECT_EQ(TrimRight(SnapshotRow(page, 24)), "");
  // A record is three bytes and entry e starts at 3 * (e - 1). Entry 2 would need bytes 3 to 5,
  // but only 0 to 2 were read, so its record counts as three zeros and no statement is shown.
  EXPECT_EQ(f.screens.page.CompatibilityBytes(), 3u);
  EXPECT_EQ(f.screens.page.CompatibilityRecord(2), (std::array<std::uint8_t, 3>{0, 0, 0}));
}

TEST(Compatibility, RecordBeyondTheMemberDoesNotShowAnotherMembersWords) {
  RigOptions o;
  // Entry 2 of table 8 first (its member is whole), then entry 2 of table 5,
  // whose member holds one record only.
  o.keys = std::string(kToSearch) + "MJ2955<Enter><snap><Esc>2N3904<Enter><snap>";
  RewrittenRig f(o, std::vector<std::uint8_t>{1, 2, 3});
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  const auto& snaps = f.rig.platform.Snapshots();
  // The script asks for two snapshots; the list holds one more after them.
  ASSERT_EQ(snaps.size(), 3u);
  EXPECT_EQ(TrimRight(SnapshotRow(snaps[0], 24)),
            " Not pin-to-pin compatible. Functional equivalent.");
  EXPECT_TRUE(Contains(snaps[1], "Similar Replacement for 2N3904"));
  // The member of table 8 was read first and filled bytes 3 to 5. Were they still used after the
  // shorter member was read, the words of MJ2955 would stand here.
  EXPECT_EQ(TrimRight(SnapshotRow(snaps[1], 24)), "");
}

TEST(Compatibility, MemberLargerThanTheBufferIsReadOnlyThatFar) {
  RigOptions o;
  o.keys = std::string(kToSearch) + "2N3904<Enter><snap>";
  // 3000 bytes: the records of entries 1 and 2 come first, the rest is
  // beyond the 2048 bytes the page reads.
  std::vector<std::uint8_t> member(3000, 9);
  // Entry 2 takes bytes 3 to 5. Its words are given by their numbers in the list, and the 0 below
  // stands for the missing remark.
  member[3] = WordNumber("Yes");  // entry 2
  member[4] = WordNumber("I");
  member[5] = 0;
  RewrittenRig f(o, member);
  EXPECT_EQ(f.ChooseFamily(), kScriptExhaustedExitCode);
  const std::string page = f.rig.platform.Snapshots().at(0);
  EXPECT_EQ(TrimRight(SnapshotRow(page, 24)), " Pin-to-pin compatible. Electrically identical.");
  // Reading stops at the size of the buffer, so the count is that size and not the member's 3000.
  EXPECT_EQ(f.screens.page.CompatibilityBytes(), kCompatibilityBufferBytes);
  // Entry 682 is the last whole record: it starts at 681 * 3 = 2043 and ends with byte 2045. Entry
  // 683 would need bytes 2046 to 2048, one more than was read, so it counts as absent instead of
  // being pieced together.
  EXPECT_EQ(f.screens.page.CompatibilityRecord(682)[0], 9);
  EXPECT_EQ(f.screens.page.CompatibilityRecord(683), (std::array<std::uint8_t, 3>{0, 0, 0}));
}

}  // namespace
}  // namespace orvelt
