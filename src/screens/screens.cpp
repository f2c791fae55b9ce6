/*
 * Connects the screens and gives the interface two print hooks that capture this object, which
 * must outlive their use.
 */
#include "screens/screens.h"

#include "ui/ui.h"

namespace orvelt {

Screens::Screens(Ui& ui, BlockTable& blocks)
    : printer(ui), sales(ui), mainMenu(ui, blocks, printer, setup, sales), setup(ui, mainMenu) {
  ui.hooks.printScreen = [this] { printer.PrintScreen(); };
  ui.hooks.printList = [this](int count, const CountedString& title) {
    printer.PrintList(count, title);
  };
}

}  // namespace orvelt
