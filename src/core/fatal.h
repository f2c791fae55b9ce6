// The only ways the program reports failure, and its orderly end. This
// module sits at the bottom: the end steps that belong to higher modules
// reach it through EndSteps, wired once by Program.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace orvelt {

class EndSteps {
 public:
  virtual ~EndSteps() = default;
  virtual void MouseHide() = 0;
  virtual void RestoreVideo() = 0;
  virtual void FreeTrackedBlocks() = 0;
  virtual void SaveUserSettings() = 0;
  // The console colours after RestoreVideo: the messages are written in them.
  virtual std::uint8_t CurrentAttr() { return 0x07; }
};

// How the program ended, for whoever started it: kept by the fatal-end
// module as each ending path begins.
struct EndReport {
  enum class Kind { kNone, kUserExit, kInterrupt, kError, kHunk, kMessage, kPlatform };
  Kind kind = Kind::kNone;
  int code = 0;  // the FatalError or platform code; the signal of an interrupt
  int a = 0;     // HunkError(a, b)
  int b = 0;
  std::string text;      // FatalMessage
  std::string baseName;  // of the data file set, once known
  std::string file;      // a platform failure's file, when it is about one
  std::string fileWhy;   // what is wrong with that file, when the code's words do not say it
};

class Fatal : public PlatformFailureSink {
 public:
  explicit Fatal(Platform& platform) : platform_(platform) {}
  ~Fatal() override;
  Fatal(const Fatal&) = delete;
  Fatal& operator=(const Fatal&) = delete;

  void Wire(EndSteps* steps) { steps_ = steps; }
  // Where the end is reported; may be nullptr.
  void SetEndReport(EndReport* report) { report_ = report; }
  // Installed by the memory module's start step, in front of the handler
  // the platform had; before that a platform failure ends the program
  // without the exit handler's steps.
  void InstallExitHandler();

  [[noreturn]] void FatalError(int code);
  [[noreturn]] void FatalMessage(std::string_view text);
  [[noreturn]] void HunkError(int a, int b);
  // A failure raised by the platform itself (I/O error, heap exhausted,
  // terminating signal): runs the exit handler with that code.
  [[noreturn]] void PlatformFailure(int code) override;
  // The same for a failure to read one file; why replaces the code's words.
  [[noreturn]] void FileFailure(int code, const std::string& file, const std::string& why = {});
  // Notes why a file of the set could not be opened, for the line that
  // follows the screen's own message.
  void NoteFile(const std::string& file, const std::string& why);
  // The user asked the program to stop (SIGINT, SIGTERM, SIGHUP): the
  // user's exit, ending with 128 + the signal number.
  [[noreturn]] void Interrupted(int signo) override;
  void CentreMessage(int row, std::string_view text);
  // The code of the error that ended the run; 0 when a message ended it.
  int ErrorCode() const { return exitCode_; }

  // Exit code of a user's exit; every other end gives kFailureExitCode.
  static constexpr int kOrderlyExitCode = 0;
  static constexpr int kFailureExitCode = 1;

 private:
  [[noreturn]] void RunExitHandler();
  void RemoveExitHandler();
  void WriteAt(int column, int row, std::string_view text);
  [[noreturn]] void EndWith(int exitCode);
  // The steps of the user's exit, the message (if any) on the restored
  // screen, then the end with exitCode.
  [[noreturn]] void EndOrderly(int exitCode, const std::string& message);
  void Report(EndReport::Kind kind, int code = 0, int a = 0, int b = 0, std::string_view text = {});

  Platform& platform_;
  EndSteps* steps_ = nullptr;
  EndReport* report_ = nullptr;
  bool handlerInstalled_ = false;
  PlatformFailureSink* previousSink_ = nullptr;
  // Set as soon as an ending path starts: a failure inside it must not run
  // the ending steps a second time.
  bool ending_ = false;
  int finalCode_ = 1;
  int exitCode_ = 0;
};

}  // namespace orvelt
