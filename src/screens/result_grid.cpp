/*
 * Shows search results as a full-screen table and lets the user move through it by key or mouse.
 * ShowResultGrid fills the column order list and calls RunGrid, which lays that list out into
 * column pages, draws the window and stays in KeyLoop until the user cancels. Result k, its row in
 * the result list and entry k of the match list share one 1-based index, while the view and the
 * cursor line count from 0. The match list and the column pages sit in fixed-size blocks of 16-bit
 * words, whose accessors check the bounds.
 */
#include "screens/result_grid.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "dbengine/block_table.h"
#include "screens/review.h"
#include "tables/category_screen.h"
#include "tables/cell_format.h"
#include "tables/current_table.h"
#include "tables/device_page.h"
#include "tables/result_list.h"
#include "ui/keys.h"
#include "ui/text_helpers.h"
#include "ui/ui.h"

namespace orvelt {

namespace {
constexpr int kHelpWithMouse = 114;
constexpr int kHelpWithoutMouse = 113;
constexpr int kViewText = 116;
constexpr int kManyText = 123;
constexpr int kSomeText = 122;
constexpr int kOneText = 125;
constexpr int kGoToText = 193;
constexpr int kNoResultsKeysText = 192;
constexpr int kNoResultsSecondLine = 203;
constexpr int kHeadingRow2 = 3;
constexpr int kHeadingRow3 = 4;
constexpr int kFootFirstRow = 22;
constexpr int kFootSecondRow = 23;
constexpr int kFootLastRow = 24;
constexpr int kGoToFieldLength = 4;

bool IsMovementKey(std::uint8_t key) {
  return key == kScanHome || key == kScanEnd || key == kScanUp || key == kScanDown ||
         key == kScanPgUp || key == kScanPgDn || key == kScanLeft || key == kScanRight;
}
}  // namespace

// The value is capped at 65535 after each digit, so a long text cannot overflow: "70000" goes 7,
// 70, 700, 7000 and then 65535. Empty text and "0" leave n at 0 and give 1, and a single character
// that is not a digit, as in "12a", makes the whole result 1.
int GoToNumber(const CountedString& text) {
  long n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 1;
    n = std::min<long>(n * 10 + (c - '0'), 65535);
  }
  return n < 1 ? 1 : static_cast<int>(n);
}

// --- match list ---

MatchList::MatchList() : own_(kBlockBytes, 0), words_(own_.data()) {}

// The block of 2048 bytes holds 1024 words: the count in word 0 and the entries in words 1 to
// 1000. Nothing is copied from the old storage, so the list is empty afterwards. words_ points at
// the new block before own_ gives up its memory, so it is never left dangling.
void MatchList::AllocateFrom(BlockTable& blocks) {
  words_ = blocks.AllocBlock(kBlockBytes, 0);
  std::memset(words_, 0, kBlockBytes);
  own_.clear();
  own_.shrink_to_fit();
}

// Uses memcpy because the storage is a plain byte array that need not be aligned for 16-bit
// access. An index outside 0 to 1000 reads as 0.
int MatchList::Word(int i) const {
  std::uint16_t v = 0;
  if (i >= 0 && i <= kMaxMatches) std::memcpy(&v, words_ + 2 * i, 2);
  return v;
}

void MatchList::SetWord(int i, int v) {
  if (i < 0 || i > kMaxMatches) return;
  const auto w = static_cast<std::uint16_t>(v);
  std::memcpy(words_ + 2 * i, &w, 2);
}

void MatchList::SetCount(int n) { SetWord(0, std::clamp(n, 0, kMaxMatches)); }

// The check against Count matters because Clear resets only the count word: entries of an earlier
// search stay in the block and must not be read.
int MatchList::Entry(int k) const { return k >= 1 && k <= Count() ? Word(k) : 0; }

bool MatchList::Append(int entry) {
  const int n = Count();
  if (n >= kMaxMatches) return false;
  SetWord(n + 1, entry);
  SetWord(0, n + 1);
  return true;
}

// --- column pages ---

ColumnPages::ColumnPages() : own_(kBlockBytes, 0), bytes_(own_.data()) {}

void ColumnPages::AllocateFrom(BlockTable& blocks) {
  bytes_ = blocks.AllocBlock(kBlockBytes, 0);
  Clear();
  own_.clear();
  own_.shrink_to_fit();
}

void ColumnPages::Clear() { std::memset(bytes_, 0, kBlockBytes); }

