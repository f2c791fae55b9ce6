// Key U at the main menu: the printer kind and the colour scheme, both
// kept in the user settings and saved when the program ends.
#pragma once

namespace orvelt {

class Ui;
class MainMenu;

class SetupMenus {
 public:
  SetupMenus(Ui& ui, MainMenu& mainMenu) : ui_(ui), mainMenu_(mainMenu) {}
  SetupMenus(const SetupMenus&) = delete;
  SetupMenus& operator=(const SetupMenus&) = delete;

  void RunSetupMenu();
  // initialItem 0: printer kind, 1: colour scheme.
  void OpenSetupMenu(int initialItem);
  void ChoosePrinterKind();
  void ChooseColourScheme();
  // Redraws the desktop, the main menu and the setup menu in the scheme.
  void ApplyColourScheme(int scheme);

 private:
  // The saved level is dropped, not restored; never below an empty stack.
  void DiscardLevel();

  Ui& ui_;
  MainMenu& mainMenu_;
};

}  // namespace orvelt
