// A fresh program-like set of modules on the headless platform, with texts
// from a map, for driving the screens in process.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "core/fatal.h"
#include "dbengine/block_table.h"
#include "dbengine/database_engine.h"
#include "platform/headless/headless_platform.h"
#include "platform/program_ended.h"
#include "platform/user_settings.h"
#include "screens/screens.h"
#include "ui/ui.h"

namespace orvelt::testing {

// Texts not set explicitly read "<kind>:<number>", so a screen shows which
// numbers it fetched.
// With a backing source, texts not set come from it instead.
class MapTexts : public TextSource {
 public:
  CountedString GetText(int kind, int number) override {
    if (number == 0) return "";
    auto it = texts.find({kind, number});
    if (it != texts.end()) return it->second;
    if (backing != nullptr) return backing->GetText(kind, number);
    return std::to_string(kind) + ":" + std::to_string(number);
  }
  TextSource* backing = nullptr;
  void Set(int kind, int number, CountedString text) { texts[{kind, number}] = std::move(text); }
  std::map<std::pair<int, int>, CountedString> texts;
};

struct RigOptions {
  std::string keys;
  bool mono = false;
  bool noMouse = true;
  std::uint8_t printerStatus = 0x10;
  int printerKind = 1;
  int colourScheme = 1;
  std::int32_t freeMemory = 600000;
  // Base name of a compiled database whose texts the screens use; empty:
  // the texts are "<kind>:<number>".
  std::string database;
};

inline HeadlessOptions MakeHeadlessOptions(const RigOptions& o) {
  HeadlessOptions h;
  h.keys = o.keys;
  h.mono = o.mono;
  h.noMouse = o.noMouse;
  h.printerStatus = o.printerStatus;
  h.freeMemory = o.freeMemory;
  return h;
}

class ScreensRig : private EndSteps {
 public:
  explicit ScreensRig(const RigOptions& o) : platform(MakeHeadlessOptions(o)) {
    fatal.Wire(this);
    settings.colourScheme() = static_cast<std::uint8_t>(o.mono ? 4 : o.colourScheme);
    settings.printerKind() = static_cast<std::uint8_t>(o.printerKind);
    settings.monochromeDisplay = o.mono;
    settings.monochromeLook = settings.colourScheme() == 4;
    settings.textColourKind = settings.colourScheme();
    ui.mouse.MouseInit();
    ui.screen.DetectVideo();
    ui.screen.StartVideo();
    blocks.Start();
    ui.screen.AllocateScreenStack(blocks);
    if (!o.database.empty()) {
      engine = std::make_unique<DatabaseEngine>(platform, fatal, blocks);
      engine->Start();
      engine->StartUp(o.database);
      texts.backing = &engine->GetTexts();
      screens.mainMenu.hooks.textCount = [this](int kind) {
        return static_cast<int>(engine->GetTexts().TextCount(kind));
      };
    }
    fatal.InstallExitHandler();
    ui.windows.InitWindows();
    ui.keyboard.Start();
    ui.keyboard.EnablePrintKey();
    screens.Start();
  }

  // Runs f until the program ends; the exit code, or -1 when f returned.
  int Run(const std::function<void()>& f) {
    try {
      f();
    } catch (const ProgramEnded& end) {
      return end.code;
    }
    return -1;
  }

  // Row r (1..25) of the screen as it is now, 80 characters of UTF-8.
  std::string Row(int r) const { return platform.ScreenText(r); }

  HeadlessPlatform platform;
  Fatal fatal{platform};
  UserSettings settings;
  MapTexts texts;
  BlockTable blocks{platform, fatal};
  Ui ui{platform, fatal, settings, texts};
  Screens screens{ui, blocks};
  std::unique_ptr<DatabaseEngine> engine;
  int settingsSaved = 0;

 private:
  void MouseHide() override { ui.mouse.MouseHide(); }
  void RestoreVideo() override { ui.screen.RestoreVideo(); }
  void FreeTrackedBlocks() override { blocks.FreeTrackedBlocks(); }
  void SaveUserSettings() override { ++settingsSaved; }
};

inline bool Contains(const std::string& s, const std::string& part) {
  return s.find(part) != std::string::npos;
}
// Snapshot i of the rig's run; empty when it took fewer.
std::string Snap(const ScreensRig& rig, std::size_t i);
// The main menu loop, run in the rig; the exit code it ended with.
int RunMain(ScreensRig& rig);

// Row `row` (1..25) of snapshot text `snap`: the 80 characters of that row.
std::string SnapshotRow(const std::string& snap, int row);
// The 25 screen rows of a snapshot, without its header line.
inline std::string ScreenPart(const std::string& snap) { return snap.substr(snap.find('\n') + 1); }
// The beep count a snapshot's header reports.
int SnapshotBeeps(const std::string& snap);

}  // namespace orvelt::testing
