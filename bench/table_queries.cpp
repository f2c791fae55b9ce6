// Part-number lookups and a three-criterion selection on the sample
// database (ORVELT.DAT beside the build). Skipped when it is not built.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbengine/byte_source.h"
#include "dbengine/database_engine.h"
#include "platform/headless/headless_platform.h"
#include "tables/cell_format.h"
#include "tables/criteria.h"
#include "tables/current_table.h"
#include "tables/engine_store.h"
#include "tables/lookup.h"
#include "tables/result_list.h"
#include "tables/text_rules.h"

namespace orvelt {
namespace {

// Each benchmark asks Shared for the one Sample, which is loaded on first use, and ends with a
// skip message when there is none. The Sample's constructor picks the tables and the part numbers
// to look for. All benchmarks then work on that same object, so the table left selected by one is
// still selected when the next starts. For that reason each selects the largest table itself
// before it searches or builds criteria. PlainScreen gives the cell formatter fixed screen
// answers, so no display is needed.
class PlainScreen : public ScreenFacts {
 public:
  bool IsMonochrome() override { return false; }
  int ColourScheme() override { return 1; }
  std::uint8_t CurrentAttr() override { return 0x17; }
  bool HeaderListMode() override { return false; }
};

std::vector<std::uint8_t> ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The sample database loaded once, with a table layer on it.
struct Sample {
  // Members are built in this order and destroyed in reverse; the later ones are constructed from
  // the earlier ones, so the order must stay.
  HeadlessPlatform platform{HeadlessOptions{}};
  Fatal fatal{platform};
  BlockTable blocks{platform, fatal};
  DatabaseEngine engine{platform, fatal, blocks};
  EngineTableStore store{engine.Hunks(), engine.Tables(), engine.GetTexts(), engine.Values()};
  UserSettings settings;
  PlainScreen screen;
  CurrentTable table{store, fatal, settings, &blocks};
  CellFormat cells{table, screen};
  ResultList list{table, fatal, &blocks};
  Criteria criteria{table, cells, list};
  PartNumberLookup lookup{table, cells, criteria};

  int largest = 0;        // the table with the most rows
  int other = 0;          // the last table with rows, other than the largest
  int competitorTable = 0;  // a table with cross references, other than the largest
  CountedString ownPart, otherPart, competitor;