// Each page is 52 words: the count at 0, the codes at 1 to 25 and the start columns at 26 to 51.
// The start of page 2, slot 3 is therefore word 28, at byte 104 + 56 = 160. The limit on i keeps a
// bad index from reaching into the next page.
int ColumnPages::Word(int page, int i) const {
  if (page < 1 || page > kMaxPages || i < 0 || i > 2 * kMaxSlots + 1) return 0;
  std::uint16_t v;
  std::memcpy(&v, bytes_ + (page - 1) * kPageBytes + 2 * i, 2);
  return v;
}

void ColumnPages::SetWord(int page, int i, int v) {
  if (page < 1 || page > kMaxPages || i < 0 || i > 2 * kMaxSlots + 1) return;
  const auto w = static_cast<std::uint16_t>(v);
  std::memcpy(bytes_ + (page - 1) * kPageBytes + 2 * i, &w, 2);
}

// --- the grid ---

ResultGrid::ResultGrid(Ui& ui, CurrentTable& table, CellFormat& cells, ResultList& results,
                       DevicePage& page, CategoryScreen& category, Review& review,
                       MatchList& matches, ColumnPages& pages)
    : ui_(ui),
      table_(table),
      cells_(cells),
      results_(results),
      page_(page),
      category_(category),
      review_(review),
      matches_(matches),
      pages_(pages),
      cursor_(ui) {}

int ResultGrid::CurrentResult() const { return ui_.windows.ViewFirst() + cursorLine_ + 1; }

// RunGrid does not set currentPage_, so this call is what makes a grid begin on its first column
// page.
void ResultGrid::ClearPages() {
  pages_.Clear();
  currentPage_ = 1;
}

void ResultGrid::ShowResultGrid() {
  const std::uint8_t savedMap = ui_.state.clickZoneMap;
  if (IsCategoryTable(table_.Table())) {
    category_.RunCategoryScreen();
  } else {
    ui_.status.DrawDesktop();
    ui_.status.ShowHelpLine(ui_.mouse.Present() ? kHelpWithMouse : kHelpWithoutMouse, 0);
    ClearPages();
    int n = table_.DisplayListCount();
    const int code = ui_.settings.columnSetCode();
    if (code >= 2 && code <= 4 && n > 0) --n;
    while (table_.OrderCount() > 0) table_.DecrementOrderCount();
    // LayoutPages takes its columns from the order list, not from the display list, so the list is
    // emptied and refilled for each grid.
    for (int i = 1; i <= n && i <= CurrentTable::kMaxColumns; ++i) {
      table_.CopyDisplayEntry(i, i);
      table_.IncrementOrderCount();
    }
    RunGrid(false);
    ui_.windows.CloseWindowSlot(kGridSlot);
  }
  ui_.state.clickZoneMap = savedMap;
}

// Fills each page from the left and moves on when the next column would pass column 79. With
// partWidth 12 and untied columns of widths 20, 20 and 30, page 1 has the part number at 4 and
// columns at 15 and 35. The third would end at 55 + 30 = 85, so it goes to 15 on page 2 and the
// result is 2. An empty order list gives 1.
int LayoutColumnPages(ColumnPages& pages, int partWidth, bool crossRefGrid,
                      const std::vector<OrderSlot>& order) {
  pages.Clear();
  const int w = partWidth;
  const int n = static_cast<int>(order.size());
  int page = 1;
  int i = 1;
  // Every grid has a first page, even with nothing after the part number.
  // A page ends at 25 slots and the layout at 25 pages, so that the page
  // block is never written past; what does not fit is not shown.
  do {
    int slot = 1;
    int x;
    if (crossRefGrid && page == 1) {
      pages.SetCode(page, 1, kIndustryColumnCode);
      pages.SetStart(page, 1, 4);
      pages.SetCode(page, 2, 3);
      pages.SetStart(page, 2, w + 3);
      slot = 3;
      x = 2 * w + 3;
    } else {
      pages.SetCode(page, 1, 3);
      pages.SetStart(page, 1, 4);
      slot = 2;
      x = w + 3;
    }
    const int firstSlot = slot;
    while (x <= kGridRightLimit && i <= n && slot <= ColumnPages::kMaxSlots) {
      const OrderSlot& entry = order[static_cast<std::size_t>(i - 1)];
      pages.SetCode(page, slot, entry.column);
      pages.SetStart(page, slot, x);
      // The whole tied group has to fit, so that it is never split.
      int groupWidth = entry.width;
      // Follows the tie marks from entry i to the end of its group. At x = 60, tied widths 10 and
      // 15 give 60 + 25 = 85, so both move to the next page although the first alone would fit.
      int last = i;
      while (last < n && order[static_cast<std::size_t>(last - 1)].tiedToNext) {
        ++last;
        groupWidth += order[static_cast<std::size_t>(last - 1)].width;
      }
      const bool slotsLeft = slot + (last - i) <= ColumnPages::kMaxSlots;
      if (x + groupWidth <= kGridRightLimit && slotsLeft) {
        x += entry.width;
        ++i;
        ++slot;
      } else {
        pages.SetCode(page, slot, 0);
        // Running out of slots can leave x within the limit, so the loop has to be left here. When
        // the width is what failed, adding groupWidth takes x past the limit and ends the loop.
        if (!slotsLeft) break;
        x += groupWidth;
      }
    }
    // A column wider than the screen cannot stop the layout.
    if (slot == firstSlot && i <= n) ++i;
    pages.SetCount(page, slot - 1);
    // slot is now one past the last column. Storing the right limit there gives the last column an
    // end too, as the start of the slot after it.
    pages.SetStart(page, slot, kGridRightLimit);
    ++page;
  } while (i <= n && page <= ColumnPages::kMaxPages);
  return page - 1;
}

