/*
 * Ends the program on a failure, a message or a signal, leaving the terminal restored and the user
 * settings saved. Each entry point records the end in the report, then runs one of two closing
 * sequences, RunExitHandler or EndOrderly, and both finish in EndWith. The flag ending_ is shared
 * by all of them: once it is set, a further failure skips straight to EndWith with finalCode_, so
 * trouble during the closing steps cannot loop.
 */
#include "core/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/counted_string.h"

namespace orvelt {

namespace {

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

}  // namespace

Fatal::~Fatal() {
  if (handlerInstalled_) platform_.SetFailureSink(previousSink_);
}

// Installing twice would save this object as its own predecessor and lose the real previous sink,
// so a repeat does nothing.
void Fatal::InstallExitHandler() {
  if (handlerInstalled_) return;
  previousSink_ = platform_.SetFailureSink(this);
  handlerInstalled_ = true;
}

void Fatal::RemoveExitHandler() {
  if (!handlerInstalled_) return;
  platform_.SetFailureSink(previousSink_);
  handlerInstalled_ = false;
}

// The previous sink goes back first, so a failure while the platform shuts down is not sent here
// again.
void Fatal::EndWith(int exitCode) {
  RemoveExitHandler();
  platform_.EndProgram(exitCode);
  std::abort();  // EndProgram does not return
}

void Fatal::WriteAt(int column, int row, std::string_view text) {
  platform_.SetCursorPos(column, row);
  std::uint8_t attr = steps_ != nullptr ? steps_->CurrentAttr() : 0x07;
  platform_.ConsoleWrite(std::string(text), attr);
}

// Leaves file and fileWhy alone, so details noted before the failure survive into the report.
void Fatal::Report(EndReport::Kind kind, int code, int a, int b, std::string_view text) {
  if (report_ == nullptr) return;
  report_->kind = kind;
  report_->code = code;
  report_->a = a;
  report_->b = b;
  report_->text = text;
}

void Fatal::FatalError(int code) {
  if (ending_) EndWith(finalCode_);
  exitCode_ = code;
  Report(EndReport::Kind::kError, code);
  RunExitHandler();
}

void Fatal::PlatformFailure(int code) {
  if (ending_) EndWith(finalCode_);
  exitCode_ = code;
  Report(EndReport::Kind::kPlatform, code);
  if (!handlerInstalled_) {
    // Too early for the exit handler: nothing of ours to restore or save.
    ending_ = true;
    EndWith(kFailureExitCode);
  }
  RunExitHandler();
}

// The file details are stored before the platform failure is reported, and not at all once the
// program is ending, which keeps those of the first failure.
void Fatal::FileFailure(int code, const std::string& file, const std::string& why) {
  if (report_ != nullptr && !ending_) {
    report_->file = file;
    report_->fileWhy = why;
  }
  Fatal::PlatformFailure(code);
}

void Fatal::NoteFile(const std::string& file, const std::string& why) {
  if (report_ == nullptr || ending_) return;
  report_->file = file;
  report_->fileWhy = why;
}

// ending_ and finalCode_ are set before any step runs, because a step may itself fail and come
// back in. The video is restored before the text is written, so the message stays on the screen
// the user is left with.
void Fatal::RunExitHandler() {
  ending_ = true;
  finalCode_ = kFailureExitCode;
  if (steps_ != nullptr) steps_->MouseHide();
  if (exitCode_ > 0) {
    if (steps_ != nullptr) steps_->RestoreVideo();
    if (exitCode_ == kFailureHeap) {
      WriteAt(25, 13, "     Insufficient Memory.");
    } else if (exitCode_ == 204) {
      WriteAt(25, 13, "Unexpected system interrupt.  Please retry.");
    } else {
      char line[40];
      std::snprintf(line, sizeof line, "ERROR %8d%8s%8s", exitCode_, "0", "0");
      WriteAt(25, 13, line);
    }
    platform_.SetCursorPos(1, 24);
  }
  if (steps_ != nullptr) {
    steps_->FreeTrackedBlocks();
    steps_->SaveUserSettings();
  }
  EndWith(kFailureExitCode);
}

// An empty text is a normal exit, not a failure. The code after that branch relies on EndOrderly
// not returning.
void Fatal::FatalMessage(std::string_view text) {
  if (ending_) EndWith(finalCode_);
  const std::string message(text.substr(0, kMaxTextLength));
  if (message.empty()) {
    Report(EndReport::Kind::kUserExit);
    EndOrderly(kOrderlyExitCode, {});
  }
  Report(EndReport::Kind::kMessage, 0, 0, 0, message);
  EndOrderly(kFailureExitCode, message);
}

void Fatal::EndOrderly(int exitCode, const std::string& message) {
  ending_ = true;
  finalCode_ = exitCode;
  if (steps_ != nullptr) {
    steps_->MouseHide();
    steps_->FreeTrackedBlocks();
    steps_->SaveUserSettings();
    steps_->RestoreVideo();
  }
  if (!message.empty()) CentreMessage(13, message);
  platform_.SetCursorPos(1, 24);
  EndWith(finalCode_);
}

// The exit code carries the signal: signal 2 ends with the base plus 2.
void Fatal::Interrupted(int signo) {
  if (ending_) EndWith(finalCode_);
  Report(EndReport::Kind::kInterrupt, signo);
  EndOrderly(kFailureSignalBase + signo, {});
}

void Fatal::HunkError(int a, int b) {
  if (ending_) EndWith(finalCode_);
  Report(EndReport::Kind::kHunk, 0, a, b);
  EndOrderly(kFailureExitCode, "Error HUNK: " + std::to_string(a) + "-" + std::to_string(b) + ".");
}

void Fatal::CentreMessage(int row, std::string_view text) {
  text = TrimSpaces(text);
  // Columns count from 1 on a row of 80: a text of 20 starts at 31, leaving 30 free on each side,
  // and one of 80 starts at 1.
  int column = (82 - static_cast<int>(text.size())) / 2;
  // Longer than a row: start at column 1 and let the console wrap it.
  if (column < 1) column = 1;
  WriteAt(column, row, text);
}

}  // namespace orvelt
