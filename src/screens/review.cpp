/*
 * Keeps a short list of text lines and shows it in a window over the menu or the grid. The lines
 * are stored beforehand through SetLine; ShowReview only reads them, and outside the selection
 * guide it just beeps. It saves the screen flags and the current window slot first and puts them
 * back when the list is closed.
 */
#include "screens/review.h"

#include "tables/current_table.h"
#include "ui/ui.h"

namespace orvelt {

namespace {
constexpr int kTitleText = 150;
constexpr int kNoneFromMenuText = 194;
constexpr int kNoneFromGridText = 195;
constexpr int kGridSlotNumber = 5;
}  // namespace

void Review::ResetLines() {
  count_ = 0;
  for (auto& line : lines_) line.clear();
}

void Review::SetLine(int k, const CountedString& text) {
  if (k < 1 || k > kReviewLines) return;
  lines_[k] = text.substr(0, kReviewLineChars);
  count_ = k;
}

const CountedString& Review::Line(int k) const {
  static const CountedString kEmpty;
  return k >= 1 && k <= kReviewLines ? lines_[k] : kEmpty;
}

void Review::ShowReview() {
  if (!inSelectionGuide) {
    ui_.screen.Beep();
    return;
  }
  UiState& st = ui_.state;
  const std::uint8_t savedMap = st.clickZoneMap;
  const bool savedShadow = st.transparentShadow;
  st.clickZoneMap = 2;
  st.transparentShadow = true;
  const int w = ui_.windows.CurrentSlot();
  const bool fromGrid = w == kGridSlotNumber;
  ui_.screen.PushScreen();
  if (!fromGrid) {
    ui_.screen.ClearLine(23);  // the criterion prompt
    ui_.screen.HideCursor();
  }
  ui_.screen.SelectColourKind(fromGrid ? 2 : 1);
  const int n = count_;
  // An empty list still needs one row, for the message that takes the place of the lines.
  ui_.windows.OpenListWindow(kReviewSlot, n == 0 ? 1 : n, 1, 0, false);
  ui_.windows.SetTitle(kReviewSlot, ui_.texts.GetText(3, kTitleText));
  if (n == 0) {
    ui_.windows.AddItem(ui_.texts.GetText(3, fromGrid ? kNoneFromGridText : kNoneFromMenuText));
  } else {
    for (int k = 1; k <= n; ++k) ui_.windows.AddItem(lines_[k]);
  }
  ui_.windows.ShowWindow(kReviewSlot, true);
  ui_.status.ShowHelpLine(107, n > st.pageSize ? 120 : 0);
  ui_.windows.ListLoop(n, Join(kReviewHeading, table_.HeadingText(1, 0)), fromGrid ? 1 : 2);
  // Leaving the window does not leave the menu or the grid behind it.
  st.escape = false;
  ui_.windows.CloseWindow(kReviewSlot, w);
  st.transparentShadow = savedShadow;
  st.clickZoneMap = savedMap;
}

}  // namespace orvelt
