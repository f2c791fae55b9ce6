#include "platform/terminal/display.h"

// Wide-character curses.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <langinfo.h>

#include "platform/cp437.h"

namespace orvelt {

namespace {

// PC colour numbers are not ANSI numbers: PC 1 is blue, ANSI 1 is red.
constexpr short kPcToAnsi[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

constexpr const char kMouseOn[] = "\033[?1000h\033[?1006h";
constexpr const char kMouseOff[] = "\033[?1006l\033[?1000l";
constexpr const char kUnderlineCursor[] = "\033[3 q";
constexpr const char kDefaultCursor[] = "\033[0 q";

void WriteTty(const char* bytes) {
  std::fflush(stdout);
  [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, bytes, std::strlen(bytes));
}

bool Utf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

}  // namespace

TerminalDisplay::~TerminalDisplay() { Close(); }

std::string TerminalDisplay::RestoreBytes() {
  return std::string(kMouseOff) + kDefaultCursor + "\033[0m\033[?25h\033[?1049l";
}

bool TerminalDisplay::Open(std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "the terminal program needs a terminal (use --headless for scripts)";
    return false;
  }
  std::setlocale(LC_ALL, "");
  if (!Utf8Locale()) std::setlocale(LC_ALL, "C.UTF-8");
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    error = "cannot use this terminal (is TERM set?)";
    return false;
  }
  // The screens are drawn by cursor address; without it they would be blank.
  const char* address = tigetstr("cup");
  if (address == nullptr || address == reinterpret_cast<const char*>(-1)) {
    endwin();
    delscreen(static_cast<SCREEN*>(screen_));
    screen_ = nullptr;
    const char* term = std::getenv("TERM");
    error = "this terminal (TERM=" + std::string(term != nullptr ? term : "") +
            ") cannot move the cursor; run the program in one that can, such as xterm, or use --headless";
    return false;
  }
  open_ = true;
  cbreak();  // keeps Ctrl-C and Ctrl-Z as signals
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);  // escape sequences are decoded by KeyDecoder
  if (has_colors()) {
    start_color();
    use_default_colors();
  }
  monochrome_ = !has_colors() || COLORS < 8;
  bright16_ = !monochrome_ && COLORS >= 16;
  manyPairs_ = !monochrome_ && COLOR_PAIRS > 128;
  if (!monochrome_) {
    for (int bg = 0; bg < 8; ++bg) {
      for (int fg = 0; fg < 16; ++fg) {
        if (!manyPairs_ && fg >= 8) continue;
        short pair = static_cast<short>(manyPairs_ ? bg * 16 + fg + 1 : bg * 8 + fg + 1);
        short foreground = kPcToAnsi[fg & 7];
        if (bright16_ && manyPairs_ && fg >= 8) foreground = static_cast<short>(foreground + 8);
        init_pair(pair, foreground, kPcToAnsi[bg]);
      }
    }
  }
  curs_set(0);
  MouseReporting(true);
  Resized();
  return true;
}

void TerminalDisplay::MouseReporting(bool on) { WriteTty(on ? kMouseOn : kMouseOff); }

void TerminalDisplay::Close() {
  if (!open_) return;
  MouseReporting(false);
  WriteTty(kDefaultCursor);
  curs_set(1);
  endwin();
  delscreen(static_cast<SCREEN*>(screen_));
  screen_ = nullptr;
  open_ = false;
}

void TerminalDisplay::Suspend() {
  if (!open_) return;
  MouseReporting(false);
  WriteTty(kDefaultCursor);
  endwin();
}

void TerminalDisplay::Resume() {
  if (!open_) return;
  refresh();
  MouseReporting(true);
  cursorState_ = -1;
  Resized();
}

