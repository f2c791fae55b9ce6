/*
 * Runs the sales directory: a menu of regions, a grid of area codes and the list of office lines
 * that both lead to. Numbered texts hold the line at which a group starts, so the length of a
 * group comes from its own start and the next one. The menus loop until the keyboard reports a
 * cancel. A screen that closes copies returnToMain into the escape flag, so a plain cancel leaves
 * one level while a return to the main menu passes through the outer loops too.
 */
#include "screens/sales_offices.h"

#include <string>

#include "ui/text_helpers.h"
#include "ui/ui.h"

namespace orvelt {

CountedString ApplyDistributorRule(const CountedString& line,
                                   std::span<const DistributorPair> pairs) {
  for (const DistributorPair& pair : pairs) {
    // An empty phone text is skipped because find would match it in any line, and that pair would
    // hide those after it.
    if (pair.phone.empty() || line.find(pair.phone) == CountedString::npos) continue;
    CountedString shown = Join("   ", pair.name);
    shown = Join(shown, ",");
    // With the name AB, a line "01 555-1234" becomes three spaces and then "AB,555-1234". The size
    // test keeps substr from throwing on a line shorter than three characters.
    return Join(shown, line.size() > 3 ? std::string_view(line).substr(3) : std::string_view());
  }
  return line;
}

int SalesOffices::RangeNumber(int number) {
  const CountedString text = TrimSpaces(ui_.texts.GetText(3, number));
  // Nine digits at most: every real text number fits, and so does the sum.
  if (text.empty() || text.size() > 9) ui_.fatal.FatalError(kBadRangeNumber);
  int value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') ui_.fatal.FatalError(kBadRangeNumber);
    value = value * 10 + (c - '0');
  }
  return value;
}

void SalesOffices::RunSalesDirectory() {
  Windows& windows = ui_.windows;
  ui_.screen.SelectColourKind(2);
  windows.OpenListWindow(8, 1 + kRegionCount, kMenuList, 0, false);
  // Position 0 is text 228 and opens the area grid. Positions 1 to 5 are texts 229 to 233, so a
  // position is also the region number.
  for (int n = 228; n <= 228 + kRegionCount; ++n)
    windows.AddItem(PadText(ui_.texts.GetText(3, n), 46));
  windows.SetTitle(8, ui_.texts.GetText(3, 162));
  windows.PlaceWindow(8, 4, 10);
  windows.ShowWindow(8, false);
  ui_.status.ShowHelpLine(107, 118);

  int position = 0;
  while (ui_.keyboard.NotCancelled()) {
    std::uint8_t key = 0;
    bool ok = true;
    const bool result = windows.NavigateList(position, key, ok);
    if (!ui_.keyboard.NotCancelled()) break;
    const bool chosen = ok && key == kKeyEnter && (!result || ui_.state.mouseClicked);
    if (!chosen) {
      if (!result) ui_.screen.Beep();
      continue;
    }
    if (position == 0) {
      ChooseArea();
    } else {
      ShowRegion(position);
    }
  }
  windows.CloseWindowSlot(8);
}

void SalesOffices::ShowRegion(int region) {
  // Region 1 reads its start from text 511 and the next start from text 512. One more is taken off
  // the difference: starts of 300 and 320 give 19 lines, 300 to 318.
  const int first = RangeNumber(510 + region);
  const int next = RangeNumber(511 + region);
  ShowOffices(next - first - 1, first, ui_.texts.GetText(3, 228 + region));
  ui_.state.escape = ui_.state.returnToMain;
}

void SalesOffices::ShowAreaName(int area) {
  Screen& screen = ui_.screen;
  const WindowRecord& w = ui_.windows.Window(3);
  // Wipe the previous name with the frame line, then write this one so
  // that it ends just left of the corner.
  screen.SetSchemeColours(13, 1, 0, 15, 9, 0, 1, 0);
  screen.WriteAt(w.x1 + 4, w.y2, CountedString(31, static_cast<char>(0xC4)) + "-");
  screen.SetSchemeColours(13, 1, 0, 15, 12, 0, 12, 0);
  const CountedString name = ui_.texts.GetText(3, area);
  // With x2 at 60, a name of 10 characters starts at column 50 and ends at 59.
  screen.WriteAt(w.x2 - static_cast<int>(name.size()), w.y2, name);
}

