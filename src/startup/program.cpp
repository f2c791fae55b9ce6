#include "startup/program.h"

#include <unistd.h>

#include <new>

#include "platform/program_ended.h"
#include "startup/base_name.h"

namespace orvelt {

Program::Program(Platform& platform, ProgramOptions options)
    : platform_(platform),
      options_(std::move(options)),
      fatal_(platform),
      settings_(fatal_),
      blockTable_(platform, fatal_),
      database_(platform, fatal_, blockTable_),
      splash_(platform, fatal_, settings_.Record()),
      ui_(platform, fatal_, settings_.Record(), database_.GetTexts()),
      screens_(ui_, blockTable_) {
  fatal_.Wire(this);
  fatal_.SetEndReport(options_.endReport);
  // 1-2: the platform is up (run-time library and console).
  // 3: settings defaults.
  settings_.Start();
  // 4: mouse.
  ui_.mouse.MouseInit();
  // 5: video.
  StartVideo();
  // 6: memory. The screen module allocates its ScreenStack buffers here,
  // after the table is emptied and before the exit handler goes in.
  blockTable_.Start();
  ui_.screen.AllocateScreenStack(blockTable_);
  fatal_.InstallExitHandler();
  // 7: graphics library: nothing to start on this platform.
  // 8: data file set.
  CheckDosVersion();
  // 9: database engine registries.
  database_.Start();
  database_.SetSplashHook(
      [this](std::span<const std::uint8_t> picture) { splash_.DrawSplash(picture); });
  // 10: lists, windows, table layer, result lists, table accessors,
  // keyboard, search screens, main menu.
  ui_.windows.InitWindows();
  ui_.keyboard.Start();
  ui_.keyboard.EnablePrintKey();
  screens_.Start();
  screens_.mainMenu.hooks.textCount = [this](int kind) {
    return static_cast<int>(database_.GetTexts().TextCount(kind));
  };
  criteria_.SetCrossRefComparer(&lookup_);
  // Text kind 11: the table layer's built-in heading words.
  database_.GetTexts().SetHeadingWordHook([](int type) { return BuiltInHeadingWord(type); });
  familyScreens_.Wire(screens_.mainMenu);
  gridScreens_.Start(blockTable_);
  gridScreens_.Wire(familyScreens_);
}

void Program::StartVideo() {
  ui_.screen.DetectVideo();
  // Kept here too for the settings load and the exit messages.
  startMode_ = platform_.VideoMode();
  startCursorShape_ = platform_.CursorShape();
  startAttr_ = static_cast<std::uint8_t>(platform_.ReadCharAttrAtCursor() >> 8);
  dosVersion_ = platform_.DosVersion();
  // Before the mode set: on DOS 2 the name is read off the screen.
  settings_.SetBaseName(options_.dataPath.empty() ? FindBaseName(platform_)
                                                  : BaseNameFromDataPath(options_.dataPath));
  platform_.SetDataBaseName(settings_.BaseName());
  if (options_.endReport != nullptr) options_.endReport->baseName = settings_.BaseName();
  ui_.screen.StartVideo();
}

void Program::HideCursor() { ui_.screen.HideCursor(); }

void Program::CheckDosVersion() {
  if ((dosVersion_ & 0xFF) < 2) fatal_.FatalMessage("Error: DOS 2.0+ required.");
}

void Program::StartUp() {
  settings_.LoadUserSettings(IsMonochrome());
  // 2 to 7: database file, comment file, word list, header with the splash
  // picture, resident hunks.
  database_.StartUp(settings_.BaseName());
  if (!IsMonochrome()) platform_.CloseGraph();
  platform_.SetVideoMode(kModeColourText);
}

void Program::Run() {
  try {
    HideCursor();
    StartUp();
    screens_.mainMenu.RunMainLoop();
  } catch (const std::bad_alloc&) {
    fatal_.PlatformFailure(kFailureHeap);
  }
}

void Program::MouseHide() { ui_.mouse.MouseHide(); }

void Program::RestoreVideo() { ui_.screen.RestoreVideo(); }

void Program::FreeTrackedBlocks() { blockTable_.FreeTrackedBlocks(); }

void Program::SaveUserSettings() { settings_.SaveUserSettings(); }

int RunProgram(Platform& platform, const ProgramOptions& options) {
  try {
    Program program(platform, options);
    program.Run();
  } catch (const ProgramEnded& end) {
    return end.code;
  }
}

}  // namespace orvelt
