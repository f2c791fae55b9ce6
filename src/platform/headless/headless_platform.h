// The virtual PC: scripted keys and mouse, a captured screen, a captured
// printer and a virtual clock. A run ends by throwing ProgramEnded, which
// only the driver that started the program catches.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/headless/key_script.h"
#include "platform/pc_machine.h"
#include "platform/program_ended.h"

namespace orvelt {

// Exit code of a run whose script was used up at a key wait.
inline constexpr int kScriptExhaustedExitCode = 3;

struct HeadlessOptions {
  std::string keys;                        // the key script
  std::string snapshotPath;                // where snapshots go; empty: snapshotStream
  std::ostream* snapshotStream = nullptr;  // used when snapshotPath is empty
  bool attrs = false;                      // add the attribute lines to each snapshot
  std::string printerPath;                 // empty: bytes are only kept in memory
  std::uint8_t printerStatus = 0x10;       // status answered to every print: ready
  bool mono = false;
  bool noMouse = false;
  std::optional<std::int32_t> freeMemory;  // figure at start; default from the heap
  std::int64_t heap = 0x7FFFFFFF;          // budget AllocBlock measures against
  int dosVersion = 0x1606;                 // major in the low byte
  std::string programPath;                 // empty: the real program file
  std::string splashOut;                   // PBM of the mode-6 picture, written on leaving it
  // What the user typed at the prompt before the program started (row 2,
  // cursor on row 3); empty: the program path, else "orvelt".
  std::string commandLine;
};

class HeadlessPlatform : public PcMachine {
 public:
  explicit HeadlessPlatform(HeadlessOptions options);
  ~HeadlessPlatform() override;

  // False (with ScriptError) when the key script is malformed.
  bool ScriptOk() const { return script_.ok(); }
  const std::string& ScriptError() const { return script_.error; }

  void SetVideoMode(std::uint8_t mode) override;

  void WaitForInput() override;
  bool KeyWaiting() override;
  std::uint8_t ReadKey() override;

  bool MouseReset() override { return !options_.noMouse; }
  void MouseShow() override { mouseShown_ = true; }
  void MouseHide() override { mouseShown_ = false; }
  MouseState MouseRead() override;

  void Sound(int hertz) override;
  void NoSound() override { tone_ = 0; }
  void Delay(int milliseconds) override;

  std::uint8_t BiosPrint(std::uint8_t c) override;
  // Refused when the virtual printer's status shows it not selected, out
  // of paper, in error or timed out, or when the printer file fails.
  bool DosPrint(std::uint8_t c) override;

  std::int32_t FreeMemoryAtStart() const override;
  void Flush() override {}
  [[noreturn]] void EndProgram(int exitCode) override;

  // --- for tests ---
  int BeepCount() const { return beeps_; }
  std::int64_t ClockMs() const { return clockMs_; }
  const std::string& PrinterBytes() const { return printed_; }
  const std::vector<std::string>& Snapshots() const { return snapshots_; }
  bool MouseShown() const { return mouseShown_; }
  // The snapshot as it would be written now (K is the next number).
  std::string SnapshotText() const;
  // Ends the run as an exhausted script does; the headless driver's catch
  // sees ProgramEnded.
  [[noreturn]] void ScriptExhausted();

 private:
  void TakeSnapshot();
  // Takes the script's next input event at a key wait.
  void NextEvent();
  bool InputPending() const;
  void WriteSplash();
  // False when the printer file cannot take the byte.
  bool Print(std::uint8_t c);

  HeadlessOptions options_;
  KeyScript script_;
  std::size_t next_ = 0;
  std::deque<std::uint8_t> keys_;
  MouseState mouse_;
  bool clickPending_ = false;   // a click whose press has not been read yet
  bool pressReported_ = false;  // the held buttons were read once
  bool mouseShown_ = false;
  int emptyPolls_ = 0;
  int unreadMouseWaits_ = 0;
  int beeps_ = 0;
  int tone_ = 0;
  std::int64_t clockMs_ = 0;
  std::string printed_;
  std::FILE* printer_ = nullptr;
  std::vector<std::string> snapshots_;
  std::ostream* out_ = nullptr;
  std::ostream* ownedOut_ = nullptr;
  bool ended_ = false;
};

}  // namespace orvelt