int SalesOffices::ReadArea(int& position) {
  Windows& windows = ui_.windows;
  ui_.state.escape = false;
  for (;;) {
    std::uint8_t key = 0;
    bool ok = true;
    const bool result = windows.NavigateList(position, key, ok);
    if (!ui_.keyboard.NotCancelled()) return 0;
    if (ok && key == kKeyEnter && (!result || ui_.state.mouseClicked)) {
      // A click can choose a code without a movement key before it, so the name in the frame is
      // brought up to date here.
      if (ui_.state.mouseClicked) ShowAreaName(position + 1);
      return position + 1;
    }
    if (result) {
      switch (key) {
        case kScanHome:
        case kScanUp:
        case kScanPgUp:
        case kScanLeft:
        case kScanRight:
        case kScanEnd:
        case kScanDown:
        case kScanPgDn:
          ShowAreaName(position + 1);
          break;
        default:
          break;
      }
    } else {
      ui_.screen.Beep();
    }
  }
}

void SalesOffices::ChooseArea() {
  Screen& screen = ui_.screen;
  Windows& windows = ui_.windows;
  UiState& state = ui_.state;
  screen.PushScreen();
  int position = 0;
  state.pageSize = 10;
  screen.SelectColourKind(4);
  windows.OpenListWindow(3, kAreaCount, kMenuList, position, true);
  for (int k = 1; k <= kAreaCount; ++k) windows.AddItem(PadText(ui_.texts.GetText(3, 51 + k), 4));
  windows.SetTitle(3, ui_.texts.GetText(3, 151));
  windows.LayoutWindow();
  // The right edge moves in before the window is drawn, and ShowAreaName later aligns the names to
  // this same edge.
  windows.Window(3).x2 -= 2;
  windows.ShowWindow(3, false);
  ui_.status.ShowHelpLine(107, 122);
  ShowAreaName(1);
  state.pageSize = 17;

  int area = ReadArea(position);
  while (ui_.keyboard.NotCancelled()) {
    const int first = RangeNumber(460 + area);
    const int next = RangeNumber(461 + area);
    ShowOffices(next - first, first, ui_.texts.GetText(3, area));
    // ReadArea clears the escape flag, so it must not run once a return to main has set it.
    if (ui_.keyboard.NotCancelled()) area = ReadArea(position);
  }
  windows.CloseWindow(3, 8);
  state.escape = state.returnToMain;
}

void SalesOffices::ShowOffices(int count, int firstLine, const CountedString& title) {
  if (count < 1) {
    ui_.screen.Beep();
    return;
  }
  Screen& screen = ui_.screen;
  Windows& windows = ui_.windows;
  const int w = windows.CurrentSlot();
  screen.PushScreen();
  screen.SelectColourKind(1);
  // A group of one line shows the two fixed texts instead of its own line, hence two items.
  windows.OpenListWindow(6, count == 1 ? 2 : count, kTextList, 0, false);
  windows.SetTitle(6, title);
  if (count == 1) {
    for (int n : kSingleLineTexts) windows.AddItem(ui_.texts.GetText(4, n));
  } else {
    for (int n = firstLine; n < firstLine + count; ++n) {
      windows.AddItem(ApplyDistributorRule(ui_.texts.GetText(4, n), pairs_));
    }
  }
  windows.ShowWindow(6, true);
  ui_.status.ShowHelpLine(107, count > ui_.state.pageSize ? 120 : 0);
  windows.ListLoop(count, title, 2);
  windows.CloseWindow(6, w);
  ui_.state.escape = ui_.state.returnToMain;
}

}  // namespace orvelt
