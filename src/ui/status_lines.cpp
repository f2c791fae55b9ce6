/*
 * Paints the title row, the help row and a small activity label. A help line is built in two
 * steps: the key part goes first because drawing it wipes row 25, then the right-hand part is
 * written over the blank row. Only the title number is kept here, and it must be set before the
 * desktop is drawn.
 */
#include "ui/status_lines.h"

#include "ui/text_helpers.h"
#include "ui/ui.h"

namespace orvelt {

void StatusLines::ClearStatusLine(int row) {
  Screen& s = ui_.screen;
  s.SetColours(0, 7);
  ui_.mouse.MouseHide();
  for (int c = 1; c <= kScreenColumns; ++c) s.PutCellAt(c, row, ' ', s.CurrentAttr());
  ui_.mouse.MouseShow();
}

void StatusLines::DrawDesktop() {
  Screen& s = ui_.screen;
  s.ClearWorkArea();
  ClearStatusLine(1);
  s.SetColours(0, 7);
  s.WriteAt(2, 1, ui_.texts.GetText(3, titleTextNumber));
  ClearStatusLine(25);
}

void StatusLines::ShowHelpLine(int keysText, int rightText) {
  Screen& s = ui_.screen;
  const bool shown = s.CursorShown();
  const int column = s.CursorColumn();
  const int row = s.CursorRow();
  if (shown) s.HideCursor();
  if (keysText != -1) DrawHelpKeys(ui_.texts.GetText(3, keysText));
  DrawHelpRight(ui_.texts.GetText(3, rightText));
  // A cursor that was hidden on entry stays hidden.
  if (shown) {
    s.MoveCursor(column, row);
    s.ShowCursor();
  }
}

void StatusLines::DrawHelpKeys(const CountedString& text) {
  ClearStatusLine(25);
  if (text.empty()) return;
  Screen& s = ui_.screen;
  const CountedString t = TrimSpaces(text);
  const int length = static_cast<int>(t.size());
  // Positions from 1; a position outside the text is neither a space nor
  // a letter.
  auto at = [&](int i) -> int {
    return (i >= 1 && i <= length) ? static_cast<unsigned char>(t[i - 1]) : -1;
  };
  int column = 2;
  bool highlight = true;
  for (int i = 1; i <= length;) {
    if (highlight) {
      s.SetSchemeColours(4, 7, 0, 7, 4, 7, 4, 7);
    } else {
      s.SetColours(0, 7);
    }
    s.WriteAt(column, 25, CountedString(1, t[i - 1]));
    ++column;
    ++i;
    // Here i is already the next position. After two spaces only the first character lights up: in
    // "M  Print" that is P at position 4. The fixed ranges light whole words recognised by one
    // letter, such as positions 1 to 3 when the second is s.
    highlight = (at(i) != ' ' && at(i) != -1 && at(i - 1) == ' ' && at(i - 2) == ' ') ||
                (at(2) == 's' && i >= 1 && i <= 3) || (at(23) == 'E' && i >= 23 && i <= 27) ||
                (at(31) == 'E' && i >= 31 && i <= 35) || (at(6) == 'E' && i >= 6 && i <= 10);
  }
}

void StatusLines::DrawHelpRight(const CountedString& text) {
  Screen& s = ui_.screen;
  s.SetColours(0, 7);
  // Ten visible characters start at column 70 and end at 79.
  s.WriteAt(80 - static_cast<int>(VisibleLength(text)), 25, text);
}

void StatusLines::ShowWorking() {
  Screen& s = ui_.screen;
  s.SetSchemeColours(11, 9, 15, 0, 11, 8, 12, 1);
  s.WriteAt(73, 2, "Working");
}

void StatusLines::HideWorking() {
  Screen& s = ui_.screen;
  s.SetSchemeColours(9, 9, 0, 0, 0, 0, 9, 9);
  s.WriteAt(73, 2, "       ");
}

}  // namespace orvelt
