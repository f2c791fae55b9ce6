// Window slots, layout from the items and titles, frames and shadows.
#include "ui/windows.h"

#include <algorithm>

#include "ui/colours.h"
#include "ui/text_helpers.h"
#include "ui/ui.h"

namespace orvelt {

namespace {
constexpr std::size_t kMaxTitle = 78;
int Visible(const CountedString& s) { return static_cast<int>(VisibleLength(s)); }
}  // namespace

// --- slots ---

void Windows::InitWindows() {
  for (auto& w : windows_) w.reset();
  for (auto& l : lists_) l.reset();
  pending_ = Pending{};
  current_ = 0;
}

// Opening a window also creates its list and makes the slot current. The slot must be free: an
// open one ends in fatal error 303 and is not replaced.
void Windows::OpenWindowSlot(int slot) {
  if (slot < 0 || slot >= kWindowSlots) ui_.fatal.FatalError(302);
  if (windows_[slot]) ui_.fatal.FatalError(303);
  windows_[slot].emplace();
  current_ = slot;
  if (lists_[slot]) ui_.fatal.FatalError(403);
  lists_[slot].emplace();
}

void Windows::CheckWindow(int slot) {
  if (slot < 0 || slot >= kWindowSlots) ui_.fatal.FatalError(300);
  if (!windows_[slot]) ui_.fatal.FatalError(301);
}

void Windows::SelectWindow(int slot) {
  CheckWindow(slot);
  current_ = slot;
}

void Windows::CloseWindowSlot(int slot) {
  if (slot < 0 || slot >= kWindowSlots) ui_.fatal.FatalError(304);
  windows_[slot].reset();
  // The closed slot stays current, so another must be selected before CurrentWindow or CurrentList
  // is used. CloseWindow does that with nextSlot, which must be open.
  current_ = slot;
  lists_[slot].reset();
  // A list that was never shown goes with its window.
  if (pending_.active && pending_.slot == slot) pending_ = Pending{};
}

void Windows::CloseWindow(int slot, int nextSlot) {
  ui_.screen.PopScreen();
  CloseWindowSlot(slot);
  SelectWindow(nextSlot);
}

bool Windows::SlotOpen(int slot) const {
  return slot >= 0 && slot < kWindowSlots && windows_[slot].has_value();
}

WindowRecord& Windows::Window(int slot) {
  CheckWindow(slot);
  return *windows_[slot];
}

WindowRecord& Windows::CurrentWindow() {
  if (current_ < 0 || current_ >= kWindowSlots || !windows_[current_]) ui_.fatal.FatalError(309);
  return *windows_[current_];
}

ListObject& Windows::ListOf(int slot) {
  if (slot < 0 || slot >= kWindowSlots) ui_.fatal.FatalError(401);
  if (!lists_[slot]) ui_.fatal.FatalError(402);
  return *lists_[slot];
}

ListObject& Windows::CurrentList() { return ListOf(current_); }

Windows::Bounds Windows::WindowBounds() {
  WindowRecord& w = CurrentWindow();
  return {w.x1, w.x2, w.y1, w.y2};
}

// --- geometry ---

int Windows::Clamp(int value, int limit) {
  // Values outside 1 to 255 become 2, not the limit: with limit 80, 90 gives 80 but 0 and 300 give
  // 2.
  if (value < 1 || value > 255) return 2;
  if (value > limit) return limit;
  return value;
}

// Sizes the current window: column widths first, then paging, then widening for the titles, and
// last the centred position. The order matters because each step uses the total left by the one
// before.
void Windows::LayoutWindow() {
  WindowRecord& w = CurrentWindow();
  ListObject& list = CurrentList();
  // Until ShowWindow has placed the items, their texts are read from pending_ and not from the
  // list.
  const bool building = pending_.active && pending_.slot == current_;
  const int n = list.itemCount;
  auto text = [&](int i) -> const CountedString& {
    return building ? pending_.items[i] : list.items[i].text;
  };
  const int p = std::max<int>(ui_.state.pageSize, 1);

  int rows = n <= p ? n : p;
  // Rounded up: 40 items on pages of 17 need (40 + 16) / 17 = 3 columns.
  int columns = n <= p ? 1 : (n + p - 1) / p;
  if (columns > kMaxGroups) ui_.fatal.FatalError(310);

  list.columnWidth.fill(0);
  int widest = 0;
  for (int c = 1; c <= columns; ++c) {
    int width = 0;
    for (int i = (c - 1) * rows; i < std::min(c * rows, n); ++i)
      width = std::max(width, Visible(text(i)));
    if (c == 1 && list.mode == kTextList && !w.title.empty())
      width = std::max(width, Visible(w.title));
    if (list.mode != kTextList) width += columns == 1 ? 1 : 3;
    list.columnWidth[c] = width;
    widest = std::max(widest, width);
  }
  int total = 2;
  for (int c = 1; c <= columns; ++c) total += list.columnWidth[c];

  // More than ten columns cannot be placed side by side; such a list pages
  // like one that is too wide.
  bool paged = list.mode == kTextList ? n > p : (total > 80 || columns > kMaxPlacedColumns);
  // A paged list shows a single column as wide as the widest group. Text lists page as soon as
  // they pass one page, menus only when their columns do not fit.
  if (paged) {
    total = widest + 2;
    rows = p;
  }

  int indent = 2;
  const int titleLength = Visible(w.title);
  // A long title widens the window and sets a larger indent. Paged, with total 20 and a title of
  // 30, (34 - 15) / 2 gives indent 9 and total becomes 34.
  if ((paged && titleLength > total - 5) || titleLength > total) {
    // A negative difference is a huge unsigned one, which Clamp turns into 2.
    indent = std::max(Clamp(((titleLength + 4) - (total - 5)) / 2, 35), 2);
    total = titleLength + 4;
  }
  const int bottomLength = Visible(w.bottomTitle);
  if (bottomLength > total) {
    indent = Clamp((bottomLength - (widest + 2 - 5)) / 2, 35);
    total = bottomLength + 4;
  }

  int lowest;
  if (ui_.state.headerListMode) {
    lowest = p == 16 ? 19 : p == 17 ? 20 : p == 18 ? 21 : 23;
    if (w.compact) ++lowest;
  } else {
    lowest = p == 17 ? 24 : 23;
  }

  // The edges add up to 82: a total of 30 gives columns 26 to 56.
  w.x1 = Clamp((82 - total) / 2, 80);
  w.x2 = Clamp(82 - w.x1, 80);
  // With 17 rows and lowest 24, y1 is 3 and y2 is 23. Unless compact, the window has two rows more
  // than its items and frame need.
  w.y1 = Clamp((lowest - rows) / 2, 25);
  w.y2 = w.compact ? Clamp(w.y1 + rows + 1, 25) : Clamp(w.y1 + rows + 3, 25);
  w.itemIndent = indent;

  list.rowsPerColumn = rows;
  list.columns = paged ? 1 : columns;
  list.paged = paged;
  if (paged) StartPageMode(list, w);
}

void Windows::StartPageMode(ListObject& list, WindowRecord& w) {
  const int p = std::max<int>(ui_.state.pageSize, 1);
  const int n = list.itemCount;
  // The selection counts from 0: item 20 on pages of 17 opens page 2, with pageEnd 34 if there are
  // that many items.
  list.page = list.mode == kMenuList ? 1 + list.selected / p : 1;
  w.moreAbove = list.page > 1;
  list.pageEnd = std::min(p * list.page, n);
  w.moreBelow = list.pageEnd < n;
  // This is the view of page 1; for a menu ShowWindow moves it to the selected page. Header list
  // mode keeps item 0 out of it.
  viewFirst_ = ui_.state.headerListMode ? 1 : 0;
  viewLast_ = std::min(p - 1, n - 1);
}

// Moves the window without changing its size. The layout works on the current window, so slot has
// to be current. A pending list must then be shown with layOut false, or the window is centred
// again.
void Windows::PlaceWindow(int slot, int column, int row) {
  CheckWindow(slot);
  LayoutWindow();
  WindowRecord& w = *windows_[slot];
  // The shift is taken from the old x1, so x2 must move first: 26 to 56 placed at column 10
  // becomes 10 to 40.
  w.x2 += column - w.x1;
  w.x1 = column;
  w.y2 += row - w.y1;
  w.y1 = row;
}

void Windows::SizeTableWindow(int rowsWanted) {
  SelectWindow(5);
  WindowRecord& w = *windows_[5];
  w.x1 = 2;
  w.x2 = 79;
  w.y1 = 2;
  w.y2 = kTableRows < rowsWanted ? kTableRows + 5 : rowsWanted + 5;
  DrawWindow();
}

// --- titles ---

void Windows::SetTitle(int slot, const CountedString& text) {
  WindowRecord& w = Window(slot);
  // An empty text keeps the title already set.
  if (text.empty()) return;
  w.title = TrimSpaces(text).substr(0, kMaxTitle);
}

void Windows::SetBottomTitle(int slot, const CountedString& text) {
  WindowRecord& w = Window(slot);
  if (text.empty()) return;
  w.bottomTitle = TrimSpaces(text).substr(0, kMaxTitle);
}

// Changes the screen only: the stored title stays, and the next frame drawing brings it back.
void Windows::ReplaceTitleInPlace(const CountedString& text) {
  WindowRecord& w = Window(4);
  Screen& s = ui_.screen;
  std::uint8_t saved = s.CurrentAttr();
  s.SetColours(w.frameColour, w.background);
  if (w.x2 - 1 >= w.x1 + 1) {
    s.WriteAt(w.x1 + 1, w.y1, CountedString(w.x2 - w.x1 - 1, static_cast<char>(0xC4)));
  }
  s.SetForeground(w.titleColour);
  s.WriteAt(w.x1 + 1, w.y1, text);
  s.SetCurrentAttr(saved);
}

// --- drawing ---

void Windows::ShowWindow(int slot, bool layOut) {
  CheckWindow(slot);
  current_ = slot;
  ListObject& list = CurrentList();
  // The first showing places the pending items; later ones only redraw. With no pending list just
  // the frame is drawn, and laidOut stays false.
  if (!list.laidOut) {
    if (pending_.active && pending_.slot == slot) {
      if (layOut) LayoutWindow();
      PlaceItems();
      pending_ = Pending{};
      list.laidOut = true;
      WindowRecord& w = CurrentWindow();
      if (list.page != 0) {
        // With 17 rows and no compact layout, y2 - y1 is 20, which leaves 16 cells; 40 items then
        // make 2.5 per cell.
        SetThumbFactor(list.itemCount, w.y2 - w.y1 - 4);
        if (list.mode == kMenuList) {
          const int p = std::max<int>(ui_.state.pageSize, 1);
          viewFirst_ = (list.page - 1) * p;
          if (ui_.state.headerListMode && viewFirst_ == 0) viewFirst_ = 1;
          viewLast_ = list.pageEnd - 1;
        }
      }
      DrawWindow();
      DrawItems();
    } else {
      DrawWindow();
    }
  } else {
    DrawWindow();
    DrawItems();
  }
  if (ui_.mouse.Present() && ListScrolls()) DrawScrollBar();
}

// With interior false the rows between the top and bottom lines are not rewritten, so the items
// stay while marks and titles are refreshed.
void Windows::DrawFrameLines(bool interior) {
  WindowRecord& w = CurrentWindow();
  Screen& s = ui_.screen;
  if (ui_.mouse.Present()) {
    // The scroll bar shows what the up and down marks would.
    w.moreAbove = false;
    w.moreBelow = false;
  }
  const std::uint8_t* set = kFrameSets[std::min<int>(w.frameStyle, 2)];
  s.SetColours(w.frameColour, w.background);
  const int width = Clamp(w.x2 + 1 - w.x1, 80);

  auto line = [&](std::uint8_t fill, std::uint8_t first, std::uint8_t last) {
    CountedString l(width, static_cast<char>(fill));
    l.front() = static_cast<char>(first);
    l.back() = static_cast<char>(last);
    return l;
  };
  // An up or down mark takes both corners of its line and fills it with dots; left and right marks
  // show there only without it.
  s.WriteAt(w.x1, w.y1,
            line(w.moreAbove ? kFillDot : set[7],
                 w.moreAbove  ? kMarkUp
                 : w.moreLeft ? kMarkLeft
                              : set[0],
                 w.moreAbove   ? kMarkUp
                 : w.moreRight ? kMarkRight
                               : set[2]));
  if (interior) {
    CountedString middle =
        line(' ', w.moreLeft ? kMarkSide : set[9], w.moreRight ? kMarkSide : set[9]);
    for (int r = Clamp(w.y1 + 1, 25); r <= Clamp(w.y2 - 1, 25); ++r) s.WriteAt(w.x1, r, middle);
  }
  s.WriteAt(w.x1, w.y2,
            line(w.moreBelow ? kFillDot : set[7],
                 w.moreBelow  ? kMarkDown
                 : w.moreLeft ? kMarkLeft
                              : set[3],
                 w.moreBelow   ? kMarkDown
                 : w.moreRight ? kMarkRight
                               : set[5]));
  s.SetForeground(w.titleColour);
  s.WriteAt(w.x1 + 1, w.y1, w.title);
  // Leaves one line cell before the corner: with x2 at 56, ten characters fill columns 45 to 54.
  s.WriteAt(w.x2 - Visible(w.bottomTitle) - 1, w.y2, w.bottomTitle);

  if (ui_.state.transparentShadow) {
    TransparentShadow(w);
  } else if (!ui_.state.noShadow) {
    SolidShadow(w);
  }
}

void Windows::DrawWindow() { DrawFrameLines(true); }
void Windows::RedrawFrame() { DrawFrameLines(false); }

// Shadow cells that would fall below row 25 or right of column 80 are
// skipped: PutCellAt drops them.
void Windows::SolidShadow(const WindowRecord& w) {
  // The shadow is two columns wide, so a window ending at column 79 or beyond gets none, not even
  // the bottom strip.
  if (w.x2 >= 79) return;
  Screen& s = ui_.screen;
  s.SetColours(0, 0);
  ui_.mouse.MouseHide();
  for (int r = w.y1 + 1; r <= w.y2; ++r) {
    s.PutCellAt(w.x2 + 1, r, kFullBlock, s.CurrentAttr());
    s.PutCellAt(w.x2 + 2, r, kFullBlock, s.CurrentAttr());
  }
  for (int c = w.x1 + 2; c <= w.x2 + 2; ++c) s.PutCellAt(c, w.y2 + 1, kFullBlock, s.CurrentAttr());
  ui_.mouse.MouseShow();
}

// Repaints the characters of the saved screen in colours 8 on 0. Unlike the solid shadow, the
// bottom strip is drawn even when the right one has no room.
void Windows::TransparentShadow(const WindowRecord& w) {
  Screen& s = ui_.screen;
  s.SetColours(8, 0);
  const std::uint8_t attr = s.CurrentAttr();
  // Without a push the screen itself stands in for the saved level.
  const std::uint8_t* saved = s.TopLevel();
  auto savedChar = [&](int column, int row) -> std::uint8_t {
    // A cell takes two bytes, character first; with 80 columns, row 2, column 3 is at (80 + 2) * 2
    // = 164.
    return saved[((row - 1) * kScreenColumns + (column - 1)) * 2];
  };
  ui_.mouse.MouseHide();
  if (w.y2 < kScreenRows) {
    const int row = w.y2 + 1;
    CountedString plain;
    for (int c = 2; c <= 79; ++c) {
      std::uint8_t ch = savedChar(c, row);
      plain.push_back(static_cast<char>(ch == kFullBlock ? ' ' : ch));
    }
    // The leading space from PadText puts column 2 at index 1, so padded[c - 1] is column c.
    // Column 1 was not read and comes out blank.
    CountedString padded = PadText(plain, kScreenColumns);
    for (int c = w.x1 + 2; c <= w.x2 + 2 && c <= kScreenColumns; ++c) {
      s.PutCellAt(c, row, static_cast<std::uint8_t>(padded[c - 1]), attr);
    }
  }
  if (w.x2 < 79) {
    for (int r = w.y1 + 1; r <= w.y2 + 1 && r <= kScreenRows; ++r) {
      s.PutCellAt(w.x2 + 1, r, savedChar(w.x2 + 1, r), attr);
      s.PutCellAt(w.x2 + 2, r, savedChar(w.x2 + 2, r), attr);
    }
  }
  ui_.mouse.MouseShow();
}

void Windows::ClearWindow() {
  WindowRecord& w = CurrentWindow();
  Screen& s = ui_.screen;
  if (s.MonochromeLook() && w.background == 7) {
    s.SetColours(0, 7);
  } else {
    s.SetColours(w.background, w.background);
  }
  ui_.mouse.MouseHide();
  for (int r = w.y1; r <= w.y2; ++r)
    for (int c = w.x1; c <= w.x2; ++c) s.PutCellAt(c, r, ' ', s.CurrentAttr());
  ui_.mouse.MouseShow();
}

// Works on slot 5 whichever window is current and spares the frame, which ClearWindow wipes too.
void Windows::ClearTableWindow() {
  WindowRecord& w = Window(5);
  Screen& s = ui_.screen;
  if (s.MonochromeLook()) {
    s.SetColours(0, 0);
  } else {
    s.SetColours(1, 1);
  }
  ui_.mouse.MouseHide();
  for (int r = w.y1 + 1; r <= w.y2 - 1; ++r)
    for (int c = w.x1 + 1; c <= w.x2 - 1; ++c) s.PutCellAt(c, r, ' ', s.CurrentAttr());
  ui_.mouse.MouseShow();
}

}  // namespace orvelt
