// The table layer on the real database engine, over a database compiled
// from the small sources in fixtures/lookup.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "dbbuild/build_command.h"
#include "dbengine/byte_source.h"
#include "dbengine/database_engine.h"
#include "fake_store.h"
#include "tables/engine_store.h"

namespace orvelt::testing {
namespace {

// Binary mode and stream buffer iterators keep every byte, line ends and blanks included. A file
// that cannot be opened gives an empty vector, not an error.
std::vector<std::uint8_t> ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The database is compiled once for the suite, while each test gets its own engine and table layer
// started over those files, so selections, lists and loaded blocks do not carry over between
// tests.
class EngineTables : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test processes that run at the same time from writing into, or
    // removing, each other's directory.
    dir_ = std::filesystem::temp_directory_path() / ("orvelt-tables-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    std::string problem;
    ASSERT_TRUE(dbbuild::BuildDatabaseFiles(
        std::string(ORVELT_SOURCE_DIR) + "/tests/tables/fixtures/lookup",
        (dir_ / "ORVELT").string(), &problem))
        << problem;
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(dir_); }

  void SetUp() override {
    // The block table is started before the engine that was built on it, and the engine has its
    // files before a table is selected. The files are handed over as bytes in memory. Every test
    // begins on table 5.
    blocks.Start();
    engine.Start();
    engine.StartUpFrom("ORVELT", std::make_unique<MemoryByteSource>(ReadAll(dir_ / "ORVELT.DAT")),
                       std::make_unique<MemoryByteSource>(ReadAll(dir_ / "ORVELT.CMT")));
    table.SelectTable(5);
  }

  // Finds a row by its part number in column 3, so tests need not fix row numbers. A part that is
  // not found is reported but still returns 0, and the test goes on with row 0. Inside the fixture
  // this name hides the free Row() of fake_store.h.
  int Row(const char* part) {
    const int r = criteria.SearchCodes(part, 1, table.RowCount(), 3, 0);
    EXPECT_NE(r, 0) << part;
    return r;
  }

