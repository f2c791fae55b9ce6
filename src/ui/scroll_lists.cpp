// Lists longer than their window: the view, line and page scrolling, the
// list loop and the scroll bar.
#include <algorithm>

#include "ui/keys.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace orvelt {

// Draws the items from viewFirst_ to viewLast_ downwards from the given row and leaves currentRow_
// on the last row drawn, or on row - 1 if none was. In header mode item 0 goes on the row above,
// outside the scrolling view.
void Windows::DrawView(int row) {
  ListObject& list = CurrentList();
  Screen& s = ui_.screen;
  s.SetColours(list.itemText, list.background);
  const int n = static_cast<int>(list.items.size());
  if (ui_.state.headerListMode && n > 0)
    s.WriteAt(list.items[0].column, row - 1, list.items[0].text);
  int r = row;
  for (int i = std::max(viewFirst_, 0); i <= viewLast_ && i < n; ++i, ++r) {
    // Set again for each item, because inline colour codes in the text before may have changed the
    // foreground.
    s.SetColours(list.itemText, list.background);
    s.WriteAt(list.items[i].column, r, list.items[i].text);
  }
  currentRow_ = r - 1;
}

// Moves the view by one item, shifts the rows already on the screen and draws only the row that
// came free, where currentRow_ then points. A refusal beeps and leaves the view as it was, which
// ScrollMenuKey detects by comparing the view before and after.
void Windows::LineScroll(bool down) {
  ListObject& list = CurrentList();
  WindowRecord& w = CurrentWindow();
  Screen& s = ui_.screen;
  if (list.page == 0) {
    s.Beep();
    return;
  }
  const int n = list.itemCount;
  const int p = std::max<int>(ui_.state.pageSize, 1);
  const bool header = ui_.state.headerListMode;
  // Item 0 is the fixed header in header mode, so the view may not start above item 1.
  const int top = header ? 1 : 0;
  // Menus scroll inside the same rows as the list loop.
  const bool loopGeometry = ui_.state.listLoopActive || list.mode == kMenuList;
  if (down ? !(viewLast_ < n - 1) : !(viewFirst_ > top)) {
    s.Beep();
    return;
  }
  if (down) {
    ++viewFirst_;
    ++viewLast_;
  } else {
    --viewFirst_;
    // A short last page first grows back to full height while its end stays put. With 12 items and
    // a page of 5, the view 10..11 becomes 9..11, 8..11 and 7..11; only the next step moves the
    // end too, to 6..10. The header case stops one row earlier.
    if (header ? viewFirst_ + p <= n : viewFirst_ + p < n) --viewLast_;
  }
  w.moreAbove = viewFirst_ > top;
  w.moreBelow = viewLast_ < n - 1;

  const int c1 = w.x1 + 2;
  const int c2 = w.x2 - 1;
  const int r1 = w.y1 + 2;
  // The list loop and menus end their rows one line higher than other lists, so the freed row
  // differs as well.
  const int r2 = loopGeometry ? w.y2 - 2 : w.y2 - 1;
  ui_.mouse.MouseHide();
  if (c1 <= c2 && r1 <= r2 && r1 >= 1 && r2 <= kScreenRows) {
    if (down) {
      ui_.platform.ScrollUp(c1, r1, c2, r2, s.CurrentAttr());
    } else {
      ui_.platform.ScrollDown(c1, r1, c2, r2, s.CurrentAttr());
    }
  }
  const int freed = down ? r2 : r1;
  // The row is blanked even when no block was scrolled above; otherwise a shorter text would leave
  // the tail of the old one. The blanks use the current attribute, so callers set the colours
  // before scrolling.
  for (int c = w.x1 + 1; c <= w.x2 - 1; ++c) s.PutCellAt(c, freed, ' ', s.CurrentAttr());
  const int item = down ? viewLast_ : viewFirst_;
  if (item >= 0 && item < static_cast<int>(list.items.size())) {
    s.WriteAt(list.items[item].column, freed, list.items[item].text);
  }
  currentRow_ = freed;
  ui_.mouse.MouseShow();
  if (ui_.mouse.Present()) DrawScrollBar();
}

