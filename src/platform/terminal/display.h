// Shows the PC's 80 x 25 text screen (or its mode-6 picture) in the
// terminal through curses, centred in a larger terminal.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc_machine.h"

namespace orvelt {

class TerminalDisplay {
 public:
  TerminalDisplay() = default;
  ~TerminalDisplay();
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  // False (with the reason) when the terminal cannot be used.
  bool Open(std::string& error);
  // Gives the terminal back as it was found; safe to call twice.
  void Close();
  bool IsOpen() const { return open_; }
  // Fewer than 8 colours: a monochrome display.
  bool Monochrome() const { return monochrome_; }

  // Brings the terminal up to date with the machine's screen and cursor.
  void Draw(const PcMachine& machine);
  void Resized();
  // Smaller than 80 x 25: only the notice shows.
  bool TooSmall() const { return tooSmall_; }
  void Suspend();
  void Resume();

  // Where screen column 1, row 1 lies in the terminal (0-based).
  int OriginX() const { return originX_; }
  int OriginY() const { return originY_; }

  // Bytes that give an xterm-like terminal back, for the crash path.
  static std::string RestoreBytes();

 private:
  void DrawText(const PcMachine& machine);
  void DrawPicture(const PcMachine& machine);
  int PairFor(std::uint8_t attr, unsigned& extra);
  void MouseReporting(bool on);

  void* screen_ = nullptr;  // the curses SCREEN
  bool open_ = false;
  bool monochrome_ = false;
  bool manyPairs_ = false;
  bool bright16_ = false;
  int originX_ = 0;
  int originY_ = 0;
  bool tooSmall_ = false;
  int cursorState_ = -1;
};

}  // namespace orvelt
