// The only ways the program reports failure, and its orderly end. This
// module sits at the bottom: the end steps that belong to higher modules
// reach it through EndSteps, wired once by Program.
#pragma once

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
};

class Fatal {
 public:
  explicit Fatal(Platform& platform) : platform_(platform) {}
  void Wire(EndSteps* steps) { steps_ = steps; }
  // Installed by the memory module's start step; before that a failure
  // ends without the exit handler's steps.
  void InstallExitHandler() { handlerInstalled_ = true; }

  [[noreturn]] void FatalError(int code);
  [[noreturn]] void FatalMessage(std::string_view text);
  [[noreturn]] void HunkError(int a, int b);
  // A failure raised by the platform itself (I/O error, heap exhausted):
  // runs the exit handler with that code.
  [[noreturn]] void PlatformFailure(int code);
  void CentreMessage(int row, std::string_view text);

 private:
  [[noreturn]] void RunExitHandler();

  Platform& platform_;
  EndSteps* steps_ = nullptr;
  bool handlerInstalled_ = false;
  bool ending_ = false;
  int exitCode_ = 0;
};

}  // namespace orvelt
