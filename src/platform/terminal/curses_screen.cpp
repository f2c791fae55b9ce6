// The terminal display's curses side, built as the module orvelt-terminal.so.
#include "platform/terminal/terminal_screen.h"

// Wide-character curses.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace orvelt {

namespace {

// PC colour numbers are not ANSI numbers: PC 1 is blue, ANSI 1 is red.
constexpr short kPcToAnsi[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// Writes straight to the terminal, past curses; the flush keeps output still waiting in stdout
// ahead of these bytes.
void WriteTty(const char* bytes) {
  std::fflush(stdout);
  [[maybe_unused]] ssize_t n = write(STDOUT_FILENO, bytes, std::strlen(bytes));
}

bool Utf8Locale() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && std::strcmp(codeset, "UTF-8") == 0;
}

// Open sets open_ last among its checks, and Close clears it; in between, Suspend and Resume may
// alternate. Close, Suspend, Resume, Resized and Draw return at once while it is false.
class CursesScreen final : public TerminalScreen {
 public:
  bool Open(char* error, std::size_t errorSize) override;
  void Close() override;
  bool Monochrome() const override { return monochrome_; }
  void Draw(const TerminalFrame& frame) override;
  void Resized() override;
  bool TooSmall() const override { return tooSmall_; }
  void Suspend() override;
  void Resume() override;
  int OriginX() const override { return originX_; }
  int OriginY() const override { return originY_; }

 private:
  int PairFor(std::uint8_t attr, unsigned& extra);
  void MouseReporting(bool on);

  SCREEN* screen_ = nullptr;
  bool open_ = false;
  bool monochrome_ = false;
  // All 8 backgrounds with 16 foregrounds fill pairs 1 to 128, and curses keeps pair 0 for itself,
  // so more than 128 pairs are needed.
  bool manyPairs_ = false;
  bool bright16_ = false;
  int originX_ = 0;
  int originY_ = 0;
  bool tooSmall_ = false;
  // What curs_set was last told: 1 shown, 0 hidden, -1 unknown, which makes the next full Draw
  // send it again.
  int cursorState_ = -1;
};

bool CursesScreen::Open(char* error, std::size_t errorSize) {
  // The locale must be set before newterm, since ncurses takes the character encoding from it;
  // without UTF-8 the block and line glyphs could not be shown.
  std::setlocale(LC_ALL, "");
  if (!Utf8Locale()) std::setlocale(LC_ALL, "C.UTF-8");
  screen_ = newterm(nullptr, stdout, stdin);
  if (screen_ == nullptr) {
    std::snprintf(error, errorSize, "cannot use this terminal (is TERM set?)");
    return false;
  }
  // The screens are drawn by cursor address; without it they would be blank.
  const char* address = tigetstr("cup");
  // tigetstr answers null for a capability the terminal lacks and -1 for a name that is not a
  // string capability.
  if (address == nullptr || address == reinterpret_cast<const char*>(-1)) {
    // open_ is still false, so Close would do nothing; the screen has to be released here.
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    const char* term = std::getenv("TERM");
    std::snprintf(error, errorSize,
                  "this terminal (TERM=%s) cannot move the cursor; run the program in one that "
                  "can, such as xterm, "
                  "or use --headless",
                  term != nullptr ? term : "");
    return false;
  }
  // Must be set before the Resized call below, which otherwise returns without computing the
  // origin.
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
        // PairFor uses the same formulas, so the two must change together. Foreground 6 on
        // background 1 is pair 1 * 16 + 6 + 1 = 23 with many pairs, and 1 * 8 + 6 + 1 = 15 with
        // few.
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

void CursesScreen::MouseReporting(bool on) {
  WriteTty(on ? kMouseReportingOn : kMouseReportingOff);
}

void CursesScreen::Close() {
  if (!open_) return;
  MouseReporting(false);
  WriteTty(kDefaultCursor);
  curs_set(1);
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  open_ = false;
}

// Leaves curses mode but keeps screen_ and open_, so that Resume can carry on with the same
// screen.
void CursesScreen::Suspend() {
  if (!open_) return;
  MouseReporting(false);
  WriteTty(kDefaultCursor);
  endwin();
}

void CursesScreen::Resume() {
  if (!open_) return;
  // After endwin, a refresh puts the terminal back into curses mode.
  refresh();
  MouseReporting(true);
  // Suspend restored the default cursor, so the next Draw must send visibility and shape again.
  cursorState_ = -1;
  Resized();
}

void CursesScreen::Resized() {
  if (!open_) return;
  // ncurses learns the new size at the next read; ask it directly.
  endwin();
  refresh();
  // Makes the next refresh repaint everything, so nothing stays behind at the old origin.
  clear();
  tooSmall_ = COLS < kScreenColumns || LINES < kScreenRows;
  // Centres the screen, rounding down: a terminal of 100 x 30 gives origin 10, 2.
  originX_ = tooSmall_ ? 0 : (COLS - kScreenColumns) / 2;
  originY_ = tooSmall_ ? 0 : (LINES - kScreenRows) / 2;
}

// Splits a PC attribute into foreground (bits 0-3), background (bits 4-6) and blink (bit 7). 0x1E
// is foreground 14 on background 1: pair 31 with many pairs, otherwise pair 15 with bold standing
// in for brightness.
int CursesScreen::PairFor(std::uint8_t attr, unsigned& extra) {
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
    // With fewer than 16 colours, Open gave pairs 8-15 the same colours as 0-7, so bold has to
    // tell them apart.
    if (fg >= 8 && !bright16_) extra |= A_BOLD;
    return bg * 16 + fg + 1;
  }
  if (fg >= 8) extra |= A_BOLD;
  return bg * 8 + (fg & 7) + 1;
}

void CursesScreen::Draw(const TerminalFrame& frame) {
  if (!open_) return;
  if (tooSmall_) {
    erase();
    mvaddstr(0, 0, "Please make the terminal at least 80 x 25.");
    curs_set(0);
    cursorState_ = 0;
    refresh();
    return;
  }
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      unsigned extra = 0;
      int pair = PairFor(frame.attrs[row][column], extra);
      wchar_t glyph[2] = {static_cast<wchar_t>(frame.glyphs[row][column]), 0};
      cchar_t cell;
      setcchar(&cell, glyph, extra, static_cast<short>(pair), nullptr);
      mvadd_wch(originY_ + row, originX_ + column, &cell);
    }
  }
  const bool visible = frame.cursorVisible;
  // The frame counts the cursor from 1, curses from 0. The move has to follow the loop, because
  // mvadd_wch moves the cursor too.
  if (visible) move(originY_ + frame.cursorRow - 1, originX_ + frame.cursorColumn - 1);
  if (cursorState_ != (visible ? 1 : 0)) {
    curs_set(visible ? 1 : 0);
    cursorState_ = visible ? 1 : 0;
    // Flushes the visibility change first, so that the cursor shape written next is not overridden
    // by it.
    refresh();
    // The program's cursor is an underline.
    if (visible) WriteTty(kUnderlineCursor);
  } else {
    refresh();
  }
}

// One screen for the process: curses itself keeps one.
CursesScreen theScreen;

}  // namespace

}  // namespace orvelt

// C linkage keeps the name unmangled for the lookup by name. The object is static, so the caller
// must not delete it.
extern "C" __attribute__((visibility("default"))) orvelt::TerminalScreen* OrveltTerminalScreen(
    int version) {
  return version == orvelt::kTerminalScreenVersion ? &orvelt::theScreen : nullptr;
}
