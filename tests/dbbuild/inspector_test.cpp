// The inspector: check finds what the program would misread, dump shows the
// database, and dump --sources gives a tree that compiles to the same bytes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "dbbuild/build_command.h"
#include "dbbuild/database_reader.h"
#include "dbbuild/database_writer.h"
#include "dbbuild/source_reader.h"
#include "dbbuild/source_writer.h"
#include "test_support.h"

namespace orvelt::dbbuild {
namespace {

using Bytes = std::vector<std::uint8_t>;

CompiledDatabase CompileTree(const std::map<std::string, std::string>& files) {
  testing::TempDir dir;
  testing::WriteTree(dir, files);
  return CompileDatabase(ReadSourceTree(dir.Path()));
}

bool Mentions(const std::vector<std::string>& problems, const std::string& text) {
  for (const auto& p : problems)
    if (p.find(text) != std::string::npos) return true;
  return false;
}

// The same rows of the tiny table, swapped in the row area: the binary
// search would miss them.
TEST(Check, ReportsRowsOutOfPartNumberOrder) {
  auto files = testing::BaseTree();
  files["rows/t02.csv"] = "part,package\nA1,P\nB2,Q\n";
  CompiledDatabase db = CompileTree(files);
  ASSERT_TRUE(DecodeDatabase(db.dat, db.cmt).problems.empty());

  EngineSession session;
  ASSERT_TRUE(session.Open(db.dat, db.cmt));
  const TableDescriptor& d = session.Engine().EnsureTable(2);
  std::size_t rowArea = session.Hunks().HunkOffset(d.hunk) + d.rowArea;
  ASSERT_EQ(d.rowBits, 8) << "prefix 2 bits, number 2, suffix 1, package 2, and the empty column 4";
  std::swap(db.dat[rowArea], db.dat[rowArea + 1]);

  DecodedDatabase decoded = DecodeDatabase(db.dat, db.cmt);
  EXPECT_TRUE(decoded.readable);
  EXPECT_TRUE(Mentions(decoded.problems, "table 2: row 2 \"A1\" is not after \"B2\"")) << ::testing::PrintToString(decoded.problems);
}

TEST(Check, ReportsCodesOutOfOrderAndTablesThatDoNotExist) {
  auto files = testing::BaseTree();
  files["rows/t02.csv"] = "part,package\nA1,P\nB2,Q\n";
  CompiledDatabase db = CompileTree(files);
  EngineSession session;
  ASSERT_TRUE(session.Open(db.dat, db.cmt));
  const TableDescriptor& d = session.Engine().EnsureTable(2);
  std::size_t hunk = session.Hunks().HunkOffset(d.hunk);
  std::size_t packageTable = hunk + d.columnTables[5];
  std::swap(db.dat[packageTable], db.dat[packageTable + 1]);  // code 1 "Q", code 2 "P"
  std::size_t family = session.Hunks().HunkOffset(2);
  db.dat[family + 7] = 9;  // family 1 lists table 9

  DecodedDatabase decoded = DecodeDatabase(db.dat, db.cmt);
  EXPECT_TRUE(Mentions(decoded.problems, "table 2: column 5: code 2 \"P\" is out of order after \"Q\""))
      << ::testing::PrintToString(decoded.problems);
  EXPECT_TRUE(Mentions(decoded.problems, "family 1 lists table 9, which does not exist"));
}

TEST(Check, ReportsWhatTheEngineRefuses) {
  CompiledDatabase db = CompileTree(testing::BaseTree());
  Bytes shortFile(db.dat.begin(), db.dat.begin() + 3000);
  DecodedDatabase decoded = DecodeDatabase(shortFile, db.cmt);
  EXPECT_FALSE(decoded.readable);
  ASSERT_FALSE(decoded.problems.empty());
  EXPECT_NE(decoded.problems[0].find("703"), std::string::npos) << decoded.problems[0];
}

TEST(Check, CommandExitsNonZeroOnlyForAProblem) {
  testing::TempDir dir;
  testing::WriteTree(dir, testing::BaseTree());
  std::string problem;
  ASSERT_TRUE(BuildDatabaseFiles(dir.Path(), dir / "DB", &problem)) << problem;
  std::string base = dir / "DB";
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(RunCheckCommand(base), 0);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("no problems"), std::string::npos);