  explicit Sample(const std::filesystem::path& base) {
    blocks.Start();
    engine.Start();
    engine.StartUpFrom("ORVELT", std::make_unique<MemoryByteSource>(ReadAll(base.string() + ".DAT")),
                       std::make_unique<MemoryByteSource>(ReadAll(base.string() + ".CMT")));
    // Starting at -1 lets even an empty first table be taken, and the strict comparison keeps the
    // lowest number on a tie: row counts 40, 90, 90 give largest = 2.
    int most = -1;
    for (int t = 1; t <= store.TableCount(); ++t) {
      table.BindTable(t);
      if (table.RowCount() > most) {
        most = table.RowCount();
        largest = t;
      }
    }
    // Needs a second pass because largest must be final first. Here other is overwritten and ends
    // as the highest match, while competitorTable keeps the first.
    for (int t = 1; t <= store.TableCount(); ++t) {
      table.BindTable(t);
      if (t != largest && table.RowCount() > 0) other = t;
      if (t != largest && table.CrossRefCount() > 0 && competitorTable == 0) competitorTable = t;
    }
    table.SelectTable(largest);
    // Rows count from 1, so (n + 1) / 2 is the middle one: row 5 of 10, row 1 of 1.
    ownPart = cells.RowFieldText((table.RowCount() + 1) / 2, 3, 9);
    table.SelectTable(other);
    otherPart = cells.RowFieldText(table.RowCount(), 3, 9);
    if (competitorTable != 0) {
      table.SelectTable(competitorTable);
      competitor = cells.CrossRefPartNumber(table.CrossRefCount());
    }
  }
};

Sample* Shared() {
  static std::optional<Sample> sample;
  static bool tried = false;
  if (!tried) {
    // Set before loading, so the files are looked for once; a missing file or a constructor that
    // throws leaves nullptr for every later call.
    tried = true;
    const std::filesystem::path base = std::filesystem::path(ORVELT_BINARY_DIR) / "ORVELT";
    if (std::filesystem::exists(base.string() + ".DAT") && std::filesystem::exists(base.string() + ".CMT")) {
      sample.emplace(base);
    }
  }
  return sample ? &*sample : nullptr;
}

bool Ready(benchmark::State& state, Sample*& s) {
  s = Shared();
  if (s == nullptr) {
    state.SkipWithError("sample database not built (ORVELT.DAT beside the build); run the sample_database target");
    return false;
  }
  return true;
}

// The text is named by a member pointer because the Sample may not exist until Ready has run.
void Lookup(benchmark::State& state, const CountedString Sample::*text, bool expectHit) {
  Sample* s = nullptr;
  if (!Ready(state, s)) return;
  if ((s->*text).empty()) {
    state.SkipWithError("no such part number in the sample database");
    return;
  }
  for (auto _ : state) {
    // Inside the timed loop, because a hit elsewhere can leave another table current and the next
    // search would then start there.
    s->table.SelectTable(s->largest);
    const int row = s->lookup.FindPartNumber(s->*text);
    benchmark::DoNotOptimize(row);
    if ((row != 0) != expectHit) {
      state.SkipWithError("unexpected lookup result");
      return;
    }
  }
}

void BM_FindPartNumberCurrentTable(benchmark::State& state) { Lookup(state, &Sample::ownPart, true); }
void BM_FindPartNumberOtherTable(benchmark::State& state) { Lookup(state, &Sample::otherPart, true); }
void BM_FindPartNumberCompetitor(benchmark::State& state) { Lookup(state, &Sample::competitor, true); }

void BM_FindPartNumberMiss(benchmark::State& state) {
  Sample* s = nullptr;
  if (!Ready(state, s)) return;
  for (auto _ : state) {
    s->table.SelectTable(s->largest);
    benchmark::DoNotOptimize(s->lookup.FindPartNumber("ZZQ99999X"));
  }
}

// Three criteria on the largest table: the first three of its criteria list
// (then its listed columns), each with the value of a middle row, so that
// the selection keeps some rows.
void BM_SelectRowsThreeCriteria(benchmark::State& state) {
  Sample* s = nullptr;
  if (!Ready(state, s)) return;
  s->table.SelectTable(s->largest);
  const int middle = (s->table.RowCount() + 1) / 2;
  std::vector<std::pair<int, CountedString>> chosen;
  // Quietly passes over a column with code 0 in the middle row, a repeated column, and everything
  // after the third, so both loops below can offer all they have.
  auto add = [&](int column, int op) {
    const int code = s->table.FieldCode(middle, column);
    if (code == 0 || chosen.size() >= 3) return;
    for (const auto& c : chosen) {
      if ((c.first & 31) == column) return;
    }
    CountedString text;
    // The marker form has one byte for the code, so a code above 255 goes in as text.
    if (op == 7 && code <= 255) text = CountedString{static_cast<char>(0xFF), static_cast<char>(code)};
    else text = table_text::TrimSpaces(s->criteria.ComparedCodeText(code, column));  // as typed
    // Operator above, column in the low five bits: operator 7 on column 4 gives 228 for code 200,
    // but 36 for code 300, where operator 1 replaces it.
    chosen.emplace_back((op == 7 && code > 255 ? 1 : op) << 5 | column, text);
  };
  for (int i = 1; i <= s->table.CriteriaCount(); ++i) add(s->table.CriteriaColumn(i), s->table.CriteriaOperator(i));
  for (int i = 1; i <= s->table.DisplayListCount(); ++i) {
    const int column = s->table.DisplayListEntry(i) & 31;
    if (column != 9) add(column, 6);
  }
  if (chosen.size() < 3) {
    state.SkipWithError("the largest table has fewer than three usable columns");
    return;
  }
  int rows = 0;
  for (auto _ : state) {
    // Every iteration sets the full row total again; the first criterion then passes 1 and the
    // later two pass 2.
    s->list.SetTableRowTotal(s->table.RowCount());
    for (std::size_t k = 0; k < 3; ++k) s->criteria.SelectRows(chosen[k].first, k == 0 ? 1 : 2, chosen[k].second);
    s->list.ListToRows();
    rows = s->list.RowsCount();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["table_rows"] = s->table.RowCount();
  state.counters["result_rows"] = rows;
}

BENCHMARK(BM_FindPartNumberCurrentTable);
BENCHMARK(BM_FindPartNumberOtherTable);
BENCHMARK(BM_FindPartNumberCompetitor);
BENCHMARK(BM_FindPartNumberMiss);
BENCHMARK(BM_SelectRowsThreeCriteria);

}  // namespace
}  // namespace orvelt

// The sample is loaded by the first benchmark that runs, ahead of its timing loop, so loading is
// not measured.
BENCHMARK_MAIN();
