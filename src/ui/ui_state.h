// Flags and settings that the screens set and that several interface
// modules read. One instance lives in Ui; nothing here is global.
#pragma once

#include <cstdint>
#include <functional>

#include "core/counted_string.h"

namespace orvelt {

struct UiState {
  // Keyboard flags; escape, return-to-main and the print requests describe
  // the last read only.
  bool escape = false;
  bool returnToMain = false;
  bool mouseClicked = false;
  bool hotkeysSuppressed = false;
  bool printKeyEnabled = false;
  bool listPrintRequest = false;
  bool pagePrintRequest = false;
  bool listLoopActive = false;
  bool headerListMode = false;

  // Layout of the help text on row 25 that clicks are matched against;
  // 0 means row 25 is not clickable.
  std::uint8_t clickZoneMap = 0;

  // Windows and lists.
  std::uint8_t pageSize = 17;
  bool transparentShadow = false;
  bool noShadow = false;
  bool mpReturn = true;       // M and P end NavigateList with result true
  bool highlightOff = false;  // draw a menu without its highlight
  // The result grid in slot 5 counts as scrolling when its row count
  // reaches kTableRows; the grid screen keeps it up to date.
  std::uint16_t tableRowCount = 0;

  // Field entry.
  std::uint8_t fieldLength = 20;
  bool digitsOnly = false;
  bool lettersOnly = false;
};

inline constexpr int kTableRows = 16;

// Printing belongs to the screens; the interface only calls these when the
// P key asks for it. Empty hooks do nothing.
struct UiHooks {
  std::function<void()> printScreen;
  std::function<void(int count, const CountedString& title)> printList;
};

}  // namespace orvelt
