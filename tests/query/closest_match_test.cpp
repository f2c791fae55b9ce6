// The candidate index on a small list of numbers: keys that agree in their
// first eight bytes, bytes above 0x7F, numbers stored with punctuation, the
// same key in two tables, competitors with and without a replacement.
#include "query/closest_match.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace orvelt::query {
namespace {

const std::vector<IndexedNumber>& Numbers() {
  static const std::vector<IndexedNumber> kNumbers = {
      // Out of order, as a table's numbers need not be in the key's order.
      {1, false, 3, 3, "ABCDEFGH3"},
      {1, false, 2, 2, "ABCDEFGH22"},
      {1, false, 1, 1, "ABCDEFGH1"},
      {1, false, 4, 4, "AB-1234"},
      {1, false, 5, 5,
       "\x8E"
       "BC1234"},
      {1, false, 6, 6, "ZBC1234"},
      {1, false, 7, 7, " ABC1234 "},
      {1, false, 8, 8, "--"},  // no key: not indexed
      {2, false, 1, 1, "ABC1234"},
      {2, true, 1, 0, "XYZ5678"},
      {2, true, 2, 1, "XY-9999"},
  };
  return kNumbers;
}

struct Expected {
  std::string text;
  int table;
  bool competitor;
  int number;
  int linkedRow;
  MatchRule rule;
};

struct IndexCase {
  const char* name;
  const char* query;
  std::size_t limit;
  std::vector<Expected> candidates;
};

void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.query; }

class ListIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(ListIndex, GivesTheCandidatesInOrder) {
  const IndexCase& c = GetParam();
  const ClosestMatchIndex index(Numbers());
  const std::vector<Candidate> got = index.Closest(c.query, c.limit);
  ASSERT_EQ(got.size(), c.candidates.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    const Expected& e = c.candidates[i];
    EXPECT_EQ(got[i].text, e.text) << i;
    EXPECT_EQ(got[i].table, e.table) << i;
    EXPECT_EQ(got[i].competitor, e.competitor) << i;
    EXPECT_EQ(got[i].number, e.number) << i;
    EXPECT_EQ(got[i].linkedRow, e.linkedRow) << i;
    EXPECT_EQ(got[i].rule, e.rule) << i;
  }
}

constexpr auto kPunct = MatchRule::kPunctuation;
constexpr auto kPrefix = MatchRule::kPrefixOf;
constexpr auto kCore = MatchRule::kOtherMakerPrefix;
constexpr auto kShared = MatchRule::kSharedPrefix;

INSTANTIATE_TEST_SUITE_P(
    Numbers, ListIndex,
    ::testing::Values(
        // Keys longer than eight bytes are told apart by what follows.
        IndexCase{
            "LongKeyByPunctuation", "ABCD-EFGH22", 3, {{"ABCDEFGH22", 1, false, 2, 2, kPunct}}},
        IndexCase{"LongKeyTheQueryBeginsWith",
                  "ABCDEFGH22Q",
                  3,
                  {{"ABCDEFGH22", 1, false, 2, 2, kPrefix}}},
        // Nearest first: ...22 lies between ...1 and ...3.
        IndexCase{"LongKeysSharingEightBytes",
                  "ABCDEFGH9",
                  3,
                  {{"ABCDEFGH3", 1, false, 3, 3, kShared},
                   {"ABCDEFGH22", 1, false, 2, 2, kShared},
                   {"ABCDEFGH1", 1, false, 1, 1, kShared}}},
        // By key: the number as stored, equal keys in table order, 0x8E after Z.
        IndexCase{"SameCoreInKeyOrder",
                  "QQ1234",
                  10,
                  {{"AB-1234", 1, false, 4, 4, kCore},
                   {"ABC1234", 1, false, 7, 7, kCore},
                   {"ABC1234", 2, false, 1, 1, kCore},
                   {"ZBC1234", 1, false, 6, 6, kCore},
                   {"\x8E"
                    "BC1234",
                    1, false, 5, 5, kCore}}},
        IndexCase{"CompetitorWithReplacement", "XY 9999", 3, {{"XY-9999", 2, true, 2, 1, kPunct}}},
        IndexCase{"CompetitorWithoutReplacementLeftOut", "XYZ-5678", 3, {}}),
    [](const ::testing::TestParamInfo<IndexCase>& p) { return std::string(p.param.name); });

TEST(ListIndex, NumbersWithoutAKeyAreLeftOut) {
  EXPECT_EQ(ClosestMatchIndex(Numbers()).Size(), 10u);
}

TEST(ListIndex, WithoutReplacementIsTheExactCompetitorThatLeadsNowhere) {
  const ClosestMatchIndex index(Numbers());
  const std::vector<Candidate> dead = index.WithoutReplacement(" XYZ5678 ");
  ASSERT_EQ(dead.size(), 1u);
  EXPECT_EQ(dead[0].text, "XYZ5678");
  EXPECT_EQ(dead[0].table, 2);
  EXPECT_TRUE(dead[0].competitor);
  EXPECT_EQ(dead[0].number, 1);
  EXPECT_EQ(dead[0].linkedRow, 0);
  EXPECT_TRUE(index.WithoutReplacement("XY-9999").empty());
  EXPECT_TRUE(index.WithoutReplacement("XYZ-5678").empty());
}

TEST(ListIndex, AnEmptyListAnswersNothing) {
  const ClosestMatchIndex index(std::vector<IndexedNumber>{});
  EXPECT_EQ(index.Size(), 0u);
  EXPECT_TRUE(index.Closest("ABC1234").empty());
  EXPECT_TRUE(index.WithoutReplacement("ABC1234").empty());
}

}  // namespace
}  // namespace orvelt::query
