// Shows the PC's 80 x 25 text screen (or its mode-6 picture) in the
// terminal through curses, centred in a larger terminal. Curses lives in
// the module orvelt-terminal.so, loaded when the display is opened.
#pragma once

#include <string>
#include <vector>

#include "platform/pc_machine.h"
#include "platform/terminal/terminal_screen.h"

namespace orvelt {

// Where the terminal module is looked for, in order: beside the program
// (a build tree), then in the installed private library directory.
std::vector<std::string> TerminalModulePlaces(const std::string& programPath);
// The screen of the first of places that exists, or null with the reason:
// the module's name and the system's words.
TerminalScreen* LoadTerminalScreen(const std::vector<std::string>& places, std::string& error);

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
  bool IsOpen() const { return screen_ != nullptr; }
  // Fewer than 8 colours: a monochrome display.
  bool Monochrome() const { return screen_ != nullptr && screen_->Monochrome(); }

  // Brings the terminal up to date with the machine's screen and cursor.
  void Draw(const PcMachine& machine);
  void Resized();
  // Smaller than 80 x 25: only the notice shows.
  bool TooSmall() const { return screen_ != nullptr && screen_->TooSmall(); }
  void Suspend();
  void Resume();

  // Where screen column 1, row 1 lies in the terminal (0-based).
  int OriginX() const { return screen_ != nullptr ? screen_->OriginX() : 0; }
  int OriginY() const { return screen_ != nullptr ? screen_->OriginY() : 0; }

  // Bytes that give an xterm-like terminal back, for the crash path.
  static std::string RestoreBytes();

 private:
  TerminalScreen* screen_ = nullptr;
  TerminalFrame frame_{};
};

}  // namespace orvelt
