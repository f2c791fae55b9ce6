/*
 * Keeps the shared state of the virtual PC: text cells, graphics memory, cursor and heap figures.
 * Console output and scrolling go through PutCell, which drops writes outside the screen and sets
 * screenChanged_ for the display code. Writes made directly through TextMemory do not set that
 * flag.
 */
#include "platform/pc_machine.h"

#include <unistd.h>

#include <algorithm>
#include <climits>

#include "text/cp437.h"

namespace orvelt {

namespace {

constexpr std::uint8_t kBlankAttr = 0x07;

// Positions count from 1 and a cell takes two bytes, so column 80, row 25 gives (24 * 80 + 79) * 2
// = 3998. There is no range check here.
std::size_t CellOffset(int column, int row) {
  return static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1)) * 2;
}

bool InScreen(int column, int row) {
  return column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows;
}

}  // namespace

// cursorShape_ is computed from mode_, so mode_ must stay declared before it in the class.
PcMachine::PcMachine(const MachineOptions& options)
    : mode_(options.mono ? kModeMonoText : kModeColourText),
      cursorShape_(DefaultCursorShape(mode_)),
      dosVersion_(options.dosVersion),
      programPath_(options.programPath),
      heapBudget_(options.heapBudget) {
  for (std::size_t i = 0; i < text_.size(); i += 2) {
    text_[i] = ' ';
    text_[i + 1] = kBlankAttr;
  }
}

std::uint16_t PcMachine::DefaultCursorShape(std::uint8_t mode) {
  return mode == kModeMonoText ? 0x0B0C : 0x0607;
}

void PcMachine::SetVideoMode(std::uint8_t mode) {
  mode_ = mode;
  for (std::size_t i = 0; i < text_.size(); i += 2) {
    text_[i] = ' ';
    text_[i + 1] = kBlankAttr;
  }
  // Graphics memory is cleared only on entering mode 6, so a picture is still there after a switch
  // back to text.
  if (mode == kModeCga640) graphics_.fill(0);
  column_ = 1;
  row_ = 1;
  cursorShape_ = DefaultCursorShape(mode);
  screenChanged_ = true;
}

void PcMachine::SetCursorPos(int column, int row) {
  column_ = std::clamp(column, 1, kScreenColumns);
  row_ = std::clamp(row, 1, kScreenRows);
}

std::uint16_t PcMachine::ReadCharAttrAtCursor() const {
  std::size_t at = CellOffset(column_, row_);
  // The attribute goes in the high byte: 'A' in 0x07 reads as 0x0741.
  return static_cast<std::uint16_t>(text_[at + 1] << 8 | text_[at]);
}

void PcMachine::PutCell(int column, int row, std::uint8_t c, std::uint8_t attr) {
  if (!InScreen(column, row)) return;
  std::size_t at = CellOffset(column, row);
  text_[at] = c;
  text_[at + 1] = attr;
  screenChanged_ = true;
}

void PcMachine::ScrollUp(int c1, int r1, int c2, int r2, std::uint8_t attr) {
  c1 = std::max(c1, 1);
  r1 = std::max(r1, 1);
  c2 = std::min(c2, kScreenColumns);
  r2 = std::min(r2, kScreenRows);
  if (c1 > c2 || r1 > r2) return;
  // Runs from the top down so that each row is read before it is overwritten. Moved cells keep
  // their own attributes; attr colours only the freed row. A rectangle one row high is just
  // blanked.
  for (int r = r1; r < r2; ++r) {
    for (int c = c1; c <= c2; ++c) PutCell(c, r, Char(c, r + 1), Attr(c, r + 1));
  }
  for (int c = c1; c <= c2; ++c) PutCell(c, r2, ' ', attr);
}

void PcMachine::ScrollDown(int c1, int r1, int c2, int r2, std::uint8_t attr) {
  c1 = std::max(c1, 1);
  r1 = std::max(r1, 1);
  c2 = std::min(c2, kScreenColumns);
  r2 = std::min(r2, kScreenRows);
  if (c1 > c2 || r1 > r2) return;
  // Runs from the bottom up, for the same reason as ScrollUp runs down.
  for (int r = r2; r > r1; --r) {
    for (int c = c1; c <= c2; ++c) PutCell(c, r, Char(c, r - 1), Attr(c, r - 1));
  }
  for (int c = c1; c <= c2; ++c) PutCell(c, r1, ' ', attr);
}

void PcMachine::ConsoleWrite(const std::string& text, std::uint8_t attr) {
  // Like the console: write at the cursor, wrap at column 80 and scroll the
  // whole screen when the last row is full.
  for (char ch : text) {
    // The wrap waits for the next character: after a write in column 80, column_ stands at 81 and
    // CursorColumn reports 80. Filling the last cell of row 25 therefore does not scroll until
    // more text comes.
    if (column_ > kScreenColumns) {
      column_ = 1;
      if (row_ == kScreenRows) {
        ScrollUp(1, 1, kScreenColumns, kScreenRows, attr);
      } else {
        ++row_;
      }
    }
    PutCell(column_, row_, static_cast<std::uint8_t>(ch), attr);
    ++column_;
  }
}

std::string PcMachine::ProgramPath() const {
  if (!programPath_.empty()) return programPath_;
  char buffer[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "ORVELT";
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::int32_t PcMachine::LargestFreeBlock() const {
  // The result is clamped: a budget of 1000 with 1500 noted as allocated gives 0, not a negative
  // size.
  std::int64_t free = heapBudget_ - allocated_;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(free, 0, INT32_MAX));
}

std::uint8_t PcMachine::Char(int column, int row) const {
  if (!InScreen(column, row)) return 0;
  return text_[CellOffset(column, row)];
}

std::uint8_t PcMachine::Attr(int column, int row) const {
  if (!InScreen(column, row)) return 0;
  return text_[CellOffset(column, row) + 1];
}

std::string PcMachine::ScreenText(int row) const {
  std::string line;
  // A character outside ASCII takes several bytes in UTF-8, so the line can be longer than 80
  // bytes.
  for (int c = 1; c <= kScreenColumns; ++c) AppendUtf8(line, Cp437ToUnicode(Char(c, row)));
  return line;
}

bool PcMachine::CursorHidden() const { return (cursorShape_ & 0x2000) != 0; }

}  // namespace orvelt
