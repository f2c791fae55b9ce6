/*
 * Edits one line of text in place on the screen. EditField shows the initial text, then reads keys
 * through the keyboard in a loop and hands each typed character to the append method that the
 * digitsOnly or lettersOnly flag selects. Text and screen change together at the cursor, so the
 * cursor must stand just after the text whenever a character is appended or deleted.
 */
#include "ui/field_entry.h"

#include "ui/keys.h"
#include "ui/ui.h"

namespace orvelt {

void FieldEntry::AppendChar(CountedString& text, std::uint8_t character) {
  Screen& s = ui_.screen;
  // Control bytes would act as colour codes or marks once shown; 255 is
  // the pick marker of criterion texts.
  if (character < 32 || character == 127 || character == 255 ||
      static_cast<int>(text.size()) + 1 > ui_.state.fieldLength) {
    s.Beep();
    return;
  }
  // With a fieldLength of 8 the eighth character still gets here, as 7 + 1 is not above 8; a ninth
  // beeps.
  text.push_back(static_cast<char>(character));
  const int column = s.CursorColumn();
  const int row = s.CursorRow();
  s.WriteAt(column, row, CountedString(1, static_cast<char>(character)));
  s.MoveCursor(column + 1, row);
}

void FieldEntry::AppendLetter(CountedString& text, std::uint8_t character) {
  if (character >= 'A' && character <= 'Z') AppendChar(text, character);
}

void FieldEntry::AppendNumberChar(CountedString& text, std::uint8_t character) {
  if (character == '-' || character == '.' || (character >= '0' && character <= '9')) {
    AppendChar(text, character);
  } else {
    ui_.screen.Beep();
  }
}

void FieldEntry::DeleteLastChar(CountedString& text) {
  if (text.empty()) return;
  Screen& s = ui_.screen;
  text.pop_back();
  const int column = s.CursorColumn() - 1;
  const int row = s.CursorRow();
  s.MoveCursor(column, row);
  s.WriteAt(column, row, " ");
  s.MoveCursor(column, row);
}

void FieldEntry::ClearField(int column, int row, int count) {
  Screen& s = ui_.screen;
  if (count > 0) s.WriteAt(column, row, CountedString(static_cast<std::size_t>(count), ' '));
  s.MoveCursor(column, row);
}

CountedString FieldEntry::EditField(const CountedString& initialText, int column, int row) {
  UiState& st = ui_.state;
  Screen& s = ui_.screen;
  const std::uint8_t savedMap = st.clickZoneMap;
  const int savedDepth = s.Depth();
  st.mpReturn = false;
  // With the print key off, HandleHotkey leaves P alone, so it can be typed as a letter.
  st.printKeyEnabled = false;
  bool blanked = false;
  const int length = st.fieldLength;

  // A text longer than the field would leave a negative count to blank.
  CountedString text = initialText.substr(0, static_cast<std::size_t>(length));
  s.MoveCursor(column, row);
  if (!text.empty()) {
    s.WriteAt(column, row, text);
    // ClearField also leaves the cursor right behind the text, where typing goes on.
    ClearField(column + static_cast<int>(text.size()), row, length - static_cast<int>(text.size()));
    blanked = true;
  }
  s.ShowCursor();

  std::uint8_t key = 0;
  do {
    Key read = ui_.keyboard.ReadCommandKey();
    key = read.code;
    if (st.mouseClicked && !ui_.mouse.ClickZoneHit(key)) {
      s.Beep();
      continue;
    }
    if (read.extended) {
      s.Beep();
      continue;
    }
    if (key == 'M') {
      // HandleHotkey may already have set depth 1 and the return flag for M; both are undone
      // because M is text here.
      s.SetDepth(savedDepth);
      st.returnToMain = false;
    }
    if (!blanked && key != kKeyEnter) {
      // A field that starts empty is blanked at the first key other than Enter, so Enter alone
      // leaves the screen as it was.
      ClearField(column, row, length);
      blanked = true;
    }
    if (st.escape) {
      // Escape ends the loop by posing as Enter, with the text emptied.
      key = kKeyEnter;
      text.clear();
    } else if (key == kKeyBackspace) {
      if (text.empty()) {
        s.Beep();
      } else {
        DeleteLastChar(text);
      }
    } else if (key != kKeyEnter) {
      if (st.digitsOnly) {
        AppendNumberChar(text, key);
      } else if (st.lettersOnly) {
        AppendLetter(text, key);
      } else {
        AppendChar(text, key);
      }
    }
  } while (key != kKeyEnter);

  s.HideCursor();
  st.printKeyEnabled = true;
  st.mpReturn = true;
  st.clickZoneMap = savedMap;
  return text;
}

}  // namespace orvelt