void TerminalDisplay::Resized() {
  if (!open_) return;
  // ncurses learns the new size at the next read; ask it directly.
  endwin();
  refresh();
  clear();
  tooSmall_ = COLS < kScreenColumns || LINES < kScreenRows;
  originX_ = tooSmall_ ? 0 : (COLS - kScreenColumns) / 2;
  originY_ = tooSmall_ ? 0 : (LINES - kScreenRows) / 2;
}

int TerminalDisplay::PairFor(std::uint8_t attr, unsigned& extra) {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  extra = (attr & 0x80) ? A_BLINK : 0;
  if (monochrome_) {
    // Light on dark, dark on light, bright as bold.
    if (bg != 0 && fg == 0) extra |= A_REVERSE;
    if (fg >= 8) extra |= A_BOLD;
    if (fg == 1) extra |= A_UNDERLINE;
    return 0;
  }
  if (manyPairs_) {
    if (fg >= 8 && !bright16_) extra |= A_BOLD;
    return bg * 16 + fg + 1;
  }
  if (fg >= 8) extra |= A_BOLD;
  return bg * 8 + (fg & 7) + 1;
}

void TerminalDisplay::DrawText(const PcMachine& machine) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      unsigned extra = 0;
      int pair = PairFor(machine.Attr(column, row), extra);
      wchar_t glyph[2] = {static_cast<wchar_t>(Cp437ToUnicode(machine.Char(column, row))), 0};
      cchar_t cell;
      setcchar(&cell, glyph, extra, static_cast<short>(pair), nullptr);
      mvadd_wch(originY_ + row - 1, originX_ + column - 1, &cell);
    }
  }
}

void TerminalDisplay::DrawPicture(const PcMachine& machine) {
  // 640 x 200 pixels in 80 x 25 cells: each cell is two 8 x 4 halves, a
  // half counts as set when at least half of its pixels are.
  const std::uint8_t* memory = const_cast<PcMachine&>(machine).GraphicsMemory();
  auto pixel = [&](int x, int y) {
    std::size_t offset = (y % 2 == 0 ? 0 : 0x2000) + 80 * static_cast<std::size_t>(y / 2) + x / 8;
    return (memory[offset] >> (7 - x % 8)) & 1;
  };
  unsigned extra = 0;
  int pair = PairFor(machine.GraphicsPalette() == 9 ? 0x09 : 0x0F, extra);
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      int halves[2] = {0, 0};
      for (int half = 0; half < 2; ++half) {
        for (int dy = 0; dy < 4; ++dy) {
          for (int dx = 0; dx < 8; ++dx) halves[half] += pixel(column * 8 + dx, row * 8 + half * 4 + dy);
        }
      }
      bool top = halves[0] >= 16;
      bool bottom = halves[1] >= 16;
      wchar_t glyph[2] = {static_cast<wchar_t>(top && bottom ? 0x2588 : top ? 0x2580 : bottom ? 0x2584 : ' '), 0};
      cchar_t cell;
      setcchar(&cell, glyph, extra, static_cast<short>(pair), nullptr);
      mvadd_wch(originY_ + row, originX_ + column, &cell);
    }
  }
}

void TerminalDisplay::Draw(const PcMachine& machine) {
  if (!open_) return;
  if (tooSmall_) {
    erase();
    mvaddstr(0, 0, "Please make the terminal at least 80 x 25.");
    curs_set(0);
    cursorState_ = 0;
    refresh();
    return;
  }
  if (machine.VideoMode() == kModeCga640) {
    DrawPicture(machine);
  } else {
    DrawText(machine);
  }
  bool visible = !machine.CursorHidden() && machine.VideoMode() != kModeCga640;
  if (visible) move(originY_ + machine.CursorRow() - 1, originX_ + machine.CursorColumn() - 1);
  if (cursorState_ != (visible ? 1 : 0)) {
    curs_set(visible ? 1 : 0);
    cursorState_ = visible ? 1 : 0;
    refresh();
    // The program's cursor is an underline.
    if (visible) WriteTty(kUnderlineCursor);
  } else {
    refresh();
  }
}

}  // namespace orvelt
