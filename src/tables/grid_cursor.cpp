/*
 * Moves the grid's cursor line and view for the navigation keys and turns its column pages. The
 * cursor line counts from 0 within the window and the view's ends count from 0 within the results,
 * so the selected result is ViewFirst() + cursorLine. A true result asks the caller to redraw the
 * grid. LineUp and LineDown erase the row mark before they decide, so the mark has to be drawn
 * again even after false.
 */
#include "tables/grid_cursor.h"

#include "ui/ui.h"

namespace orvelt {

void GridCursor::ResetColumnPaging(int numberOfPages) {
  WindowRecord& w = ui_.windows.Window(kGridSlot);
  w.moreBelow = false;
  w.moreAbove = false;
  w.moreLeft = false;
  w.moreRight = numberOfPages > 1;
}

void GridCursor::DrawRowMark(int cursorLine, std::uint8_t character) {
  Screen& s = ui_.screen;
  // A space erases the mark, and takes other colours so that no highlighted cell is left behind.
  if (character == ' ') {
    s.SetSchemeColours(1, 1, 0, 0, 1, 1, 1, 1);
  } else {
    s.SetSchemeColours(11, 1, 15, 0, 12, 1, 12, 1);
  }
  ui_.mouse.MouseHide();
  s.PutCellAt(kRowMarkColumn, kGridFirstLine + cursorLine, character, s.CurrentAttr());
  ui_.mouse.MouseShow();
}

bool GridCursor::LineUp(int& cursorLine) {
  Windows& win = ui_.windows;
  EraseRowMark(cursorLine);
  if (cursorLine > 0) {
    --cursorLine;
    return false;
  }
  if (win.ViewFirst() - 1 < 0) {
    ui_.screen.Beep();
    return false;
  }
  const int first = win.ViewFirst() - 1;
  // A full view drops its last row as it moves up. The row count comes from the shared state
  // because LineUp is not given one; JumpTo stores it there.
  int last = win.ViewLast();
  // A view shorter than the window at the end keeps its last row.
  if (first + kTableRows < ui_.state.tableRowCount) --last;
  win.SetView(first, last);
  return true;
}

bool GridCursor::LineDown(int& cursorLine, int rowCount) {
  Windows& win = ui_.windows;
  EraseRowMark(cursorLine);
  if (cursorLine < kTableRows - 1 && win.ViewFirst() + cursorLine < rowCount - 1) {
    ++cursorLine;
    return false;
  }
  if (win.ViewLast() + 1 < rowCount) {
    win.SetView(win.ViewFirst() + 1, win.ViewLast() + 1);
    return true;
  }
  ui_.screen.Beep();
  return false;
}

bool GridCursor::PageDown(int& cursorLine, int rowCount) {
  Windows& win = ui_.windows;
  if (!(win.ViewLast() + 1 < rowCount)) {
    ui_.screen.Beep();
    return false;
  }
  EraseRowMark(cursorLine);
  // The last row of the old view becomes the first of the new.
  const int first = win.ViewLast();
  cursorLine = 0;
  const int last =
      (kTableRows - 1) + first < rowCount ? win.ViewLast() + kTableRows - 1 : rowCount - 1;
  win.SetView(first, last);
  // The last view may show fewer rows than the old one.
  if (last == rowCount - 1) win.ClearTableWindow();
  return true;
}

bool GridCursor::PageUp(int& cursorLine) {
  Windows& win = ui_.windows;
  if (!(win.ViewFirst() > 0)) {
    ui_.screen.Beep();
    return false;
  }
  EraseRowMark(cursorLine);
  cursorLine = 0;
  // Pages overlap by one row, so the old first row becomes the new last one unless the view is
  // stopped at result 0.
  const int first = win.ViewFirst() - kTableRows < 0 ? 0 : win.ViewFirst() - (kTableRows - 1);
  win.SetView(first, first + kTableRows - 1);
  return true;
}

bool GridCursor::JumpTo(int& cursorLine, int rowCount, int target) {
  Windows& win = ui_.windows;
  win.SelectWindow(kGridSlot);
  const int oldFirst = win.ViewFirst();
  const int oldLast = win.ViewLast();
  const int oldLine = cursorLine;
  ui_.state.tableRowCount = static_cast<std::uint16_t>(rowCount);
  const int line = win.ScrollToItem(target);
  // A jump inside the same view still counts as a move; the beep is for a target that changes
  // neither view nor line.
  if (win.ViewFirst() == oldFirst && win.ViewLast() == oldLast && line == oldLine) {
    ui_.screen.Beep();
    return false;
  }
  EraseRowMark(oldLine);
  cursorLine = line;
  // Redraws the window, so the grid must be drawn again.
  win.SizeTableWindow(rowCount);
  return true;
}

bool GridCursor::ColumnPageRight(int& currentPage, int numberOfPages, int rowCount) {
  if (numberOfPages <= 1) {
    ui_.screen.Beep();
    return false;
  }
  WindowRecord& w = ui_.windows.Window(kGridSlot);
  if (currentPage < numberOfPages) {
    ++currentPage;
    w.moreLeft = true;
  } else {
    // Paging wraps round: right from page 3 of 3 shows page 1, with more to the right and nothing
    // to the left.
    currentPage = 1;
    w.moreLeft = false;
  }
  w.moreRight = currentPage < numberOfPages;
  ui_.windows.SizeTableWindow(rowCount);
  return true;
}

bool GridCursor::ColumnPageLeft(int& currentPage, int numberOfPages, int rowCount) {
  if (numberOfPages <= 1) {
    ui_.screen.Beep();
    return false;
  }
  WindowRecord& w = ui_.windows.Window(kGridSlot);
  if (currentPage >= 2) {
    --currentPage;
    w.moreRight = true;
  } else {
    currentPage = numberOfPages;
    w.moreRight = false;
  }
  w.moreLeft = currentPage > 1;
  ui_.windows.SizeTableWindow(rowCount);
  return true;
}

}  // namespace orvelt
