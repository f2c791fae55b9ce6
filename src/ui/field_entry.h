// One-line field entry: typing at the end, Backspace, Enter, Escape.
// Length and filters are UiState::fieldLength, digitsOnly, lettersOnly.
#pragma once

#include <cstdint>

#include "core/counted_string.h"

namespace orvelt {

class Ui;

class FieldEntry {
 public:
  explicit FieldEntry(Ui& ui) : ui_(ui) {}
  FieldEntry(const FieldEntry&) = delete;
  FieldEntry& operator=(const FieldEntry&) = delete;

  // Empty after Escape or a right click, else the text at Enter.
  CountedString EditField(const CountedString& initialText, int column, int row);
  void AppendChar(CountedString& text, std::uint8_t character);
  void AppendLetter(CountedString& text, std::uint8_t character);
  void AppendNumberChar(CountedString& text, std::uint8_t character);
  void DeleteLastChar(CountedString& text);
  void ClearField(int column, int row, int count);

 private:
  Ui& ui_;
};

}  // namespace orvelt