void ResultGrid::LayoutPages() {
  std::vector<OrderSlot> order;
  for (int i = 1; i <= table_.OrderCount(); ++i) {
    order.push_back({table_.OrderColumn(i), table_.OrderWidth(i), table_.OrderMark(i)});
  }
  numberOfPages_ = LayoutColumnPages(pages_, table_.ColumnWidth(3), cells_.CrossRefGrid(), order);
}

void ResultGrid::SetPhaseColours(int phase) {
  if (phase % 2 == 1) {
    ui_.screen.SetSchemeColours(14, 1, 15, 0, 11, 1, 14, 1);
  } else {
    ui_.screen.SetSchemeColours(1, 7, 0, 7, 1, 7, 15, 4);
  }
}

void ResultGrid::DrawGrid() {
  Screen& s = ui_.screen;
  const int p = currentPage_;
  const int slots = pages_.Count(p);
  // A column whose visible flag is 0 keeps the phase, so the column after it is drawn in the same
  // colours.
  auto advances = [this](int code) {
    return code == kIndustryColumnCode || table_.VisibleFlag(code) != 0;
  };

  // Headings.
  int phase = 0;
  for (int k = 1; k <= slots; ++k) {
    const int code = pages_.Code(p, k);
    const int x = pages_.Start(p, k);
    SetPhaseColours(phase);
    if (code == kIndustryColumnCode) {
      s.WriteAt(x, kHeadingRow2, cells_.IndustryHeading(2));
      s.WriteAt(x, kHeadingRow3, cells_.IndustryHeading(3));
    } else {
      s.WriteAt(x, kHeadingRow2, cells_.ColumnHeading(2, code));
      s.WriteAt(x, kHeadingRow3, cells_.ColumnHeading(3, code));
    }
    if (advances(code)) ++phase;
  }

  // Result lines.
  table_.SetLinkCode(CurrentTable::kNoLink);
  // Footnotes are gathered anew for every drawing: first the columns of this page are named, then
  // each row shown adds its own, and FootnoteLines is read after the last row.
  cells_.BuildFootnotes();
  cells_.ClearFootnoteMarks();
  cells_.SetFootnoteColumn(0);
  for (int k = 1; k <= slots; ++k) {
    const int code = pages_.Code(p, k);
    if (code != kIndustryColumnCode) cells_.SetFootnoteColumn(code);
  }
  const int first = ui_.windows.ViewFirst();
  const int last = std::min(ui_.windows.ViewLast(), count_ - 1);
  for (int j = first; j <= last; ++j) {
    const int row = results_.RowAt(j + 1);
    cells_.ClearFootnoteMarks();
    cells_.CollectRowFootnotes(row);
    // Rows start at phase 1 and headings at 0, so a heading and the cells under it take different
    // colour sets.
    phase = 1;
    for (int k = 1; k <= slots; ++k) {
      const int code = pages_.Code(p, k);
      // Before the cell is built: its footnote marks take the colours set now.
      SetPhaseColours(phase);
      // The industry number comes from the match list, not from the row, so a line whose row is 0
      // still shows the number that matched.
      const CountedString cell =
          code == kIndustryColumnCode
              ? cells_.PadToIndustryWidth(cells_.CrossRefPartNumber(matches_.Entry(j + 1)))
              : cells_.GridCell(row, code);
      s.WriteAt(pages_.Start(p, k), kGridFirstLine + j - first, cell);
      if (advances(code)) ++phase;
    }
  }

  // Footnotes of the rows shown.
  s.ClearLines(kFootFirstRow, kFootLastRow);
  const auto [line1, line2] = cells_.FootnoteLines();
  if (!line2.empty()) {
    s.WriteAt(1, kFootSecondRow, line1);
    s.WriteAt(1, kFootLastRow, line2);
  } else {
    s.WriteAt(1, kFootLastRow, line1);
  }

  // Bottom frame text.
  const WindowRecord& w = ui_.windows.Window(kGridSlot);
  CountedString bottom;
  if (count_ == 1)
    bottom = ui_.texts.GetText(3, kOneText);
  else if (count_ <= kTableRows)
    bottom = Join(" ", ui_.texts.GetText(3, kSomeText));
  else
    bottom = Join(" ", ui_.texts.GetText(3, kManyText));
  if (s.MonochromeLook())
    s.SetColours(15, 0);
  else
    s.SetColours(12, 1);
  s.WriteAt(w.x2 - 1 - static_cast<int>(VisibleLength(bottom)), w.y2, bottom);

  if (ui_.mouse.Present()) {
    if (count_ > kTableRows) ui_.windows.DrawScrollBar();
    // KeyLoop uses the same two numbers, 30 and 40 in the selection guide, as arrowBase when it
    // tests clicks on the arrows, so they must change together.
    ui_.windows.DrawHorizontalMarks(inGuide_ ? 40 : 30);
  }
}

