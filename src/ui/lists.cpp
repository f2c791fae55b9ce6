// Menus and text lists: building, placing, drawing, navigation and clicks.
#include <algorithm>

#include "ui/colours.h"
#include "ui/keys.h"
#include "ui/text_helpers.h"
#include "ui/ui.h"
#include "ui/windows.h"

namespace orvelt {

// Opens a slot and starts an empty list in it. With a count above 0 the texts are still owed:
// AddItem must deliver them in order, and PlaceItems then copies them into the list and gives them
// positions. A negative count is taken as 0, which starts no pending list.
void Windows::OpenListWindow(int slot, int itemCount, int mode, int initialSelection,
                             bool compact) {
  OpenWindowSlot(slot);
  if (mode != kMenuList && mode != kTextList && mode != kHiddenList) ui_.fatal.FatalError(305);
  int kind = ui_.screen.ApplySchemeOffset();
  ui_.settings.textColourKind = kind;
  const WindowColours& colours = WindowColourTable(kind);
  WindowRecord& w = *windows_[slot];
  // The record is reset before the colours go in, so nothing of the slot's earlier window remains.
  w = WindowRecord{};
  w.frameColour = colours.frame;
  w.background = colours.background;
  w.titleColour = colours.title;
  w.compact = compact;
  ListObject& list = *lists_[slot];
  list.itemText = colours.itemText;
  list.selectedText = colours.selectedText;
  list.selectedBackground = colours.selectedBackground;
  list.background = colours.background;
  itemCount = std::max(itemCount, 0);
  if (itemCount > 0) {
    // There is a single pending buffer, so a second list with items cannot be started while one is
    // still being filled.
    if (pending_.active) ui_.fatal.FatalError(306);
    pending_ = Pending{};
    pending_.active = true;
    pending_.slot = slot;
    pending_.items.assign(itemCount, CountedString{});
    pending_.filled.assign(itemCount, false);
    pending_.announced = itemCount;
    pending_.mode = mode;
    pending_.initialSelection = initialSelection;
  }
  list.mode = static_cast<std::uint8_t>(mode);
  list.groupCount = 0;
  list.itemCount = itemCount;
  list.pageEnd = itemCount;
  list.page = 0;
  // A selection past the list would highlight and move items that do
  // not exist.
  list.selected = (initialSelection < 0 || initialSelection >= itemCount) ? 0 : initialSelection;
  list.groupStart.fill(0);
  list.groupStart[1] = 0;
}

void Windows::AddItem(const CountedString& text) {
  // Fails when no list is being filled or when more items arrive than OpenListWindow announced.
  if (!pending_.active || pending_.added >= pending_.announced) ui_.fatal.FatalError(307);
  if (pending_.filled[pending_.added]) ui_.fatal.FatalError(308);
  pending_.items[pending_.added] = text.substr(0, kMaxTextLength);
  pending_.filled[pending_.added] = true;
  ++pending_.added;
}

int Windows::ItemCount() { return CurrentList().itemCount; }

CountedString Windows::ItemText(int i) {
  ListObject& list = CurrentList();
  if (i < 0 || i >= list.itemCount) return {};
  // Until the list leaves the pending state its texts are read from the pending buffer, so they
  // can be had before PlaceItems has run.
  if (pending_.active && pending_.slot == current_) return pending_.items[i];
  if (i >= static_cast<int>(list.items.size())) return {};
  return list.items[i].text;
}

// Turns '~' into a space and drops bytes below 9, which takes out the colour codes; bytes from 9
// up are kept.
CountedString Windows::ItemPlainText(int i) {
  CountedString plain;
  for (char c : ItemText(i)) {
    if (c == '~') {
      plain.push_back(' ');
    } else if (static_cast<unsigned char>(c) >= 9) {
      plain.push_back(c);
    }
  }
  return plain;
}

// Gives each item its text, group, column and row. The texts come from the pending buffer, so the
// current list must be the one just filled. A group is a page in a paged list and a screen column
// otherwise; groups count from 1.
void Windows::PlaceItems() {
  WindowRecord& w = CurrentWindow();
  ListObject& list = CurrentList();
  const int n = list.itemCount;
  // At least 1, because the page size divides the item index below.
  const int p = std::max<int>(ui_.state.pageSize, 1);
  const int rows = std::max(list.rowsPerColumn, 1);
  const int firstRow = w.compact ? w.y1 + 1 : w.y1 + 2;
  int column = w.x1 + w.itemIndent;
  int lastGroup = 0;
  int rowInGroup = 0;
  list.items.assign(n, ListItem{});
  list.groupCount = 0;
  for (int i = 0; i < n; ++i) {
    int group;
    if (list.paged) {
      // With 10 items to a page, item 23 falls into group 3. The row restarts with each group, so
      // all pages share the same screen rows.
      group = 1 + i / p;
    } else {
      group = 1;
      // With 5 rows, item 12 passes the starts 5 and 10 but not 15 and lands in group 3. Items
      // beyond the last permitted column continue downwards in it.
      for (int c = 2; c <= kMaxPlacedColumns && i >= (c - 1) * rows; ++c) group = c;
      // Only the first item of a new column moves the position on, by the width of the column
      // before it.
      if (i == (group - 1) * rows && group > 1) column += list.columnWidth[group - 1];
    }
    if (group != lastGroup) {
      ++list.groupCount;
      // The limit keeps the write inside the array when there are more groups than it has entries.
      list.groupStart[std::min(group, kMaxGroups)] = i;
      rowInGroup = 0;
      lastGroup = group;
    }
    ListItem& item = list.items[i];
    item.text = pending_.items[i];
    item.group = group;
    item.column = column;
    item.row = firstRow + rowInGroup;
    ++rowInGroup;
  }
  if (!list.paged) list.pageEnd = n;
}

int Windows::RowOf(int i) {
  ListObject& list = CurrentList();
  // Every page of a paged list uses the rows of the first; the view says
  // which item stands on which. A header line keeps the first row.
  if (list.page != 0 && !list.items.empty()) {
    // With viewFirst_ 20 and the first item on row 6, item 22 is drawn on row 8, or on row 9 below
    // a header line.
    return list.items[0].row + (i - viewFirst_) + (ui_.state.headerListMode ? 1 : 0);
  }
  return list.items[i].row;
}

void Windows::DrawItem(int i, bool selected) {
  ListObject& list = CurrentList();
  if (i < 0 || i >= static_cast<int>(list.items.size())) return;
  DrawItemAt(i, RowOf(i), selected);
}

void Windows::DrawItems() {
  ListObject& list = CurrentList();
  if (list.mode == kHiddenList || list.items.empty()) return;
  const bool menu = list.mode == kMenuList;
  // A nonzero page marks a list that shows only the items from viewFirst_ to viewLast_. In header
  // mode item 0 supplies the fixed top line and is written again with every redraw.
  if (list.page != 0) {
    Screen& s = ui_.screen;
    if (ui_.state.headerListMode) {
      s.SetColours(list.itemText, list.background);
      s.WriteAt(list.items[0].column, list.items[0].row, list.items[0].text);
    }
    for (int i = std::max(viewFirst_, 0); i <= viewLast_ && i < list.itemCount; ++i) {
      DrawItem(i, menu && i == list.selected);
    }
    if (menu) currentRow_ = RowOf(list.selected);
    return;
  }
  for (int i = 0; i < list.itemCount; ++i) DrawItem(i, menu && i == list.selected);
}

bool Windows::OnPageShown(int i) {
  ListObject& list = CurrentList();
  if (i < 0 || i >= list.itemCount) return false;
  // A list without pages has all its items on the screen.
  if (list.page == 0) return true;
  return i >= viewFirst_ && i <= viewLast_;
}

bool Windows::ListScrolls() {
  // Slot 5 also scrolls by the number of table rows, whatever the page of its list says.
  if (current_ == 5 && ui_.state.tableRowCount >= kTableRows) return true;
  return CurrentList().page != 0;
}

void Windows::SelectItemAt(int i, int& selected, bool& ok) {
  ListObject& list = CurrentList();
  // A refused selection leaves both the caller's index and the drawn highlight alone.
  if (list.mode != kMenuList || i < 0 || i >= list.itemCount) {
    ok = false;
    return;
  }
  DrawItem(selected, false);
  // With the highlight off the item is drawn plain, but the selection still moves.
  DrawItem(i, !ui_.state.highlightOff);
  selected = i;
  list.selected = i;
  ok = true;
}

void Windows::MarkItem(int i, const CountedString& text) {
  ListObject& list = CurrentList();
  if (i < 0 || i >= static_cast<int>(list.items.size())) return;
  // Items of another page, or not selectable, get no mark.
  if (!(list.mode == kMenuList || list.page != 0) || !OnPageShown(i)) return;
  Screen& s = ui_.screen;
  s.SetColours(s.MonochromeLook() ? list.itemText : list.selectedText, list.background);
  // The mark goes into the cell just left of the item's text.
  s.WriteAt(list.items[i].column - 1, RowOf(i), text);
}

void Windows::RedrawItem(int i) {
  ListObject& list = CurrentList();
  if (list.mode == kMenuList && OnPageShown(i)) DrawItem(i, false);
}

// --- menu moves ---

namespace {
// Size of group g (a column of a list in columns).
int GroupSize(const ListObject& list, int g) {
  // The last group has no following start, so the item count closes it.
  int end = g < list.groupCount ? list.groupStart[g + 1] : list.itemCount;
  return end - list.groupStart[g];
}
}  // namespace

void Windows::MoveHighlight(ListObject& list, int from, int to) {
  // The old item is drawn first: when both are the same, as in a menu with one item, the
  // highlighted drawing is the one that stays.
  DrawItem(from, false);
  DrawItem(to, !ui_.state.highlightOff);
  list.selected = to;
}

void Windows::MenuUp(int& selected) {
  ListObject& list = CurrentList();
  int old = selected;
  // Wraps from the first item to the last. An empty menu would give -1 here, which is why
  // NavigateList turns its keys away beforehand.
  selected = selected == 0 ? list.itemCount - 1 : selected - 1;
  MoveHighlight(list, old, selected);
}

void Windows::MenuDown(int& selected) {
  ListObject& list = CurrentList();
  int old = selected;
  selected = selected >= list.itemCount - 1 ? 0 : selected + 1;
  MoveHighlight(list, old, selected);
}

void Windows::MenuHome(int& selected) {
  ListObject& list = CurrentList();
  const int old = selected;
  selected = 0;
  MoveHighlight(list, old, selected);
}

void Windows::MenuEnd(int& selected) {
  ListObject& list = CurrentList();
  const int old = selected;
  selected = list.itemCount - 1;
  MoveHighlight(list, old, selected);
}

// Moves to the same row of the next column. From the last column, or when the next column is too
// short, it goes to the following row of the first column, or to item 0 if there is none. With 8
// items in columns of 3, 3 and 2, item 1 leads to 4, item 7 to 2, and item 5 to 0.
void Windows::MenuRight(int& selected) {
  ListObject& list = CurrentList();
  if (list.groupCount < 2) {
    ui_.screen.Beep();
    return;
  }
  const int old = selected;
  const int c = list.items[selected].group;
  const int row = selected - list.groupStart[c];
  auto nextRowOfFirst = [&] {
    return row + 1 < GroupSize(list, 1) ? list.groupStart[1] + row + 1 : 0;
  };
  if (c < list.groupCount) {
    selected = row < GroupSize(list, c + 1) ? selected + list.groupStart[c + 1] - list.groupStart[c]
                                            : nextRowOfFirst();
  } else {
    selected = nextRowOfFirst();
  }
  MoveHighlight(list, old, selected);
}

// Moves to the same row of the column before. From the first column it tries the last column one
// row further down, then the column before that, then item 0. With 8 items in columns of 3, 3 and
// 2, item 4 leads to 1, item 0 to 7, and item 1 to 5.
void Windows::MenuLeft(int& selected) {
  ListObject& list = CurrentList();
  if (list.groupCount < 2) {
    ui_.screen.Beep();
    return;
  }
  const int old = selected;
  const int c = list.items[selected].group;
  const int row = selected - list.groupStart[c];
  if (c > 1) {
    selected = selected - (list.groupStart[c] - list.groupStart[c - 1]);
  } else {
    const int last = list.groupCount;
    int target = list.groupStart[last] + row + 1;
    if (target >= list.itemCount) {
      target = list.groupStart[last - 1] + row + 1;
      if (target >= list.itemCount) target = 0;
    }
    selected = target;
  }
  MoveHighlight(list, old, selected);
}

// --- clicks ---

ClickHit Windows::ClickHitTest(std::uint8_t& key) {
  UiState& st = ui_.state;
  Mouse& mouse = ui_.mouse;
  key = kKeySpace;
  st.escape = false;
  ClickHit hit;
  const int col = mouse.Column();
  const int row = mouse.Row();

  bool inside = false;
  const bool haveWindow = SlotOpen(current_) && lists_[current_].has_value();
  const bool scrolls = haveWindow && ListScrolls();
  if (haveWindow) {
    const WindowRecord& w = *windows_[current_];
    const int margin = st.hotkeysSuppressed ? 0 : w.itemIndent;
    // The scroll bar covers columns x2 and x2 + 1, so a scrolling window accepts clicks that far;
    // otherwise its right border is excluded.
    const int right = scrolls ? w.x2 + 1 : w.x2 - 1;
    // The last screen row never counts as inside, which leaves it to the click zones.
    inside = row != kScreenRows && col > w.x1 + margin && col <= right && row > w.y1 && row < w.y2;
  }
  if (!inside) {
    hit.zoneHit = mouse.ClickZoneHit(key);
    lastClick_ = hit;
    return hit;
  }
  hit.inside = true;
  // With hotkeys suppressed only the fact that the click was inside is reported; no item is looked
  // up.
  if (st.hotkeysSuppressed) {
    lastClick_ = hit;
    return hit;
  }
  const WindowRecord& w = *windows_[current_];
  ListObject& list = *lists_[current_];
  const bool tableWindow = current_ == 5;
  if (scrolls) {
    if (col == w.x2 || col == w.x2 + 1) {
      hit.onBar = true;
      // The two ends of the bar act as the Up and Down keys; a row between them yields a position
      // instead.
      if (row == w.y1 + 1) {
        key = kScanUp;
      } else if (row == w.y2 - 1) {
        key = kScanDown;
      } else {
        hit.position = BarPosition(row);
        if (tableWindow) key = 'G';
      }
    } else if (tableWindow) {
      int line = row - 5;
      if (line >= 0 && line < kTableRows) {
        hit.chose = true;
        hit.item = line;
        key = kKeyEnter;
      }
    } else if (list.mode == kMenuList) {
      // The view starts two rows below the frame: with y1 4 and viewFirst_ 20, a click on row 8
      // means item 22.
      int i = viewFirst_ + (row - w.y1 - 2);
      if (row >= w.y1 + 2 && i <= viewLast_ && i < list.itemCount) {
        hit.chose = true;
        hit.item = i;
        key = kKeyEnter;
      }
    }
  } else {
    int group = 0;
    for (int g = 1; g <= list.groupCount; ++g) {
      int first = list.groupStart[g];
      // Column positions grow with the group, so the last match is the nearest column at or left
      // of the click; a click in the gap behind a text still belongs to that text's column.
      if (first < static_cast<int>(list.items.size()) && list.items[first].column <= col) group = g;
    }
    if (group > 0) {
      int end = group < list.groupCount ? list.groupStart[group + 1] : list.itemCount;
      for (int i = list.groupStart[group]; i < end; ++i) {
        // If no item stands on the clicked row, nothing is chosen and the key stays Space.
        if (list.items[i].row == row) {
          hit.chose = true;
          hit.item = i;
          key = kKeyEnter;
          break;
        }
      }
    }
  }
  lastClick_ = hit;
  return hit;
}

// --- navigation ---

bool Windows::NavigateList(int& selected, std::uint8_t& key, bool& ok) {
  UiState& st = ui_.state;
  ok = true;
  Key read = ui_.keyboard.ReadCommandKey();
  key = read.code;
  bool result = read.extended;
  ListObject& list = CurrentList();
  const bool emptyMenu = list.mode == kMenuList && list.itemCount == 0;

  if (st.mouseClicked) {
    ClickHit hit = ClickHitTest(key);
    // Returned before any selection changes, so the scrolling step is left to the caller.
    if (key == kScanUp || key == kScanDown) return true;
    if (!hit.zoneHit && !st.escape && ok) {
      if (hit.chose) {
        selected = hit.item;
        // In a scrolling text list only the caller's index follows the click; the list's own
        // selection stays.
        if (list.page == 0 || list.mode == kMenuList) list.selected = hit.item;
        result = true;
      } else if (hit.onBar && list.mode == kMenuList && list.page != 0) {
        // A click on the track of a scrolling menu brings that part of the
        // list into view.
        MouseScrollTo(hit.position);
        selected = list.selected;
      } else {
        SelectItemAt(hit.item, selected, ok);
      }
    }
  }
  // Tests the key as it was read, not the code a click may have put into key, since scan codes and
  // letters share values.
  if (read.extended) {
    if (!st.returnToMain) {
      const bool nav = key == kScanPgDn || key == kScanPgUp || key == kScanHome ||
                       key == kScanEnd || key == kScanUp || key == kScanDown || key == kScanLeft ||
                       key == kScanRight;
      // In these modes the movement keys are handed on without moving anything here, and Left and
      // Right are refused.
      if (st.listLoopActive || st.headerListMode) {
        bool passed = key == kScanPgDn || key == kScanPgUp || key == kScanHome || key == kScanEnd ||
                      key == kScanUp || key == kScanDown;
        if (!passed) ok = false;
      } else if (!nav) {
        ok = false;
        ui_.screen.Beep();
      } else if (emptyMenu) {
        // An empty menu has no item to move to.
        ok = false;
        ui_.screen.Beep();
      } else if (ListScrolls()) {
        ScrollMenuKey(key, selected);
      } else {
        switch (key) {
          // A list that does not scroll has no pages, so these keys only beep; ok stays true.
          case kScanPgUp:
          case kScanPgDn:
            ui_.screen.Beep();
            break;
          case kScanHome:
          case kScanEnd:
            if (list.mode == kMenuList) {
              key == kScanHome ? MenuHome(selected) : MenuEnd(selected);
            } else {
              ui_.screen.Beep();
            }
            break;
          default:
            if (list.mode == kMenuList) {
              if (key == kScanUp) MenuUp(selected);
              if (key == kScanDown) MenuDown(selected);
              if (key == kScanLeft) MenuLeft(selected);
              if (key == kScanRight) MenuRight(selected);
            }
            break;
        }
      }
    }
  } else if (!st.escape && key != kKeyEnter) {
    // A command letter for the caller, typed or from a zone of row 25.
    ok = false;
  } else if (key == kKeyEnter && emptyMenu) {
    // Enter on an empty menu must not choose item 0.
    ok = false;
    ui_.screen.Beep();
  }
  // Here M and P count as a result even though the branch for command letters has cleared ok.
  if (st.mpReturn && !read.extended && (key == 'M' || key == 'P')) result = true;
  return result;
}

}  // namespace orvelt
