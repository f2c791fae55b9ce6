#include "platform/terminal/terminal_platform.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/program_ended.h"
#include "platform/terminal/printer_file.h"
#include "text/cp437.h"

namespace orvelt {

namespace {

// A lone ESC is the Escape key when nothing follows within this time.
constexpr int kEscapeDelayMs = 50;
// A button held this long without a release counts as released.
constexpr int kReleaseTimeOutMs = 2000;

}  // namespace

TerminalPlatform::TerminalPlatform(TerminalDisplay& display, const TerminalOptions& options)
    : PcMachine(MachineOptions{options.mono || display.Monochrome(), 0x1606, {}, 0x7FFFFFFF}),
      display_(display),
      printer_(options.printer),
      printerChosen_(!options.printer.empty()) {
  tcgetattr(STDIN_FILENO, &startMode_);
  signals_ =
      std::make_unique<SignalWatch>(STDOUT_FILENO, startMode_, TerminalDisplay::RestoreBytes());
}

TerminalPlatform::~TerminalPlatform() { GiveTerminalBack(); }

void TerminalPlatform::GiveTerminalBack() {
  display_.Close();
  signals_.reset();
}

void TerminalPlatform::SetDataBaseName(const std::string& baseName) {
  if (!printerChosen_) printer_.SetTarget(DefaultPrinterFile(baseName));
}

void TerminalPlatform::SetVideoMode(std::uint8_t mode) { PcMachine::SetVideoMode(mode); }

void TerminalPlatform::Flush() {
  // curses sends only what changed since the last flush.
  display_.Draw(*this);
  screenChanged_ = false;
}

void TerminalPlatform::HandleSignals() {
  SignalEvents events = signals_->Take();
  if (events.terminate == SIGINT || events.terminate == SIGTERM || events.terminate == SIGHUP) {
    // The user's own stop is no failure: the orderly end, settings saved.
    Interrupt(events.terminate);
  }
  if (events.terminate != 0) Fail(kFailureSignalBase + events.terminate);
  if (events.suspend) {
    display_.Suspend();
    signals_->SuspendSelf();
    display_.Resume();
    display_.Draw(*this);
  }
  if (events.resize) {
    display_.Resized();
    display_.Draw(*this);
  }
}

void TerminalPlatform::Take(const TerminalEvent& event) {
  if (event.kind == TerminalEvent::Kind::kKey) {
    keys_.insert(keys_.end(), event.bytes.begin(), event.bytes.end());
    return;
  }
  // A click on the notice points at nothing of the screen.
  if (display_.TooSmall()) return;
  MouseState state;
  state.buttons = event.buttons;
  int column = event.x - display_.OriginX();
  int row = event.y - display_.OriginY();
  if (column < 1) column = 1;
  if (column > kScreenColumns) column = kScreenColumns;
  if (row < 1) row = 1;
  if (row > kScreenRows) row = kScreenRows;
  state.x = static_cast<std::uint16_t>((column - 1) * 8);
  state.y = static_cast<std::uint16_t>((row - 1) * 8);
  mouseEvents_.push_back(state);
}

void TerminalPlatform::Pump(int timeoutMs) {
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals_->Fd(), POLLIN, 0}};
  int wait = timeoutMs;
  if (decoder_.Pending() && (wait < 0 || wait > kEscapeDelayMs)) wait = kEscapeDelayMs;
  int n = poll(fds, 2, wait);
  if (n < 0) {
    if (errno == EINTR) HandleSignals();
    return;
  }
  if (fds[1].revents & POLLIN) HandleSignals();
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
    char buffer[256];
    ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
    if (got > 0) {
      for (const TerminalEvent& e :
           decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(got))))
        Take(e);
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
      // The terminal is gone: end as a hang-up does.
      Interrupt(SIGHUP);
    }
  } else if (n == 0 && decoder_.Pending()) {
    for (const TerminalEvent& e : decoder_.TimeOut()) Take(e);
  }
}

void TerminalPlatform::WaitForInput() {
  Flush();
  printer_.EndJob();
  // Blocks in poll: no busy waiting while the program waits for a key.
  // Keys typed while only the notice shows are held until the screen is
  // back: acted on unseen, they would open what the user cannot see.
  while ((keys_.empty() && mouseEvents_.empty()) || display_.TooSmall()) Pump(-1);
}

bool TerminalPlatform::KeyWaiting() {
  Pump(0);
  return !keys_.empty() && !display_.TooSmall();
}

std::uint8_t TerminalPlatform::ReadKey() {
  while (keys_.empty() || display_.TooSmall()) {
    Flush();
    printer_.EndJob();
    Pump(-1);
    mouseEvents_.clear();
  }
  std::uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

MouseState TerminalPlatform::MouseRead() {
  if (mouseEvents_.empty()) Pump(0);
  if (mouseEvents_.empty() && mouse_.buttons != 0) {
    // Waiting for a release: block briefly instead of spinning, and give
    // up on a release that never comes.
    auto start = std::chrono::steady_clock::now();
    while (mouseEvents_.empty()) {
      Pump(20);
      if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kReleaseTimeOutMs)) {
        mouse_.buttons = 0;
        return mouse_;
      }
    }
  }
  if (!mouseEvents_.empty()) {
    mouse_ = mouseEvents_.front();
    mouseEvents_.pop_front();
  }
  return mouse_;
}

void TerminalPlatform::Sound(int hertz) {
  if (hertz > 0 && !toneOn_) {
    std::fputc('\a', stdout);
    std::fflush(stdout);
  }
  toneOn_ = hertz > 0;
}

void TerminalPlatform::Delay(int milliseconds) {
  if (milliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  Pump(0);
}

void TerminalPlatform::EndProgram(int exitCode) {
  if (!ended_) {
    ended_ = true;
    GiveTerminalBack();
    // What the program left on its screen (a failure message) stays
    // readable in the terminal it returns to.
    for (int row = 1; row <= kScreenRows; ++row) {
      std::string line;
      for (int column = 1; column <= kScreenColumns; ++column)
        line += static_cast<char>(Char(column, row));
      std::size_t first = line.find_first_not_of(" \0", 0, 2);
      if (first == std::string::npos) continue;
      std::size_t last = line.find_last_not_of(" \0", std::string::npos, 2);
      std::string text = Cp437ToUtf8(line.substr(first, last - first + 1));
      std::fprintf(stdout, "%s\n", text.c_str());
    }
    std::fflush(stdout);
    // The screen only said "not ready": say which file and why.
    if (!printer_.OpenFailure().empty())
      std::fprintf(stderr, "orvelt: %s\n", printer_.OpenFailure().c_str());
  }
  throw ProgramEnded{exitCode};
}

}  // namespace orvelt
