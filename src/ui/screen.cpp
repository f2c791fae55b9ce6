/*
 * Draws text by storing character and attribute pairs straight into the 80 x 25 screen memory, and
 * keeps copies of that memory so that a screen can be put back later. Writes take their colours
 * from currentAttr_, which clearing and inline colour codes also change, so callers set colours
 * just before they write. DetectVideo has to run before StartVideo changes the mode, because
 * RestoreVideo relies on what it recorded. The stack needs its buffers attached before the first
 * push, and depth_ picks both the buffer and the cursor record.
 */
#include "ui/screen.h"

#include <algorithm>
#include <cstring>

#include "dbengine/block_table.h"
#include "ui/colours.h"
#include "ui/text_helpers.h"
#include "ui/ui.h"

namespace orvelt {

namespace {
constexpr int kCells = kScreenColumns * kScreenRows;
constexpr int kMaxWriteBytes = 80;

// Cells count from 1, the index from 0: column 1, row 1 is 0 and column 80, row 25 is 1999.
// Nothing is checked here; PutCell or the caller does that.
int CellIndex(int column, int row) { return (row - 1) * kScreenColumns + (column - 1); }
}  // namespace

std::uint8_t* Screen::Memory() const { return ui_.platform.TextMemory(); }

// --- start and exit ---

void Screen::DetectVideo() {
  Platform& p = ui_.platform;
  startMode_ = p.VideoMode();
  displayPage_ = p.DisplayPage();
  startCursorShape_ = p.CursorShape();
  startAttr_ = static_cast<std::uint8_t>(p.ReadCharAttrAtCursor() >> 8);
  monochrome_ = startMode_ == kModeMonoText;
}

void Screen::StartVideo() {
  ui_.platform.SetVideoMode(kModeColourText);
  records_.fill(CursorRecord{});
  HideCursor();
}

void Screen::AllocateScreenStack(BlockTable& blocks) {
  std::array<std::uint8_t*, kStackLevels + 1> buffers{};
  // The first six buffers are the stack levels, the seventh is the scratch screen.
  for (auto& b : buffers) b = blocks.AllocBlock(kTextScreenBytes, 0);
  AttachScreenStack(buffers);
}

void Screen::AttachScreenStack(const std::array<std::uint8_t*, kStackLevels + 1>& buffers) {
  buffers_ = buffers;
}

void Screen::RestoreVideo() {
  Platform& p = ui_.platform;
  // Splitting the attribute through the setters drops its top bit: a start value of 0x9F clears
  // the screen with 0x1F.
  SetBackground(startAttr_ >> 4);
  SetForeground(startAttr_ & 0x0F);
  ui_.mouse.MouseHide();
  std::uint8_t* mem = Memory();
  for (int i = 0; i < kCells; ++i) {
    mem[2 * i] = ' ';
    mem[2 * i + 1] = currentAttr_;
  }
  p.SetCursorPos(1, 1);
  p.SetVideoMode(startMode_);
  p.SetBorderColour((startAttr_ >> 4) & 7);
  p.SetCursorShape(startCursorShape_);
}

// --- cursor ---

void Screen::HideCursor() {
  cursorShown_ = false;
  // The hidden shape is the visible one with 0x2000 added, so 0x0607 becomes 0x2607.
  ui_.platform.SetCursorShape(monochrome_ ? 0x2C0D : 0x2607);
}

void Screen::ShowCursor() {
  cursorShown_ = true;
  ui_.platform.SetCursorShape(monochrome_ ? 0x0C0D : 0x0607);
}

void Screen::MoveCursor(int column, int row) {
  // The hardware cursor has no place off the screen.
  ui_.platform.SetCursorPos(std::clamp(column, 1, kScreenColumns), std::clamp(row, 1, kScreenRows));
}

int Screen::CursorColumn() const { return ui_.platform.CursorColumn(); }
int Screen::CursorRow() const { return ui_.platform.CursorRow(); }

// --- colours ---

void Screen::SetForeground(int f) {
  // Values above 15 set the top bit of the attribute: 20 gives colour 4 with 0x80, that is 0x84.
  // Smaller values clear that bit, since the mask 0x70 keeps only the background.
  std::uint8_t fg =
      f > 15 ? static_cast<std::uint8_t>((f & 15) | 0x80) : static_cast<std::uint8_t>(f & 15);
  currentAttr_ = static_cast<std::uint8_t>((currentAttr_ & 0x70) | fg);
}

void Screen::SetBackground(int b) {
  // Only three bits hold the background, so 12 becomes 4. The foreground and the top bit stay as
  // they are.
  currentAttr_ = static_cast<std::uint8_t>((currentAttr_ & 0x8F) | ((b & 7) << 4));
}

void Screen::SetColours(int foreground, int background) {
  SetForeground(foreground);
  SetBackground(background);
}

void Screen::SetSchemeColours(int f1, int b1, int f4, int b4, int f3, int b3, int f2, int b2) {
  switch (ColourScheme()) {
    case 1:
      SetColours(f1, b1);
      break;
    case 2:
      SetColours(f2, b2);
      break;
    case 3:
      SetColours(f3, b3);
      break;
    case 4:
      SetColours(f4, b4);
      break;
    // With a scheme outside 1 to 4 the current colours stay in force.
    default:
      break;
  }
}

int Screen::ColourScheme() const { return ui_.settings.colourScheme(); }
bool Screen::MonochromeLook() const { return ColourScheme() == 4; }

// Overwrites the stored base kind from the window type and the scheme. ApplySchemeOffset builds on
// this value, so the choice has to come first.
void Screen::SelectColourKind(int windowType) {
  int scheme = ColourScheme();
  if (scheme == 4) {
    baseColourKind_ = (windowType == 2 || windowType == 3) ? 7 : 8;
    return;
  }
  switch (windowType) {
    case 1:
      baseColourKind_ = 2;
      break;
    case 2:
      baseColourKind_ = 3;
      break;
    case 3:
      baseColourKind_ = scheme == 1 ? 3 : 2;
      break;
    default:
      baseColourKind_ = 4;
      break;
  }
}

int Screen::ApplySchemeOffset() {
  static constexpr int kOffsets[] = {0, 0, 6, 15, 6};
  int scheme = ColourScheme();
  // The sum is stored, so a second call adds the offset again: kind 2 under scheme 3 becomes 17,
  // then 32. Choose the base kind anew before each call.
  if (scheme >= 1 && scheme <= 4) baseColourKind_ += kOffsets[scheme];
  return baseColourKind_;
}

// --- clearing and writing ---

void Screen::PutCell(int index, std::uint8_t character, std::uint8_t attr) {
  // Cells outside the 2000 of the screen are dropped: nothing may be
  // written past the screen memory, whatever the caller's position.
  if (index < 0 || index >= kCells) return;
  std::uint8_t* mem = Memory();
  mem[2 * index] = character;
  mem[2 * index + 1] = attr;
}

void Screen::PutCellAt(int column, int row, std::uint8_t character, std::uint8_t attr) {
  // Column and row are checked apart because an index alone cannot tell: column 81 of row 1 would
  // land in column 1 of row 2.
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return;
  PutCell(CellIndex(column, row), character, attr);
}

std::uint8_t Screen::CharAt(int column, int row) const {
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return 0;
  return Memory()[2 * CellIndex(column, row)];
}

std::uint8_t Screen::AttrAt(int column, int row) const {
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return 0;
  return Memory()[2 * CellIndex(column, row) + 1];
}

void Screen::ClearLines(int firstRow, int lastRow) {
  ui_.platform.SetBorderColour(0);
  int scheme = ColourScheme();
  if (scheme == 1 || scheme == 2) {
    // The background keeps three bits, so 9 on 9 gives the attribute 0x19: colour 9 on colour 1.
    SetColours(9, 9);
  } else {
    SetColours(0, 0);
  }
  // An empty range clears nothing, but the border and the current colours have already changed.
  if (firstRow > lastRow) return;
  ui_.mouse.MouseHide();
  for (int r = std::max(firstRow, 1); r <= std::min(lastRow, kScreenRows); ++r) {
    for (int c = 1; c <= kScreenColumns; ++c) PutCellAt(c, r, ' ', currentAttr_);
  }
  MoveCursor(1, lastRow);
  ui_.mouse.MouseShow();
}

void Screen::WriteAt(int column, int row, const CountedString& text) {
  ui_.mouse.MouseHide();
  CountedString shown = CutAtCaret(text);
  // The limit counts bytes, colour codes included, so a text with codes can fill fewer than 80
  // cells.
  if (shown.size() > kMaxWriteBytes) shown.resize(kMaxWriteBytes);
  // Past column 80 the write runs on into the next row, as in screen
  // memory; PutCell drops whatever lies outside the screen.
  int index = CellIndex(column, row);
  for (unsigned char b : shown) {
    // Colour bytes take no cell: they change currentAttr_ for the characters after them, and the
    // last colour stays set after the call.
    if (b == 4) {
      SetForeground(WindowColourTable(ui_.settings.textColourKind).itemText);
    } else if (IsColourCode(b)) {
      SetForeground(InlineColour(b, ColourScheme()));
    } else {
      PutCell(index, b == '~' ? ' ' : b, currentAttr_);
      ++index;
    }
  }
  ui_.mouse.MouseShow();
}

void Screen::WriteColoured(const CountedString& text, int column, int row, int foreground,
                           int background) {
  SetColours(foreground, background);
  WriteAt(column, row, text);
}

void Screen::WriteCentred(int row, int extra, const CountedString& text) {
  // ClearLine sets its own clearing colours, so the caller's are kept here and put back before the
  // text is written.
  std::uint8_t saved = currentAttr_;
  ClearLine(row);
  currentAttr_ = saved;
  int length = static_cast<int>(VisibleLength(text));
  // Ten visible characters start at column 36 and end at 45, with 35 cells free on each side; 80
  // characters start at column 1.
  int column = (82 - length) / 2;
  WriteAt(column, row, text);
  MoveCursor(column + length + extra, row);
}

// --- ScreenStack ---

void Screen::PushScreen() {
  ui_.mouse.MouseHide();
  // The depth rises first, so level n uses slot n - 1 of the buffers and cursor records.
  ++depth_;
  if (depth_ > kStackLevels || depth_ < 1) ui_.fatal.FatalError(366);
  // Position and flag are recorded only for a visible cursor; Restore shows the cursor again only
  // when the flag is set.
  if (cursorShown_) records_[depth_ - 1] = {true, CursorColumn(), CursorRow()};
  std::uint8_t* buffer = buffers_[depth_ - 1];
  if (buffer == nullptr) ui_.fatal.FatalError(366);
  std::memcpy(buffer, Memory(), kTextScreenBytes);
  ui_.mouse.MouseShow();
}

void Screen::PopScreen() {
  if (depth_ == kStackLevels + 1) ui_.fatal.FatalError(888);
  // During a return to the main screen only level 1 is put back. A pop at a deeper level leaves
  // the screen and depth_ untouched.
  if (ui_.state.returnToMain) {
    if (depth_ == 1) Restore();
    return;
  }
  Restore();
}

void Screen::Restore() {
  ui_.mouse.MouseHide();
  if (depth_ < 1) ui_.fatal.FatalError(367);
  // A depth set directly above the six levels has no buffer to restore.
  if (depth_ > kStackLevels) ui_.fatal.FatalError(888);
  std::uint8_t* buffer = buffers_[depth_ - 1];
  if (buffer == nullptr) ui_.fatal.FatalError(367);
  std::memcpy(Memory(), buffer, kTextScreenBytes);
  CursorRecord& record = records_[depth_ - 1];
  if (record.shown) {
    MoveCursor(record.column, record.row);
    ShowCursor();
    // The flag is spent here, or a later push on this level with a hidden cursor would bring this
    // cursor back.
    record.shown = false;
  }
  ui_.mouse.MouseShow();
  // The depth falls last because the buffer and the cursor record are both looked up through it.
  --depth_;
}

void Screen::DiscardScreen() {
  // Forgetting a level that does not exist would let the next push use a
  // level without a buffer.
  if (depth_ < 1) ui_.fatal.FatalError(367);
  --depth_;
}

const std::uint8_t* Screen::TopLevel() const {
  if (depth_ >= 1 && depth_ <= kStackLevels && buffers_[depth_ - 1] != nullptr) {
    return buffers_[depth_ - 1];
  }
  return Memory();
}

void Screen::SaveScratchScreen() {
  // The scratch screen lies outside the stack and leaves depth_ alone. It holds one copy, so a
  // second save replaces the first.
  if (buffers_[kStackLevels] == nullptr) return;
  ui_.mouse.MouseHide();
  std::memcpy(buffers_[kStackLevels], Memory(), kTextScreenBytes);
  ui_.mouse.MouseShow();
}

void Screen::RestoreScratchScreen() {
  if (buffers_[kStackLevels] == nullptr) return;
  ui_.mouse.MouseHide();
  std::memcpy(Memory(), buffers_[kStackLevels], kTextScreenBytes);
  ui_.mouse.MouseShow();
}

CountedString Screen::SaveScreenRow(int row) {
  if (row < 1 || row > kScreenRows) return {};
  ui_.mouse.MouseHide();
  // The length carries the row number: row 5 gives 165 bytes, 160 of cells and 5 of padding.
  // RestoreScreenRow subtracts 160 to find the row again, so the text must not be shortened or
  // extended in between.
  CountedString saved(kRowBytes + row, '\0');
  std::memcpy(saved.data(), Memory() + (row - 1) * kRowBytes, kRowBytes);
  ui_.mouse.MouseShow();
  return saved;
}

void Screen::RestoreScreenRow(const CountedString& saved) {
  ui_.mouse.MouseHide();
  // Only a text made by SaveScreenRow names a row; anything else is left.
  if (!ui_.state.returnToMain && saved.size() > kRowBytes &&
      saved.size() <= kRowBytes + kScreenRows) {
    int row = static_cast<int>(saved.size() - kRowBytes);
    std::memcpy(Memory() + (row - 1) * kRowBytes, saved.data(), kRowBytes);
  }
  ui_.mouse.MouseShow();
}

std::uint8_t Screen::ReadScreenChar(int offset) {
  if (offset < 0 || offset >= static_cast<int>(kTextScreenBytes)) return ' ';
  ui_.mouse.MouseHide();
  // The offset counts bytes, two for a cell: 162 is column 2 of row 2, and 163 names the same
  // cell. The character is read through the hardware cursor, which ends up on that cell.
  ui_.platform.SetCursorPos((offset % kRowBytes) / 2 + 1, offset / kRowBytes + 1);
  std::uint8_t c = static_cast<std::uint8_t>(ui_.platform.ReadCharAttrAtCursor() & 0xFF);
  ui_.mouse.MouseShow();
  return c;
}

// --- sound ---

void Screen::Beep() {
  Platform& p = ui_.platform;
  p.Sound(1200);
  p.Delay(300);
  p.NoSound();
  p.Delay(500);
}

}  // namespace orvelt
