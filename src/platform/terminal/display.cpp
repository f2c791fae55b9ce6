/*
 * Converts the PC machine's screen into terminal frames and passes them to a curses screen that
 * lives in a module loaded at run time. Open checks for a terminal, loads the module and keeps the
 * screen pointer only once that screen has opened. Before that, and again after Close, Draw,
 * Resized, Suspend and Resume do nothing. Each Draw refills the same frame, from text cells or
 * from graphics memory depending on the video mode, and adds the cursor.
 */
#include "platform/terminal/display.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/loaded_library.h"
#include "text/cp437.h"

namespace orvelt {

namespace {

void TextGlyphs(const PcMachine& machine, TerminalFrame& frame) {
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      frame.glyphs[row - 1][column - 1] = Cp437ToUnicode(machine.Char(column, row));
      frame.attrs[row - 1][column - 1] = machine.Attr(column, row);
    }
  }
}

void PictureGlyphs(const PcMachine& machine, TerminalFrame& frame) {
  // 640 x 200 pixels in 80 x 25 cells: each cell is two 8 x 4 halves, a
  // half counts as set when at least half of its pixels are.
  const std::uint8_t* memory = const_cast<PcMachine&>(machine).GraphicsMemory();
  auto pixel = [&](int x, int y) {
    // Even lines start at offset 0 and odd ones at 0x2000, 80 bytes to a line, with the leftmost
    // pixel in bit 7. Pixel (10, 3) is bit 5 of byte 0x2000 + 80 + 1.
    std::size_t offset = (y % 2 == 0 ? 0 : 0x2000) + 80 * static_cast<std::size_t>(y / 2) + x / 8;
    return (memory[offset] >> (7 - x % 8)) & 1;
  };
  const std::uint8_t attr = machine.GraphicsPalette() == 9 ? 0x09 : 0x0F;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      int halves[2] = {0, 0};
      for (int half = 0; half < 2; ++half) {
        for (int dy = 0; dy < 4; ++dy) {
          for (int dx = 0; dx < 8; ++dx)
            halves[half] += pixel(column * 8 + dx, row * 8 + half * 4 + dy);
        }
      }
      bool top = halves[0] >= 16;
      bool bottom = halves[1] >= 16;
      frame.glyphs[row][column] = top && bottom ? 0x2588 : top ? 0x2580 : bottom ? 0x2584 : ' ';
      frame.attrs[row][column] = attr;
    }
  }
}

// "/usr/bin/orvelt" gives "/usr/bin", "/orvelt" gives "/", and a bare "orvelt" gives ".".
std::string Directory(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
}

}  // namespace

std::vector<std::string> TerminalModulePlaces(const std::string& programPath) {
  const std::string dir = Directory(programPath);
  return {dir + "/" + kTerminalModuleName,
          dir + "/../" ORVELT_PRIVATE_LIBDIR "/" + kTerminalModuleName};
}

TerminalScreen* LoadTerminalScreen(const std::vector<std::string>& places, std::string& error) {
  for (const std::string& place : places) {
    // Only a missing file moves the search on; the first one that exists decides, even if it then
    // fails to load.
    if (access(place.c_str(), F_OK) != 0) continue;
    // Loaded for the life of the process: curses keeps its state there.
    LoadedLibrary module;
    if (!module.Load(place, error)) {
      error = "cannot load the terminal display: " + error;
      return nullptr;
    }
    // Stays null if the module lacks the factory, which is then reported just like a version
    // mismatch.
    TerminalScreen* (*factory)(int) = nullptr;
    module.Find(factory, kTerminalScreenFactory);
    TerminalScreen* screen = factory != nullptr ? factory(kTerminalScreenVersion) : nullptr;
    if (screen == nullptr)
      error =
          "cannot load the terminal display: " + place + " is of another version of the program";
    return screen;
  }
  std::string looked;
  for (const std::string& place : places) looked += (looked.empty() ? "" : ", ") + place;
  error = std::string("cannot load the terminal display ") + kTerminalModuleName + ": " +
          std::strerror(ENOENT) + " (looked for " + looked + ")";
  return nullptr;
}

TerminalDisplay::~TerminalDisplay() { Close(); }

std::string TerminalDisplay::RestoreBytes() {
  // Plain bytes that need neither curses nor the module: after the mouse and cursor shape they
  // reset the attributes, show the cursor and leave the alternate screen.
  return std::string(kMouseReportingOff) + kDefaultCursor + "\033[0m\033[?25h\033[?1049l";
}

bool TerminalDisplay::Open(std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "the terminal program needs a terminal (use --headless for scripts)";
    return false;
  }
  char self[4096];
  // readlink adds no terminating zero, so the string is built from the length. If it fails, the
  // bare name makes the search start from the current directory.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  const std::string program =
      length > 0 ? std::string(self, static_cast<std::size_t>(length)) : "orvelt";
  TerminalScreen* screen = LoadTerminalScreen(TerminalModulePlaces(program), error);
  if (screen == nullptr) return false;
  char reason[512] = "";
  if (!screen->Open(reason, sizeof reason)) {
    error = reason;
    return false;
  }
  // Set only after success, so that Close and the destructor leave a screen that failed to open
  // alone.
  screen_ = screen;
  return true;
}

void TerminalDisplay::Close() {
  if (screen_ == nullptr) return;
  screen_->Close();
  screen_ = nullptr;
}

void TerminalDisplay::Suspend() {
  if (screen_ != nullptr) screen_->Suspend();
}

void TerminalDisplay::Resume() {
  if (screen_ != nullptr) screen_->Resume();
}

void TerminalDisplay::Resized() {
  if (screen_ != nullptr) screen_->Resized();
}

void TerminalDisplay::Draw(const PcMachine& machine) {
  if (screen_ == nullptr) return;
  const bool picture = machine.VideoMode() == kModeCga640;
  if (picture) {
    PictureGlyphs(machine, frame_);
  } else {
    TextGlyphs(machine, frame_);
  }
  // The picture mode has no text cursor, so it is hidden there whatever the machine says.
  frame_.cursorVisible = !machine.CursorHidden() && !picture;
  frame_.cursorColumn = machine.CursorColumn();
  frame_.cursorRow = machine.CursorRow();
  screen_->Draw(frame_);
}

}  // namespace orvelt
