/*
 * Runs the start screens once and then loops in the main menu until the user confirms the exit.
 * RunMainLoop resets the screen depth, window and help line before each RunMainMenu, which reads
 * keys through ReadMenuKey and passes a chosen item to DispatchMainMenuItem. Slot 1 keeps the menu
 * open throughout, while slot 6 is reused for each temporary list. The flags escape and
 * returnToMain in the shared UiState end the loops, so code that changes them decides how far up
 * the user lands.
 */
#include "screens/main_menu.h"

#include <algorithm>
#include <limits>
#include <string>

#include "dbengine/block_table.h"
#include "screens/printing.h"
#include "screens/sales_offices.h"
#include "screens/setup_menus.h"
#include "ui/text_helpers.h"
#include "ui/ui.h"

namespace orvelt {

void MainMenu::Start() { ui_.status.titleTextNumber = kInitialTitleText; }

// Both ends are included, so 526 to 537 gives 12 lines; the counts passed to OpenListWindow beside
// such calls must agree.
std::vector<CountedString> MainMenu::TextRange(int first, int last, const char* suffix) {
  std::vector<CountedString> lines;
  for (int n = first; n <= last; ++n) lines.push_back(Join(ui_.texts.GetText(3, n), suffix));
  return lines;
}

void MainMenu::RunMainLoop() {
  Screen& screen = ui_.screen;
  UiState& state = ui_.state;
  screen.HideCursor();
  firstMenuRead = true;
  firstTimeHint = true;
  ui_.status.DrawDesktop();
  ShowStartScreens();
  // The first desktop was drawn with the title number that Start set; the second DrawDesktop below
  // is what makes the new title visible.
  ui_.status.titleTextNumber = kMainTitleText;
  if (hooks.resetFamilyReopen) hooks.resetFamilyReopen();
  ui_.status.DrawDesktop();
  CheckMemory();
  DrawMainMenu();
  for (;;) {
    state.clickZoneMap = 1;
    if (state.returnToMain) {
      state.returnToMain = false;
      // A new colour scheme is painted here, once the user is back at the main menu. Without
      // returnToMain the flag simply stays pending.
      if (colourChanged) {
        colourChanged = false;
        RedrawMainScreen();
      }
    }
    screen.SetDepth(0);
    ui_.windows.SelectWindow(1);
    ui_.status.ShowHelpLine(ui_.mouse.Present() ? 105 : 106, 119);
    state.escape = false;
    screen.HideCursor();
    RunMainMenu();
  }
}

// Each screen closes its slot before waiting for the key, so slot 6 is free again for the next
// list. The page size of 20 holds the longer list of 19 lines on one page.
void MainMenu::ShowStartScreens() {
  Screen& screen = ui_.screen;
  Windows& windows = ui_.windows;
  UiState& state = ui_.state;

  state.pageSize = 20;
  screen.SelectColourKind(2);
  windows.OpenListWindow(6, 12, kTextList, 0, true);
  for (const auto& line : TextRange(526, 537)) windows.AddItem(line);
  windows.ShowWindow(6, true);
  ui_.status.ShowHelpLine(0, 192);
  windows.CloseWindowSlot(6);
  ui_.keyboard.WaitForKey(false);

  screen.SelectColourKind(1);
  state.pageSize = 20;
  windows.OpenListWindow(6, 19, kTextList, 0, true);
  for (const auto& line : TextRange(290, 308)) windows.AddItem(line);
  // LayoutWindow works out the coordinates, so the move down by one row has to come after it and
  // before the window is shown.
  windows.LayoutWindow();
  WindowRecord& w = windows.Window(6);
  w.y1 += 1;
  w.y2 += 1;
  windows.ShowWindow(6, false);
  ui_.status.ShowHelpLine(0, 192);
  windows.CloseWindowSlot(6);
  ui_.keyboard.WaitForKey(false);
  // Every later list is laid out at the usual size.
  state.pageSize = 17;
}

// Call this once: the allowance is added through a reference into the block table, so a second
// call would add it again. The warning appears when the starting figure is below 299288; 299287
// gives 524287, shown as 511 after the division by 1024.
void MainMenu::CheckMemory() {
  UiState& state = ui_.state;
  state.transparentShadow = false;
  // Summed wide: a figure given from outside may be near the 32-bit limit.
  std::int32_t& freeAtStart = blocks_.FreeMemoryAtStart();
  freeMemoryAtStart = static_cast<std::int64_t>(freeAtStart) + kMemoryAllowance;
  // The stored copy is capped at the 32-bit maximum, while freeMemoryAtStart keeps the full sum
  // for the test below.
  freeAtStart = static_cast<std::int32_t>(
      std::min<std::int64_t>(freeMemoryAtStart, std::numeric_limits<std::int32_t>::max()));
  if (freeMemoryAtStart < kMemoryWarningLimit) {
    Windows& windows = ui_.windows;
    ui_.screen.SelectColourKind(2);
    windows.OpenListWindow(6, 5, kTextList, 0, true);
    windows.AddItem(Join(ui_.texts.GetText(3, 519), std::to_string(freeMemoryAtStart / 1024)));
    for (const auto& line : TextRange(520, 523)) windows.AddItem(line);
    windows.PlaceWindow(6, 10, 17);
    windows.ShowWindow(6, false);
    windows.CloseWindowSlot(6);
    memoryWarningShown = true;
  }
  state.transparentShadow = true;
}

void MainMenu::DrawMainMenu() {
  Windows& windows = ui_.windows;
  ui_.state.transparentShadow = false;
  ui_.screen.SelectColourKind(1);
  windows.OpenListWindow(1, kMainMenuItems, kMenuList, mainMenuPosition, false);
  for (int i = 0; i < kMainMenuItems; ++i)
    windows.AddItem(PadText(ui_.texts.GetText(3, 157 + i), 49));
  windows.SetTitle(1, ui_.texts.GetText(3, 156));
  windows.PlaceWindow(1, 2, 3);
  windows.ShowWindow(1, false);
  ui_.state.transparentShadow = true;
}

// Shows slot 1 again without reopening it, so it relies on DrawMainMenu having filled the slot and
// on nothing having closed it since.
void MainMenu::RedrawMainScreen() {
  ui_.status.DrawDesktop();
  ui_.state.transparentShadow = false;
  ui_.windows.ShowWindow(1, false);
  ui_.state.transparentShadow = true;
}

// NavigateList moves mainMenuPosition itself, so the position is current when the caller
// dispatches. The memory warning stays on rows 17 to 24 until the first read returns, and is wiped
// here.
bool MainMenu::ReadMenuKey(std::uint8_t& key, bool& ok) {
  UiState& state = ui_.state;
  const bool result = ui_.windows.NavigateList(mainMenuPosition, key, ok);
  const bool first = firstMenuRead;
  if (first) {
    firstMenuRead = false;
    if (memoryWarningShown) ui_.screen.ClearLines(17, 24);
  }
  // With a mouse, M opens the mouse window instead of leaving the menu, so the return request is
  // withdrawn. Without one the flag stands and RunMainMenu ends.
  if (ui_.mouse.Present() && (first || key == 'M')) {
    state.returnToMain = false;
    ui_.screen.SetDepth(0);
  }
  return result;
}

void MainMenu::RunMainMenu() {
  UiState& state = ui_.state;
  Keyboard& keyboard = ui_.keyboard;
  state.transparentShadow = true;
  std::uint8_t key = 0;
  bool ok = true;
  bool result = ReadMenuKey(key, ok);
  while (keyboard.NotCancelled()) {
    // A click on an item chooses it like Enter.
    const bool chosen = ok && key == kKeyEnter && (!result || state.mouseClicked);
    if (!result || chosen) {
      state.clickZoneMap = 2;
      if (chosen) {
        DispatchMainMenuItem(mainMenuPosition);
      } else if (key == 'E') {
        ConfirmExit();
      } else if (key == 'U') {
        setup_.RunSetupMenu();
      } else {
        ui_.screen.Beep();
      }
    } else if (key == 'M' && ui_.mouse.Present()) {
      ShowMouseWindow();
    }
    state.clickZoneMap = 1;
    // A screen that was just run may have set escape or returnToMain; then no further key is read
    // and the loop ends.
    if (keyboard.NotCancelled()) result = ReadMenuKey(key, ok);
  }
}

// Item 0 keeps the blocks already loaded; the other items purge them first. The screen is pushed
// before and popped after whichever item runs, and slot 1 is selected again because the item may
// have left another window current.
void MainMenu::DispatchMainMenuItem(int index) {
  if (index != 0) blocks_.PurgeBlocks();
  ui_.screen.PushScreen();
  switch (index) {
    case 0:
      if (hooks.runFamilySelection) {
        hooks.runFamilySelection();
      } else {
        ui_.screen.Beep();
      }
      break;
    case 4:
      printer_.PrintFixedDocument();
      break;
    case 5:
      sales_.RunSalesDirectory();
      break;
    default:
      ShowInformationItem(index);
      break;
  }
  ui_.screen.PopScreen();
  ui_.windows.SelectWindow(1);
}

void MainMenu::ShowInformationItem(int index) {
  switch (index) {
    case 1:
      ShowInformationList(309, TextRange(310, 324), 6, 0, 0);
      break;
    case 2: {
      // Text numbers start at 1. With no hook the count is 0 and an empty list is shown.
      std::vector<CountedString> lines;
      const int count = hooks.textCount ? hooks.textCount(6) : 0;
      for (int n = 1; n <= count; ++n) lines.push_back(ui_.texts.GetText(6, n));
      ShowInformationList(159, lines, 7, 13, 120);
      // A plain Escape ends at the main menu, not further up.
      ui_.state.escape = ui_.state.returnToMain;
      break;
    }
    // These are 60 lines at 12 to a page, so five pages.
    case 3:
      ShowInformationList(160, TextRange(361, 420, "  "), 8, 12, 120);
      break;
    case 6:
      ShowInformationList(349, TextRange(351, 356), 11, 9, 0);
      break;
    case 7:
      ShowInformationList(164, TextRange(237, 242), 12, 0, 0);
      break;
    default:
      break;
  }
}

void MainMenu::ShowInformationList(int title, const std::vector<CountedString>& lines, int row,
                                   int pageSize, int rightText) {
  UiState& state = ui_.state;
  Windows& windows = ui_.windows;
  // The page size must be set before the window is opened and goes back to 17 after the list ends,
  // since later lists are laid out with it.
  if (pageSize != 0) state.pageSize = static_cast<std::uint8_t>(pageSize);
  const CountedString titleText = ui_.texts.GetText(3, title);
  const int count = static_cast<int>(lines.size());
  ui_.screen.SelectColourKind(2);
  windows.OpenListWindow(6, count, kTextList, 0, false);
  for (const auto& line : lines) windows.AddItem(line);
  windows.SetTitle(6, titleText);
  windows.PlaceWindow(6, 4, row);
  windows.ShowWindow(6, false);
  ui_.status.ShowHelpLine(107, rightText);
  windows.ListLoop(count, titleText, 1);
  windows.CloseWindowSlot(6);
  if (pageSize != 0) state.pageSize = 17;
}

// The click zone map set here is not put back here; RunMainMenu sets it to 1 again after the call.
void MainMenu::ShowMouseWindow() {
  Windows& windows = ui_.windows;
  ui_.state.clickZoneMap = 5;
  ui_.screen.PushScreen();
  ui_.status.ShowHelpLine(0, 192);
  ui_.screen.SelectColourKind(2);
  windows.OpenListWindow(6, 13, kTextList, 0, false);
  for (const auto& line : TextRange(136, 148)) windows.AddItem(line);
  windows.SetTitle(6, ui_.texts.GetText(3, 135));
  windows.ShowWindow(6, true);
  ui_.keyboard.WaitForKey(false);
  windows.CloseWindow(6, 1);
}

void MainMenu::ConfirmExit() {
  Windows& windows = ui_.windows;
  ui_.screen.PushScreen();
  ui_.status.ShowHelpLine(104, 0);
  ui_.screen.SelectColourKind(2);
  windows.OpenListWindow(6, 1, kTextList, 0, true);
  windows.AddItem(ui_.texts.GetText(3, 132));
  windows.LayoutWindow();
  WindowRecord& w = windows.Window(6);
  w.y1 += 2;
  w.y2 += 2;
  windows.ShowWindow(6, false);
  const std::uint8_t key = ui_.keyboard.WaitForKey(true);
  // Any left click but one on the Escape zone confirms.
  const bool confirmed = ui_.state.mouseClicked ? key != kKeyEscape : key == kKeyEnter;
  // Ends the program, so the window is closed below only when the user declined.
  if (confirmed) ui_.fatal.FatalMessage("");
  windows.CloseWindow(6, 1);
}

}  // namespace orvelt
