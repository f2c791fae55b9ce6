/*
 * Shows the texts of the current table's category as a list page, again and again until the user
 * cancels. RunCategoryScreen drives ShowCategoryPage, which gets the count and first index of the
 * texts from CategoryRange; that reads two bounds held as text and has ParseRangeNumber turn them
 * into numbers. A bad range ends the program before the list window is opened.
 */
#include "tables/category_screen.h"

#include "dbengine/block_table.h"
#include "ui/ui.h"

namespace orvelt {

namespace {
constexpr int kPageSlot = 6;
constexpr int kRangeError = 704;
}  // namespace

// Returns 0 to 65535, or -1 for blank text, a sign, an inner space or a larger number; outer
// spaces are skipped.
long ParseRangeNumber(const CountedString& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == CountedString::npos) return -1;
  const std::size_t last = text.find_last_not_of(' ');
  long value = 0;
  for (std::size_t i = first; i <= last; ++i) {
    const char ch = text[i];
    if (ch < '0' || ch > '9') return -1;
    value = value * 10 + (ch - '0');
    // Checked at each digit, so a long digit string cannot overflow value.
    if (value > 65535) return -1;
  }
  return value;
}

CategoryScreen::CategoryScreen(Ui& ui, CurrentTable& table, BlockTable& blocks,
                               PartNumberLookup& lookup)
    : ui_(ui), table_(table), blocks_(blocks), lookup_(lookup) {}

std::pair<int, int> CategoryScreen::CategoryRange() {
  const int k = CategoryNumber(table_.Table());
  if (k == 0) ui_.fatal.FatalError(kRangeError);
  const long a = ParseRangeNumber(table_.GetText(3, kCategoryRangeBase + k));
  const long b = ParseRangeNumber(table_.GetText(3, kCategoryRangeBase + k + 1));
  // A range that is not two numbers, or holds no text, cannot be shown.
  if (a < 0 || b < 0 || b - a - 1 < 1) ui_.fatal.FatalError(kRangeError);
  // Both bounds are exclusive: 10 and 15 give count 4 and start 11, the texts 11 to 14.
  return {static_cast<int>(b - a - 1), static_cast<int>(a + 1)};
}

void CategoryScreen::ShowCategoryPage() {
  // A lookup's hit shown here has been shown: the next page must not take
  // it for a competitor's number.
  lookup_.SetMatchedByCrossRef(false);
  blocks_.PurgeBlocks();
  const std::uint8_t savedMap = ui_.state.clickZoneMap;
  ui_.state.clickZoneMap = 2;
  ui_.state.noShadow = true;
  ui_.state.transparentShadow = false;

  ui_.screen.PushScreen();
  ui_.status.DrawDesktop();
  ui_.status.ShowWorking();

  const auto [count, start] = CategoryRange();
  const CountedString title = table_.HeadingText(1, 0);
  ui_.screen.SelectColourKind(1);
  ui_.windows.OpenListWindow(kPageSlot, count, 1, 0, false);
  ui_.windows.SetTitle(kPageSlot, title);
  for (int i = 0; i < count; ++i) ui_.windows.AddItem(table_.GetText(kCategoryTextKind, start + i));
  ui_.windows.LayoutWindow();
  WindowRecord& window = ui_.windows.CurrentWindow();
  // Set between layout and drawing, so the page spans columns 1 to 80 whatever width the layout
  // chose.
  window.x1 = 1;
  window.x2 = 80;
  ui_.status.ShowHelpLine(107, window.moreBelow ? 120 : 0);
  ui_.status.HideWorking();
  ui_.windows.ShowWindow(kPageSlot, false);

  ui_.windows.ListLoop(count, title, 2);

  ui_.windows.CloseWindowSlot(kPageSlot);
  ui_.windows.SelectWindow(1);
  if (!ui_.state.returnToMain) ui_.screen.DiscardScreen();
  // Only clickZoneMap gets its earlier value back; the shadow flags end at fixed values.
  ui_.state.noShadow = false;
  ui_.state.transparentShadow = true;
  ui_.state.clickZoneMap = savedMap;
}

void CategoryScreen::RunCategoryScreen() {
  do {
    ShowCategoryPage();
  } while (ui_.keyboard.NotCancelled());
}

}  // namespace orvelt