  // Static because SetUpTestSuite fills it before any fixture object exists.
  static std::filesystem::path dir_;
  // Members are built in this order and destroyed in reverse, and each takes references to ones
  // above it. The store's initialiser already calls into the engine, so it has to stay below it.
  HeadlessPlatform platform{HeadlessOptions{}};
  Fatal fatal{platform};
  BlockTable blocks{platform, fatal};
  DatabaseEngine engine{platform, fatal, blocks};
  EngineTableStore store{engine.Hunks(), engine.Tables(), engine.GetTexts(), engine.Values()};
  UserSettings settings;
  FakeScreen screen;
  CurrentTable table{store, fatal, settings, &blocks};
  CellFormat cells{table, screen};
  ResultList list{table, &blocks};
  Criteria criteria{table, cells, list};
  PartNumberLookup lookup{table, cells, criteria};
};

std::filesystem::path EngineTables::dir_;

// The rows are numbered by part number, which lets other tests expect OV2222A first and OV5551
// last.
TEST_F(EngineTables, RowsAreInPartNumberOrder) {
  ASSERT_EQ(table.RowCount(), 4);
  EXPECT_EQ(cells.CellText(1, 3), "OV2222A");
  EXPECT_EQ(cells.CellText(2, 3), "OV2907A");
  EXPECT_EQ(cells.CellText(4, 3), "OV5551");
  EXPECT_EQ(table.CrossRefCount(), 4);
}

TEST_F(EngineTables, ColumnKindsAndCounts) {
  EXPECT_TRUE(table.IsNumberColumn(10));
  EXPECT_TRUE(table.IsNumberColumn(7));
  EXPECT_TRUE(table.IsTextListColumn(11));
  EXPECT_FALSE(table.IsNumberColumn(5));
  EXPECT_FALSE(table.IsTextListColumn(5));
  // Codes count distinct values, not rows: four parts share three voltages, as OV2222A and OV3904
  // are both 40.
  EXPECT_EQ(table.ColumnCodeCount(10), 3);  // 40, 60, 160
  EXPECT_EQ(table.ColumnCodeCount(11), 2);  // Metal, Plastic
  EXPECT_GE(table.ColumnCodeCount(5), 3);   // TO-18, TO-92, SOT-23 (a code table may have slack)
}

// CellText gives the value as short as it is, and PriceText then sets it to two decimals in six
// characters, so "1.5" becomes "  1.50". A part without a price has an empty cell. Heading element
// 0 is the table's title, not a column.
TEST_F(EngineTables, CellTextsOfEveryKind) {
  const int r = Row("OV2907A");
  EXPECT_EQ(cells.CellText(r, 5), "TO-18");
  EXPECT_EQ(cells.CellText(r, 10), "60");
  EXPECT_EQ(cells.CellText(r, 11), "Metal");
  EXPECT_EQ(cells.CellText(r, 7), "1.5");
  EXPECT_EQ(cells.PriceText(cells.CellText(r, 7)), "  1.50");
  EXPECT_EQ(cells.CellText(Row("OV2222A"), 7), "0.12");
  EXPECT_EQ(cells.CellText(Row("OV5551"), 7), "");
  EXPECT_EQ(table.HeadingText(1, 10), "Vceo (V)");
  EXPECT_EQ(table.HeadingText(1, 0), "NPN transistors");
  EXPECT_EQ(cells.ColumnHeading(2, 3), "   Orvelt   ");
}

TEST_F(EngineTables, FootnotesOfARow) {
  cells.BuildFootnotes();
  const int r = Row("OV2907A");
  // Collecting works on one row and leaves its result in the cell formatter, where FootnoteMarks
  // reads it by column and FootnoteLines as finished text.
  cells.CollectRowFootnotes(r);
  EXPECT_EQ(cells.FootnoteMarks(3), "a");
  EXPECT_EQ(cells.FootnoteMarks(5), "b");
  auto [line1, line2] = cells.FootnoteLines();
  // The literal is split after each \x05 because the letters a and b are hex digits: written
  // together, "\x05a" would be the single character 0x5a.
  EXPECT_EQ(line1,
            " \x05"
            "a\x02=Not for new designs; \x05"
            "b\x02=Also on tape and reel.");
  EXPECT_EQ(line2, "");
}

TEST_F(EngineTables, CriteriaOnANumberColumn) {
  list.SetTableRowTotal(table.RowCount());
  // The table's first criterion: vceo at least the value, ascending.
  ASSERT_EQ(table.CriteriaColumn(1), 10);
  ASSERT_EQ(table.CriteriaOperator(1), 6);
  // The criterion is packed as operator times 32 plus column: operator 6 on column 10 is 6 * 32 +
  // 10 = 202. This works while column numbers stay below 32.
  criteria.SelectRows(table.CriteriaOperator(1) << 5 | table.CriteriaColumn(1), 1, "50");
  // Selecting leaves a result list; RowsCount and RowAt are read after it has been turned into
  // rows.
  list.ListToRows();
  ASSERT_EQ(list.RowsCount(), 2);
  EXPECT_EQ(list.RowAt(1), Row("OV2907A"));
  EXPECT_EQ(list.RowAt(2), Row("OV5551"));
  // Position 1 starts over from the whole table: three parts remain below although the selection
  // before had left two. Position 2 narrows what position 1 found. At least 40 fits all four
  // parts, and "plastic" then drops OV2907A, which is metal. The rest stand by voltage: 40, 40,
  // 160.
  criteria.SelectRows(6 << 5 | 10, 1, "40");
  criteria.SelectRows(1 << 5 | 11, 2, "plastic");  // narrowed to one case style
  list.ListToRows();
  ASSERT_EQ(list.RowsCount(), 3);
  EXPECT_EQ(list.RowAt(1), Row("OV2222A"));
  EXPECT_EQ(list.RowAt(2), Row("OV3904"));
  EXPECT_EQ(list.RowAt(3), Row("OV5551"));
  EXPECT_EQ(criteria.CriterionValue(6, 10, "12345"), 4);  // too many integer digits
}

TEST_F(EngineTables, CriteriaOnACodedTextColumn) {
  list.SetTableRowTotal(table.RowCount());
  // The typed value is matched without regard to case: "to-92" finds TO-92.
  criteria.SelectRows(1 << 5 | 5, 1, "to-92");
  list.ListToRows();
  ASSERT_EQ(list.RowsCount(), 2);
  EXPECT_EQ(list.RowAt(1), Row("OV2222A"));
  EXPECT_EQ(list.RowAt(2), Row("OV3904"));
}

// A part number is looked for beyond the selected table, both among the rows and among the cross
// references, and the table where it was found stays selected. A match needs the whole number:
// "OV" and "OV2222" find nothing although OV2222A exists. In these cases the link code is 4
// whenever no cross reference was used.
TEST_F(EngineTables, LookupAcrossTables) {
  struct Case {
    const char* text;
    int table;
    const char* part;  // of the row found, empty for none
    bool matched;
    int linkCode;
  };
  for (const Case& c : {Case{"ov2907a", 5, "OV2907A", false, 4}, Case{"LM7", 5, "OV2907A", true, 0},
                        Case{"BC547B", 5, "OV3904", true, 2}, Case{"QQ5", 4, "QQ5", false, 4},
                        Case{"CC9", 9, "RR1", true, 3}, Case{"XYZ", 5, "", false, 4},
                        Case{"OV", 5, "", false, 4}, Case{"OV2222", 5, "", false, 4}}) {
    // The case before may have left another table selected (QQ5 ends on 4, CC9 on 9) and the
    // cross-reference flag set, so both are put back.
    table.SelectTable(5);
    lookup.SetMatchedByCrossRef(false);
    const int r = lookup.FindPartNumber(c.text);
    EXPECT_EQ(table.Table(), c.table) << c.text;
    // Row 0 means not found and is no valid row, so no cell is read for it.
    EXPECT_EQ(r == 0 ? std::string() : cells.CellText(r, 3), c.part) << c.text;
    EXPECT_EQ(lookup.MatchedByCrossRef(), c.matched) << c.text;
    EXPECT_EQ(table.LinkCode(), c.linkCode) << c.text;
  }
}

TEST_F(EngineTables, ReadsSurviveAPurge) {
  const int r = Row("OV2907A");
  const CountedString before = cells.CellText(r, 11);
  const std::uint16_t code = table.FieldCode(r, 10);
  // A zero code would mean an empty cell, and comparing two empty cells after the purge would
  // prove little.
  ASSERT_NE(code, 0);
  blocks.PurgeBlocks();
  EXPECT_EQ(cells.CellText(r, 11), before);
  EXPECT_EQ(table.FieldCode(r, 10), code);
  EXPECT_EQ(lookup.FindPartNumber("QQ5"), 1);
}

// Part numbers read again after a purge come from the table's hunk read
// again, not from what was decoded before the purge.
TEST_F(EngineTables, PartNumbersAfterAPurgeAreReadFromTheTableAgain) {
  const int hunk = engine.Hunks().TableHunk(5);
  // Expected values are taken before the first purge. Both vectors count from 0 while rows and
  // entries count from 1, so entry 2 is compared with entries[1].
  std::vector<CountedString> rows, entries;
  for (int r = 1; r <= table.RowCount(); ++r) rows.push_back(cells.RowFieldText(r, 3, 9));
  for (int e = 1; e <= table.CrossRefCount(); ++e) entries.push_back(cells.CrossRefPartNumber(e));
  ASSERT_EQ(rows.front(), "OV2222A");
  for (int round = 1; round <= 2; ++round) {
    blocks.PurgeBlocks();
    // Shows that the purge really dropped the hunk; without this the Loaded checks below could
    // pass on a hunk that had never left.
    ASSERT_FALSE(blocks.Loaded(hunk));
    EXPECT_EQ(cells.RowFieldText(1, 3, 9), rows.front()) << round;
    EXPECT_TRUE(blocks.Loaded(hunk)) << round;
    // A second purge, so that the cross-reference read has to bring the hunk back by itself and
    // not lean on the row read before it.
    blocks.PurgeBlocks();
    EXPECT_EQ(cells.CrossRefPartNumber(2), entries[1]) << round;
    EXPECT_TRUE(blocks.Loaded(hunk)) << round;
    for (int r = 1; r <= table.RowCount(); ++r)
      EXPECT_EQ(cells.RowFieldText(r, 3, 9), rows[r - 1]) << r;
    for (int e = 1; e <= table.CrossRefCount(); ++e)
      EXPECT_EQ(cells.CrossRefPartNumber(e), entries[e - 1]) << e;
  }
}

// A pass over every number reads each column of codes at once: the numbers
// and codes are the ones read one by one, also with the table's hunk purged
// before the pass (which then reads it in again), and on a second pass,
// which reads what the first one kept.
TEST_F(EngineTables, APassOverEveryNumberReadsWhatOneByOneReads) {
  const int hunk = engine.Hunks().TableHunk(5);
  for (const bool purged : {false, true}) {
    // Kind 0 passes over the table's rows, kind 1 over its cross-reference entries.
    for (const int kind : {0, 1}) {
      const bool entries = kind == 1;
      const int count = entries ? table.CrossRefCount() : table.RowCount();
      ASSERT_GT(count, 1);
      for (int pass = 1; pass <= 2; ++pass) {
        // Purges before the first pass only: the second must find what the first one kept.
        if (purged && pass == 1) blocks.PurgeBlocks();
        // Numbers are collected as strings within the callback, so the comparison does not depend
        // on how long the passed view stays valid.
        std::vector<std::pair<int, CountedString>> seen;
        cells.ForEachPartNumber(
            kind, [&](int n, std::string_view number) { seen.emplace_back(n, number); });
        if (purged) {
          EXPECT_TRUE(blocks.Loaded(hunk)) << kind << " " << pass;
        }
        ASSERT_EQ(seen.size(), static_cast<std::size_t>(count)) << kind << " " << pass;
        for (int n = 1; n <= count; ++n) {
          const auto i = static_cast<std::size_t>(n) - 1;
          EXPECT_EQ(seen[i].first, n);
          EXPECT_EQ(seen[i].second,
                    entries ? cells.CrossRefPartNumber(n) : cells.RowFieldText(n, 3, 9))
              << kind << " " << pass << " " << n;
        }
      }
      // Only columns 1 to 3 are compared, the ones a cross-reference entry has codes for. The flag
      // given to Codes chooses entries or rows.
      for (int column = 1; column <= 3; ++column) {
        const std::vector<std::uint16_t> codes = table.Codes(column, entries);
        ASSERT_EQ(codes.size(), static_cast<std::size_t>(count));
        for (int n = 1; n <= count; ++n) {
          EXPECT_EQ(codes[static_cast<std::size_t>(n) - 1],
                    entries ? table.CrossRefCode(n, column) : table.FieldCode(n, column))
              << kind << " " << column << " " << n;
        }
      }
    }
  }
}

// What a pass keeps is its own table's: passes over other tables between
// two over table 5 give each table its numbers.
TEST_F(EngineTables, APassAfterPassesOverOtherTablesReadsItsOwnTable) {
  auto pass = [&](int kind) {
    std::vector<CountedString> seen;
    cells.ForEachPartNumber(kind, [&](int, std::string_view number) { seen.emplace_back(number); });
    return seen;
  };
  // The reference for a pass: the same numbers of the selected table, read by single calls.
  auto oneByOne = [&](int kind) {
    std::vector<CountedString> numbers;
    const int count = kind == 1 ? table.CrossRefCount() : table.RowCount();
    for (int n = 1; n <= count; ++n)
      numbers.push_back(kind == 1 ? cells.CrossRefPartNumber(n) : cells.RowFieldText(n, 3, 9));
    return numbers;
  };
  for (const int kind : {0, 1}) {
    const std::vector<CountedString> five = oneByOne(kind);
    ASSERT_FALSE(five.empty());
    EXPECT_EQ(pass(kind), five) << kind;
    // Ends on table 5 again, so its numbers are also checked after the passes over tables 9 and 4.
    for (const int other : {9, 4, 5}) {
      table.SelectTable(other);
      const std::vector<CountedString> expected = oneByOne(kind);
      if (other != 5) {
        // Guards the test itself: if another table held the same numbers as table 5, kept data of
        // the wrong table would go unnoticed.
        EXPECT_NE(expected, five) << kind << " " << other;
      }
      EXPECT_EQ(pass(kind), expected) << kind << " " << other;
    }
  }
}

// Headings read again after a purge come from their text hunk read again.
TEST_F(EngineTables, HeadingsAfterAPurgeAreReadFromTheTextsAgain) {
  const int hunk = engine.Hunks().TextKind(14).hunk;  // the kind headings are read from
  // Hunk 0 would mean that no such text kind was found, and the Loaded checks would say nothing.
  ASSERT_NE(hunk, 0);
  EXPECT_EQ(table.HeadingText(1, 10), "Vceo (V)");
  for (int round = 1; round <= 2; ++round) {
    blocks.PurgeBlocks();
    ASSERT_FALSE(blocks.Loaded(hunk));
    EXPECT_EQ(table.HeadingText(1, 10), "Vceo (V)") << round;
    EXPECT_TRUE(blocks.Loaded(hunk)) << round;
    EXPECT_EQ(table.HeadingText(1, 0), "NPN transistors") << round;
  }
}

TEST_F(EngineTables, FamilyTables) {
  table.LoadFamilyTables(1);
  ASSERT_EQ(table.FamilyTableCount(), 4);
  EXPECT_EQ(table.FamilyTable(1), 5);
  EXPECT_EQ(table.FamilyTable(4), 9);
  // Loading replaces the list of the call before; a family without tables leaves it empty, not
  // with the four from above.
  table.LoadFamilyTables(2);
  EXPECT_EQ(table.FamilyTableCount(), 0);
}

}  // namespace
}  // namespace orvelt::testing
