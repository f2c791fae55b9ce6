// Records and closest matches on the sample database, through the same
// engine and lookup as the commands.
#include "query/part_record.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "param_names.h"
#include "query/closest_match.h"
#include "query/query_database.h"

namespace orvelt::query {
namespace {

bool SampleBuilt() {
  return access((std::string(ORVELT_BINARY_DIR) + "/ORVELT.DAT").c_str(), R_OK) == 0;
}

class SampleRecords : public ::testing::Test {
 protected:
  // googletest does not run a test body after a skip or a fatal failure in SetUp, so the bodies
  // can use db without checking that it opened.
  void SetUp() override {
    if (!SampleBuilt()) GTEST_SKIP() << "the sample database is not built";
    ASSERT_TRUE(db.Open(std::string(ORVELT_BINARY_DIR) + "/ORVELT")) << db.Error();
  }
  // The check is an EXPECT because ASSERT macros need a function returning void. If Run fails, the
  // test is marked failed and the caller still gets a record, empty unless the lambda had assigned
  // it.
  PartRecord Build(const std::string& typed) {
    PartRecord r;
    EXPECT_TRUE(db.Run([&] { r = records.Build(typed); })) << db.Error();
    return r;
  }
  QueryDatabase db;
  // Declared after db because it is initialized from it, and members are set up in declaration
  // order. googletest makes a new fixture object for each test, so no index is left from an
  // earlier one.
  PartRecords records{db};
};

struct SuggestCase {
  const char* name;
  const char* query;
  // Expected suggestions, best first: number and its replacement.
  std::vector<std::pair<std::string, std::string>> first;
  MatchRule rule;  // of the first one
};

// WithParamInterface rather than TestWithParam, which would bring in a second ::testing::Test base
// beside the one in SampleRecords.
class ClosestMatches : public SampleRecords, public ::testing::WithParamInterface<SuggestCase> {};

TEST_P(ClosestMatches, RankedAsDocumented) {
  const SuggestCase& c = GetParam();
  const PartRecord r = Build(c.query);
  if (c.first.empty()) {
    EXPECT_EQ(r.match, MatchKind::kNotFound);
    // front() is evaluated only when the check fails, so it is not called on an empty list.
    EXPECT_TRUE(r.suggestions.empty()) << r.suggestions.front().number;
    return;
  }
  EXPECT_EQ(r.match, MatchKind::kSuggested);
  // Fatal, since the loop indexes suggestions by the expected list. That list is only the start of
  // the ranking: up to three suggestions may come back.
  ASSERT_GE(r.suggestions.size(), c.first.size());
  EXPECT_LE(r.suggestions.size(), 3u);
  for (std::size_t i = 0; i < c.first.size(); ++i) {
    EXPECT_EQ(r.suggestions[i].number, c.first[i].first) << i;
    EXPECT_EQ(r.suggestions[i].replacement, c.first[i].second) << i;
    EXPECT_FALSE(r.suggestions[i].reason.empty());
  }
  EXPECT_EQ(r.suggestions[0].rule, c.rule);
  // Never a device page or compatibility for a suggestion.
  EXPECT_EQ(r.orveltPart, "");
  EXPECT_EQ(r.table, 0);
}

// For LM741CN, dropping the C gives LM741N, which ranks ahead of LM741, where the N is gone too;
// both lead to OV741N. For 2N22 only the first place is fixed, and other numbers may follow
// 2N2219. The two empty lists expect no match at all, so their rule is not compared.
INSTANTIATE_TEST_SUITE_P(
    Sample, ClosestMatches,
    ::testing::Values(
        SuggestCase{"OtherMakersPrefix",
                    "SN74HC00N",
                    {{"OV74HC00N", "OV74HC00N"}},
                    MatchRule::kOtherMakerPrefix},
        SuggestCase{"GradeLetterThenBoth",
                    "LM741CN",
                    {{"LM741N", "OV741N"}, {"LM741", "OV741N"}},
                    MatchRule::kSuffix},
        SuggestCase{"TapeAndAmmo", "2N2222ATA", {{"2N2222A", "OVM2222A"}}, MatchRule::kSuffix},
        SuggestCase{
            "TapeAndReelWithSlash", "2N2222A/TR", {{"2N2222A", "OVM2222A"}}, MatchRule::kSuffix},
        SuggestCase{
            "Punctuation", "OV-74HC00N", {{"OV74HC00N", "OV74HC00N"}}, MatchRule::kPunctuation},
        SuggestCase{"NumberTheQueryBeginsWith",
                    "OVM2222AQX",
                    {{"OVM2222A", "OVM2222A"}},
                    MatchRule::kPrefixOf},
        SuggestCase{
            "LongestSharedPrefix", "2N22", {{"2N2219", "OVM2219A"}}, MatchRule::kSharedPrefix},
        SuggestCase{"TwoCharactersSharedOnly", "2NXQWV", {}, MatchRule::kPunctuation},
        SuggestCase{"TooShort", "Q7", {}, MatchRule::kPunctuation}),
    [](const ::testing::TestParamInfo<SuggestCase>& p) { return std::string(p.param.name); });

struct ExactCase {
  const char* typed;
  MatchKind match;
  const char* part;
  int table;
  const char* pin;
  const char* electrical;
};

class ExactRecords : public SampleRecords, public ::testing::WithParamInterface<ExactCase> {};

TEST_P(ExactRecords, MatchTableAndCompatibility) {
  const ExactCase& c = GetParam();
  const PartRecord r = Build(c.typed);
  EXPECT_EQ(r.match, c.match);
  EXPECT_EQ(r.orveltPart, c.part);
  EXPECT_EQ(r.table, c.table);
  EXPECT_EQ(r.pin, c.pin);
  EXPECT_EQ(r.electrical, c.electrical);
  EXPECT_TRUE(r.suggestions.empty());
  // Compatibility text is present exactly when the hit is a replacement.
  EXPECT_EQ(r.compatibility.empty(), c.match != MatchKind::kReplacement);
  if (r.Found()) {
    EXPECT_FALSE(r.tableName.empty());
    EXPECT_FALSE(r.family.empty());
    EXPECT_FALSE(r.price100.empty());
  }
}

// The second case repeats the first in lower case with a leading space and a trailing tab, and
// must give the same part and table.
INSTANTIATE_TEST_SUITE_P(
    Sample, ExactRecords,
    ::testing::Values(ExactCase{"OV74HC00N", MatchKind::kMaker, "OV74HC00N", 50, "", ""},
                      ExactCase{" ov74hc00n\t", MatchKind::kMaker, "OV74HC00N", 50, "", ""},
                      ExactCase{"2N2222", MatchKind::kReplacement, "OVM2222A", 5, "Yes", "E"},
                      ExactCase{"LM747N", MatchKind::kReplacement, "OV741N", 47, "No", "FE"},
                      ExactCase{"  ", MatchKind::kEmpty, "", 0, "", ""}),
    [](const auto& p) { return test_names::CaseName(p.index, p.param.typed); });

TEST_F(SampleRecords, ReplacementCompatibilityIsTheStatementOfThePair) {
  const PartRecord r = Build("2N2222");
  EXPECT_EQ(r.compatibility,
            std::vector<std::string>{
                "Pin-to-pin compatible. Meets all competitors specs; exceeds several."});
  EXPECT_EQ(r.price100, "1.14");
  EXPECT_EQ(r.typed, "2N2222");
}

// A maker's hit after a competitor's hit is the maker's again: the lookup's
// flag is not carried over from the previous number.
TEST_F(SampleRecords, MakerHitAfterAReplacementIsAMakerHit) {
  EXPECT_EQ(Build("2N2222").match, MatchKind::kReplacement);
  const PartRecord r = Build("OVM2222A");
  EXPECT_EQ(r.match, MatchKind::kMaker);
  EXPECT_TRUE(r.compatibility.empty());
  EXPECT_EQ(Build("2N2222").match, MatchKind::kReplacement);
}

// Exact lookups never build the candidate index.
TEST_F(SampleRecords, IndexIsBuiltOnTheFirstMissOnly) {
  Build("2N2222");
  Build("OV74HC00N");
  EXPECT_FALSE(records.IndexBuilt());
  Build("SN74HC00N");
  ASSERT_TRUE(records.IndexBuilt());
  EXPECT_GT(records.Index().Size(), 4000u);
  EXPECT_EQ(Build("OV74HC00N").match, MatchKind::kMaker);
}

// An index built on another engine of the same files serves as well, and
// the records do not build their own.
TEST_F(SampleRecords, SharedIndexIsUsedInsteadOfBuildingOne) {
  std::shared_ptr<const ClosestMatchIndex> shared;
  ASSERT_TRUE(db.Run([&] { shared = std::make_shared<const ClosestMatchIndex>(db); }));
  QueryDatabase other;
  ASSERT_TRUE(other.Open(std::string(ORVELT_BINARY_DIR) + "/ORVELT")) << other.Error();
  // Set before the lookup that misses, the step at which the records would otherwise build an
  // index of their own.
  other.ShareMatchIndex(shared);
  PartRecords sharing(other);
  PartRecord r;
  ASSERT_TRUE(other.Run([&] { r = sharing.Build("SN74HC00N"); })) << other.Error();
  // Compares addresses, so an equal copy would not pass. IndexBuilt stays false since it tells
  // only of an index the records made themselves.
  EXPECT_EQ(&sharing.Index(), shared.get());
  EXPECT_FALSE(sharing.IndexBuilt());
  ASSERT_FALSE(r.suggestions.empty());
  EXPECT_EQ(r.suggestions[0].replacement, "OV74HC00N");
}

TEST(CompactNumber, TakesOutSpacesDashesSlashesAndDotsOnly) {
  // The plus sign stays, and a number made only of separators compacts to an empty string.
  EXPECT_EQ(ClosestMatchIndex::Compact("OV-74 HC/00.N+"), "OV74HC00N+");
  EXPECT_EQ(ClosestMatchIndex::Compact("--"), "");
}

}  // namespace
}  // namespace orvelt::query