void ResultGrid::DrawCounter() {
  const WindowRecord& w = ui_.windows.Window(kGridSlot);
  const char line = static_cast<char>(kFrameSets[std::min<int>(w.frameStyle, 2)][7]);
  // These three frame characters cover what a longer counter left behind: going from "1000 of
  // 1200" to "1 of 1200", the text starts three columns further right.
  const std::string lines(3, line);
  CountedString text;
  switch (ui_.screen.ColourScheme()) {
    case 1:
      text = "\x06" + lines + "\x05";
      break;
    case 2:
      text = "\x02" + lines + "\x03";
      break;
    default:
      text = lines;
      break;
  }
  text += std::to_string(CurrentResult()) + " of " + std::to_string(count_);
  ui_.screen.SetSchemeColours(4, 1, 15, 0, 12, 1, 12, 1);
  ui_.screen.WriteAt(w.x2 - 1 - static_cast<int>(VisibleLength(text)), w.y1, text);
}

void ResultGrid::ShowNoResults() {
  Screen& s = ui_.screen;
  ui_.state.clickZoneMap = 5;
  ui_.status.ShowHelpLine(0, kNoResultsKeysText);
  s.SetSchemeColours(12, 1, 15, 0, 12, 0, 12, 1);
  const auto [column, op] = results_.LastCriterion();
  const int lead = op % 2 == 1 ? 205 : op == 0 ? 206 : 207;
  s.WriteCentred(18, 0, Join(ui_.texts.GetText(3, lead), table_.HeadingText(1, column)));
  s.WriteCentred(21, 0, Join("\x02", ui_.texts.GetText(3, kNoResultsSecondLine)));
  ui_.keyboard.WaitForKey(false);
}

// The rows and the order list must be ready before the call, since the row count is taken once
// here and the layout is made from that list. Without rows no window is opened, and the call
// returns after the no-results message. The shadow flags get fixed values at the end, not their
// earlier ones.
void ResultGrid::RunGrid(bool inSelectionGuide) {
  UiState& st = ui_.state;
  inGuide_ = inSelectionGuide;
  count_ = results_.RowsCount();
  ui_.screen.HideCursor();
  if (count_ == 0) {
    ShowNoResults();
    ui_.screen.ShowCursor();
    return;
  }
  st.clickZoneMap = inSelectionGuide ? 7 : 9;
  st.transparentShadow = false;
  st.noShadow = true;

  LayoutPages();
  cursorLine_ = 0;
  ui_.windows.SetView(0, count_ < kTableRows ? count_ - 1 : kTableRows - 1);
  static constexpr int kGridKinds[] = {6, 6, 3, 2, 7};
  const int scheme = ui_.screen.ColourScheme();
  ui_.screen.SetBaseColourKind(kGridKinds[scheme >= 1 && scheme <= 4 ? scheme : 1]);
  ui_.windows.OpenListWindow(kGridSlot, 0, 1, 0, true);
  ui_.windows.SetTitle(kGridSlot, table_.HeadingText(1, 0));
  cursor_.ResetColumnPaging(numberOfPages_);
  st.tableRowCount = static_cast<std::uint16_t>(count_);
  ui_.windows.SizeTableWindow(count_);
  if (count_ > kTableRows) {
    // Items per scroll-bar cell, as every scrolling list has it.
    const WindowRecord& w = ui_.windows.Window(kGridSlot);
    ui_.windows.SetThumbFactor(count_, w.y2 - 2 - (w.y1 + 2));
  }
  DrawGrid();
  KeyLoop();
  st.transparentShadow = true;
  st.noShadow = false;
  ui_.screen.ShowCursor();
}

