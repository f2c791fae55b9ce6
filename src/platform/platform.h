// The machine as the program sees it: a PC with a text screen, keyboard,
// optional mouse driver, speaker, printer port and a CGA-style graphics
// mode. Everything above this header speaks only these terms; the terminal
// and headless implementations translate them to the real world.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace orvelt {

inline constexpr int kScreenColumns = 80;
inline constexpr int kScreenRows = 25;
inline constexpr std::size_t kTextScreenBytes = 4000;  // 2000 cells, char + attribute
// Mode 6: two 8 KiB banks, even pixel rows at 0, odd rows at 0x2000; each
// bank holds 100 rows of 80 bytes, so the odd bank runs up to 0x2000 + 8000.
inline constexpr std::size_t kGraphicsScreenBytes = 0x4000;

// Video modes the program uses.
inline constexpr std::uint8_t kModeCga640 = 6;
inline constexpr std::uint8_t kModeColourText = 3;
inline constexpr std::uint8_t kModeMonoText = 7;

struct MouseState {
  std::uint16_t buttons = 0;  // bit 0 left, bit 1 right
  std::uint16_t x = 0;        // driver units, 8 per cell
  std::uint16_t y = 0;
};

// Where the platform sends its own failures (I/O error, heap exhausted, a
// terminating signal): the exit handler. Installed by the fatal-end module.
class PlatformFailureSink {
 public:
  virtual ~PlatformFailureSink() = default;
  [[noreturn]] virtual void PlatformFailure(int code) = 0;
  // The user asked the program to stop (an interrupt or hang-up signal).
  [[noreturn]] virtual void Interrupted(int signo) = 0;
};

// Platform failure codes of our own.
inline constexpr int kFailureHeap = 203;        // heap exhausted outside AllocBlock
inline constexpr int kFailureSignalBase = 128;  // + signal number (SIGTERM gives 143)
inline constexpr int kFailureIo = 5;            // read error when errno says nothing

// Graphics library result of initialisation with automatic detection.
struct GraphicsInit {
  int result = 0;  // 0 success, negative failure
  int driver = 0;  // detected driver: 1 CGA, 3 EGA, 9 VGA, ...
  int mode = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- video (interrupt 0x10 equivalents) ---
  virtual void SetVideoMode(std::uint8_t mode) = 0;  // clears the screen
  virtual std::uint8_t VideoMode() const = 0;
  virtual std::uint8_t DisplayPage() const { return 0; }
  virtual void SetCursorShape(std::uint16_t shape) = 0;  // start line << 8 | end line; 0x2000 hides
  virtual std::uint16_t CursorShape() const = 0;
  virtual void SetCursorPos(int column, int row) = 0;  // both from 1
  virtual int CursorColumn() const = 0;
  virtual int CursorRow() const = 0;
  // Character and attribute at the cursor (service 0x08).
  virtual std::uint16_t ReadCharAttrAtCursor() const = 0;
  // Scroll the rectangle (c1,r1)-(c2,r2) by one line; the freed line is
  // filled with spaces in attr.
  virtual void ScrollUp(int c1, int r1, int c2, int r2, std::uint8_t attr) = 0;
  virtual void ScrollDown(int c1, int r1, int c2, int r2, std::uint8_t attr) = 0;
  virtual void SetBorderColour(std::uint8_t colour) = 0;
  // Text screen memory, written directly by the program.
  virtual std::uint8_t* TextMemory() = 0;
  // Mode-6 graphics memory: bank 0 (even scan lines) at 0, bank 1 at 8192.
  virtual std::uint8_t* GraphicsMemory() = 0;
  virtual void SetGraphicsPalette(std::uint8_t colourRegister) = 0;

  // --- graphics library ---
  virtual bool RegisterGraphicsDriver(int driver) = 0;
  virtual GraphicsInit InitGraph() = 0;
  virtual void CloseGraph() = 0;

  // --- keyboard ---
  // Blocks until a key or a mouse event is there (never spins); returns
  // at once when input is waiting.
  virtual void WaitForInput() = 0;
  virtual bool KeyWaiting() = 0;
  // One byte; an extended key gives 0 and then its scan code.
  virtual std::uint8_t ReadKey() = 0;

  // --- mouse driver (interrupt 0x33) ---
  virtual bool MouseReset() = 0;  // true when a driver is installed
  virtual void MouseShow() = 0;
  virtual void MouseHide() = 0;
  virtual MouseState MouseRead() = 0;

  // --- speaker and time ---
  virtual void Sound(int hertz) = 0;
  virtual void NoSound() = 0;
  virtual void Delay(int milliseconds) = 0;

  // --- printer ---
  // BIOS print character on printer 0; returns the status byte.
  virtual std::uint8_t BiosPrint(std::uint8_t c) = 0;
  // DOS standard printer device. It has no status byte; false means the
  // device did not take the character (where DOS would raise its
  // critical-error prompt), so the program can say the printer is not ready.
  virtual bool DosPrint(std::uint8_t c) = 0;

  // --- console output at the cursor, in the given attribute ---
  virtual void ConsoleWrite(const std::string& text, std::uint8_t attr) = 0;

  // --- system ---
  virtual int DosVersion() const = 0;  // major in the low byte, minor in the high byte
  virtual std::string ProgramPath() const = 0;
  // Told once the base name is known (the default printer file is named
  // after it).
  virtual void SetDataBaseName(const std::string& baseName) {}
  // Largest free heap block, measured against the platform's heap budget.
  virtual std::int32_t LargestFreeBlock() const = 0;
  // The figure recorded at start; capped at 640 KiB so that later 32-bit
  // arithmetic on it cannot overflow.
  virtual std::int32_t FreeMemoryAtStart() const {
    std::int32_t free = LargestFreeBlock();
    return free < kConventionalMemory ? free : kConventionalMemory;
  }
  static constexpr std::int32_t kConventionalMemory = 655360;
  virtual void NoteAllocated(std::int64_t bytes) = 0;  // negative for a free
  // Makes what the program drew visible; called at every key wait.
  virtual void Flush() = 0;
  [[noreturn]] virtual void EndProgram(int exitCode) = 0;

  // The exit handler chain: returns the sink that was installed before.
  PlatformFailureSink* SetFailureSink(PlatformFailureSink* sink) {
    PlatformFailureSink* previous = failureSink_;
    failureSink_ = sink;
    return previous;
  }
  PlatformFailureSink* FailureSink() const { return failureSink_; }

 protected:
  // Ends through the installed exit handler, or directly when there is none.
  [[noreturn]] void Fail(int code) {
    if (failureSink_ != nullptr) failureSink_->PlatformFailure(code);
    EndProgram(1);
    std::abort();  // EndProgram does not return
  }
  // Ends as the user's exit does, with 128 + the signal number.
  [[noreturn]] void Interrupt(int signo) {
    if (failureSink_ != nullptr) failureSink_->Interrupted(signo);
    EndProgram(kFailureSignalBase + signo);
    std::abort();
  }

 private:
  PlatformFailureSink* failureSink_ = nullptr;
};

}  // namespace orvelt