// Works out the new view and the marks for more items, but draws nothing: on true the caller has
// to redraw. On false it has beeped and the view is unchanged. End and Home go to the ends of the
// list, other keys move by one page in the given direction.
bool Windows::PageScroll(bool down, std::uint8_t key) {
  ListObject& list = CurrentList();
  WindowRecord& w = CurrentWindow();
  Screen& s = ui_.screen;
  const int n = list.itemCount;
  const int p = std::max<int>(ui_.state.pageSize, 1);
  const bool header = ui_.state.headerListMode;
  const int top = header ? 1 : 0;
  if (list.page == 0 || n == 0 || (!down && viewFirst_ <= top) || (down && viewLast_ >= n - 1)) {
    s.Beep();
    return false;
  }
  // Below a header line the view has one row less than the page.
  const int rows = header ? std::max(p - 1, 1) : p;
  if (key == kScanEnd) {
    // End shows the last page counted from item 0: 23 items with a page of 10 give 20..22. The
    // second bound matters below a header: 20 items give 11..19, nine rows, where 10..19 would be
    // one too many.
    viewFirst_ = std::max(((n - 1) / p) * p, n - rows);
    viewLast_ = n - 1;
    w.moreAbove = true;
    w.moreBelow = false;
  } else if (down) {
    // Pages do not overlap: with 23 items and a page of 10, the view goes from 0..9 to 10..19 and
    // then 20..22.
    viewFirst_ = viewLast_ + 1;
    viewLast_ = std::min(viewFirst_ + rows - 1, n - 1);
    w.moreAbove = true;
    w.moreBelow = viewLast_ < n - 1;
  } else if (key == kScanHome) {
    viewFirst_ = top;
    // A list shorter than a page ends at its last item.
    viewLast_ = std::min(p - 1, n - 1);
    w.moreAbove = false;
    w.moreBelow = true;
  } else {
    // Near the top the start is held and the page filled from there: with ten rows, 3..12 becomes
    // 0..9.
    viewFirst_ = std::max(viewFirst_ - rows, top);
    viewLast_ = std::min(viewFirst_ + rows - 1, n - 1);
    w.moreAbove = viewFirst_ > top;
    w.moreBelow = true;
  }
  list.pageEnd = viewLast_;
  return true;
}

// The window is drawn first because the items go inside it. They start at y1 + 2, the row from
// which the callers also reckon the highlight.
void Windows::RedrawScrolling() {
  DrawWindow();
  DrawView(CurrentWindow().y1 + 2);
}

// Moves the highlight of a menu and scrolls only when it already stands at the edge of the view.
// The new item goes back through selected and is also stored in the list.
void Windows::ScrollMenuKey(std::uint8_t key, int& selected) {
  ListObject& list = CurrentList();
  WindowRecord& w = CurrentWindow();
  Screen& s = ui_.screen;
  // LineScroll fills the freed row with the current attribute, so these colours must be set before
  // it runs.
  s.SetSchemeColours(0, 7, 0, 7, 11, 1, 14, 4);
  const int n = list.itemCount;
  bool refused = false;
  if (key == kScanDown) {
    if (selected < viewLast_) {
      // Row and item move together: the old item is drawn plain on the row just left, then the new
      // one highlighted.
      ++currentRow_;
      DrawItemAt(selected, currentRow_ - 1, false);
      ++selected;
      DrawItemAt(selected, currentRow_, true);
    } else {
      int before = viewLast_;
      LineScroll(true);
      // An unchanged end means that LineScroll refused, and the highlight stays. After a scroll
      // the new item is on currentRow_, while the old one moved up a row with its highlight and
      // has to be redrawn plain.
      if (viewLast_ != before) {
        selected = viewLast_;
        DrawItemAt(selected, currentRow_, true);
        DrawItemAt(selected - 1, currentRow_ - 1, false);
      }
    }
  } else if (key == kScanUp) {
    if (selected > viewFirst_) {
      --currentRow_;
      DrawItemAt(selected, currentRow_ + 1, false);
      --selected;
      DrawItemAt(selected, currentRow_, true);
    } else {
      int before = viewFirst_;
      LineScroll(false);
      // The mirror of the downward case: the old item was shifted one row down and loses its
      // highlight there.
      if (viewFirst_ != before) {
        selected = viewFirst_;
        DrawItemAt(selected, currentRow_, true);
        DrawItemAt(selected + 1, currentRow_ + 1, false);
      }
    }
  } else if (key == kScanHome || key == kScanEnd || key == kScanPgUp || key == kScanPgDn) {
    bool down = key == kScanEnd || key == kScanPgDn;
    if (PageScroll(down, key)) {
      selected = (key == kScanPgUp || key == kScanEnd) ? viewLast_ : viewFirst_;
    } else {
      refused = true;
    }
  }
  list.selected = selected;
  // A refused page key leaves the window as it stands, so nothing needs redrawing.
  if (refused) return;
  w.moreAbove = viewFirst_ > 0;
  w.moreBelow = viewLast_ < n - 1;
  if (key != kScanUp && key != kScanDown) {
    RedrawScrolling();
    // The highlight goes on the row of the selected item: the first row
    // after Home and PgDn, the last after PgUp and End, and where it was
    // for Left and Right.
    currentRow_ = w.y1 + 2 + (selected - viewFirst_);
    DrawItemAt(selected, currentRow_, true);
  }
  if (ui_.mouse.Present()) {
    DrawScrollBar();
  } else if (key == kScanUp || key == kScanDown) {
    RedrawFrame();
  }
}

