/*
 * Narrows a device table step by step: the user takes a criterion from a menu and gives it a
 * value, and the remaining rows go to the result grid. RunSelectionGuide repeats SelectionPass
 * while the table has more than kTableRows rows; a smaller table gets no menu and goes straight to
 * the grid, once. Within a pass ChooseCriterion leaves its choice in the chosen... members, the
 * value methods read them, and SelectionPass hands the finished query to Criteria. Menu positions
 * count from 0, but criterion slots and working-list positions count from 1. Leaving is signalled
 * through the escape and returnToMain flags of the UI state, so these are checked after input.
 */
#include "screens/selection_guide.h"

#include <algorithm>

#include "screens/result_grid.h"
#include "screens/review.h"
#include "tables/cell_format.h"
#include "tables/criteria.h"
#include "tables/current_table.h"
#include "tables/result_list.h"
#include "ui/keys.h"
#include "ui/text_helpers.h"
#include "ui/ui.h"

namespace orvelt {

namespace {
constexpr int kMenuTitleText = 180;
constexpr int kMenuBottomText = 251;
constexpr int kFirstPromptText = 201;
constexpr int kNextPromptText = 202;
constexpr int kUpperLimitText = 199;
constexpr int kLowerLimitText = 200;
constexpr int kValueForText = 191;
constexpr int kMenuKeysText = 109;
constexpr int kMenuKeysTakenText = 110;
constexpr int kGridKeysWithMouse = 111;
constexpr int kGridKeysWithoutMouse = 108;
constexpr int kOneColumnText = 119;
constexpr int kColumnsText = 124;
constexpr int kPagedPickText = 121;
constexpr int kValueKeysText = 103;
constexpr int kListKeysText = 107;
constexpr int kOneColumnMenu = 13;
constexpr int kGuideFieldLength = 10;
constexpr int kDefaultFieldLength = 20;
constexpr int kDefaultPageSize = 17;
const CountedString kStar = "\x02*";
}  // namespace

SelectionGuide::SelectionGuide(Ui& ui, CurrentTable& table, CellFormat& cells, ResultList& results,
                               Criteria& criteria, ResultGrid& grid, Review& review)
    : ui_(ui),
      table_(table),
      cells_(cells),
      results_(results),
      criteria_(criteria),
      grid_(grid),
      review_(review) {
  InitSelectionGuide();
}

void SelectionGuide::InitSelectionGuide() {
  review_.inSelectionGuide = false;
  savedPageSize_ = kDefaultPageSize;
  // Starts with the identity order, so that until the user takes a criterion the menu proposes its
  // items from top to bottom. Row 0 stays unused because tables count from 1.
  for (auto& order : criteriaOrder_) {
    for (int k = 0; k < kGuideCriteria; ++k) order[k] = static_cast<std::uint8_t>(k);
  }
  // -1 stands for no pick yet; 0 could not, being the first item of a list.
  for (auto& picks : savedPicks_) picks.fill(-1);
}

// Arguments out of range give 0, which is also a valid menu position, so the result alone does not
// tell the two apart.
int SelectionGuide::CriteriaOrder(int table, int k) const {
  if (table < 1 || table > kOrderTables || k < 0 || k >= kGuideCriteria) return 0;
  return criteriaOrder_[table][k];
}

// Column set codes 2 to 4 leave out the last criterion, and the cap keeps menu positions inside
// used_. Ten criteria give 9 with code 3; forty give 32 with any code.
int SelectionGuide::OfferedCount() {
  int n = table_.CriteriaCount();
  const int code = ui_.settings.columnSetCode();
  if (code >= 2 && code <= 4 && n > 0) --n;
  return std::min(n, kGuideCriteria);
}

void SelectionGuide::RunSelectionGuide() {
  review_.inSelectionGuide = true;
  table_.SelectTable(table_.Table());
  const int rows = table_.RowCount();
  position_ = 0;
  if (rows > kTableRows) OpenCriteriaMenu(0);
  ui_.state.fieldLength = kGuideFieldLength;
  bool cancelled = false;
  do {
    ui_.state.clickZoneMap = 3;
    cancelled = SelectionPass(rows);
  } while (table_.RowCount() > kTableRows && !cancelled && !ui_.state.returnToMain);
  // AskCriterionValue leaves its input filters set, so they are cleared here, and the field length
  // and page size go back to their defaults.
  ui_.state.lettersOnly = false;
  ui_.state.digitsOnly = false;
  ui_.state.fieldLength = kDefaultFieldLength;
  ui_.state.pageSize = kDefaultPageSize;
  if (rows > kTableRows) ui_.windows.CloseWindowSlot(kCriteriaSlot);
  review_.inSelectionGuide = false;
}

void SelectionGuide::OpenCriteriaMenu(int initialPosition) {
  table_.ClearCriterionTexts();
  int n = table_.CriteriaCount();
  // Up to 13 criteria share one column; more are split in two halves, rounded up, so 27 give 14
  // lines. This uses the full count, before OfferedCount may drop one.
  ui_.state.pageSize =
      static_cast<std::uint8_t>(n <= kOneColumnMenu ? kOneColumnMenu : (n + 1) / 2);
  // Kept so that each pass can put the menu's page size back once the grid has closed.
  savedPageSize_ = ui_.state.pageSize;
  n = OfferedCount();
  ui_.screen.SelectColourKind(2);
  ui_.windows.OpenListWindow(kCriteriaSlot, n, kMenuList, initialPosition, false);
  ui_.windows.SetTitle(kCriteriaSlot, ui_.texts.GetText(3, kMenuTitleText));
  ui_.windows.SetBottomTitle(kCriteriaSlot, ui_.texts.GetText(3, kMenuBottomText));
  std::size_t widest = 0;
  for (int i = 1; i <= n; ++i) {
    widest = std::max<std::size_t>(widest, table_.HeadingLength(1, table_.CriteriaColumn(i)));
  }
  for (int i = 1; i <= n; ++i) {
    ui_.windows.AddItem(PadText(table_.HeadingText(1, table_.CriteriaColumn(i)), widest + 2));
  }
  ui_.windows.PlaceWindow(kCriteriaSlot, 4, 5);
  ui_.windows.ShowWindow(kCriteriaSlot, false);
  ui_.status.ShowHelpLine(kMenuKeysText, n > ui_.state.pageSize ? kColumnsText : kOneColumnText);
}

// Proposes the criterion taken at this step last time; if it is used already or not offered, the
// first unused one, and 0 when none is left. Example: in a fresh table the user takes position 2,
// so the recorded order becomes 2, 1, 2, 3. Step two proposes 1; after that is taken, step three
// finds 2 already used and falls back to 0.
int SelectionGuide::NextOpenCriterion() {
  const int n = OfferedCount();
  const int k = std::clamp(criteriaTaken_, 0, kGuideCriteria - 1);
  const int table = table_.Table();
  const int p = table >= 1 && table <= kOrderTables ? criteriaOrder_[table][k] : k;
  if (p < n && !used_[p]) return p;
  for (int i = 0; i < n; ++i) {
    if (!used_[i]) return i;
  }
  return 0;
}

// Both the proposal and the choice between first and next prompt depend on criteriaTaken_, so
// callers must bring that count up to date before calling this.
void SelectionGuide::MoveToNextOpenCriterion() {
  const int p = NextOpenCriterion();
  bool ok = true;
  ui_.windows.SelectWindow(kCriteriaSlot);
  if (p < ui_.windows.ItemCount()) ui_.windows.SelectItemAt(p, position_, ok);
  position_ = p;
  ui_.screen.SetSchemeColours(12, 1, 15, 0, 12, 0, 12, 1);
  const int text = criteriaTaken_ > 0 ? kNextPromptText : kFirstPromptText;
  ui_.screen.WriteCentred(kPromptRow, 0, Join(ui_.texts.GetText(3, text), ": "));
  ui_.screen.ShowCursor();
}

// Writes a blank as well as a star, so that a criterion dropped after an abandoned entry loses its
// mark.
void SelectionGuide::MarkCriteriaMenu() {
  const int n = ui_.windows.ItemCount();
  for (int i = 0; i < n && i < kGuideCriteria; ++i)
    ui_.windows.MarkItem(i, used_[i] ? kStar : CountedString(" "));
}

// Runs one round from a fresh start to the grid. The result is true only for Escape in the
// criteria menu; a return to the main menu gives false, and the caller's loop ends on returnToMain
// instead.
bool SelectionGuide::SelectionPass(int rows) {
  UiState& st = ui_.state;
  // The screen is saved while this item is highlighted, so the end of the pass has to select the
  // same item again to match the restored picture.
  const int remembered = position_;
  ui_.screen.PushScreen();
  bool cancelled = false;

  table_.SelectTable(table_.Table());
  // Needed in every pass, because ArrangeGridColumns zeroes entries of the working list.
  table_.BuildColumnLists();
  grid_.ClearPages();
  cells_.ResetFootnotes();
  table_.ClearCriterionTexts();
  showNow_ = false;
  bool first = true;
  used_.fill(false);
  columnTaken_.fill(false);
  addedByLast_.fill(false);
  review_.ResetLines();
  criteriaApplied_ = 0;
  criteriaTaken_ = 0;

  bool showGrid = true;
  if (rows > kTableRows) {
    results_.ClearList();
    results_.SetTableRowTotal(rows);
    MoveToNextOpenCriterion();
    const int n = OfferedCount();
    for (;;) {
      if (showNow_) break;
      MarkCriteriaMenu();
      // The help line and click zones change once, as soon as a criterion has been taken. An
      // abandoned first entry brings the count back to 0, so the change then waits for the next
      // one.
      if (criteriaTaken_ > 0 && first) {
        ui_.status.ShowHelpLine(kMenuKeysTakenText,
                                n > st.pageSize ? kColumnsText : kOneColumnText);
        st.clickZoneMap = 4;
        first = false;
      }
      // ChooseCriterion sets this only when an item is taken, so 0 afterwards means that it
      // returned for another reason.
      chosenCriterion_ = 0;
      ChooseCriterion();
      if (st.returnToMain || st.escape) {
        cancelled = st.escape;
        showGrid = false;
        break;
      }
      if (chosenCriterion_ != 0 && !showNow_) {
        bool ok = true;
        ui_.windows.SelectItemAt(chosenCriterion_ - 1, position_, ok);
        CountedString value;
        int picked = -1;
        const int slot = chosenCriterion_;
        const int column = chosenColumn_;
        const int op = chosenOperator_;
        if (op == 7) {
          value = PickCriterionValue(CriterionPrompt(op, column, DefaultText(slot, op)), picked);
        } else {
          AskCriterionValue(value);
        }
        if (st.returnToMain) {
          showGrid = false;
          break;
        }
        if (st.escape) {
          // The entry was abandoned: the criterion is dropped again.
          st.escape = false;
          // ChooseCriterion has already marked, counted and recorded the criterion and added its
          // columns, so all but the record is undone here. The record may stay: with the count
          // lowered it makes MoveToNextOpenCriterion propose the same criterion again, and the
          // next one taken overwrites it.
          used_[slot - 1] = false;
          TakeOutCriterionColumns(column);
          --criteriaTaken_;
          MoveToNextOpenCriterion();
        } else {
          // Enter on an empty field accepts the default. A pick of position 0 is not empty, since
          // it is a text of one zero byte.
          if (value.empty()) value = DefaultText(slot, op);
          table_.SaveCriterionText(slot, value);
          table_.SetCriterionText(slot, value);
          CountedString query = value;
          CountedString reviewValue = value;
          int pickedCode = 0;
          if (op == 7) {
            if (picked < 0 && !value.empty()) picked = static_cast<unsigned char>(value[0]);
            SetSavedPick(slot, picked);
            // List positions count from 0, code numbers from 1. The query carries the marker, the
            // low byte of the number and the code's text; pickedCode passes the number whole.
            // Position 299 gives item 300, whose byte is only 44.
            const int item = picked + 1;
            reviewValue = cells_.CodeText(item, column);
            query = CountedString(1, static_cast<char>(Criteria::kPickMarker));
            query.push_back(static_cast<char>(item & 0xFF));
            query = Join(query, reviewValue);
            pickedCode = item;
          }
          // Packs column and operator into one number, the operator above the low five bits:
          // column 12 with operator 7 gives 12 + 224 = 236.
          const int code = column + op * 32;
          MoveToNextOpenCriterion();
          // Unlike criteriaTaken_, which already counts a criterion while its value is being
          // entered, this counts only those that reach SelectRows, the first as 1.
          ++criteriaApplied_;
          criteria_.SelectRows(code, criteriaApplied_, query, pickedCode);
          review_.SetLine(criteriaTaken_, Join(Join(cells_.FieldLabel(column), reviewValue), " "));
        }
      }
      // With every offered criterion taken there is nothing left to choose, so the next turn of
      // the loop goes on to the grid.
      if (criteriaTaken_ >= n) showNow_ = true;
    }
  }

  if (showGrid) {
    // Without an applied criterion there is no narrowed list to convert, so every row is listed
    // under its own number.
    if (rows <= kTableRows || criteriaApplied_ == 0) {
      // Past 4095 rows this stops with the table's code.
      results_.SetRowsCount(rows);
      for (int i = 1; i <= rows; ++i) results_.SetRowAt(i, i);
    } else {
      results_.ListToRows();
    }
    ArrangeGridColumns();
    ui_.status.DrawDesktop();
    ui_.status.ShowHelpLine(ui_.mouse.Present() ? kGridKeysWithMouse : kGridKeysWithoutMouse, 0);
    grid_.RunGrid(true);
    ui_.windows.CloseWindowSlot(kGridSlot);
  }

  ui_.screen.HideCursor();
  st.pageSize = savedPageSize_;
  ui_.screen.PopScreen();
  if (!st.returnToMain && rows > kTableRows) {
    ui_.windows.SelectWindow(kCriteriaSlot);
    bool ok = true;
    if (remembered < ui_.windows.ItemCount()) ui_.windows.SelectItemAt(remembered, position_, ok);
    position_ = remembered;
  }
  return cancelled;
}

// Loops until an unused item is taken, S asks for the grid, or input is cancelled. Enter on a used
// item is ignored without a beep, and R shows the review and then continues in the menu.
void SelectionGuide::ChooseCriterion() {
  Windows& win = ui_.windows;
  for (;;) {
    win.SelectWindow(kCriteriaSlot);
    std::uint8_t key = 0;
    bool ok = true;
    const bool result = win.NavigateList(position_, key, ok);
    if (!ui_.keyboard.NotCancelled()) return;
    if (ok && key == kKeyEnter) {
      if (position_ < 0 || position_ >= kGuideCriteria || used_[position_]) continue;
      chosenCriterion_ = position_ + 1;
      used_[position_] = true;
      const int table = table_.Table();
      if (table >= 1 && table <= kOrderTables && criteriaTaken_ < kGuideCriteria) {
        // Must come before the count goes up: the first criterion taken belongs at index 0.
        criteriaOrder_[table][criteriaTaken_] = static_cast<std::uint8_t>(position_);
      }
      ++criteriaTaken_;
      chosenColumn_ = table_.CriteriaColumn(chosenCriterion_);
      chosenOperator_ = table_.CriteriaOperator(chosenCriterion_);
      AddCriterionColumns(chosenColumn_);
      return;
    }
    if (!result && !ok) {
      if (key == 'R') {
        review_.ShowReview();
      } else if (key == 'S') {
        showNow_ = true;
        return;
      } else if (key != kKeyEnter) {
        ui_.screen.Beep();
      }
    }
  }
}

// The text saved for this slot comes first. Otherwise an upper limit (operators 0 and 2) falls
// back to 9999 and a lower limit (4 and 6) to 0, so that an empty entry leaves the range wide.
CountedString SelectionGuide::DefaultText(int slot, int op) {
  const CountedString saved = table_.SavedCriterionText(slot);
  if (!saved.empty()) return saved;
  switch (op) {
    case 0:
    case 2:
      return "9999";
    case 4:
    case 6:
      return "0";
    case 1:
      return "N";
    default:
      return "A";
  }
}

// Only the even, numeric operators show the default, in its own colour behind the heading.
// Operator 1 asks with the heading of column 2, whatever column is passed.
CountedString SelectionGuide::CriterionPrompt(int op, int column,
                                              const CountedString& defaultText) {
  const CountedString label = Join("\x02", table_.HeadingText(1, column));
  CountedString prompt;
  if (op == 0 || op == 2 || op == 4 || op == 6) {
    prompt = Join(ui_.texts.GetText(3, op <= 2 ? kUpperLimitText : kLowerLimitText), " ");
    prompt = Join(Join(Join(prompt, label), ": \x05"), defaultText);
  } else if (op == 1) {
    prompt = table_.HeadingText(1, 2);
  } else {
    prompt = Join(ui_.texts.GetText(3, kValueForText), label);
  }
  return prompt;
}

bool SelectionGuide::AskCriterionValue(CountedString& value) {
  UiState& st = ui_.state;
  Screen& s = ui_.screen;
  const int op = chosenOperator_;
  const CountedString defaultText = DefaultText(chosenCriterion_, op);
  // Operators 3, 5 and 7 accept letters, the even ones digits; operator 1 sets neither filter.
  st.lettersOnly = op == 3 || op == 5 || op == 7;
  st.digitsOnly = op % 2 == 0;
  const CountedString prompt = CriterionPrompt(op, chosenColumn_, defaultText);
  const std::uint8_t savedMap = st.clickZoneMap;
  st.clickZoneMap = 6;
  // The help line below overwrites this row, so it is saved first and put back after the entry.
  const CountedString savedRow = s.SaveScreenRow(kScreenRows);
  ui_.status.ShowHelpLine(kValueKeysText, 0);
  s.SetSchemeColours(12, 1, 15, 0, 12, 0, 12, 1);
  // The field lies on the default where the prompt shows one; after the
  // letters-only prompts it starts right after them.
  const int extra = (op == 3 || op == 5) ? 0 : -static_cast<int>(defaultText.size());
  s.WriteCentred(kPromptRow, extra, prompt);
  // The field starts empty, and the default is not filled in here: SelectionPass does that when
  // the text comes back empty.
  value = ui_.field.EditField({}, s.CursorColumn(), s.CursorRow());
  s.RestoreScreenRow(savedRow);
  st.clickZoneMap = savedMap;
  return ui_.keyboard.NotCancelled();
}

int SelectionGuide::SavedPick(int slot) const {
  const int table = table_.Table();
  if (table < 1 || table > kOrderTables || slot < 1 || slot > kGuideCriteria) return -1;
  return savedPicks_[table][slot - 1];
}

void SelectionGuide::SetSavedPick(int slot, int position) {
  const int table = table_.Table();
  if (table < 1 || table > kOrderTables || slot < 1 || slot > kGuideCriteria) return;
  savedPicks_[table][slot - 1] = position;
}

CountedString SelectionGuide::PickCriterionValue(const CountedString& prompt, int& pickedPosition) {
  UiState& st = ui_.state;
  Screen& s = ui_.screen;
  Windows& win = ui_.windows;
  const int column = chosenColumn_;
  st.clickZoneMap = 2;
  s.PushScreen();
  const int count = std::max(0, static_cast<int>(table_.ColumnCodeCount(column)));
  const CountedString saved = table_.SavedCriterionText(chosenCriterion_);
  int previous = 0;
  const bool hadPrevious = !saved.empty();
  if (hadPrevious) {
    // The saved text holds just the low byte of a position, so the whole number is preferred:
    // position 260 would come back as 4. The byte serves only when no whole position was kept.
    const int whole = SavedPick(chosenCriterion_);
    previous = whole >= 0 ? whole : static_cast<unsigned char>(saved[0]);
  }
  // The saved position may lie beyond the present list; the first item is then selected.
  if (previous >= count) previous = 0;

  s.SelectColourKind(1);
  win.OpenListWindow(kPickSlot, count, kMenuList, previous, false);
  win.SetTitle(kPickSlot, table_.HeadingText(1, column));
  const std::size_t width = table_.IsNumberColumn(column) ? 5 : table_.ColumnWidth(column);
  for (int j = 1; j <= count; ++j) win.AddItem(PadText(cells_.CodeText(j, column), width));
  win.LayoutWindow();
  int right = kOneColumnText;
  if (win.CurrentList().paged)
    right = kPagedPickText;
  else if (count > st.pageSize)
    right = kColumnsText;
  ui_.status.ShowHelpLine(kListKeysText, right);
  st.transparentShadow = win.Window(kPickSlot).y2 < 22;
  win.ShowWindow(kPickSlot, false);
  if (hadPrevious) win.MarkItem(previous, kStar);
  s.SetSchemeColours(12, 1, 15, 0, 12, 0, 12, 1);
  s.WriteCentred(kPromptRow, 0, prompt);
  s.HideCursor();

  int selected = previous;
  pickedPosition = -1;
  while (ui_.keyboard.NotCancelled()) {
    std::uint8_t key = 0;
    bool ok = true;
    const bool result = win.NavigateList(selected, key, ok);
    // Checked again before the key is looked at, so that a cancelled list cannot pass for a pick.
    if (!ui_.keyboard.NotCancelled()) break;
    if (ok && key == kKeyEnter) {
      pickedPosition = selected;
      break;
    }
    if (result) {
      // Moving through a list that scrolls can redraw its lines, so the star of the previous pick
      // is set again.
      if (hadPrevious && win.ListScrolls()) win.MarkColumn(previous, win.Window(kPickSlot).y1);
    } else if (key != kKeyEnter) {
      s.Beep();
    }
  }
  win.CloseWindow(kPickSlot, kCriteriaSlot);
  st.transparentShadow = true;
  if (pickedPosition < 0) return {};
  return CountedString(1, static_cast<char>(pickedPosition & 0xFF));
}

// Finds the tied group around a column. A hidden entry is tied to the one after it, so a group is
// a run of hidden entries plus the first visible one behind them. With 3 and 4 hidden and 5
// visible, a column at 4 gives start 3 and end 5. A column not in the list is treated as the last
// entry, and an empty list gives 0 for both.
int SelectionGuide::GroupStart(int column, int& end) {
  const int count = table_.WorkingListCount();
  if (count == 0) {
    end = 0;
    return 0;
  }
  int pos = count;
  for (int i = 1; i <= count; ++i) {
    if (table_.WorkingListColumn(i) == column) {
      pos = i;
      break;
    }
  }
  // Back to the first column of a tied group.
  while (pos > 1 && table_.WorkingListHidden(pos - 1)) --pos;
  end = pos;
  while (end < count && table_.WorkingListHidden(end)) ++end;
  return pos;
}

// Appends the column's whole group to the order list, so that the columns of taken criteria come
// first in the grid. Entries already taken are skipped, and addedByLast_ records just the new ones
// for TakeOutCriterionColumns.
void SelectionGuide::AddCriterionColumns(int column) {
  addedByLast_.fill(false);
  int end = 0;
  const int start = GroupStart(column, end);
  if (start == 0) return;  // an empty working list adds nothing
  for (int i = start; i <= end && i <= kGuideCriteria; ++i) {
    if (!columnTaken_[i]) {
      table_.CopyDisplayEntry(i, table_.OrderCount() + 1);
      table_.IncrementOrderCount();
      addedByLast_[i] = true;
    }
    columnTaken_[i] = true;
  }
}

// Works only for the criterion added last: lowering the count drops entries from the end of the
// order list, so no other group may have been appended since.
void SelectionGuide::TakeOutCriterionColumns(int column) {
  int end = 0;
  const int start = GroupStart(column, end);
  if (start == 0) return;
  // Only the entries this criterion appended, which are the last ones of the
  // order list: a group an earlier criterion added stays where it is.
  for (int i = start; i <= end && i <= kGuideCriteria; ++i) {
    if (columnTaken_[i] && addedByLast_[i]) {
      table_.DecrementOrderCount();
      columnTaken_[i] = false;
    }
    addedByLast_[i] = false;
  }
}

// Puts the remaining columns behind those of the taken criteria. Working list 1, 2, 5, 7 with 5
// already in the order list becomes 1, 2, 0, 7, and the order list ends as 5, 1, 2, 7.
void SelectionGuide::ArrangeGridColumns() {
  const int working = table_.WorkingListCount();
  const int taken = table_.OrderCount();
  for (int k = 1; k <= taken; ++k) {
    const int column = table_.OrderColumn(k);
    for (int i = 1; i <= working; ++i) {
      if (table_.WorkingListColumn(i) == column) table_.SetWorkingListEntry(i, 0);
    }
  }
  for (int i = 1; i <= working; ++i) {
    if (table_.WorkingListColumn(i) == 0) continue;
    table_.CopyDisplayEntry(i, table_.OrderCount() + 1);
    table_.IncrementOrderCount();
  }
}

}  // namespace orvelt