// Each cursor call reports whether the table has to be drawn again. Otherwise the row mark and the
// counter are enough, and KeyLoop draws those after the key.
void ResultGrid::Movement(std::uint8_t key) {
  bool moved = false;
  switch (key) {
    case kScanHome:
      moved = cursor_.JumpTo(cursorLine_, count_, 1);
      break;
    case kScanEnd:
      moved = cursor_.JumpTo(cursorLine_, count_, count_);
      break;
    case kScanUp:
      moved = cursor_.LineUp(cursorLine_);
      break;
    case kScanDown:
      moved = cursor_.LineDown(cursorLine_, count_);
      break;
    case kScanPgUp:
      moved = cursor_.PageUp(cursorLine_);
      break;
    case kScanPgDn:
      moved = cursor_.PageDown(cursorLine_, count_);
      break;
    case kScanLeft:
      moved = cursor_.ColumnPageLeft(currentPage_, numberOfPages_, count_);
      break;
    case kScanRight:
      moved = cursor_.ColumnPageRight(currentPage_, numberOfPages_, count_);
      break;
    default:
      ui_.screen.Beep();
      break;
  }
  if (moved) DrawGrid();
}

void ResultGrid::OpenCurrentDevice() {
  const int n = CurrentResult();
  const int row = results_.RowAt(n);
  // A competitor number that links to no device has no page.
  if (row == 0) {
    ui_.screen.Beep();
    return;
  }
  page_.origin.gridEntry = cells_.CrossRefGrid() ? matches_.Entry(n) : 0;
  table_.SetLinkCode(CurrentTable::kNoLink);
  page_.ShowDevicePage(row);
  ui_.windows.SelectWindow(kGridSlot);
  ui_.state.tableRowCount = static_cast<std::uint16_t>(count_);
}

