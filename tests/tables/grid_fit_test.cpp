// The compiler's warnings of grid cells too narrow for a value and its
// footnote marks name the columns whose cells, as this layer makes them
// over the real engine, are wider than their column: a fixture with cells
// that end on the column's last cell and cells one past it.
#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>

#include "dbbuild/database_reader.h"
#include "dbbuild/database_writer.h"
#include "dbbuild/screen_fit.h"
#include "dbbuild/source_reader.h"
#include "dbbuild/test_support.h"
#include "dbengine/byte_source.h"
#include "dbengine/database_engine.h"
#include "fake_store.h"
#include "tables/engine_store.h"

namespace orvelt::testing {
namespace {

void Replace(std::string& text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

struct Variant {
  const char* name;
  bool mono;  // the marks' colour byte stands after their space
};

void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

class GridFit : public ::testing::TestWithParam<Variant> {};

TEST_P(GridFit, WarningsNameTheColumnsWhoseCellsAreCutOff) {
  auto files = dbbuild::testing::BaseTree();
  // Cut off: -60 b in a Vceo column of 2 characters, TO-220 ab under
  // "Package", 125.25 a as a price, 0.8 ab as Ic (a text set to its point,
  // as the compiler stores number-like texts). Fitting: Plastic a in the
  // case-style list, 1.5 a as a price, whose point stands at its fourth cell.
  Replace(files["families.json"], "\"heading\": [\"Vceo (V)\", \"Vceo\", \"(V)\"]",
          "\"heading\": [\"Vceo (V)\", \"Vceo\", \"(V)\"], \"format\": { \"chars\": 2 }");
  Replace(files["families.json"], "\"rows\": \"rows/t05.csv\",",
          "\"rows\": \"rows/t05.csv\", \"part_format\": { \"chars\": 9 },");
  Replace(files["rows/t05.csv"], "vceo:b", "package:a package:b");
  Replace(files["rows/t05.csv"], "OV2222A,NPN,TO-92,0.12,a,",
          "OV2222A,NPN,TO-92,0.12,case:a ic:a ic:b,");
  Replace(files["rows/t05.csv"], "OV3055,NPN,TO-3,1.5,,", "OV3055,NPN,TO-3,125.25,price:a,");
  Replace(files["rows/t05.csv"], "OV2907A,PNP,TO-92,0.14,a 10:b",
          "OV2907A,PNP,TO-92,1.5,price:a 10:b");
  dbbuild::testing::TempDir dir;
  dbbuild::testing::WriteTree(dir, files);
  const dbbuild::CompiledDatabase db =
      dbbuild::CompileDatabase(dbbuild::ReadSourceTree(dir.Path()));
  const dbbuild::DecodedDatabase decoded = dbbuild::DecodeDatabase(db.dat, db.cmt);
  ASSERT_TRUE(decoded.problems.empty()) << ::testing::PrintToString(decoded.problems);

  std::set<int> warned;
  const std::regex valueWarning(R"(^table 5, column (\d+) .*: the value of )");
  for (const std::string& w : dbbuild::ScreenFitWarnings(decoded.source)) {
    std::smatch m;
    if (std::regex_search(w, m, valueWarning)) warned.insert(std::stoi(m[1]));
  }

  HeadlessPlatform platform{HeadlessOptions{}};
  Fatal fatal{platform};
  BlockTable blocks{platform, fatal};
  DatabaseEngine engine{platform, fatal, blocks};
  EngineTableStore store{engine.Hunks(), engine.Tables(), engine.GetTexts(), engine.Values()};
  UserSettings settings;
  FakeScreen screen;
  screen.mono = GetParam().mono;
  CurrentTable table{store, fatal, settings, &blocks};
  CellFormat cells{table, screen};
  blocks.Start();
  engine.Start();
  engine.StartUpFrom("ORVELT", std::make_unique<MemoryByteSource>(db.dat),
                     std::make_unique<MemoryByteSource>(db.cmt));
  table.SelectTable(5);
  table.BuildColumnLists();
  table.ComputeColumnLayout();
  std::vector<int> columns;
  for (const auto& entry : decoded.source.Table(5)->display) columns.push_back(entry.column);
  cells.BuildFootnotes();
  cells.SetFootnoteColumn(0);
  for (int c : columns) cells.SetFootnoteColumn(c);
  std::set<int> cutOff;
  for (int row = 1; row <= table.RowCount(); ++row) {
    cells.ClearFootnoteMarks();
    cells.CollectRowFootnotes(row);
    for (int c : columns) {
      if (VisibleLength(cells.GridCell(row, c)) > table.ColumnWidth(c)) cutOff.insert(c);
    }
  }
  EXPECT_EQ(cutOff, (std::set<int>{5, 7, 10, 12}));
  EXPECT_EQ(warned, cutOff);
}

INSTANTIATE_TEST_SUITE_P(Screens, GridFit,
                         ::testing::Values(Variant{"Colour", false}, Variant{"Monochrome", true}),
                         [](const ::testing::TestParamInfo<Variant>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace orvelt::testing