void Windows::DrawItemAt(int i, int row, bool selected) {
  ListObject& list = CurrentList();
  // Indexes outside the list draw nothing, so callers can pass the neighbour of an item without
  // checking it.
  if (i < 0 || i >= static_cast<int>(list.items.size())) return;
  Screen& s = ui_.screen;
  if (selected && !ui_.state.highlightOff) {
    s.SetColours(list.selectedText, list.selectedBackground);
  } else {
    s.SetColours(list.itemText, list.background);
  }
  s.WriteAt(list.items[i].column, row, list.items[i].text);
}

// Runs a list until the user cancels: each pass acts on the result of the last NavigateList, then
// asks for the next key. While it runs, listLoopActive makes LineScroll use the shorter row range.
void Windows::ListLoop(int printArgument, const CountedString& text, int colourFlag) {
  UiState& st = ui_.state;
  Screen& s = ui_.screen;
  st.listLoopActive = true;
  int selected = 0;
  std::uint8_t key = 0;
  bool ok = true;
  CurrentList().selected = 0;
  bool result = NavigateList(selected, key, ok);
  while (ui_.keyboard.NotCancelled()) {
    if (!result) {
      if (!ok || key == kKeyEnter) s.Beep();
    } else if (st.listPrintRequest) {
      if (ui_.hooks.printList) ui_.hooks.printList(printArgument, text);
    } else if (key == kScanHome || key == kScanUp || key == kScanPgUp || key == kScanLeft ||
               key == kScanRight || key == kScanEnd || key == kScanDown || key == kScanPgDn) {
      ListObject& list = CurrentList();
      // A list that fits on one page cannot scroll, so each of these keys just beeps.
      if (st.pageSize >= list.itemCount) {
        s.Beep();
      } else if (key == kScanUp || key == kScanDown) {
        if (colourFlag == 1) {
          s.SetSchemeColours(0, 3, 15, 0, 1, 7, 14, 1);
        } else {
          s.SetSchemeColours(0, 7, 0, 7, 11, 1, 14, 4);
        }
        LineScroll(key == kScanDown);
        RedrawFrame();
      } else if (key != kScanLeft && key != kScanRight) {
        bool down = key == kScanPgDn || key == kScanEnd;
        if (PageScroll(down, key)) {
          RedrawScrolling();
          if (ui_.mouse.Present()) DrawScrollBar();
        }
        if (!ui_.mouse.Present()) RedrawFrame();
      }
    }
    // Cancelling may have happened while the key was handled; then no further key is asked for.
    if (ui_.keyboard.NotCancelled()) result = NavigateList(selected, key, ok);
  }
  st.listLoopActive = false;
}

// Turns a row of the scroll bar into an item number counted from 1, the form ScrollToItem takes.
// The top and bottom cells give exactly the first and last item, whatever the rounding would say.
int Windows::BarPosition(int row) {
  const WindowRecord& w = CurrentWindow();
  const int count = current_ == 5 ? ui_.state.tableRowCount : CurrentList().itemCount;
  if (row == w.y1 + 2) return 1;
  if (row == w.y2 - 2) return count;
  if (thumbCells_ <= 0) return 1;
  // Rounded (row - y1 - 1) x count / cells, in whole numbers.
  long long num = 2LL * (row - w.y1 - 1) * thumbCount_ + thumbCells_;
  int position = static_cast<int>(num / (2LL * thumbCells_));
  return std::min(position, count);
}

