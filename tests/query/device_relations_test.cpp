// What the device page adds to a device's fields, on the sample database:
// the numbers it replaces, its nearest devices, and the ranges of devices
// that meet or exceed it.
#include "query/device_relations.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "query/query_database.h"
#include "query/query_selection.h"
#include "tables/current_table.h"
#include "tables/device_page.h"

namespace orvelt::query {
namespace {

class Relations : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string base = std::string(ORVELT_BINARY_DIR) + "/ORVELT";
    if (access((base + ".DAT").c_str(), R_OK) != 0)
      GTEST_SKIP() << "the sample database is not built";
    ASSERT_TRUE(db_.Open(base)) << db_.Error();
  }
  QueryDatabase db_;
};

TEST(CriterionDistance, AlikeIsZeroAndEachCriterionCountsAtMostOne) {
  const double none = std::nan("");
  struct Case {
    double a, b, distance;
  } const cases[] = {
      {40, 40, 0},
      {40, 400, 1},
      {400, 40, 1},
      {40, 4000, 1},  // capped
      {100, 200, std::log10(2.0)},
      {-5, -50, 1},
      {0, 0, 0},
      {0, 12, 1},
      {-12, 12, 1},
      {-6, 12, 1},
      {none, none, 0},
      {none, 3, 1},
      {3, none, 1},
      {-12, -15, std::log10(15.0 / 12.0)},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(CriterionDistance(c.a, c.b), c.distance, 1e-12) << c.a << " " << c.b;
}

// Every cross-reference entry that links to a row is listed on that row's
// page once, with its compatibility, and nowhere else; the lookup's link
// code is left as it was.
TEST_F(Relations, EveryLinkedEntryIsListedOnceOnItsRow) {
  int tables = 0, entries = 0;
  const bool ran = db_.Run([&] {
    for (int t = 1; t <= db_.Table().TableCountInDatabase(); ++t) {
      if (!IsCrossRefTable(t)) continue;
      db_.Table().SelectTable(t);
      std::map<int, std::multiset<std::string>> expected;
      for (int e = 1; e <= db_.Table().CrossRefCount(); ++e) {
        const int row = db_.Table().LinkedRow(e);
        if (row != 0) expected[row].insert(CompetitorNumber(db_, e));
      }
      ++tables;
      LoadCompatibility(db_);
      for (int row = 1; row <= db_.Table().RowCount(); ++row) {
        db_.Table().SetLinkCode(2);
        const std::vector<ReplacedNumber> found = ReplacedNumbers(db_, row);
        EXPECT_EQ(db_.Table().LinkCode(), 2) << t << "-" << row;
        std::multiset<std::string> numbers;
        for (const ReplacedNumber& n : found) {
          numbers.insert(n.competitor);
          EXPECT_FALSE(n.compatibility.lines.empty()) << n.competitor;
        }
        EXPECT_EQ(numbers, expected[row]) << "table " << t << " row " << row;
        entries += static_cast<int>(found.size());
      }
    }
  });
  ASSERT_TRUE(ran) << db_.Error();
  EXPECT_GE(tables, 10);
  EXPECT_GT(entries, 1000);
}

TEST_F(Relations, SimilarDevicesAreOthersNearestFirst) {
  const bool ran = db_.Run([&] {
    for (int t : {5, 23, 41, 50}) {
      db_.Table().SelectTable(t);
      const int rows = db_.Table().RowCount();
      for (int row : {1, rows / 2, rows}) {
        const std::vector<SimilarDevice> similar = SimilarDevices(db_, row, 5);
        ASSERT_EQ(similar.size(), 5u) << t << "-" << row;
        for (std::size_t i = 0; i < similar.size(); ++i) {
          EXPECT_NE(similar[i].row, row);
          EXPECT_NE(similar[i].partNumber, PartNumber(db_, row));
          if (i > 0) {
            EXPECT_LE(similar[i - 1].distance, similar[i].distance);
          }
        }
      }
    }
    // A category table's rows are no devices.
    db_.Table().SelectTable(1);
    EXPECT_TRUE(SimilarDevices(db_, 1, 5).empty());
  });
  ASSERT_TRUE(ran) << db_.Error();
}

// A device meets its own values: the table query built from them lists it,
// on every row of tables with ratings, nominal values and guesses.
TEST_F(Relations, EveryDevicePassesItsOwnMeetsOrExceedsQuery) {
  std::size_t checked = 0;
  const bool ran = db_.Run([&] {
    for (int t : {5, 8, 23, 41, 47}) {
      db_.Table().SelectTable(t);
      const int rows = db_.Table().RowCount();
      for (int row = 1; row <= rows; ++row) {
        db_.Table().SelectTable(t);
        std::vector<std::string> wheres;
        for (const MeetsBound& b : MeetsOrExceeds(db_, row)) {
          if (b.atLeast) wheres.push_back(b.name + " >= " + b.value);
          if (b.atMost) wheres.push_back(b.name + " <= " + b.value);
        }
        const Selection s = SelectDevices(db_, t, wheres);
        ASSERT_TRUE(s.problem.empty()) << s.problem;
        EXPECT_NE(std::find(s.rows.begin(), s.rows.end(), row), s.rows.end())
            << "table " << t << " row " << row;
        ++checked;
      }
    }
  });
  ASSERT_TRUE(ran) << db_.Error();
  EXPECT_GT(checked, 500u);
}

TEST_F(Relations, EachColumnGoesTheWayItsKindAsks) {
  struct Case {
    int table;
    const char* column;
    bool atLeast, atMost;
    const char* why;
  } const cases[] = {
      {5, "Vceo (V)", true, false, "guide"},
      {5, "Pd (mW)", true, false, "rating"},   // the guide asks at most; power is a rating
      {5, "hFE max", true, false, "assumed"},  // no criterion: the database cannot say
      {23, "Vz (V)", true, true, "nominal"},
      {23, "Zzt (ohm)", false, true, "guide"},
      {41, "Vout (V)", true, true, "nominal"},
      {41, "Dropout (V)", false, true, "guide"},
  };
  const bool ran = db_.Run([&] {
    for (const Case& c : cases) {
      db_.Table().SelectTable(c.table);
      bool seen = false;
      for (const MeetsBound& b : MeetsOrExceeds(db_, 1)) {
        EXPECT_EQ(b.name.find("Price"), std::string::npos) << "the price is no rating";
        if (b.name != c.column) continue;
        seen = true;
        EXPECT_EQ(b.atLeast, c.atLeast) << c.column;
        EXPECT_EQ(b.atMost, c.atMost) << c.column;
        EXPECT_EQ(b.why, c.why) << c.column;
      }
      EXPECT_TRUE(seen) << c.table << " " << c.column;
    }
  });
  ASSERT_TRUE(ran) << db_.Error();
}

}  // namespace
}  // namespace orvelt::query
