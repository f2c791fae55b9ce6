/*
 * Runs the setup menu and its two choice lists, one for the printer kind and one for the colour
 * scheme. RunSetupMenu loops over the menu in slot 7 and opens a list in slot 6 for the chosen
 * item; a choice goes into the settings at once. A new colour scheme redraws everything below the
 * list, so saved screens in the old colours are discarded instead of restored. The colourChanged
 * flag of the main menu carries this news from ChooseColourScheme to RunSetupMenu.
 */
#include "screens/setup_menus.h"

#include "screens/main_menu.h"
#include "ui/text_helpers.h"
#include "ui/ui.h"

namespace orvelt {

namespace {

constexpr char kMark[] = "\x02*";  // colour code 2, then the star
constexpr char kNoMark[] = " ";

// A chosen item: Enter, or a click on an item.
bool Chosen(const Ui& ui, bool result, std::uint8_t key, bool ok) {
  // A click must arrive as Enter too; when the list reports the key as handled, only mouseClicked
  // shows that an item was chosen.
  return ok && key == kKeyEnter && (!result || ui.state.mouseClicked);
}

// The marked list of a setup choice in slot 6: its items, title and place,
// the current choice marked with a star.
void OpenMarkedList(Ui& ui, int items, int firstText, int width, int titleText, int row,
                    int position) {
  Windows& windows = ui.windows;
  ui.screen.SelectColourKind(1);
  windows.OpenListWindow(6, items, kMenuList, position, false);
  // The item texts have consecutive numbers: three items from 176 are texts 176, 177 and 178.
  for (int n = firstText; n < firstText + items; ++n)
    windows.AddItem(PadText(ui.texts.GetText(3, n), width));
  windows.SetTitle(6, ui.texts.GetText(3, titleText));
  windows.PlaceWindow(6, 33, row);
  windows.ShowWindow(6, false);
  windows.MarkItem(position, kMark);
}

}  // namespace

void SetupMenus::DiscardLevel() {
  if (ui_.screen.Depth() > 0) ui_.screen.DiscardScreen();
}

// The item order is fixed, since RunSetupMenu takes position 0 for the printer kind and anything
// else for the colours.
void SetupMenus::OpenSetupMenu(int initialItem) {
  Windows& windows = ui_.windows;
  ui_.screen.SelectColourKind(2);
  windows.OpenListWindow(7, 2, kMenuList, initialItem, false);
  windows.AddItem(PadText(ui_.texts.GetText(3, 175), 17));
  windows.AddItem(PadText(ui_.texts.GetText(3, 169), 17));
  windows.SetTitle(7, ui_.texts.GetText(3, 166));
  windows.ShowWindow(7, true);
}

void SetupMenus::RunSetupMenu() {
  UiState& state = ui_.state;
  Windows& windows = ui_.windows;
  state.clickZoneMap = 2;
  ui_.screen.PushScreen();
  ui_.status.ShowHelpLine(107, 119);
  OpenSetupMenu(0);
  int position = 0;
  std::uint8_t key = 0;
  bool ok = true;
  bool result = windows.NavigateList(position, key, ok);
  while (ui_.keyboard.NotCancelled()) {
    if (Chosen(ui_, result, key, ok)) {
      if (position == 0) {
        ChoosePrinterKind();
      } else {
        ChooseColourScheme();
        // A new scheme reopened the menu on its second item.
        position = windows.CurrentList().selected;
      }
    } else if (!result) {
      ui_.screen.Beep();
    }
    if (ui_.keyboard.NotCancelled()) result = windows.NavigateList(position, key, ok);
  }
  if (mainMenu_.colourChanged) {
    // The saved screen still has the old colours.
    DiscardLevel();
    // Setting this also makes the callers leave for the main menu after a colour change.
    state.returnToMain = true;
  } else {
    ui_.screen.PopScreen();
  }
  windows.CloseWindowSlot(7);
  windows.SelectWindow(1);
}

void SetupMenus::ChoosePrinterKind() {
  Windows& windows = ui_.windows;
  UserSettings& settings = ui_.settings;
  ui_.screen.PushScreen();
  // The setting counts from 1, list positions from 0.
  int old = settings.printerKind() - 1;
  int position = old;
  OpenMarkedList(ui_, 3, 176, 22, 175, 13, position);
  std::uint8_t key = 0;
  bool ok = true;
  bool result = windows.NavigateList(position, key, ok);
  while (ui_.keyboard.NotCancelled()) {
    if (Chosen(ui_, result, key, ok)) {
      settings.printerKind() = static_cast<std::uint8_t>(position + 1);
      // The old star is cleared before the new one is set, so choosing the current kind again
      // keeps its star.
      windows.MarkItem(old, kNoMark);
      windows.MarkItem(position, kMark);
      old = position;
    } else if (!result) {
      ui_.screen.Beep();
    }
    if (ui_.keyboard.NotCancelled()) result = windows.NavigateList(position, key, ok);
  }
  windows.CloseWindow(6, 7);
  // Escape closes this list only, so the flag is cleared for the setup menu's loop; on a return to
  // the main menu it stays set and ends that loop too.
  ui_.state.escape = ui_.state.returnToMain;
}

void SetupMenus::ChooseColourScheme() {
  Windows& windows = ui_.windows;
  UserSettings& settings = ui_.settings;
  UiState& state = ui_.state;
  ui_.screen.PushScreen();
  int position = settings.colourScheme() - 1;
  const int schemeAtEntry = settings.colourScheme();
  OpenMarkedList(ui_, 4, 170, 17, 169, 14, position);
  std::uint8_t key = 0;
  bool ok = true;
  bool result = windows.NavigateList(position, key, ok);
  while (ui_.keyboard.NotCancelled()) {
    if (Chosen(ui_, result, key, ok)) {
      // A monochrome screen only beeps here, and the setting stays as it was.
      if (ui_.screen.IsMonochrome()) {
        ui_.screen.Beep();
      } else if (position + 1 != settings.colourScheme()) {
        mainMenu_.colourChanged = true;
        settings.colourScheme() = static_cast<std::uint8_t>(position + 1);
        ApplyColourScheme(position + 1);
      }
      // ApplyColourScheme has rebuilt the windows beneath this list, so the list is left at once
      // instead of waiting for another key.
      if (mainMenu_.colourChanged) state.escape = true;
    } else if (!result) {
      ui_.screen.Beep();
    }
    if (ui_.keyboard.NotCancelled()) result = windows.NavigateList(position, key, ok);
  }
  // A return to the main menu is handled like a colour change: the saved level is dropped, and the
  // flag makes RunSetupMenu drop its own.
  if (state.returnToMain || settings.colourScheme() != schemeAtEntry) {
    mainMenu_.colourChanged = true;
    DiscardLevel();
  } else {
    ui_.screen.PopScreen();
  }
  windows.CloseWindowSlot(6);
  windows.SelectWindow(7);
  state.escape = state.returnToMain;
}

void SetupMenus::ApplyColourScheme(int scheme) {
  Windows& windows = ui_.windows;
  UiState& state = ui_.state;
  // Set before anything is drawn; scheme 4 is the one with the monochrome look.
  ui_.settings.monochromeLook = scheme == 4;
  windows.CloseWindowSlot(0);
  windows.CloseWindowSlot(1);
  windows.CloseWindowSlot(7);
  state.transparentShadow = false;
  ui_.status.DrawDesktop();
  mainMenu_.DrawMainMenu();
  // This level is discarded again below, so the stack keeps its depth and the callers can still
  // drop the levels they pushed.
  ui_.screen.PushScreen();
  state.transparentShadow = true;
  // Opens on the colour item, whose position RunSetupMenu then reads back from the list.
  OpenSetupMenu(1);
  ui_.screen.DiscardScreen();
  ui_.status.ShowHelpLine(107, 119);
}

}  // namespace orvelt