void Windows::DrawScrollBar() {
  if (!ui_.mouse.Present()) return;
  const WindowRecord& w = CurrentWindow();
  Screen& s = ui_.screen;
  const int count = current_ == 5 ? ui_.state.tableRowCount : CurrentList().itemCount;
  const bool header = ui_.state.headerListMode;
  // Whole multiples of count/cells that lie below v, counted exactly; no
  // cells or no items means no thumb at all.
  auto multiplesBelow = [&](int v) -> int {
    if (v <= 0 || thumbCount_ <= 0 || thumbCells_ <= 0) return 0;
    // The - 1 leaves out a multiple equal to v. With 23 items on 10 cells a cell stands for 2.3
    // items, and v = 10 gives 99 / 23 = 4, for 2.3, 4.6, 6.9 and 9.2.
    return static_cast<int>((static_cast<long long>(v) * thumbCells_ - 1) / thumbCount_);
  };
  const bool thumb = thumbCount_ > 0 && thumbCells_ > 0 && count > 0;
  if (thumb) {
    int first = multiplesBelow(viewFirst_);
    // Once the view has left the first item, the thumb leaves the top cell, even if the share is
    // too small for a full step.
    if (viewFirst_ > 0 && !header) first = std::max(first, 1);
    int last = multiplesBelow(viewLast_);
    thumbFirst_ = first + w.y1 + 2;
    // With the last item in view the thumb reaches the bottom cell, whatever the rounding gives.
    thumbLast_ = viewLast_ >= count - 1 ? w.y2 - 2 : last + w.y1 + 2;
    // The grid's thumb reaches one row further at the top of 17 or 18 rows.
    if (current_ == 5 && (count == 17 || count == 18) && viewFirst_ == 0) ++thumbLast_;
  } else {
    // First above last is an empty range, so the loop below draws each cell as plain track.
    thumbFirst_ = 1;
    thumbLast_ = 0;
  }
  s.SetSchemeColours(7, 12, 15, 0, 7, 12, 14, 0);
  s.WriteAt(w.x2, w.y1 + 1, CountedString(1, '\x18'));
  s.WriteAt(w.x2, w.y2 - 1, CountedString(1, '\x19'));
  for (int r = w.y1 + 2; r <= w.y2 - 2; ++r) {
    if (r < thumbFirst_ || r > thumbLast_) {
      s.SetSchemeColours(7, 12, 0, 15, 7, 12, 7, 12);
    } else {
      s.SetSchemeColours(11, 0, 15, 0, 11, 0, 14, 0);
    }
    s.WriteAt(w.x2, r, CountedString(1, static_cast<char>(0xB0)));
  }
}

// Moves the view page by page until it holds the target, counted from 1, and returns the target's
// distance from the first visible item. A target already in view changes nothing. Only the view
// numbers move; drawing is left to the caller.
int Windows::ScrollToItem(int target) {
  const int n = current_ == 5 ? ui_.state.tableRowCount : CurrentList().itemCount;
  const int p = current_ == 5 ? kTableRows : std::max<int>(ui_.state.pageSize, 1);
  const int top = ui_.state.headerListMode ? 1 : 0;
  if (n <= 0) return 0;
  int t = target - 1;
  if (!(viewFirst_ <= t && t <= viewLast_)) {
    // Both loops end only for an item that exists. The inner minimum keeps the lower bound from
    // passing the upper one, as std::clamp requires: a list with just a header has top 1 but n - 1
    // = 0.
    t = std::clamp(t, std::min(top, n - 1), n - 1);
    while (t > viewLast_) {
      viewFirst_ = viewLast_ + 1;
      // For 23 items, a page of 10 and target 23, the view goes from 0..9 to 10..19 and then
      // 20..22, and the result is 2.
      viewLast_ = viewFirst_ + p >= n ? n - 1 : viewLast_ + p;
    }
    while (t < viewFirst_) {
      viewFirst_ = std::max(viewFirst_ - p, top);
      viewLast_ = viewFirst_ + p - 1;
    }
  }
  return std::clamp(t - viewFirst_, 0, n - 1);
}

void Windows::MouseScrollTo(int target) {
  ListObject& list = CurrentList();
  const int old = viewFirst_;
  ScrollToItem(target);
  if (ui_.state.headerListMode && viewFirst_ == 1) --viewLast_;
  const bool moved = viewFirst_ != old;
  if (!moved) ui_.screen.Beep();
  // The first visible item is selected, not the target itself.
  list.selected = viewFirst_;
  list.pageEnd = viewLast_;
  if (moved) {
    WindowRecord& w = CurrentWindow();
    RedrawScrolling();
    currentRow_ = w.y1 + 2;
    // RedrawScrolling draws each item plain, so the highlight has to follow it.
    DrawItemAt(list.selected, currentRow_, true);
    DrawScrollBar();
  }
}

// Writes a star one column left of the marked item and a blank beside the other visible ones,
// which wipes an earlier mark. The first visible item is expected two rows below the given row.
void Windows::MarkColumn(int markedItem, int row) {
  ListObject& list = CurrentList();
  Screen& s = ui_.screen;
  const int n = static_cast<int>(list.items.size());
  for (int i = std::max(viewFirst_, 0); i <= viewLast_ && i < n; ++i) {
    s.SetColours(s.MonochromeLook() ? list.itemText : list.selectedText, list.background);
    s.WriteAt(list.items[i].column - 1, row + 2 + (i - viewFirst_),
              i == markedItem ? CountedString("\x02*") : CountedString(" "));
  }
}

void Windows::DrawHorizontalMarks(int column) {
  Screen& s = ui_.screen;
  s.SetSchemeColours(7, 12, 15, 0, 7, 12, 15, 12);
  s.WriteAt(column + 2, kScreenRows, "\x11---");
  s.WriteAt(column + 8, kScreenRows, "---\x10");
}

}  // namespace orvelt
