// The PC shown in the user's terminal (ncursesw): keys and SGR mouse in,
// the text screen out, a byte sink as the printer.
#pragma once

#include <termios.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "platform/pc_machine.h"
#include "platform/terminal/display.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/printer_sink.h"
#include "platform/terminal/signals.h"

namespace orvelt {

struct TerminalOptions {
  bool mono = false;
  std::string printer;  // path or "|COMMAND"; empty: base name + ".PRN"
};

class TerminalPlatform : public PcMachine {
 public:
  TerminalPlatform(TerminalDisplay& display, const TerminalOptions& options);
  ~TerminalPlatform() override;

  void SetVideoMode(std::uint8_t mode) override;
  void SetDataBaseName(const std::string& baseName) override;

  void WaitForInput() override;
  bool KeyWaiting() override;
  std::uint8_t ReadKey() override;

  bool MouseReset() override { return true; }
  void MouseShow() override {}
  void MouseHide() override {}
  MouseState MouseRead() override;

  void Sound(int hertz) override;
  void NoSound() override { toneOn_ = false; }
  void Delay(int milliseconds) override;

  std::uint8_t BiosPrint(std::uint8_t c) override { return printer_.Send(c); }
  bool DosPrint(std::uint8_t c) override { return printer_.Send(c) == PrinterSink::kReady; }

  void Flush() override;
  [[noreturn]] void EndProgram(int exitCode) override;

 private:
  // Reads what the terminal sent; waits at most timeoutMs (-1: no limit).
  void Pump(int timeoutMs);
  void HandleSignals();
  void Take(const TerminalEvent& event);
  void GiveTerminalBack();

  TerminalDisplay& display_;
  termios startMode_{};
  std::unique_ptr<SignalWatch> signals_;
  KeyDecoder decoder_;
  PrinterSink printer_;
  bool printerChosen_ = false;
  std::deque<std::uint8_t> keys_;
  std::deque<MouseState> mouseEvents_;
  MouseState mouse_;
  bool toneOn_ = false;
  bool ended_ = false;
};

}  // namespace orvelt
