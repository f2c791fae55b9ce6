// What cell formatting reads of the screen and the keyboard flags, taken
// from the user interface.
#pragma once

#include <cstdint>

#include "tables/table_store.h"
#include "ui/ui.h"

namespace orvelt {

class UiScreenFacts final : public ScreenFacts {
 public:
  explicit UiScreenFacts(Ui& ui) : ui_(ui) {}
  bool IsMonochrome() override { return ui_.screen.IsMonochrome(); }
  int ColourScheme() override { return ui_.screen.ColourScheme(); }
  std::uint8_t CurrentAttr() override { return ui_.screen.CurrentAttr(); }
  bool HeaderListMode() override { return ui_.state.headerListMode; }

 private:
  Ui& ui_;
};

}  // namespace orvelt
