/*
 * Asks for part numbers in a loop until the user cancels, and shows what each one leads to.
 * RunPartNumberSearch opens the window once, then edits the field, looks the text up and opens a
 * page or offers the partial search. The lookup may bind a different table, so the page shown
 * depends on the table bound afterwards. The window's screen is saved while still empty and put
 * back between searches, unless restoreAfterSearch was cleared meanwhile. A message left on the
 * screen makes the next round start in TakeFirstKey.
 */
#include "screens/part_number_search.h"

#include "tables/category_screen.h"
#include "tables/current_table.h"
#include "tables/device_page.h"
#include "tables/lookup.h"
#include "ui/keys.h"
#include "ui/ui.h"

namespace orvelt {

namespace {
constexpr int kTitleText = 181;
constexpr int kPromptText = 187;
constexpr int kHelpText = 104;
constexpr int kEntryRow = 8;
constexpr int kFirstClearedRow = 13;
constexpr int kClearedRows = 11;
constexpr int kQuestionSlot = 6;
constexpr int kQuestionRow = 16;
}  // namespace

CountedString DigitsOnly(const CountedString& text) {
  for (char ch : text) {
    if (ch < '0' || ch > '9') return {};
  }
  return text;
}

PartNumberSearch::PartNumberSearch(Ui& ui, CurrentTable& table, PartNumberLookup& lookup,
                                   DevicePage& page, CategoryScreen& category)
    : ui_(ui), table_(table), lookup_(lookup), page_(page), category_(category) {}

// Counted back from the right edge, so the field follows the length of the prompt text. The window
// must be placed before this is asked.
int PartNumberSearch::EntryColumn() { return ui_.windows.Window(kSearchSlot).x2 - 23; }

void PartNumberSearch::EntryColours() { ui_.screen.SetSchemeColours(0, 3, 15, 0, 1, 7, 14, 1); }

void PartNumberSearch::ShowTableName() {
  ui_.windows.ReplaceTitleInPlace(table_.HeadingText(1, 0));
}

void PartNumberSearch::OpenSearchWindow() {
  ui_.windows.CloseWindowSlot(kSearchSlot);
  ui_.screen.SelectColourKind(2);
  ui_.windows.OpenListWindow(kSearchSlot, 1, 1, 0, false);
  ui_.windows.AddItem(Join(ui_.texts.GetText(3, kPromptText), CountedString(22, ' ')));
  ui_.windows.SetTitle(kSearchSlot, ui_.texts.GetText(3, kTitleText));
  ui_.windows.PlaceWindow(kSearchSlot, 4, 6);
  ui_.windows.ShowWindow(kSearchSlot, false);
  // Saved after the window is shown and before anything is typed, so restoring it gives an empty
  // entry field.
  ui_.screen.SaveScratchScreen();
  restoreAfterSearch = true;
}

// Waits for a key while a message is on the screen and returns it as the first character of the
// field, so that typing straight on loses nothing.
CountedString PartNumberSearch::TakeFirstKey(int column, int row, int firstClearedRow) {
  ui_.screen.MoveCursor(column, row);
  ui_.screen.ShowCursor();
  const std::uint8_t key = ui_.keyboard.WaitForKey(true);
  if (key == kKeyEscape) {
    ui_.state.escape = true;
    rowsUnderMessage.clear();
    return {};
  }
  // Put back before the clearing below: saved rows above firstClearedRow keep their old content,
  // while those from row 13 to 23 end up blank in a part number search.
  for (const CountedString& saved : rowsUnderMessage) ui_.screen.RestoreScreenRow(saved);
  rowsUnderMessage.clear();
  // Enter only dismisses the message: it is never part of a part number,
  // and neither is a byte the field itself would refuse.
  CountedString first;
  const bool typable = key >= 32 && key != 127 && key != 255;
  if (ui_.state.mouseClicked)
    first = " ";
  else if (typable)
    first = CountedString(1, static_cast<char>(key));
  for (int r = firstClearedRow; r <= firstClearedRow + kClearedRows - 1; ++r)
    ui_.screen.ClearLine(r);
  messageShown = false;
  ui_.screen.MoveCursor(column, row);
  EntryColours();
  return first;
}

bool PartNumberSearch::OfferPartialSearch(const CountedString& text) {
  ui_.screen.PushScreen();
  ui_.screen.SelectColourKind(4);
  ui_.windows.OpenListWindow(kQuestionSlot, 3, 1, 0, false);
  ui_.windows.AddItem(Join(text, kNotFoundSuffix));
  CountedString question = "\x05";
  question += kPartialQuestion;
  question += "\x02N\x05) ";
  ui_.windows.AddItem(question);
  ui_.windows.AddItem(CountedString(57, ' '));
  ui_.windows.PlaceWindow(kQuestionSlot, 11, 13);
  ui_.windows.ShowWindow(kQuestionSlot, false);
  // The click spot is the "Y/" of the question as laid out.
  const WindowRecord& w = ui_.windows.Window(kQuestionSlot);
  // The Y is at index 37 of the bare question. The control character in front of the displayed
  // text is left out of the count.
  const int yColumn =
      w.x1 + w.itemIndent + static_cast<int>(CountedString(kPartialQuestion).find('Y'));

  ui_.screen.MoveCursor(52, kQuestionRow);
  ui_.screen.ShowCursor();
  std::uint8_t key = ui_.keyboard.WaitForKey(false);
  if (ui_.state.mouseClicked) {
    const bool onY = ui_.mouse.Row() == kQuestionRow &&
                     (ui_.mouse.Column() == yColumn || ui_.mouse.Column() == yColumn + 1);
    // A click anywhere else counts as no, like each key other than Y or y.
    key = onY ? 'Y' : 0;
  }
  ui_.screen.DiscardScreen();
  ui_.windows.CloseWindowSlot(kQuestionSlot);
  ui_.windows.SelectWindow(kSearchSlot);
  return key == 'Y' || key == 'y';
}

void PartNumberSearch::RunPartNumberSearch() {
  const int remembered = table_.Table();
  OpenSearchWindow();
  while (ui_.keyboard.NotCancelled()) {
    // Set again for each round, since it is public and a screen run from here may clear it to keep
    // its own output in view.
    restoreAfterSearch = true;
    int row = 0;
    CountedString text;
    table_.BuildColumnLists();
    ui_.status.ShowHelpLine(kHelpText, 0);
    EntryColours();
    CountedString first;
    if (messageShown) first = TakeFirstKey(EntryColumn(), kEntryRow, kFirstClearedRow);
    if (ui_.keyboard.NotCancelled()) {
      text = ui_.field.EditField(first, EntryColumn(), kEntryRow);
      // Row 0 means no hit. Empty text also gives 0 but skips the question below, so a bare Enter
      // just starts another round.
      row = text.empty() ? 0 : lookup_.FindPartNumber(text);
    }
    // Keeps the typed number for the device page when the hit came through the cross reference;
    // otherwise an older one is wiped.
    page_.origin.lastIndustryNumber = lookup_.MatchedByCrossRef() ? text : CountedString();

    if (ui_.keyboard.NotCancelled()) {
      if (row != 0) {
        if (IsCategoryTable(table_.Table())) {
          category_.RunCategoryScreen();
        } else {
          if (table_.Table() != remembered) ShowTableName();
          page_.ShowDevicePage(row);
        }
      } else if (!text.empty()) {
        // After a yes, "1234" is handed on as the initial text, while "2N2222" is handed on as an
        // empty one.
        if (OfferPartialSearch(text)) {
          if (partialSearch)
            partialSearch(DigitsOnly(text), true);
          else
            ui_.screen.Beep();  // the result grid is not there yet
        }
      }
      ui_.state.escape = ui_.state.returnToMain;
    }
    if (ui_.keyboard.NotCancelled() && restoreAfterSearch) {
      ui_.screen.RestoreScratchScreen();
      // The saved screen dates from before the first lookup, so the name of a newly bound table
      // has to be drawn again.
      if (table_.Table() != remembered) ShowTableName();
    }
  }
  ui_.windows.CloseWindowSlot(kSearchSlot);
  page_.origin.lastIndustryNumber.clear();
  // Escape in TakeFirstKey leaves this set; without the reset the next visit would wait for a key
  // to dismiss a message that is gone.
  messageShown = false;
  rowsUnderMessage.clear();
}

}  // namespace orvelt
