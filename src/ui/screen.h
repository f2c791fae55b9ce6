// The 80 x 25 text screen: video state found at start, CurrentAttr and the
// colour schemes, direct writes into screen memory, the ScreenStack, saved
// rows, the cursor and the error beep.
#pragma once

#include <array>
#include <cstdint>

#include "core/counted_string.h"

namespace orvelt {

class Ui;
class BlockTable;

struct CursorRecord {
  bool shown = false;
  int column = 0;
  int row = 0;
};

class Screen {
 public:
  static constexpr int kStackLevels = 6;
  static constexpr std::size_t kRowBytes = 160;

  explicit Screen(Ui& ui) : ui_(ui) {}
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // --- start and exit ---
  void DetectVideo();
  // The rest of the video start step: mode 3, cursor records cleared,
  // cursor hidden.
  void StartVideo();
  // The six levels and the scratch screen, 4000 bytes each, untracked.
  void AllocateScreenStack(BlockTable& blocks);
  // Buffers owned elsewhere (levels 1..6 then the scratch screen).
  void AttachScreenStack(const std::array<std::uint8_t*, kStackLevels + 1>& buffers);
  void RestoreVideo();

  // --- cursor ---
  void HideCursor();
  void ShowCursor();
  bool CursorShown() const { return cursorShown_; }
  bool IsMonochrome() const { return monochrome_; }
  void MoveCursor(int column, int row);
  int CursorColumn() const;
  int CursorRow() const;

  // --- colours ---
  std::uint8_t CurrentAttr() const { return currentAttr_; }
  void SetCurrentAttr(std::uint8_t attr) { currentAttr_ = attr; }
  void SetForeground(int f);
  void SetBackground(int b);
  void SetColours(int foreground, int background);
  // Pairs in the order of schemes 1, 4, 3, 2.
  void SetSchemeColours(int f1, int b1, int f4, int b4, int f3, int b3, int f2, int b2);
  void SelectColourKind(int windowType);
  void SetBaseColourKind(int kind) { baseColourKind_ = kind; }
  int BaseColourKind() const { return baseColourKind_; }
  // Adds the scheme offset to the stored base kind in place and returns it.
  int ApplySchemeOffset();
  int ColourScheme() const;
  bool MonochromeLook() const;

  // --- clearing and writing ---
  void ClearLines(int firstRow, int lastRow);
  void ClearLine(int row) { ClearLines(row, row); }
  void ClearWorkArea() { ClearLines(2, 24); }
  void WriteAt(int column, int row, const CountedString& text);
  void WriteColoured(const CountedString& text, int column, int row, int foreground,
                     int background);
  void WriteCentred(int row, int extra, const CountedString& text);
  // One cell by linear index (0..1999); anything outside is dropped.
  void PutCell(int index, std::uint8_t character, std::uint8_t attr);
  void PutCellAt(int column, int row, std::uint8_t character, std::uint8_t attr);
  std::uint8_t CharAt(int column, int row) const;
  std::uint8_t AttrAt(int column, int row) const;

  // --- ScreenStack ---
  void PushScreen();
  void PopScreen();
  void DiscardScreen();
  int Depth() const { return depth_; }
  void SetDepth(int depth) { depth_ = depth; }
  const CursorRecord& CursorRecordAt(int level) const { return records_.at(level - 1); }
  // Screen as saved by the newest push; the live screen at depth 0.
  const std::uint8_t* TopLevel() const;
  void SaveScratchScreen();
  void RestoreScratchScreen();
  CountedString SaveScreenRow(int row);
  void RestoreScreenRow(const CountedString& saved);
  std::uint8_t ReadScreenChar(int offset);

  // --- sound ---
  void Beep();

 private:
  std::uint8_t* Memory() const;
  void Restore();

  Ui& ui_;
  std::uint8_t startMode_ = kDefaultMode;
  bool monochrome_ = false;
  std::uint16_t startCursorShape_ = 0x0607;
  std::uint8_t startAttr_ = 0x07;
  std::uint8_t displayPage_ = 0;
  bool cursorShown_ = false;
  std::uint8_t currentAttr_ = 0x07;
  int baseColourKind_ = 1;
  int depth_ = 0;
  std::array<CursorRecord, kStackLevels> records_{};
  std::array<std::uint8_t*, kStackLevels + 1> buffers_{};

  static constexpr std::uint8_t kDefaultMode = 3;
};

}  // namespace orvelt
