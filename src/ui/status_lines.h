// Row 1 (title) and row 25 (key help), the work area between them, and the
// "Working" indicator.
#pragma once

#include "core/counted_string.h"

namespace orvelt {

class Ui;

class StatusLines {
 public:
  explicit StatusLines(Ui& ui) : ui_(ui) {}
  StatusLines(const StatusLines&) = delete;
  StatusLines& operator=(const StatusLines&) = delete;

  void ClearStatusLine(int row);
  void DrawDesktop();
  // keysText -1: row 25 is not cleared, only the right-hand text written.
  void ShowHelpLine(int keysText, int rightText);
  void DrawHelpKeys(const CountedString& text);
  void DrawHelpRight(const CountedString& text);
  void ShowWorking();
  void HideWorking();

  int titleTextNumber = 0;

 private:
  Ui& ui_;
};

}  // namespace orvelt