  std::string dat = testing::ReadFile(base + ".DAT");
  dat.resize(dat.size() - 10);
  testing::WriteFile(base + ".DAT", dat);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(RunCheckCommand(base), 1);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("problem"), std::string::npos);
}

TEST(Dump, ShowsRowsReplacementsStatementsAndTexts) {
  CompiledDatabase db = CompileTree(testing::BaseTree());
  DecodedDatabase decoded = DecodeDatabase(db.dat, db.cmt);
  ASSERT_TRUE(decoded.problems.empty()) << ::testing::PrintToString(decoded.problems);
  nlohmann::json j = nlohmann::json::parse(DumpJson(decoded));
  EXPECT_EQ(j["summary"]["devices"], 6);
  EXPECT_EQ(j["summary"]["cross_references"], 4);
  const auto& t5 = j["tables"][4];
  EXPECT_EQ(t5["title"], "NPN transistors");
  EXPECT_EQ(t5["rows"][3]["part"], "OV317T");
  EXPECT_EQ(t5["rows"][3]["cells"]["c11"], "Plastic, tab");
  EXPECT_EQ(t5["rows"][1]["cells"]["c12"], "-0.6");
  EXPECT_EQ(t5["rows"][1]["cells"]["c10"], "-60");
  const auto& x = t5["crossrefs"][1];
  EXPECT_EQ(x["competitor"], "2N2222");
  EXPECT_EQ(x["replacement"], "OV2222A");
  EXPECT_EQ(x["statements"], (nlohmann::json{"Pin-to-pin compatible.", "Functional equivalent.", "Hermetic."}));
  EXPECT_EQ(j["texts"]["3"]["5"], "\\x02Hi ─────── end.");
}

// A pattern with long runs and literal areas, blank in its last rows.
std::string PatternPbm() {
  std::string pbm = "P4\n640 200\n";
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 80; ++x) {
      bool block = y >= 20 && y < 60 && x >= 10 && x < 30;
      bool dots = y >= 100 && y < 104 && x >= 5 && x < 8;
      pbm += static_cast<char>(block ? 0xFF : dots ? 0xA5 : 0);
    }
  return pbm;
}

TEST(Dump, SourcesCompileToTheSameBytes) {
  auto files = testing::BaseTree();
  files["families.json"].replace(files["families.json"].find("\"families\": ["), 13,
                                 "\"banner\": \"Orvelt test set\", \"splash\": \"pic.pbm\", \"families\": [");
  files["pic.pbm"] = PatternPbm();
  CompiledDatabase first = CompileTree(files);
  DecodedDatabase decoded = DecodeDatabase(first.dat, first.cmt);
  ASSERT_TRUE(decoded.problems.empty()) << ::testing::PrintToString(decoded.problems);
  ASSERT_FALSE(decoded.source.splash.empty());

  testing::TempDir out;
  std::string problem;
  ASSERT_TRUE(WriteSourceTree(decoded.source, out.Path(), &problem)) << problem;
  CompiledDatabase again = CompileDatabase(ReadSourceTree(out.Path()));
  EXPECT_EQ(first.dat, again.dat);
  EXPECT_EQ(first.cmt, again.cmt);
}

// The sample product database of the repository, when it is there.
TEST(SampleRoundTrip, ChecksCleanAndCompilesToTheSameBytes) {
  std::string sample = std::string(ORVELT_SOURCE_DIR) + "/data/sample";
  if (!std::filesystem::exists(sample + "/families.json")) GTEST_SKIP() << "no sample sources";
  CompiledDatabase first = CompileDatabase(ReadSourceTree(sample));
  DecodedDatabase decoded = DecodeDatabase(first.dat, first.cmt);
  EXPECT_TRUE(decoded.problems.empty()) << ::testing::PrintToString(decoded.problems);
  std::size_t devices = 0, crossRefs = 0;
  for (const auto& t : decoded.source.tables) {
    devices += t.rows.size();
    crossRefs += t.crossRefs.size();
  }
  EXPECT_GE(devices, 3000u);
  EXPECT_GE(crossRefs, 1000u);

  testing::TempDir out;
  std::string problem;
  ASSERT_TRUE(WriteSourceTree(decoded.source, out.Path(), &problem)) << problem;
  CompiledDatabase again = CompileDatabase(ReadSourceTree(out.Path()));
  EXPECT_TRUE(first.dat == again.dat);
  EXPECT_TRUE(first.cmt == again.cmt);
}

}  // namespace
}  // namespace orvelt::dbbuild
