// The program: one instance of every module, started in a fixed order, and
// the body that runs on top of them.
#pragma once

#include <cstdint>
#include <string>

#include "core/fatal.h"
#include "dbengine/block_table.h"
#include "dbengine/database_engine.h"
#include "platform/platform.h"
#include "screens/family_selection.h"
#include "screens/grid_screens.h"
#include "screens/screens.h"
#include "startup/settings.h"
#include "startup/splash.h"
#include "tables/cell_format.h"
#include "tables/criteria.h"
#include "tables/current_table.h"
#include "tables/engine_store.h"
#include "tables/lookup.h"
#include "tables/result_list.h"
#include "tables/ui_screen_facts.h"
#include "ui/ui.h"

namespace orvelt {

struct ProgramOptions {
  std::string dataPath;            // --data: a directory or a base name; empty: FindBaseName
  EndReport* endReport = nullptr;  // told how the program ended
};

class Program : private EndSteps {
 public:
  // Runs the start step of every module, in order. A start step may end the
  // program (the platform then throws ProgramEnded).
  Program(Platform& platform, ProgramOptions options = {});
  ~Program() override = default;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The body: HideCursor; StartUp; RunMainLoop. Never returns.
  [[noreturn]] void Run();

  Fatal& GetFatal() { return fatal_; }
  Settings& GetSettings() { return settings_; }
  BlockTable& GetBlockTable() { return blockTable_; }
  DatabaseEngine& GetDatabase() { return database_; }
  Ui& GetUi() { return ui_; }
  const std::string& BaseName() const { return settings_.BaseName(); }
  int DosVersion() const { return dosVersion_; }
  bool IsMonochrome() const { return startMode_ == kModeMonoText; }

 private:
  void StartVideo();
  void CheckDosVersion();
  void StartUp();
  void HideCursor();

  // EndSteps: the exit path reaches the modules above the fatal-end module
  // through these.
  void MouseHide() override;
  void RestoreVideo() override;
  void FreeTrackedBlocks() override;
  void SaveUserSettings() override;
  std::uint8_t CurrentAttr() override { return startAttr_; }

  Platform& platform_;
  ProgramOptions options_;

  // --- modules, in start order (construction order is start order) ---
  // Startup: failure and exit, settings.
  Fatal fatal_;
  Settings settings_;
  // User interface, first part: mouse, then video (screen module).
  // Until the screen module lands the video start state lives here.
  std::uint8_t startMode_ = kModeColourText;
  std::uint16_t startCursorShape_ = 0x0607;
  std::uint8_t startAttr_ = 0x07;
  int dosVersion_ = 0;
  // Database engine: memory, then the database file container.
  BlockTable blockTable_;
  DatabaseEngine database_;
  Splash splash_;
  // User interface: mouse (step 4), video (5), ScreenStack buffers (6);
  // lists, windows and keyboard in step 10.
  Ui ui_;
  // Tables: table layer, result lists, table accessors.
  UiScreenFacts screenFacts_{ui_};
  EngineTableStore tableStore_{database_.Hunks(), database_.Tables(), database_.GetTexts(),
                               database_.Values()};
  CurrentTable currentTable_{tableStore_, fatal_, settings_.Record(), &blockTable_};
  CellFormat cells_{currentTable_, screenFacts_};
  ResultList results_{currentTable_, &blockTable_};
  Criteria criteria_{currentTable_, cells_, results_};
  PartNumberLookup lookup_{currentTable_, cells_, criteria_};
  // User interface: keyboard.
  // Screens: search screens, main menu.
  Screens screens_;
  // Main-menu item 0: families, tables, display modes, device and category pages.
  FamilyScreens familyScreens_{ui_,
                               currentTable_,
                               cells_,
                               lookup_,
                               blockTable_,
                               database_.Comments(),
                               database_.Tables(),
                               screens_.printer};
  // Display modes 1, 3 and 4 and the result grid.
  GridScreens gridScreens_{ui_, currentTable_, cells_, results_, criteria_, familyScreens_};
};

// Runs a program on the platform to its end and returns the exit code.
int RunProgram(Platform& platform, const ProgramOptions& options);

}  // namespace orvelt