void ResultGrid::KeyLoop() {
  UiState& st = ui_.state;
  Screen& s = ui_.screen;
  Windows& win = ui_.windows;
  const int arrowBase = inGuide_ ? 40 : 30;
  CountedString savedRow25;
  bool rowSaved = false;
  cursor_.DrawRowMark(cursorLine_, kRowMarkChar);
  DrawCounter();
  while (ui_.keyboard.NotCancelled()) {
    st.mpReturn = false;
    Key read = ui_.keyboard.ReadCommandKey();
    st.mpReturn = true;
    std::uint8_t key = read.code;
    bool extended = read.extended;
    bool fromBar = false;
    int barPosition = 0;
    bool printZone = false;
    if (st.mouseClicked && !st.escape) {
      const ClickHit hit = win.ClickHitTest(key);
      if (hit.onBar) {
        fromBar = key == 'G';
        barPosition = hit.position;
      } else if (hit.inside) {
        // A result line (also in a grid too short to scroll) acts as Enter.
        const int line = ui_.mouse.Row() - kGridFirstLine;
        if (line >= 0 && line < kTableRows && win.ViewFirst() + line < count_ &&
            win.ViewFirst() + line <= win.ViewLast()) {
          // The old mark has to be erased before cursorLine_ changes, because the loop draws the
          // mark at the new line without removing this one.
          cursor_.DrawRowMark(cursorLine_, ' ');
          cursorLine_ = line;
          key = kKeyEnter;
        } else {
          key = kKeySpace;
        }
      } else if (!hit.zoneHit && ui_.mouse.Row() == kScreenRows) {
        const int c = ui_.mouse.Column();
        // With arrowBase 30 the left arrow covers columns 32 to 35 and the right arrow 38 to 41;
        // in the selection guide both lie ten columns further right.
        if (c >= arrowBase + 2 && c <= arrowBase + 5)
          key = kScanLeft;
        else if (c >= arrowBase + 8 && c <= arrowBase + 11)
          key = kScanRight;
      }
      printZone = hit.zoneHit && (key == 'P' || key == 'M');
      // Other keys that a click produced count as scan codes, so the arrow clicks above reach
      // Movement. The extended flag tells a scan code from a character of the same value.
      if (!st.escape && !printZone && key != kKeyEnter && key != 'G' && key != 'R' && key != 'V') {
        extended = true;
      }
    }
    // The text that 'V' puts on the last row lasts until the next key. The row is restored before
    // that key is acted on, so it cannot overwrite what the command draws.
    if (rowSaved) {
      s.RestoreScreenRow(savedRow25);
      rowSaved = false;
    }
    if (printZone) {
      // The zone has printed the screen (or set return-to-main).
    } else if (extended) {
      if (IsMovementKey(key))
        Movement(key);
      else
        s.Beep();
    } else if (key == kKeyEnter) {
      OpenCurrentDevice();
    } else if (key == 'G') {
      if (fromBar) {
        if (cursor_.JumpTo(cursorLine_, count_, barPosition)) DrawGrid();
      } else if (ui_.mouse.Present()) {
        s.Beep();
      } else {
        GoToRow();
      }
    } else if (key == 'R') {
      review_.ShowReview();
      win.SelectWindow(kGridSlot);
    } else if (key == 'V') {
      if (ui_.mouse.Present()) {
        savedRow25 = s.SaveScreenRow(kScreenRows);
        rowSaved = true;
        s.ClearLine(kScreenRows);
        s.WriteAt(8, kScreenRows, ui_.texts.GetText(3, kViewText));
      } else {
        s.Beep();
      }
    } else if (key == 'M' || key == 'P') {
      // The hotkeys have acted.
    } else if (!st.escape) {
      s.Beep();
    }
    if (count_ != 0 && ui_.keyboard.NotCancelled()) {
      cursor_.DrawRowMark(cursorLine_, kRowMarkChar);
      DrawCounter();
    }
  }
  // Escape ends only the grid, so it is cleared for the caller. A return to the main menu keeps it
  // set, so that the callers' loops end as well.
  st.escape = st.returnToMain;
  st.mpReturn = true;
}

// Both ways out after the field has been edited close the go-to window and select the grid again.
// A number discards the pushed screen and redraws the grid; cancelling or empty input pops the
// screen back. fieldLength gets its old value back, while digitsOnly is simply set to false.
void ResultGrid::GoToRow() {
  UiState& st = ui_.state;
  Screen& s = ui_.screen;
  if (count_ <= kTableRows) {
    s.Beep();
    return;
  }
  const CountedString savedRow = s.SaveScreenRow(kScreenRows);
  s.PushScreen();
  st.transparentShadow = true;
  ui_.status.ShowHelpLine(104, 0);
  s.SetBaseColourKind(s.MonochromeLook() ? 8 : 5);
  ui_.windows.OpenListWindow(kGoToSlot, 1, 1, 0, true);
  ui_.windows.AddItem(Join(ui_.texts.GetText(3, kGoToText), "     "));
  ui_.windows.ShowWindow(kGoToSlot, true);
  st.transparentShadow = false;
  const std::uint8_t savedLength = st.fieldLength;
  st.digitsOnly = true;
  st.fieldLength = kGoToFieldLength;
  const WindowRecord& w = ui_.windows.Window(kGoToSlot);
  const CountedString text = ui_.field.EditField({}, w.x1 + 20, w.y1 + 1);
  if (ui_.keyboard.NotCancelled() && !text.empty()) {
    s.DiscardScreen();
    s.RestoreScreenRow(savedRow);
    ui_.windows.CloseWindowSlot(kGoToSlot);
    ui_.windows.SelectWindow(kGridSlot);
    // The window is redrawn whether or not the view moves.
    if (!cursor_.JumpTo(cursorLine_, count_, GoToNumber(text))) ui_.windows.SizeTableWindow(count_);
    DrawGrid();
  } else {
    s.PopScreen();
    st.escape = st.returnToMain;
    ui_.windows.CloseWindowSlot(kGoToSlot);
    ui_.windows.SelectWindow(kGridSlot);
  }
  st.digitsOnly = false;
  st.fieldLength = savedLength;
}

}  // namespace orvelt
