// Bills of materials and the per-number record of lookup, run on the sample
// database as a buyer runs them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "command_run.h"
#include "screens_e2e_support.h"

namespace orvelt::e2e {
namespace {

class BomE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SampleDatabaseBuilt()) GTEST_SKIP() << "the sample database is not built";
  }
};

const std::vector<std::string> kRecordColumns = {"match", "orvelt_part", "table", "table_name", "family",
                                                 "pin", "electrical", "compatibility", "price_100",
                                                 "suggestions"};

std::string Joined(const nlohmann::json& lines) {
  std::string text;
  for (const auto& line : lines) text += (text.empty() ? "" : " ") + line.get<std::string>();
  return text;
}

// lookup --csv gives one line per number, and the same record as --json.
TEST_F(BomE2e, LookupCsvHoldsTheRecordThatJsonHolds) {
  const std::string input = "2n2222\nOV74HC00N\n\nSN74HC00N\nNOSUCH999\n";
  const CommandRun csv = RunOrvelt({"lookup", "--csv"}, input);
  const CommandRun json = RunOrvelt({"lookup", "--json"}, input);
  EXPECT_EQ(csv.exitCode, 1) << csv.err;
  EXPECT_EQ(csv.err, "");
  const auto rows = ParseCsv(csv.out);
  const auto objects = nlohmann::json::parse(json.out);
  ASSERT_EQ(rows.size(), 5u) << csv.out;
  ASSERT_EQ(objects.size(), 4u);
  std::vector<std::string> heading = {"typed", "query"};
  heading.insert(heading.end(), kRecordColumns.begin(), kRecordColumns.end());
  EXPECT_EQ(rows[0], heading);
  for (std::size_t i = 0; i < objects.size(); ++i) {
    const auto& row = rows[i + 1];
    const auto& o = objects[i];
    ASSERT_EQ(row.size(), heading.size()) << i;
    EXPECT_EQ(row[0], o["typed"]);
    EXPECT_EQ(row[1], o["query"]);
    EXPECT_EQ(row[2], o["match"]);
    EXPECT_EQ(row[3], o["orvelt_part"]);
    EXPECT_EQ(row[4], o["table"].is_null() ? "" : std::to_string(o["table"].get<int>()));
    EXPECT_EQ(row[5], o["table_name"]);
    EXPECT_EQ(row[6], o["family"]);
    EXPECT_EQ(row[7], o["pin"]);
    EXPECT_EQ(row[8], o["electrical"]);
    EXPECT_EQ(row[9], Joined(o.value("compatibility", nlohmann::json::array())));
    EXPECT_EQ(row[10], o["price_100"]);
    EXPECT_EQ(row[11].empty(), o["suggestions"].empty()) << i;
  }
  EXPECT_EQ(rows[1][0], "2n2222");
  EXPECT_EQ(rows[1][2], "replacement");
  EXPECT_EQ(rows[1][3], "OVM2222A");
  EXPECT_EQ(rows[1][9], "Pin-to-pin compatible. Meets all competitors specs; exceeds several.");
  EXPECT_EQ(rows[2][2], "maker");
  EXPECT_EQ(rows[2][5], "Standard Logic, 74 Series");
  EXPECT_EQ(rows[3][2], "suggested");
  EXPECT_EQ(objects[2]["suggestions"][0]["replacement"], "OV74HC00N");
  EXPECT_EQ(rows[4][2], "not-found");
  EXPECT_FALSE(objects[3]["found"].get<bool>());
}

// What lookup's help says about --csv is what it does.
TEST_F(BomE2e, LookupHelpOffersCsv) {
  const CommandRun help = RunCommand(ORVELT_EXE, {"lookup", "--help"});
  EXPECT_TRUE(Contains(help.out, "--csv")) << help.out;
  const CommandRun run = RunOrvelt({"lookup", "--csv", "OV74HC00N"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ParseCsv(run.out).size(), 2u);
}

}  // namespace
}  // namespace orvelt::e2e
