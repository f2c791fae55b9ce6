#include "tables/lookup.h"

#include <gtest/gtest.h>

#include "fake_store.h"
#include "param_names.h"

namespace orvelt::testing {
namespace {

struct Competitor {
  std::string number;
  // Row number from 1 in the same table. 0 links to no row.
  int link;
  int linkCode = 0;
};

// Tables 1..count; each given its maker's part numbers (ascending) and its
// competitor numbers (in the stored order: a longer number before its prefix).
struct LookupLayer : Layer {
  explicit LookupLayer(int count) {
    for (int t = 1; t <= count; ++t) {
      FakeTable& ft = store.Table(t);
      ft.columns.assign(4, FakeColumn{});
      ft.format[3] = static_cast<std::uint8_t>(t);
    }
  }
  void Parts(int t, const std::vector<std::string>& makers,
             const std::vector<Competitor>& competitors = {}) {
    FakeTable& ft = store.Table(t);
    FakeColumn& prefix = ft.columns[1];
    for (const auto& m : makers) {
      prefix.elements.push_back(static_cast<std::uint16_t>(store.AddText(9, m)));
      ft.rows.push_back(Row({{1, static_cast<int>(prefix.elements.size())}}));
    }
    if (ft.rows.size() < 3) ft.rows.resize(3);
    for (const auto& c : competitors) {
      prefix.elements.push_back(static_cast<std::uint16_t>(store.AddText(9, c.number)));
      FakeEntry e;
      e.codes[1] = static_cast<std::uint16_t>(prefix.elements.size());
      e.link = static_cast<std::uint16_t>(c.link);
      e.linkCode = static_cast<std::uint8_t>(c.linkCode);
      ft.entries.push_back(e);
    }
  }
};

TEST(FindPartNumber, MakersNumberInTheCurrentTable) {
  LookupLayer l(3);
  l.Parts(1, {"AB1", "AB2", "AB3"});
  l.Parts(2, {"AB2"});
  l.table.SelectTable(1);
  // Flag and link code start at values that differ from a plain result. This shows that a maker's
  // hit sets the link code back to 4 but leaves the flag alone.
  l.lookup.SetMatchedByCrossRef(true);
  l.table.SetLinkCode(2);
  EXPECT_EQ(l.lookup.FindPartNumber("AB2"), 2);
  EXPECT_EQ(l.table.Table(), 1);
  EXPECT_EQ(l.table.LinkCode(), 4);
  EXPECT_TRUE(l.lookup.MatchedByCrossRef());  // unchanged by a maker's number
}

TEST(FindPartNumber, CompetitorInTheCurrentTableBeatsAMakerNumberElsewhere) {
  LookupLayer l(9);
  l.Parts(1, {"AB1"}, {{"LM7", 3, 2}});
  l.Parts(7, {"LM7"});
  l.table.SelectTable(1);
  // Row 3 can only come from table 1's entry, since LM7 stands in row 1 of table 7.
  EXPECT_EQ(l.lookup.FindPartNumber("LM7"), 3);
  EXPECT_EQ(l.table.Table(), 1);
  EXPECT_TRUE(l.lookup.MatchedByCrossRef());
  EXPECT_EQ(l.table.LinkCode(), 2);
  EXPECT_EQ(l.lookup.LastComparedTable(), 1);
  EXPECT_EQ(l.lookup.LastComparedEntry(), 1);
}

TEST(FindPartNumber, TheLowestOtherTableWinsAndStaysCurrent) {
  LookupLayer l(10);
  l.Parts(4, {"QQ4", "QQ5"});
  l.Parts(9, {"QQ5"});
  l.table.SelectTable(1);
  // QQ5 is row 2 in table 4 and row 1 in table 9, so the row alone tells which table won.
  EXPECT_EQ(l.lookup.FindPartNumber("QQ5"), 2);
  EXPECT_EQ(l.table.Table(), 4);
  EXPECT_EQ(l.table.ColumnWidth(3), 8);  // laid out for table 4 ("Device" + 2)
  EXPECT_FALSE(l.lookup.MatchedByCrossRef());
}

TEST(FindPartNumber, ALinkToRowZeroIsNoHit) {
  LookupLayer l(4);
  l.Parts(1, {"AB1"}, {{"ZZ1", 0, 3}});
  l.table.SelectTable(1);
  // Set so that the miss can be seen to clear it, unlike a maker's hit. The entry's own link code
  // 3 is not kept either.
  l.lookup.SetMatchedByCrossRef(true);
  EXPECT_EQ(l.lookup.FindPartNumber("ZZ1"), 0);
  EXPECT_FALSE(l.lookup.MatchedByCrossRef());
  EXPECT_EQ(l.table.LinkCode(), 4);
  EXPECT_EQ(l.table.Table(), 1);
}

TEST(FindPartNumber, ALinkToRowZeroLetsTheSearchGoOn) {
  LookupLayer l(4);
  l.Parts(2, {"CD1"}, {{"ZZ1", 2, 3}});
  l.Parts(3, {"AB1"}, {{"ZZ1", 0}});
  l.table.SelectTable(3);
  // The current table 3 has the number but no row for it. The other lists are then tried, and
  // table 2's entry gives row 2 with link code 3.
  EXPECT_EQ(l.lookup.FindPartNumber("ZZ1"), 2);
  EXPECT_EQ(l.table.Table(), 2);
  EXPECT_TRUE(l.lookup.MatchedByCrossRef());
  EXPECT_EQ(l.table.LinkCode(), 3);
  EXPECT_EQ(l.lookup.LastComparedTable(), 2);
  EXPECT_EQ(l.lookup.LastComparedEntry(), 1);
}

TEST(FindPartNumber, TheFirstListHitWinsEvenWhenItLinksNowhere) {
  // The lists are walked from table 1 up, so table 1's entry is met before
  // table 3's and ends the search without a row.
  LookupLayer l(4);
  l.Parts(1, {"AB1"}, {{"ZZ1", 0}});
  l.Parts(3, {"CD1"}, {{"ZZ1", 2, 3}});
  l.table.SelectTable(1);
  // A result of 2 would mean that the walk had gone on to table 3.
  EXPECT_EQ(l.lookup.FindPartNumber("ZZ1"), 0);
  EXPECT_EQ(l.table.Table(), 1);
  EXPECT_FALSE(l.lookup.MatchedByCrossRef());
}

TEST(FindPartNumber, NothingFoundRestoresTheTableAndItsLayout) {
  LookupLayer l(6);
  l.Parts(2, {"AB1"});
  l.Parts(5, {"CD1"});
  // SelectTable also lays the table out, while BindTable changes only the current table. After
  // these two calls, table and layout belong to different tables.
  l.table.SelectTable(5);
  l.table.BindTable(2);  // table 5's layout still in force
  ASSERT_EQ(l.table.ColumnWidth(3), 8);
  // Tables 2 and 5 would both give a width of 8. With format 30, a width of 32 proves that table 2
  // was laid out anew after the miss.
  l.store.Table(2).format[3] = 30;
  EXPECT_EQ(l.lookup.FindPartNumber("XX9"), 0);
  EXPECT_EQ(l.table.Table(), 2);
  EXPECT_EQ(l.table.ColumnWidth(3), 32);
}

struct TextCase {
  const char* typed;
  int row;
};

class FindPartNumberText : public ::testing::TestWithParam<TextCase> {};

TEST_P(FindPartNumberText, CaseFoldsButNeedsTheWholeNumber) {
  LookupLayer l(2);
  // Rows 1 to 3 hold AB1, AB12 and AC. The competitors link crosswise, XAB12 to row 1 and XAB1 to
  // row 2, so a mix-up of the two shows in the row.
  l.Parts(1, {"AB1", "AB12", "AC"}, {{"XAB12", 1}, {"XAB1", 2}});
  l.table.SelectTable(1);
  EXPECT_EQ(l.lookup.FindPartNumber(GetParam().typed), GetParam().row);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindPartNumberText,
    ::testing::Values(TextCase{"ab12", 2}, TextCase{"Ab1", 1}, TextCase{"ac", 3},
                      TextCase{"AB", 0},     // a proper beginning
                      TextCase{"AB123", 0},  // longer than any
                      TextCase{"xab1", 2},   // competitor: longer stored first
                      TextCase{"XAB12", 1}, TextCase{"XAB", 0}, TextCase{"", 0}),
    [](const auto& p) { return test_names::CaseName(p.index, p.param.typed); });

TEST(FindCompetitorNumber, ListsAreSearchedCurrentThenLastThenAscending) {
  LookupLayer l(10);
  l.Parts(2, {"A"}, {{"CC", 1}});
  l.Parts(10, {"B"}, {{"CC", 2}});
  l.table.SelectTable(5);
  // Table 5 is current and has no entries. Table 10, the last, is tried before table 2, so the
  // result is row 2 and not row 1.
  EXPECT_EQ(l.lookup.FindPartNumber("CC"), 2);
  EXPECT_EQ(l.table.Table(), 10);
  EXPECT_EQ(l.lookup.LastComparedTable(), 10);
}

TEST(FindCompetitorNumber, WithoutTheLastTableTheLowestWins) {
  LookupLayer l(10);
  l.Parts(2, {"A"}, {{"CC", 1}});
  l.Parts(6, {"B"}, {{"CC", 2}});
  l.table.SelectTable(6);
  // Makes table 8 current while the layout is still table 6's. Having been selected earlier gives
  // table 6 no precedence, and table 2 wins.
  l.table.BindTable(8);
  EXPECT_EQ(l.lookup.FindPartNumber("CC"), 1);
  EXPECT_EQ(l.table.Table(), 2);
}

// Tables whose numbers lie in separate ranges: a table whose range cannot
// hold the text yields nothing, and after a miss the last compared entry is
// the one the walk over every list leaves (table 4's, the last list walked
// that has entries).
TEST(FindPartNumber, TablesInSeparateRangesGiveTheSameHitsAndLastComparedEntry) {
  struct Case {
    const char* typed;
    int row, table;
    bool matched;
    int lastTable, lastEntry;
  };
  const std::vector<Case> cases = {
      {"BB2", 2, 3, false, 0, 0}, {"cc3", 3, 4, false, 0, 0},  {"DD1", 1, 5, false, 0, 0},
      {"KB2", 2, 3, true, 3, 2},  {"KC1", 3, 4, true, 4, 1},   {"AA0", 0, 1, false, 4, 1},
      {"ZZ9", 0, 1, false, 4, 1}, {"BB25", 0, 1, false, 4, 1}, {"KB15", 0, 1, false, 4, 1},
  };
  for (const Case& c : cases) {
    LookupLayer l(5);
    l.Parts(2, {"AA1", "AA2", "AA3"});
    l.Parts(3, {"BB1", "BB2", "BB3"}, {{"KB1", 1}, {"KB2", 2}});
    l.Parts(4, {"CC1", "CC2", "CC3"}, {{"KC1", 3}});
    l.Parts(5, {"DD1", "DD2", "DD3"});
    l.table.SelectTable(1);
    // Twice: the second lookup runs on what the first one learnt of the tables.
    for (int pass = 1; pass <= 2; ++pass) {
      l.table.SelectTable(1);
      EXPECT_EQ(l.lookup.FindPartNumber(c.typed), c.row) << c.typed << " pass " << pass;
      EXPECT_EQ(l.table.Table(), c.table) << c.typed;
      EXPECT_EQ(l.lookup.MatchedByCrossRef(), c.matched) << c.typed;
      if (c.lastTable != 0) {
        EXPECT_EQ(l.lookup.LastComparedTable(), c.lastTable) << c.typed;
        EXPECT_EQ(l.lookup.LastComparedEntry(), c.lastEntry) << c.typed;
      }
    }
  }
}

// Binds that keep what they read (a store with an epoch) walk as binds that
// read every table again: the same hit, table, link, last compared entry,
// insertion point and layout, before and after the epoch moves.
TEST(FindPartNumber, KeptBindsWalkAsBindsThatReadAgain) {
  auto make = [](LookupLayer& l, std::uint64_t epoch) {
    l.Parts(1, {"AB1", "AB5", "CD2"}, {{"XA2", 2}, {"XA1", 1, 2}});
    l.Parts(2, {"AB2", "AB3", "AB9"});
    l.Parts(3, {"AA1", "CD1", "ZZ1"}, {{"XB7", 3, 3}, {"XA3", 1}});
    l.Parts(5, {"AB4", "CD3"}, {{"XA1", 2}});
    l.Parts(6, {"AB7", "AB8"});
    l.store.epoch = epoch;
  };
  LookupLayer fresh(6), kept(6);
  make(fresh, 0);
  make(kept, 7);
  const std::vector<std::string> typed = {"AB3", "ab8", "CD3", "ZZ1", "XA1", "XA3",
                                          "XB7", "AB6", "XA",  "ZZ2", "A",   ""};
  for (int pass = 1; pass <= 3; ++pass) {
    if (pass == 3) ++kept.store.epoch;
    for (const std::string& text : typed) {
      for (int start : {1, 4, 6}) {
        for (LookupLayer* l : {&fresh, &kept}) {
          l->table.SelectTable(start);
          l->lookup.SetMatchedByCrossRef(false);
        }
        const std::string what =
            text + " from " + std::to_string(start) + " pass " + std::to_string(pass);
        EXPECT_EQ(kept.lookup.FindPartNumber(text), fresh.lookup.FindPartNumber(text)) << what;
        EXPECT_EQ(kept.table.Table(), fresh.table.Table()) << what;
        EXPECT_EQ(kept.lookup.MatchedByCrossRef(), fresh.lookup.MatchedByCrossRef()) << what;
        EXPECT_EQ(kept.table.LinkCode(), fresh.table.LinkCode()) << what;
        EXPECT_EQ(kept.lookup.LastComparedEntry(), fresh.lookup.LastComparedEntry()) << what;
        EXPECT_EQ(kept.lookup.LastComparedTable(), fresh.lookup.LastComparedTable()) << what;
        EXPECT_EQ(kept.criteria.InsertionPosition(), fresh.criteria.InsertionPosition()) << what;
        EXPECT_EQ(kept.table.ColumnWidth(3), fresh.table.ColumnWidth(3)) << what;
      }
    }
  }
}

TEST(SearchTables, TheLastTableIsSearchedEvenWhenSkipped) {
  LookupLayer l(3);
  l.Parts(3, {"A", "B"});
  l.table.SelectTable(1);
  EXPECT_EQ(l.lookup.SearchTables(3, "B", 0), 2);
  EXPECT_EQ(l.table.Table(), 3);
  // A miss leaves table 3 bound here, whereas FindPartNumber returns to the table it started from.
  EXPECT_EQ(l.lookup.SearchTables(3, "Z", 0), 0);
  EXPECT_EQ(l.table.Table(), 3);  // stays current without a hit
}

TEST(CompareCrossRef, ReversedTieBreakOnlyDuringTheComparison) {
  LookupLayer l(1);
  l.Parts(1, {"A"}, {{"AB12", 1}});
  l.table.SelectTable(1);
  // Of two numbers where one begins with the other, the longer comes first.
  EXPECT_GT(l.lookup.CompareCrossRef(1, "AB123"), 0);
  EXPECT_LT(l.lookup.CompareCrossRef(1, "AB1"), 0);
  EXPECT_LT(l.lookup.CompareCrossRef(1, "AB"), 0);
  EXPECT_EQ(l.lookup.CompareCrossRef(1, "ab12"), 0);
  // Entry 0 counts as greater than the text without being read, since the store would throw for
  // it. It is still noted as the last compared entry.
  EXPECT_GT(l.lookup.CompareCrossRef(0, "AB12"), 0);
  EXPECT_EQ(l.lookup.LastComparedEntry(), 0);
  // The tie-break is state of the shared Criteria. Left on, it would carry over into later
  // comparisons.
  EXPECT_FALSE(l.criteria.ReversedTieBreak());
}

}  // namespace
}  // namespace orvelt::testing
