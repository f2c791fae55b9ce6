#include "platform/headless/headless_platform.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace orvelt {

namespace {

constexpr int kBeepHertz = 1200;
// A program that polls KeyWaiting instead of waiting would spin for ever on
// an empty script; after this many empty polls the poll counts as a wait.
constexpr int kEmptyPollLimit = 10000;
constexpr int kUnreadMouseLimit = 100;

}  // namespace

HeadlessPlatform::HeadlessPlatform(HeadlessOptions options)
    : PcMachine(
          MachineOptions{options.mono, options.dosVersion, options.programPath, options.heap}),
      options_(std::move(options)),
      script_(ParseKeyScript(options_.keys)) {
  // Snapshots often go into a pipe; a reader that leaves early must not end
  // the run behind the exit handler's back (the write just fails).
  signal(SIGPIPE, SIG_IGN);
  if (!options_.snapshotPath.empty()) {
    ownedOut_ = new std::ofstream(options_.snapshotPath, std::ios::binary | std::ios::trunc);
    out_ = ownedOut_;
  } else {
    out_ = options_.snapshotStream;
  }
  // The DOS prompt with what the user typed, the cursor below it.
  std::string typed = options_.commandLine;
  if (typed.empty()) typed = options_.programPath.empty() ? "orvelt" : options_.programPath;
  std::string prompt = "C>" + typed;
  for (std::size_t i = 0; i < prompt.size() && i < 80; ++i) {
    PutCell(static_cast<int>(i) + 1, 2, static_cast<std::uint8_t>(prompt[i]), 0x07);
  }
  SetCursorPos(1, 3);
}

HeadlessPlatform::~HeadlessPlatform() {
  if (printer_ != nullptr) std::fclose(printer_);
  delete ownedOut_;
}

void HeadlessPlatform::SetVideoMode(std::uint8_t mode) {
  if (VideoMode() == kModeCga640 && mode != kModeCga640) WriteSplash();
  PcMachine::SetVideoMode(mode);
}

void HeadlessPlatform::WriteSplash() {
  if (options_.splashOut.empty()) return;
  std::ofstream pbm(options_.splashOut, std::ios::binary | std::ios::trunc);
  pbm << "P4\n640 200\n";
  const std::uint8_t* memory = GraphicsMemory();
  for (int row = 0; row < 200; ++row) {
    std::size_t offset = (row % 2 == 0 ? 0 : 0x2000) + 80 * static_cast<std::size_t>(row / 2);
    pbm.write(reinterpret_cast<const char*>(memory + offset), 80);
  }
}

std::string HeadlessPlatform::SnapshotText() const {
  std::string s = "--- snapshot " + std::to_string(snapshots_.size() + 1) + " --- cursor=";
  if (CursorHidden()) {
    s += "hidden";
  } else {
    s += std::to_string(CursorColumn()) + "," + std::to_string(CursorRow());
  }
  s += " beeps=" + std::to_string(beeps_) + "\n";
  for (int row = 1; row <= kScreenRows; ++row) s += ScreenText(row) + "\n";
  if (options_.attrs) {
    static constexpr char kHex[] = "0123456789abcdef";
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        std::uint8_t a = Attr(column, row);
        s += kHex[a >> 4];
        s += kHex[a & 15];
      }
      s += "\n";
    }
  }
  return s;
}

void HeadlessPlatform::TakeSnapshot() {
  std::string text = SnapshotText();
  if (out_ != nullptr) {
    *out_ << text;
    out_->flush();
  }
  snapshots_.push_back(std::move(text));
}

bool HeadlessPlatform::InputPending() const {
  return !keys_.empty() || clickPending_ || mouse_.buttons != 0;
}

void HeadlessPlatform::NextEvent() {
  unreadMouseWaits_ = 0;
  while (true) {
    if (next_ >= script_.events.size()) ScriptExhausted();
    const ScriptEvent& event = script_.events[next_++];
    switch (event.kind) {
      case ScriptEvent::Kind::kSnap:
        TakeSnapshot();
        continue;
      case ScriptEvent::Kind::kKey:
        keys_.push_back(event.code);
        return;
      case ScriptEvent::Kind::kExtended:
        keys_.push_back(0);
        keys_.push_back(event.code);
        return;
      case ScriptEvent::Kind::kClick:
      case ScriptEvent::Kind::kPress:
      case ScriptEvent::Kind::kRelease:
        if (options_.noMouse) continue;  // no driver: the click goes nowhere
        mouse_.x = static_cast<std::uint16_t>((event.column - 1) * 8);
        mouse_.y = static_cast<std::uint16_t>((event.row - 1) * 8);
        mouse_.buttons = event.buttons;
        clickPending_ = event.kind == ScriptEvent::Kind::kClick;
        pressReported_ = false;
        return;
    }
  }
}

