// The curses side of the terminal display, built as a module of its own
// (orvelt-terminal.so) that the program loads only when it opens a real
// terminal: the headless program and the commands never load curses.
// Only plain types cross between the two, so that neither depends on the
// other's C++ runtime.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace orvelt {

// Escape sequences both sides send: the module while it runs, the program
// from its crash path.
inline constexpr char kMouseReportingOn[] = "\033[?1000h\033[?1006h";
inline constexpr char kMouseReportingOff[] = "\033[?1006l\033[?1000l";
inline constexpr char kUnderlineCursor[] = "\033[3 q";
inline constexpr char kDefaultCursor[] = "\033[0 q";

// What the terminal shows: a glyph and a PC attribute per cell.
struct TerminalFrame {
  char32_t glyphs[kScreenRows][kScreenColumns];
  std::uint8_t attrs[kScreenRows][kScreenColumns];
  bool cursorVisible;
  int cursorColumn;  // from 1
  int cursorRow;     // from 1
};

class TerminalScreen {
 public:
  // False with the reason written into error (NUL-terminated).
  virtual bool Open(char* error, std::size_t errorSize) = 0;
  virtual void Close() = 0;
  virtual bool Monochrome() const = 0;
  virtual void Draw(const TerminalFrame& frame) = 0;
  virtual void Resized() = 0;
  virtual bool TooSmall() const = 0;
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
  virtual int OriginX() const = 0;
  virtual int OriginY() const = 0;

 protected:
  // The module owns its one screen; the program never deletes it.
  ~TerminalScreen() = default;
};

// Raised whenever TerminalScreen or TerminalFrame change, so that a module
// of another build is refused instead of called wrongly.
inline constexpr int kTerminalScreenVersion = 1;
inline constexpr char kTerminalModuleName[] = "orvelt-terminal.so";
inline constexpr char kTerminalScreenFactory[] = "OrveltTerminalScreen";

}  // namespace orvelt

// The module's one entry: its screen, or null for another version.
extern "C" orvelt::TerminalScreen* OrveltTerminalScreen(int version);
