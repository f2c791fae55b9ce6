// The program's spine after start-up: the two start screens, the memory
// warning, the main menu and the screens its items start, and the
// confirmed exit.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/counted_string.h"

namespace orvelt {

class Ui;
class BlockTable;
class Printer;
class SetupMenus;
class SalesOffices;

inline constexpr int kMainMenuItems = 8;
inline constexpr int kInitialTitleText = 153;
inline constexpr int kMainTitleText = 154;
// Below this (largest free block at start + 225000) the warning shows.
inline constexpr std::int64_t kMemoryWarningLimit = 524288;
inline constexpr std::int64_t kMemoryAllowance = 225000;

// What the main menu needs from screens built elsewhere. Empty hooks: item
// 0 beeps, the kind-6 list is empty.
struct MainMenuHooks {
  std::function<void()> runFamilySelection;
  std::function<void()> resetFamilyReopen;
  std::function<int(int kind)> textCount;
};

class MainMenu {
 public:
  MainMenu(Ui& ui, BlockTable& blocks, Printer& printer, SetupMenus& setup, SalesOffices& sales)
      : ui_(ui), blocks_(blocks), printer_(printer), setup_(setup), sales_(sales) {}
  MainMenu(const MainMenu&) = delete;
  MainMenu& operator=(const MainMenu&) = delete;

  // Module start step: the title shown during the start screens.
  void Start();

  [[noreturn]] void RunMainLoop();
  void ShowStartScreens();
  void CheckMemory();
  void DrawMainMenu();
  void RedrawMainScreen();
  // Returns after Escape (or M without a mouse) to the main loop.
  void RunMainMenu();
  void DispatchMainMenuItem(int index);
  // Returns only when the user does not confirm.
  void ConfirmExit();
  void ShowMouseWindow();
  // rightText 0: none; pageSize 0: the page size is left as it is.
  void ShowInformationList(int title, const std::vector<CountedString>& lines, int row,
                           int pageSize, int rightText);

  MainMenuHooks hooks;

  // State other screens read or set.
  int mainMenuPosition = 0;
  bool firstMenuRead = true;
  bool memoryWarningShown = false;
  bool colourChanged = false;  // set by the colour-scheme menu
  bool firstTimeHint = false;  // read and cleared by the display mode menu
  std::int64_t freeMemoryAtStart = 0;

 private:
  void ShowInformationItem(int index);
  std::vector<CountedString> TextRange(int first, int last, const char* suffix = "");
  // One main-menu read with the first-read and mouse rules.
  bool ReadMenuKey(std::uint8_t& key, bool& ok);

  Ui& ui_;
  BlockTable& blocks_;
  Printer& printer_;
  SetupMenus& setup_;
  SalesOffices& sales_;
};

}  // namespace orvelt