void HeadlessPlatform::WaitForInput() {
  emptyPolls_ = 0;
  if (!keys_.empty()) return;
  if (clickPending_ || mouse_.buttons != 0) {
    // A program that never reads the mouse would wait on the click for
    // ever; after a few waits it is dropped.
    if (++unreadMouseWaits_ <= kUnreadMouseLimit) return;
    clickPending_ = false;
    mouse_.buttons = 0;
  }
  NextEvent();
}

bool HeadlessPlatform::KeyWaiting() {
  if (!keys_.empty()) return true;
  if (!InputPending() && ++emptyPolls_ > kEmptyPollLimit) {
    emptyPolls_ = 0;
    NextEvent();
  }
  return !keys_.empty();
}

std::uint8_t HeadlessPlatform::ReadKey() {
  while (keys_.empty()) {
    // The BIOS read waits for a key; mouse events meanwhile are lost.
    clickPending_ = false;
    mouse_.buttons = 0;
    NextEvent();
  }
  std::uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

MouseState HeadlessPlatform::MouseRead() {
  if (options_.noMouse) return MouseState{};
  unreadMouseWaits_ = 0;
  MouseState state = mouse_;
  if (clickPending_) {
    // The press is seen once; the release follows at the next read.
    clickPending_ = false;
    mouse_.buttons = 0;
  } else if (mouse_.buttons != 0) {
    if (pressReported_) {
      // Held: the script's release comes in now; without one the buttons
      // go up where they are, so that no wait for a release hangs.
      if (next_ < script_.events.size() &&
          script_.events[next_].kind == ScriptEvent::Kind::kRelease) {
        const ScriptEvent& release = script_.events[next_++];
        mouse_.x = static_cast<std::uint16_t>((release.column - 1) * 8);
        mouse_.y = static_cast<std::uint16_t>((release.row - 1) * 8);
      }
      mouse_.buttons = 0;
      state = mouse_;
    }
    pressReported_ = true;
  }
  return state;
}

void HeadlessPlatform::Sound(int hertz) {
  tone_ = hertz;
  if (hertz == kBeepHertz) ++beeps_;
}

void HeadlessPlatform::Delay(int milliseconds) {
  if (milliseconds > 0) clockMs_ += milliseconds;
}

bool HeadlessPlatform::Print(std::uint8_t c) {
  printed_ += static_cast<char>(c);
  if (options_.printerPath.empty()) return true;
  if (printer_ == nullptr) {
    // Non-blocking at the open, as the terminal's printer: a FIFO without a
    // reader is not ready (ENXIO) instead of holding the run in open().
    const int fd = open(options_.printerPath.c_str(),
                        O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd >= 0) printer_ = fdopen(fd, "wb");
    if (printer_ == nullptr && fd >= 0) close(fd);
  }
  if (printer_ == nullptr) return false;
  return std::fputc(c, printer_) != EOF && std::fflush(printer_) == 0;
}

std::uint8_t HeadlessPlatform::BiosPrint(std::uint8_t c) {
  Print(c);
  return options_.printerStatus;
}

bool HeadlessPlatform::DosPrint(std::uint8_t c) {
  const bool written = Print(c);
  // Busy (bit 7) is no fault for the DOS device: it waits until the
  // printer takes the character.
  constexpr std::uint8_t kSelected = 0x10;
  constexpr std::uint8_t kFaults = 0x20 | 0x08 | 0x01;  // paper out, I/O error, time-out
  const std::uint8_t status = options_.printerStatus;
  return written && (status & kSelected) != 0 && (status & kFaults) == 0;
}

std::int32_t HeadlessPlatform::FreeMemoryAtStart() const {
  if (options_.freeMemory) return *options_.freeMemory;
  return PcMachine::FreeMemoryAtStart();
}

void HeadlessPlatform::ScriptExhausted() {
  if (!ended_) {
    ended_ = true;
    TakeSnapshot();
    if (VideoMode() == kModeCga640) WriteSplash();
  }
  throw ProgramEnded{kScriptExhaustedExitCode};
}

void HeadlessPlatform::EndProgram(int exitCode) {
  if (!ended_) {
    ended_ = true;
    TakeSnapshot();
    if (VideoMode() == kModeCga640) WriteSplash();
  }
  throw ProgramEnded{exitCode};
}

}  // namespace orvelt
