// The table layer as Program owns it: the store over the database engine,
// the current table, cell formatting, the result list, criteria and the
// part-number lookup, constructed in that (start) order. Program owns one
// after the user interface; cell formatting reads the screen through a
// UiScreenFacts (tests give it another ScreenFacts).
#pragma once

#include "dbengine/database_engine.h"
#include "platform/user_settings.h"
#include "startup/fatal/fatal.h"
#include "tables/cell_format.h"
#include "tables/criteria.h"
#include "tables/current_table.h"
#include "tables/engine_store.h"
#include "tables/lookup.h"
#include "tables/result_list.h"
#include "ui/ui.h"

namespace orvelt {

// What cell formatting reads of the screen, taken from the user interface.
class UiScreenFacts : public ScreenFacts {
 public:
  explicit UiScreenFacts(Ui& ui) : ui_(ui) {}
  bool IsMonochrome() override { return ui_.screen.IsMonochrome(); }
  int ColourScheme() override { return ui_.screen.ColourScheme(); }
  std::uint8_t CurrentAttr() override { return ui_.screen.CurrentAttr(); }
  bool HeaderListMode() override { return ui_.state.headerListMode; }

 private:
  Ui& ui_;
};

class TableLayer {
 public:
  TableLayer(Fatal& fatal, UserSettings& settings, BlockTable& blocks, DatabaseEngine& database,
             ScreenFacts& screen)
      : store(database.Hunks(), database.Tables(), database.GetTexts(), database.Values()),
        table(store, fatal, settings, &blocks),
        cells(table, screen),
        list(table, fatal, &blocks),
        criteria(table, cells, list),
        lookup(table, cells, criteria) {
    // Text kind 11 is answered by this layer's built-in heading words.
    database.GetTexts().SetHeadingWordHook([](int type) { return BuiltInHeadingWord(type); });
  }
  TableLayer(const TableLayer&) = delete;
  TableLayer& operator=(const TableLayer&) = delete;

  EngineTableStore store;
  CurrentTable table;
  CellFormat cells;
  ResultList list;
  Criteria criteria;
  PartNumberLookup lookup;
};

}  // namespace orvelt
