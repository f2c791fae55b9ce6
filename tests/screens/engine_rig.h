// A screens rig with a database engine of its own and the table layer over
// it, wired as the program wires them. The engine is started by the test,
// once it has set the settings the start reads.
#pragma once

#include <cstddef>
#include <string>

#include "dbengine/database_engine.h"
#include "screens_rig.h"
#include "tables/cell_format.h"
#include "tables/criteria.h"
#include "tables/current_table.h"
#include "tables/engine_store.h"
#include "tables/lookup.h"
#include "tables/result_list.h"
#include "tables/ui_screen_facts.h"

namespace orvelt::testing {

struct EngineRig {
  explicit EngineRig(const RigOptions& o) : rig(o) {}

  std::string Snap(std::size_t i) const {
    const auto& s = rig.platform.Snapshots();
    return i < s.size() ? s[i] : std::string();
  }
  std::string SnapRow(std::size_t i, int row) const { return SnapshotRow(Snap(i), row); }

  ScreensRig rig;
  DatabaseEngine engine{rig.platform, rig.fatal, rig.blocks};
  EngineTableStore store{engine.Hunks(), engine.Tables(), engine.GetTexts(), engine.Values()};
  UiScreenFacts facts{rig.ui};
  CurrentTable table{store, rig.fatal, rig.settings};
  CellFormat cells{table, facts};
  ResultList results{table};
  Criteria criteria{table, cells, results};
  PartNumberLookup lookup{table, cells, criteria};
};

}  // namespace orvelt::testing
