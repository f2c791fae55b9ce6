/*
 * Searches part numbers for a typed piece of text, either in the table's own column 3 or in its
 * cross-reference entries, and shows the matches in the grid. Both entry loops open a search
 * window, save the screen, and then repeat edit, search and result until the user cancels. Two
 * flags on the PartNumberSearch object link the passes: a message clears restoreAfterSearch so
 * that it stays visible, and sets messageShown so that the next key begins a new entry.
 */
#include "screens/searches.h"

#include "screens/part_number_search.h"
#include "screens/result_grid.h"
#include "tables/cell_format.h"
#include "tables/current_table.h"
#include "tables/device_page.h"
#include "tables/result_list.h"
#include "ui/text_helpers.h"
#include "ui/ui.h"

namespace orvelt {

namespace {
constexpr int kPartialTitleText = 182;
constexpr int kIndustryTitleText = 183;
constexpr int kPartialPromptText = 188;
constexpr int kIndustryPromptText = 189;
constexpr int kPartialHelpText = 104;
constexpr int kIndustryHelpText = 112;
constexpr int kPartialEntryRow = 9;
constexpr int kIndustryEntryRow = 10;
constexpr int kFirstClearedRow = 14;
constexpr int kNotFoundText = 213;
constexpr int kTooManyFirstText = 210;
constexpr int kTooManySecondText = 211;
constexpr int kNoCrossRefFirstText = 196;
constexpr int kNoCrossRefSecondText = 197;
constexpr int kAnyKeyText = 192;
constexpr int kOfferedPromptColumn = 13;
constexpr int kOfferedPromptRow = 17;
constexpr int kOfferedFieldColumn = 36;
}  // namespace

// Pads on alternate sides, starting at the end for an even length and at the front for an odd one.
// For a width of 5, "AB" becomes "AB ", " AB " and then " AB  ". A line already wide enough is
// returned unchanged.
CountedString CentreInNoCrossRefWidth(const CountedString& line) {
  CountedString s = line;
  bool atEnd = s.size() % 2 == 0;
  while (s.size() < static_cast<std::size_t>(kNoCrossRefWidth)) {
    if (atEnd)
      s.push_back(' ');
    else
      s.insert(s.begin(), ' ');
    atEnd = !atEnd;
  }
  return s;
}

Searches::Searches(Ui& ui, CurrentTable& table, CellFormat& cells, ResultList& results,
                   PartNumberSearch& search, ResultGrid& grid, MatchList& matches)
    : ui_(ui),
      table_(table),
      cells_(cells),
      results_(results),
      search_(search),
      grid_(grid),
      matches_(matches) {}

int Searches::RightEdge() { return ui_.windows.Window(kSearchSlot).x2; }

// Mode 3 opens the partial search and any other value the industry number search. The screen is
// saved after the window is shown with its blank field, so restoring it removes typed text and
// messages.
void Searches::OpenSearchWindow(int mode) {
  const bool partial = mode == 3;
  ui_.windows.CloseWindowSlot(kSearchSlot);
  ui_.screen.SelectColourKind(2);
  ui_.windows.OpenListWindow(kSearchSlot, 1, 1, 0, false);
  ui_.windows.AddItem(Join(ui_.texts.GetText(3, partial ? kPartialPromptText : kIndustryPromptText),
                           CountedString(22, ' ')));
  ui_.windows.SetTitle(kSearchSlot,
                       ui_.texts.GetText(3, partial ? kPartialTitleText : kIndustryTitleText));
  ui_.windows.PlaceWindow(kSearchSlot, 4, partial ? 7 : 8);
  ui_.windows.ShowWindow(kSearchSlot, false);
  ui_.screen.SaveScratchScreen();
  search_.restoreAfterSearch = true;
  ui_.status.ShowHelpLine(partial ? kPartialHelpText : kIndustryHelpText, 0);
  if (partial)
    ui_.screen.MoveCursor(RightEdge() - 23, kPartialEntryRow);
  else
    ui_.screen.MoveCursor(RightEdge() - 22, kIndustryEntryRow);
  ui_.screen.ShowCursor();
}

void Searches::RunPartialSearch() {
  OpenSearchWindow(3);
  while (ui_.keyboard.NotCancelled()) {
    search_.restoreAfterSearch = true;
    // Rebuilt on each pass, because showing a grid refills the column order list.
    table_.BuildColumnLists();
    search_.EntryColours();
    PartialSearch({}, false);
    if (ui_.keyboard.NotCancelled()) {
      // PartialSearch edits at the cursor's position, so the cursor must be back on the field
      // before the next pass.
      ui_.screen.MoveCursor(RightEdge() - 23, kPartialEntryRow);
      if (search_.restoreAfterSearch) ui_.screen.RestoreScratchScreen();
    }
  }
  // Left set, this flag would make the next search take its first key for a message that is gone.
  search_.messageShown = false;
  search_.rowsUnderMessage.clear();
  ui_.windows.CloseWindowSlot(kSearchSlot);
}

// When offered is true there is no search window: the prompt goes on row 17, text not found in the
// part numbers is looked up in the cross-references, and the escape flag is left to the caller.
void Searches::PartialSearch(const CountedString& initialText, bool offered) {
  Screen& s = ui_.screen;
  table_.SelectTable(table_.Table());
  CountedString initial = initialText;
  if (offered) {
    ui_.status.ShowHelpLine(kPartialHelpText, 0);
    s.SetSchemeColours(14, 1, 0, 7, 15, 0, 15, 0);
    s.WriteAt(kOfferedPromptColumn, kOfferedPromptRow, ui_.texts.GetText(3, kPartialPromptText));
    s.MoveCursor(kOfferedFieldColumn, kOfferedPromptRow);
    s.ShowCursor();
  }
  if (!offered && search_.messageShown) {
    initial = search_.TakeFirstKey(RightEdge() - 23, kPartialEntryRow, kFirstClearedRow);
  }
  CountedString text;
  if (ui_.keyboard.NotCancelled()) {
    if (!offered) search_.EntryColours();
    text = ui_.field.EditField(initial, s.CursorColumn(), s.CursorRow());
  }
  if (!ui_.keyboard.NotCancelled()) return;
  FindInPartNumbers(text);
  if (results_.RowsCount() != 0) {
    grid_.ShowResultGrid();
  } else if (!offered || text.empty()) {
    ShowNotFound(text, kNotFoundPartRow, true);
  } else {
    SearchCrossReferences(text, false);
  }
  // Leaving the grid with Escape should lead back to the entry field, so only a return to the main
  // menu ends the caller's loop.
  if (!offered) ui_.state.escape = ui_.state.returnToMain;
}

// Finds the text anywhere in the number, with case respected: "40" matches both "A4011" and
// "X240". Empty text leaves no rows, because find would otherwise match every number.
void Searches::FindInPartNumbers(const CountedString& text) {
  results_.ClearRows();
  if (text.empty()) return;
  ui_.status.ShowWorking();
  const int rows = table_.RowCount();
  for (int row = 1; row <= rows; ++row) {
    const CountedString number = TrimSpaces(cells_.CellText(row, 3));
    if (number.find(text) != CountedString::npos) {
      // Stops the program with the table's code past 4095 rows.
      results_.IncrementRowsCount();
      results_.SetRowAt(results_.RowsCount(), row);
    }
  }
  ui_.status.HideWorking();
}

// Returns the count and whether it was too high. Exactly 1000 matches are kept; the 1001st empties
// the list, shows the message and returns {1001, true}, so a cut-off list is never presented as
// complete.
std::pair<int, bool> Searches::FindInCrossReferences(const CountedString& text) {
  matches_.Clear();
  if (text.empty()) return {0, false};
  int count = 0;
  const int entries = table_.CrossRefCount();
  for (int i = 1; i <= entries; ++i) {
    if (cells_.CrossRefPartNumber(i).find(text) == CountedString::npos) continue;
    ++count;
    if (count > MatchList::kMaxMatches) {
      matches_.Clear();
      ShowTooManyMatches();
      return {count, true};
    }
    matches_.Append(i);
  }
  return {count, false};
}

void Searches::SearchCrossReferences(const CountedString& text, bool fromMode4) {
  table_.SelectTable(table_.Table());
  table_.BuildColumnLists();
  matches_.Clear();
  // RunCrossReferenceSearch calls this even after the entry was cancelled, so the search has to be
  // stopped here.
  if (!ui_.keyboard.NotCancelled()) return;
  ui_.status.ShowWorking();
  const auto [count, tooMany] = FindInCrossReferences(text);
  ui_.status.HideWorking();
  // Without this return, a count of 1001 would open the grid on an emptied match list.
  if (tooMany) return;
  if (count > 0)
    ShowMatchesAsGrid();
  else
    ShowNotFound(text, kNotFoundIndustryRow, fromMode4);
}

void Searches::ShowMatchesAsGrid() {
  table_.SelectTable(table_.Table());
  // The grid reads this flag for its layout and for the device page's origin. It is cleared after
  // the grid closes, or the next ordinary grid would get the industry number column too.
  cells_.SetCrossRefGrid(true);
  results_.ClearRows();
  // Adds one result line per match, so two entries linked to the same device give two lines and
  // line k stays with entry k.
  for (int k = 1; k <= matches_.Count(); ++k) {
    // An entry that links to no device keeps its line: row 0 reads as no
    // value in every column, and Enter on it beeps.
    const int row = table_.LinkedRow(matches_.Entry(k));
    results_.IncrementRowsCount();
    results_.SetRowAt(results_.RowsCount(), row);
  }
  grid_.ShowResultGrid();
  cells_.SetCrossRefGrid(false);
}

void Searches::ShowNotFound(const CountedString& text, int row, bool restoreFirst) {
  if (restoreFirst && search_.restoreAfterSearch) ui_.screen.RestoreScratchScreen();
  ui_.screen.SelectColourKind(1);
  ui_.windows.OpenListWindow(kMessageSlot, 1, 1, 0, true);
  ui_.windows.AddItem(Join(Join(ui_.texts.GetText(3, kNotFoundText), text), "."));
  ui_.windows.PlaceWindow(kMessageSlot, 20, row);
  ui_.windows.ShowWindow(kMessageSlot, false);
  // The drawing stays on the screen until the next key.
  ui_.windows.CloseWindowSlot(kMessageSlot);
  ui_.windows.SelectWindow(kSearchSlot);
  // Keeps the entry loop from restoring the saved screen over the message at the end of this pass.
  search_.restoreAfterSearch = false;
  search_.messageShown = true;
}

void Searches::ShowTooManyMatches() {
  const int before = ui_.windows.CurrentSlot();
  // Centred, the message lies partly above the rows the next key clears.
  // Rows 1 and 2 (title, working sign) and the help line are not under it.
  search_.rowsUnderMessage.clear();
  // Element r - 3 holds screen row r.
  for (int r = 3; r < kScreenRows; ++r)
    search_.rowsUnderMessage.push_back(ui_.screen.SaveScreenRow(r));
  ui_.screen.SelectColourKind(2);
  ui_.windows.OpenListWindow(kMessageSlot, 2, 1, 0, true);
  ui_.windows.AddItem(ui_.texts.GetText(3, kTooManyFirstText));
  ui_.windows.AddItem(ui_.texts.GetText(3, kTooManySecondText));
  ui_.windows.ShowWindow(kMessageSlot, true);
  ui_.windows.CloseWindowSlot(kMessageSlot);
  ui_.windows.SelectWindow(before);
  search_.restoreAfterSearch = false;
  search_.messageShown = true;
}

void Searches::ShowNoCrossReferences() {
  const int before = ui_.windows.CurrentSlot();
  const CountedString line1 = ui_.texts.GetText(3, kNoCrossRefFirstText);
  CountedString line2 = Join(" ", table_.HeadingText(1, 0));
  line2 = Join(Join(line2, " "), Join(ui_.texts.GetText(3, kNoCrossRefSecondText), " "));
  line2 = CentreInNoCrossRefWidth(line2);
  ui_.screen.SelectColourKind(2);
  ui_.windows.OpenListWindow(kMessageSlot, 2, 1, 0, true);
  ui_.windows.AddItem(line1);
  ui_.windows.AddItem(line2);
  ui_.windows.ShowWindow(kMessageSlot, true);
  ui_.windows.CloseWindowSlot(kMessageSlot);
  ui_.windows.SelectWindow(before);
  ui_.status.ShowHelpLine(0, kAnyKeyText);
  ui_.keyboard.WaitForKey(false);
  // Back to the display mode menu.
  ui_.state.escape = true;
}

void Searches::RunCrossReferenceSearch() {
  if (!IsCrossRefTable(table_.Table())) {
    ShowNoCrossReferences();
    return;
  }
  OpenSearchWindow(4);
  while (ui_.keyboard.NotCancelled()) {
    CountedString text;
    // Set again on each pass, because a message in the previous one has cleared it.
    search_.restoreAfterSearch = true;
    search_.EntryColours();
    if (search_.messageShown) {
      text = search_.TakeFirstKey(RightEdge() - 22, kIndustryEntryRow, kFirstClearedRow);
    }
    if (ui_.keyboard.NotCancelled()) {
      search_.EntryColours();
      text = ui_.field.EditField(text, RightEdge() - 22, kIndustryEntryRow);
    }
    SearchCrossReferences(text, true);
    if (ui_.keyboard.NotCancelled() && search_.restoreAfterSearch)
      ui_.screen.RestoreScratchScreen();
  }
  ui_.windows.CloseWindowSlot(kSearchSlot);
  search_.messageShown = false;
  search_.rowsUnderMessage.clear();
}

}  // namespace orvelt
