// The application screens as one module set: Program owns one, builds it
// on the user interface and the memory block table, and calls RunMainLoop.
#pragma once

#include "screens/main_menu.h"
#include "screens/printing.h"
#include "screens/sales_offices.h"
#include "screens/setup_menus.h"

namespace orvelt {

class Ui;
class BlockTable;

class Screens {
 public:
  // Also hands the P hotkey's screen and list prints to the interface.
  Screens(Ui& ui, BlockTable& blocks);
  Screens(const Screens&) = delete;
  Screens& operator=(const Screens&) = delete;

  // Module start step.
  void Start() { mainMenu.Start(); }

  Printer printer;
  PagePrinterChannel pagePrinter{printer};
  SalesOffices sales;
  MainMenu mainMenu;
  SetupMenus setup;
};

}  // namespace orvelt
