// The parts of the virtual PC that both platforms share: text and graphics
// memory, the cursor, the console, the heap budget and the system facts.
// The terminal and headless platforms add input, sound, printer and how the
// screen is shown.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace orvelt {

struct MachineOptions {
  bool mono = false;        // start in video mode 7
  int dosVersion = 0x1606;  // major in the low byte: 6.22
  std::string programPath;  // empty: the real program file
  std::int64_t heapBudget = 0x7FFFFFFF;
};

class PcMachine : public Platform {
 public:
  explicit PcMachine(const MachineOptions& options);

  void SetVideoMode(std::uint8_t mode) override;
  std::uint8_t VideoMode() const override { return mode_; }
  void SetCursorShape(std::uint16_t shape) override { cursorShape_ = shape; }
  std::uint16_t CursorShape() const override { return cursorShape_; }
  void SetCursorPos(int column, int row) override;
  int CursorColumn() const override { return column_ < kScreenColumns ? column_ : kScreenColumns; }
  int CursorRow() const override { return row_; }
  std::uint16_t ReadCharAttrAtCursor() const override;
  void ScrollUp(int c1, int r1, int c2, int r2, std::uint8_t attr) override;
  void ScrollDown(int c1, int r1, int c2, int r2, std::uint8_t attr) override;
  void SetBorderColour(std::uint8_t colour) override { border_ = colour; }
  std::uint8_t* TextMemory() override { return text_.data(); }
  std::uint8_t* GraphicsMemory() override { return graphics_.data(); }
  void SetGraphicsPalette(std::uint8_t colourRegister) override { palette_ = colourRegister; }

  bool RegisterGraphicsDriver(int driver) override { return true; }
  // There is no graphics adapter to detect: the picture is drawn in mode 6
  // memory and shown by the platform.
  GraphicsInit InitGraph() override { return GraphicsInit{-2, 0, 0}; }
  void CloseGraph() override {}

  void ConsoleWrite(const std::string& text, std::uint8_t attr) override;

  int DosVersion() const override { return dosVersion_; }
  std::string ProgramPath() const override;
  std::int32_t LargestFreeBlock() const override;
  void NoteAllocated(std::int64_t bytes) override { allocated_ += bytes; }

  // Facts for tests and for the display code.
  std::uint8_t Char(int column, int row) const;
  std::uint8_t Attr(int column, int row) const;
  std::string ScreenText(int row) const;  // UTF-8, 80 characters
  bool CursorHidden() const;
  std::uint8_t BorderColour() const { return border_; }
  std::uint8_t GraphicsPalette() const { return palette_; }
  std::int64_t Allocated() const { return allocated_; }

  static std::uint16_t DefaultCursorShape(std::uint8_t mode);

 protected:
  void PutCell(int column, int row, std::uint8_t c, std::uint8_t attr);
  // Changes since the display was last brought up to date.
  bool screenChanged_ = true;

 private:
  std::array<std::uint8_t, kTextScreenBytes> text_{};
  std::array<std::uint8_t, kGraphicsScreenBytes> graphics_{};
  std::uint8_t mode_;
  std::uint16_t cursorShape_;
  int column_ = 1;
  int row_ = 1;
  std::uint8_t border_ = 0;
  std::uint8_t palette_ = 0;
  int dosVersion_;
  std::string programPath_;
  std::int64_t heapBudget_;
  std::int64_t allocated_ = 0;
};

}  // namespace orvelt
