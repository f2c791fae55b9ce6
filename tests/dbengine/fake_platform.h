// A machine with nothing attached, for the engine's tests and fuzz targets:
// console output is captured, the free memory is whatever the test says,
// and the program's end is thrown as EngineEnded.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace orvelt::testing {

// Thrown where a real program would exit, so control unwinds out of the engine and back to the
// test. code is the exit code, or -1 when the engine asked for input.
struct EngineEnded {
  int code = 0;
};

class FakePlatform : public Platform {
 public:
  // Tests lower this before the call that checks memory; with 3000, a directory of 100 comment
  // members no longer fits.
  std::int32_t freeBlock = 600000;
  // Nothing here clears it, so comparing it with one message also proves that nothing else was
  // written.
  std::string console;  // every console write, one after the other
  int writeColumn = 0;  // where the last console write began
  int writeRow = 0;
  // Counts each call, even one that sets the mode already in force.
  int videoModeSets = 0;

  void SetVideoMode(std::uint8_t mode) override {
    mode_ = mode;
    ++videoModeSets;
  }
  std::uint8_t VideoMode() const override { return mode_; }
  void SetCursorShape(std::uint16_t shape) override { shape_ = shape; }
  std::uint16_t CursorShape() const override { return shape_; }
  void SetCursorPos(int column, int row) override {
    column_ = column;
    row_ = row;
  }
  int CursorColumn() const override { return column_; }
  int CursorRow() const override { return row_; }
  std::uint16_t ReadCharAttrAtCursor() const override { return 0x0720; }
  void ScrollUp(int, int, int, int, std::uint8_t) override {}
  void ScrollDown(int, int, int, int, std::uint8_t) override {}
  void SetBorderColour(std::uint8_t) override {}
  // The same array is returned on each call, so what the engine draws stays there for the
  // platform's lifetime.
  std::uint8_t* TextMemory() override { return text_.data(); }
  std::uint8_t* GraphicsMemory() override { return graphics_.data(); }
  void SetGraphicsPalette(std::uint8_t) override {}
  bool RegisterGraphicsDriver(int) override { return true; }
  GraphicsInit InitGraph() override { return GraphicsInit{-2, 0, 0}; }
  void CloseGraph() override {}
  // No key or mouse event can arrive, so returning could leave the engine waiting in a loop for
  // good. The throw ends the run with -1, which cannot be mistaken for the exit code 1 of an
  // error.
  void WaitForInput() override { throw EngineEnded{-1}; }
  bool KeyWaiting() override { return false; }
  std::uint8_t ReadKey() override { throw EngineEnded{-1}; }
  bool MouseReset() override { return false; }
  void MouseShow() override {}
  void MouseHide() override {}
  MouseState MouseRead() override { return {}; }
  void Sound(int) override {}
  void NoSound() override {}
  void Delay(int) override {}
  std::uint8_t BiosPrint(std::uint8_t) override { return 0x10; }
  bool DosPrint(std::uint8_t) override { return true; }
  // Records where the write began but leaves the cursor where it is, so a second write without
  // SetCursorPos reports the same place. The attribute is ignored.
  void ConsoleWrite(const std::string& text, std::uint8_t) override {
    console += text;
    writeColumn = column_;
    writeRow = row_;
  }
  int DosVersion() const override { return 0x1606; }
  std::string ProgramPath() const override { return "/nowhere/orvelt"; }
  std::int32_t LargestFreeBlock() const override { return freeBlock; }
  void NoteAllocated(std::int64_t) override {}
  void Flush() override {}
  // The function must not return, and throwing keeps that promise while letting the test go on.
  [[noreturn]] void EndProgram(int exitCode) override { throw EngineEnded{exitCode}; }

 private:
  std::uint8_t mode_ = kModeColourText;
  std::uint16_t shape_ = 0x0607;
  int column_ = 1;
  int row_ = 1;
  std::array<std::uint8_t, kTextScreenBytes> text_{};
  std::array<std::uint8_t, kGraphicsScreenBytes> graphics_{};
};

}  // namespace orvelt::testing
