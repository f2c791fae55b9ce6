/*
 * Runs three nested menus, from product family to table to display mode, and starts the screen of
 * the chosen mode. Control passes from FamilyMenuLoop through OpenFamily and ChooseTable to
 * DisplayModeMenu and returns by two flags: escape ends the loops of one level and is then lowered
 * unless returnToMain is set, and the top bit of familyReopen_ makes FamilyMenuLoop open the same
 * family again. List positions count from 0, but families, tables and modes count from 1. Choices
 * go into the user settings, where later steps read them back. The end of the code builds the
 * screens and connects them to the main menu.
 */
#include "screens/family_selection.h"

#include <algorithm>
#include <vector>

#include "dbengine/table_descriptors.h"
#include "screens/main_menu.h"
#include "tables/category_screen.h"
#include "tables/cell_format.h"
#include "tables/current_table.h"
#include "tables/device_page.h"
#include "ui/keys.h"
#include "ui/text_helpers.h"
#include "ui/ui.h"

namespace orvelt {

namespace {
constexpr int kFamilyTitleText = 157;
constexpr int kFamilyBottomText = 185;
constexpr int kHelpKeysText = 107;
constexpr int kOneColumnText = 119;
constexpr int kColumnsText = 124;
constexpr int kSelectionGuideText = 180;
constexpr int kHintFirstText = 218;
constexpr int kHintLines = 3;
constexpr int kFirstColumnFamilies = 8;
constexpr std::size_t kTableNameChars = 80;
constexpr std::size_t kDisplayModeWidth = 40;
}  // namespace

FamilySelection::FamilySelection(Ui& ui, CurrentTable& table, CellFormat& cells,
                                 CategoryScreen& category, FamilyNames& families)
    : ui_(ui), table_(table), cells_(cells), category_(category), families_(families) {}

bool FamilySelection::Chosen(std::uint8_t key, bool ok) const {
  // Enter, or a click that chose an item (which reads as Enter).
  return ok && key == kKeyEnter;
}

// A remembered family the database does not have (a settings file from a
// larger database) reopens the menu on the first family.
int FamilySelection::StoredFamily() {
  const int family = ui_.settings.currentFamily();
  // With no families at all the result is still 1, so OpenFamilyMenu and FamilyMenuLoop each test
  // the count themselves.
  if (family < 1 || family > families_.FamilyCount()) return 1;
  return family;
}

int FamilySelection::LastTable(int family) {
  // 0 stands for "nothing remembered"; callers bring it into range before using it as a table
  // position.
  if (family < 1 || family > kStoredFamilies) return 0;
  return ui_.settings.lastTable(family);
}

// Only the fifteen families of the settings record have a byte there.
void FamilySelection::SetLastTable(int family, int table) {
  if (family < 1 || family > kStoredFamilies) return;
  ui_.settings.lastTable(family) = static_cast<std::uint8_t>(table);
}

void FamilySelection::ChooseFamily() {
  OpenFamilyMenu();
  FamilyMenuLoop();
  ui_.windows.CloseWindowSlot(kFamilyMenuSlot);
  // OpenFamilyMenu lowered the page size to 8. Leaving the menu without opening a family would
  // otherwise keep that value.
  ui_.state.pageSize = kDefaultPageSize;
}

void FamilySelection::OpenFamilyMenu() {
  ui_.state.pageSize = kFamilyPageSize;
  ui_.screen.SelectColourKind(2);
  const int n = families_.FamilyCount();
  ui_.windows.OpenListWindow(kFamilyMenuSlot, n, 0, n > 0 ? StoredFamily() - 1 : 0, false);
  for (int f = 1; f <= n; ++f) {
    ui_.windows.AddItem(PadText(families_.FamilyName(f), f <= n / 2 ? 30 : 29));
  }
  ui_.windows.SetTitle(kFamilyMenuSlot, ui_.texts.GetText(3, kFamilyTitleText));
  ui_.windows.SetBottomTitle(kFamilyMenuSlot, ui_.texts.GetText(3, kFamilyBottomText));
  ui_.windows.PlaceWindow(kFamilyMenuSlot, 4, 5);
  ui_.windows.ShowWindow(kFamilyMenuSlot, false);
  ui_.status.ShowHelpLine(kHelpKeysText, kColumnsText);
}

void FamilySelection::FamilyMenuLoop() {
  int position = StoredFamily() - 1;
  std::uint8_t key = 0;
  bool ok = true;
  bool result = ui_.windows.NavigateList(position, key, ok);
  while (ui_.keyboard.NotCancelled()) {
    if (Chosen(key, ok)) {
      const int family = position + 1;
      if (family > families_.FamilyCount()) {
        ui_.screen.Beep();  // an empty menu has nothing to choose
      } else {
        table_.LoadFamilyTables(family);
        // A family without tables has nothing to open.
        if (table_.FamilyTableCount() == 0)
          ui_.screen.Beep();
        else
          OpenFamily(family);
      }
    } else if (!result && key != kKeyEnter) {
      // Enter refused by an empty menu has had its beep.
      ui_.screen.Beep();
    }
    // Escape in the display mode menu of a family with several tables
    // brings its table menu back without a key.
    while (ui_.keyboard.NotCancelled() && (familyReopen_ & kReopenTableMenu) != 0) {
      // This is a loop because OpenFamily can set the bit again: each Escape from the display mode
      // menu brings the table menu back, until an Escape in the table menu itself leaves the bit
      // clear.
      familyReopen_ = 0;
      OpenFamily(position + 1);
    }
    if (ui_.keyboard.NotCancelled()) result = ui_.windows.NavigateList(position, key, ok);
  }
}

void FamilySelection::OpenFamily(int family) {
  ui_.state.pageSize = kDefaultPageSize;
  // Must be stored before ChooseTable, since OpenTableMenu takes the title of the table menu from
  // this setting.
  ui_.settings.currentFamily() = static_cast<std::uint8_t>(family);
  ui_.screen.PushScreen();
  // Storing the plain number also clears the reopen bit. Family 3 is 0x03 here and becomes 0x83 if
  // DisplayModeMenu asks for the table menu again.
  familyReopen_ = static_cast<std::uint8_t>(family);
  ChooseTable(family);
  ui_.windows.CloseWindow(kDisplayModeSlot, kFamilyMenuSlot);
  // Lowered after ChooseTable and not earlier, because DisplayModeMenu reads escape at its end to
  // decide on the reopen bit. With returnToMain set the flag stays up and ends the family menu
  // too.
  ui_.state.escape = ui_.state.returnToMain;
  ui_.screen.HideCursor();
}

void FamilySelection::ChooseTable(int family) {
  const bool single = OpenTableMenu(family);
  // OpenTableMenu returns true for a family without tables as well, so single alone does not prove
  // that there is a table to open.
  if (table_.FamilyTableCount() == 0) {
    ui_.screen.Beep();
    return;
  }
  // A single table keeps position 0 and skips the menu. With several, a remembered table 4 of 6
  // starts the list at position 3.
  int position = 0;
  if (!single) {
    // Families past the settings record remember no table.
    position = std::clamp(LastTable(family), 1, static_cast<int>(table_.FamilyTableCount())) - 1;
    std::uint8_t key = 0;
    bool ok = true;
    bool result = ui_.windows.NavigateList(position, key, ok);
    while (ui_.keyboard.NotCancelled()) {
      if (Chosen(key, ok)) {
        // Stored on Enter alone: moving through the list and leaving with Escape keeps the earlier
        // choice.
        SetLastTable(family, position + 1);
        break;
      }
      if (!result) ui_.screen.Beep();
      result = ui_.windows.NavigateList(position, key, ok);
    }
    ui_.windows.CloseWindowSlot(kTableMenuSlot);
  }
  if (ui_.keyboard.NotCancelled()) DisplayModeMenu(position + 1, single);
}

bool FamilySelection::OpenTableMenu(int family) {
  table_.LoadFamilyTables(family);
  const int count = table_.FamilyTableCount();
  if (count <= 1) return true;

  ui_.screen.SelectColourKind(1);
  // A remembered number beyond this family's tables, such as 5 where there are 3, falls back to
  // the first table instead of the nearest one.
  if (LastTable(family) == 0 || LastTable(family) > count) SetLastTable(family, 1);
  // Family 16 has no byte in the settings, so LastTable still gives 0 after the line above; the
  // lower bound turns that into table 1.
  const int chosen = std::max(1, std::min(LastTable(family), count));
  ui_.windows.OpenListWindow(kTableMenuSlot, count, 0, chosen - 1, false);
  ui_.windows.SetTitle(kTableMenuSlot, families_.FamilyName(ui_.settings.currentFamily()));

  std::vector<CountedString> names;
  std::size_t longest = 0;
  for (int i = 1; i <= count; ++i) {
    // HeadingText has no table argument and reads the bound table, so each one is bound in turn.
    // The last stays bound until DisplayModeMenu binds the chosen one.
    table_.BindTable(table_.FamilyTable(i));
    CountedString name = table_.HeadingText(1, 0);
    if (name.size() > kTableNameChars) name.resize(kTableNameChars);
    longest = std::max(longest, name.size());
    names.push_back(std::move(name));
  }
  // Added in a second pass because the common width is known only after all the names have been
  // read.
  for (const auto& name : names) ui_.windows.AddItem(PadText(name, longest + 2));

  // Over the chosen family's entry: its column of the family menu, one row
  // below it.
  const WindowRecord& menu = ui_.windows.Window(kFamilyMenuSlot);
  const bool secondColumn = family > kFirstColumnFamilies;
  const int column = menu.x1 + (secondColumn ? 35 : 2);
  // Family 8 gives y1 + 9, and family 9, the first of the second column, gives y1 + 2, the same
  // row as family 1.
  const int row = menu.y1 + (secondColumn ? family - 7 : family + 1);
  ui_.windows.PlaceWindow(kTableMenuSlot, column, row);
  if (family == 15) ui_.windows.Window(kTableMenuSlot).x2 -= 2;

  ui_.status.ShowHelpLine(kHelpKeysText, kOneColumnText);
  ui_.screen.PushScreen();
  ui_.windows.ShowWindow(kTableMenuSlot, false);
  if (!ui_.state.returnToMain) ui_.screen.DiscardScreen();
  return false;
}

void FamilySelection::DisplayModeMenu(int tablePosition, bool single) {
  const int table = table_.FamilyTable(tablePosition);
  table_.BindTable(table);
  // A category table has no display modes and goes straight to its own page. The reopen rule at
  // the end applies to it as well.
  if (IsCategoryTable(table)) {
    category_.RunCategoryScreen();
  } else {
    ui_.screen.SelectColourKind(1);
    int position = OpenDisplayModeMenu();
    std::uint8_t key = 0;
    bool ok = true;
    bool result = ui_.windows.NavigateList(position, key, ok);
    while (ui_.keyboard.NotCancelled()) {
      if (Chosen(key, ok)) {
        // RunDisplayMode takes the mode from the settings, so this store has to come before the
        // call. It also decides where the menu opens next time.
        ui_.settings.displayMode() = static_cast<std::uint8_t>(position + 1);
        if (firstTimeHint != nullptr && *firstTimeHint) {
          *firstTimeHint = false;
          // The hint's slot was closed right after it was drawn, so its rows are cleared here
          // directly.
          ui_.screen.ClearLines(18, 23);
        }
        RunDisplayMode();
        // A mode can leave another table bound, as a part number search does when its hit lies
        // elsewhere; this menu still belongs to the table it was opened for.
        table_.BindTable(table);
      } else if (!result) {
        ui_.screen.Beep();
      }
      if (ui_.keyboard.NotCancelled()) result = ui_.windows.NavigateList(position, key, ok);
    }
  }
  // With a single table there was no table menu to go back to, so Escape then leads to the family
  // menu.
  if (ui_.state.escape && !ui_.state.returnToMain && !single) familyReopen_ |= kReopenTableMenu;
}

int FamilySelection::OpenDisplayModeMenu() {
  ui_.state.transparentShadow = false;
  cells_.BuildFootnotes();
  const int mode = ui_.settings.displayMode();
  // A stored mode outside 1 to 4 starts the menu on its first item.
  const int position = mode >= 1 && mode <= kDisplayModes ? mode - 1 : 0;

  ui_.windows.OpenListWindow(kDisplayModeSlot, kDisplayModes, 0, position, false);
  ui_.windows.SetTitle(kDisplayModeSlot, table_.HeadingText(1, 0));
  // The row count changes only the wording of the first item: mode 1 runs the same hook either
  // way.
  const CountedString first = table_.RowCount() > kTableRows
                                  ? ui_.texts.GetText(3, kSelectionGuideText)
                                  : CountedString(kDisplayAllDevices);
  ui_.windows.AddItem(PadText(first, kDisplayModeWidth));
  // Texts 181 to 183 label modes 2 to 4, so their order must match the switch in RunDisplayMode.
  for (int i = 1; i < kDisplayModes; ++i) {
    ui_.windows.AddItem(PadText(ui_.texts.GetText(3, kSelectionGuideText + i), kDisplayModeWidth));
  }
  ui_.status.DrawDesktop();
  ui_.windows.PlaceWindow(kDisplayModeSlot, 2, 3);
  ui_.windows.ShowWindow(kDisplayModeSlot, false);
  ui_.status.ShowHelpLine(kHelpKeysText, kOneColumnText);

  if (firstTimeHint != nullptr && *firstTimeHint) {
    ui_.screen.SelectColourKind(2);
    ui_.windows.OpenListWindow(kHintSlot, kHintLines, 1, 0, true);
    for (int i = 0; i < kHintLines; ++i)
      ui_.windows.AddItem(ui_.texts.GetText(3, kHintFirstText + i));
    ui_.windows.LayoutWindow();
    WindowRecord& hint = ui_.windows.CurrentWindow();
    // Set after LayoutWindow so that these rows replace the computed ones. DisplayModeMenu clears
    // rows 18 to 23, so move both together.
    hint.y1 = 18;
    hint.y2 = 22;
    ui_.windows.ShowWindow(kHintSlot, false);
    ui_.windows.CloseWindowSlot(kHintSlot);
    // NavigateList takes no slot, so the menu must be the selected window again before the caller
    // reads keys.
    ui_.windows.SelectWindow(kDisplayModeSlot);
  }
  ui_.state.transparentShadow = true;
  return position;
}

void FamilySelection::RunDisplayMode() {
  ui_.screen.PushScreen();
  const int mode = ui_.settings.displayMode();
  if (mode == 2 || mode == 3)
    ui_.state.clickZoneMap = 5;
  else if (mode == 4)
    ui_.state.clickZoneMap = 8;

  // Stays null for a mode outside 1 to 4. An empty hook is tested too, because calling an empty
  // std::function throws.
  const std::function<void()>* hook = nullptr;
  switch (mode) {
    case 1:
      hook = &hooks.runSelectionGuide;
      break;
    case 2:
      hook = &hooks.runPartNumberSearch;
      break;
    case 3:
      hook = &hooks.runPartialSearch;
      break;
    case 4:
      hook = &hooks.runCrossReferenceSearch;
      break;
    default:
      break;
  }
  if (hook != nullptr && *hook)
    (*hook)();
  else
    ui_.screen.Beep();  // that screen is not there yet

  ui_.screen.PopScreen();
  ui_.windows.SelectWindow(kDisplayModeSlot);
  // Escape inside the started screen ends that screen and not this menu, unless returnToMain is
  // set.
  ui_.state.escape = ui_.state.returnToMain;
  ui_.screen.HideCursor();
  ui_.state.clickZoneMap = 2;
}

// --- wiring ---

int DescriptorFamilies::FamilyCount() { return tables_.FamilyCount(); }

CountedString DescriptorFamilies::FamilyName(int family) { return tables_.FamilyName(family); }

// Members are built in the order the class declares them, not the order written here. The later
// ones keep references to earlier ones, so that declaration order matters.
FamilyScreens::FamilyScreens(Ui& ui, CurrentTable& table, CellFormat& cells,
                             PartNumberLookup& lookup, BlockTable& blocks, CommentFile& comments,
                             TableDescriptors& descriptors, Printer& printer)
    : pagePrinter(printer),
      families(descriptors),
      category(ui, table, blocks, lookup),
      page(ui, table, cells, lookup, comments, pagePrinter),
      search(ui, table, lookup, page, category),
      selection(ui, table, cells, category, families) {
  // The other three modes have no hook yet after construction and beep until one is assigned.
  selection.hooks.runPartNumberSearch = [this] { search.RunPartNumberSearch(); };
}

// The hooks capture this object and the hint pointer leads into the main menu, so each must stay
// alive while the other is in use.
void FamilyScreens::Wire(MainMenu& mainMenu) {
  mainMenu.hooks.runFamilySelection = [this] { selection.ChooseFamily(); };
  mainMenu.hooks.resetFamilyReopen = [this] { selection.ResetFamilyReopen(); };
  selection.firstTimeHint = &mainMenu.firstTimeHint;
}

}  // namespace orvelt
