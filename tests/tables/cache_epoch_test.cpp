// Every cache of the table layer holds while the store's epoch does and
// reads again once it moves: each case changes what the store reads, sees
// the kept value under the old epoch (so the cache is real) and the new one
// under the next.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_store.h"

namespace orvelt::testing {
namespace {

// Table t's part numbers (column 1 names each) and competitor numbers.
void Numbers(Layer& l, int t, const std::vector<std::string>& makers,
             const std::vector<std::string>& competitors = {}) {
  FakeTable& ft = l.store.Table(t);
  ft.columns.assign(4, FakeColumn{});
  ft.format[3] = 8;
  FakeColumn& prefix = ft.columns[1];
  for (const std::string& m : makers) {
    prefix.elements.push_back(static_cast<std::uint16_t>(l.store.AddText(9, m)));
    ft.rows.push_back(Row({{1, static_cast<int>(prefix.elements.size())}}));
  }
  for (const std::string& c : competitors) {
    prefix.elements.push_back(static_cast<std::uint16_t>(l.store.AddText(9, c)));
    FakeEntry e;
    e.codes[1] = static_cast<std::uint16_t>(prefix.elements.size());
    e.link = 1;
    ft.entries.push_back(e);
  }
}

// The text a code of table t's column 1 names, to change under the layer.
std::string& PartText(Layer& l, int t, int code) {
  return l.store.texts[{9, l.store.Table(t).columns[1].elements.at(code - 1)}];
}

struct CacheCase {
  const char* name;
  // Reads what the cache keeps; the first call fills it.
  std::string (*read)(Layer&);
};

std::string DecodedRowNumber(Layer& l) { return std::string(l.cells.RowPartNumberView(2)); }
std::string DecodedEntryNumber(Layer& l) { return std::string(l.cells.CrossRefPartNumberView(1)); }
std::string ScannedNumbers(Layer& l) {
  std::string all;
  l.cells.ForEachPartNumber(0, [&](int, std::string_view n) { all += std::string(n) + ","; });
  return all;
}
std::string PartNumbersView(Layer& l) {
  CellFormat::PartNumbers numbers = l.cells.Numbers(0);
  std::string all;
  for (int n = 1; n <= 2; ++n) all += std::string(numbers[n]) + ",";
  return all;
}

class CacheEpoch : public ::testing::TestWithParam<CacheCase> {};

TEST_P(CacheEpoch, KeptWhileTheEpochHoldsReadAgainWhenItMoves) {
  Layer l;
  l.store.epoch = 5;
  Numbers(l, 1, {"AB1", "AB2"}, {"XY1"});
  l.table.SelectTable(1);
  const std::string before = GetParam().read(l);
  PartText(l, 1, 1) = "CD1";
  PartText(l, 1, 2) = "CD2";
  PartText(l, 1, 3) = "ZW1";
  EXPECT_EQ(GetParam().read(l), before) << "not kept";
  ++l.store.epoch;
  const std::string after = GetParam().read(l);
  EXPECT_NE(after, before);
  EXPECT_NE(after.find_first_of("CZ"), std::string::npos) << after;
  // A store without an epoch keeps nothing.
  l.store.epoch = 0;
  PartText(l, 1, 1) = "EF1";
  PartText(l, 1, 2) = "EF2";
  PartText(l, 1, 3) = "EW1";
  const std::string unkept = GetParam().read(l);
  EXPECT_NE(unkept.find('E'), std::string::npos) << unkept;
}

INSTANTIATE_TEST_SUITE_P(Caches, CacheEpoch,
                         ::testing::Values(CacheCase{"DecodedRowNumbers", DecodedRowNumber},
                                           CacheCase{"DecodedEntryNumbers", DecodedEntryNumber},
                                           CacheCase{"ScanBuffer", ScannedNumbers},
                                           CacheCase{"PartNumbersView", PartNumbersView}),
                         [](const ::testing::TestParamInfo<CacheCase>& c) { return c.param.name; });

TEST(CacheEpoch, HeadingsAreReadAgainWhenTheEpochMoves) {
  Layer l;
  l.store.epoch = 1;
  FakeTable& t = l.store.Table(1);
  t.columns.assign(11, FakeColumn{});
  t.display = {1, 10};
  t.headings[1] = {0, static_cast<std::uint16_t>(l.store.AddText(10, "Vceo"))};
  l.table.SelectTable(1);
  EXPECT_EQ(l.table.HeadingText(1, 10), "Vceo");
  l.store.texts[{10, t.headings[1][1]}] = "Ic";
  EXPECT_EQ(l.table.HeadingText(1, 10), "Vceo");
  ++l.store.epoch;
  EXPECT_EQ(l.table.HeadingText(1, 10), "Ic");
}

// The ends of every table's list are kept, the highest table numbers too: a
// search for a number outside them passes such a table over unread. (The
// walk always searches the last table, so the one before it is watched.)
TEST(CacheEpoch, ListEndsOfEveryTableNumberAreKeptUntilTheEpochMoves) {
  for (const int last : {6, 54, CurrentTable::kHighestTable}) {
    const int watched = last - 1;
    Layer l;
    l.store.epoch = 1;
    for (int t = 1; t <= last; ++t) Numbers(l, t, {"MM" + std::to_string(t)});
    l.table.SelectTable(1);
    EXPECT_EQ(l.lookup.FindPartNumber("ZZ1"), 0) << last;  // learns every table's ends
    l.store.ensured.clear();
    EXPECT_EQ(l.lookup.FindPartNumber("ZZ1"), 0) << last;
    EXPECT_EQ(l.store.ensured[watched], 0) << "table " << watched << " was read again";
    // A new epoch: the ends are learnt again, and what the table holds now is found.
    PartText(l, watched, 1) = "ZZ1";
    ++l.store.epoch;
    l.table.SelectTable(1);
    EXPECT_EQ(l.lookup.FindPartNumber("ZZ1"), 1) << last;
    EXPECT_EQ(l.table.Table(), watched);
  }
}

}  // namespace
}  // namespace orvelt::testing
