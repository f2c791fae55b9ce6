// The inspector: check finds what the program would misread, dump shows the
// database, and dump --sources gives a tree that compiles to the same bytes.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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

// Writes the files to a temporary directory and compiles them through the same two steps a build
// from disk takes: ReadSourceTree, then CompileDatabase. The directory lasts only for the call, so
// callers work on the returned dat and cmt bytes, which they may damage as they like.
CompiledDatabase CompileTree(const std::map<std::string, std::string>& files) {
  testing::TempDir dir;
  testing::WriteTree(dir, files);
  return CompileDatabase(ReadSourceTree(dir.Path()));
}

// Looks for the text anywhere inside a problem, so neither the number of problems nor their order
// matters. An empty list gives false.
bool Mentions(const std::vector<std::string>& problems, const std::string& text) {
  for (const auto& p : problems)
    if (p.find(text) != std::string::npos) return true;
  return false;
}

// The same rows of the tiny table, swapped in the row area: the binary
// search would miss them.
TEST(Check, ReportsRowsOutOfPartNumberOrder) {
  // Table 2 gets exactly two rows, so that a single swap puts the whole table out of order.
  auto files = testing::BaseTree();
  files["rows/t02.csv"] = "part,package\nA1,P\nB2,Q\n";
  CompiledDatabase db = CompileTree(files);
  // The undamaged database must have no problems, or the one found later could not be put down to
  // the swap.
  ASSERT_TRUE(DecodeDatabase(db.dat, db.cmt).problems.empty());

  EngineSession session;
  ASSERT_TRUE(session.Open(db.dat, db.cmt));
  // EnsureTable gives the descriptor whose rowArea is counted from the start of the table's hunk.
  // Adding the hunk's own offset turns it into a position in dat.
  const TableDescriptor& d = session.Engine().EnsureTable(2);
  std::size_t rowArea = session.Hunks().HunkOffset(d.hunk) + d.rowArea;
  // The swap below relies on a row being exactly one byte wide. The fields add up as 2 + 2 + 1 + 2
  // for the part number and package, and 1 for the empty column 4, which makes 8 bits. A wider row
  // would be torn by exchanging single bytes.
  ASSERT_EQ(d.rowBits, 8) << "prefix 2 bits, number 2, suffix 1, package 2, and the empty column 4";
  // Row 1 becomes B2 and row 2 becomes A1, which is the pair the expected problem names.
  std::swap(db.dat[rowArea], db.dat[rowArea + 1]);

  DecodedDatabase decoded = DecodeDatabase(db.dat, db.cmt);
  // Rows out of order are a problem to report, but they do not stop the rest from being decoded.
  EXPECT_TRUE(decoded.readable);
  EXPECT_TRUE(Mentions(decoded.problems, "table 2: row 2 \"A1\" is not after \"B2\""))
      << ::testing::PrintToString(decoded.problems);
}

// Swaps the first two codes of table 2's package column ("P", "Q").
DecodedDatabase WithPackagesSwapped(std::map<std::string, std::string> files) {
  // Two rows with two packages give the column two codes: P is code 1 and Q is code 2.
  files["rows/t02.csv"] = "part,package\nA1,P\nB2,Q\n";
  CompiledDatabase db = CompileTree(files);
  EngineSession session;
  EXPECT_TRUE(session.Open(db.dat, db.cmt));
  const TableDescriptor& d = session.Engine().EnsureTable(2);
  std::size_t hunk = session.Hunks().HunkOffset(d.hunk);
  // Column tables, like the row area, are placed relative to the table's hunk.
  std::size_t packageTable = hunk + d.columnTables[5];
  std::swap(db.dat[packageTable], db.dat[packageTable + 1]);  // code 1 "Q", code 2 "P"
  // The second damage is independent of the first. Byte 7 of hunk 2 holds the first table number
  // of family 1, which is 5 in the base tree. The database ends at table 5, so 9 names a table
  // that does not exist.
  std::size_t family = session.Hunks().HunkOffset(2);
  db.dat[family + 7] = 9;  // family 1 lists table 9
  return DecodeDatabase(db.dat, db.cmt);
}

TEST(Check, ReportsCodesOutOfOrderAndTablesThatDoNotExist) {
  // The ordered search reads a criterion's codes: they must be in order.
  auto files = testing::BaseTree();
  // The fragment takes in the closing brace of table 2's entry, so that the criteria can be added
  // after display and before the entry ends.
  const std::string display = R"("display": ["package"] })";
  const std::size_t at = files["families.json"].find(display);
  // Replacing at npos would throw, so a changed base tree stops the test here with a plain
  // failure.
  ASSERT_NE(at, std::string::npos);
  // The criterion makes package a searched column, and that is what turns the swapped codes into a
  // problem.
  files["families.json"].replace(
      at, display.size(),
      R"("display": ["package"], "criteria": [ { "key": "package", "operator": 7 } ] })");
  DecodedDatabase decoded = WithPackagesSwapped(files);
  EXPECT_TRUE(
      Mentions(decoded.problems, "table 2: column 5: code 2 \"P\" is out of order after \"Q\""))
      << ::testing::PrintToString(decoded.problems);
  // Both damages are reported by one decoding: the first problem does not end the check.
  EXPECT_TRUE(Mentions(decoded.problems, "family 1 lists table 9, which does not exist"));
}

// The counterpart of the test above, with the same damage but no criterion on package. The code
// order then has no search depending on it.
TEST(Check, TakesAnyCodeOrderInAColumnNoCriterionSearches) {
  DecodedDatabase decoded = WithPackagesSwapped(testing::BaseTree());
  EXPECT_FALSE(Mentions(decoded.problems, "out of order"))
      << ::testing::PrintToString(decoded.problems);
  // The family problem shows that the damaged bytes were really checked. Without it, the missing
  // "out of order" would prove little.
  EXPECT_TRUE(Mentions(decoded.problems, "family 1 lists table 9, which does not exist"));
}

TEST(Check, ReportsWhatTheEngineRefuses) {
  CompiledDatabase db = CompileTree(testing::BaseTree());
  // The base database must be longer than 3000 bytes for this range to be valid. The comment file
  // stays whole, so the refusal comes from the short DAT alone.
  Bytes shortFile(db.dat.begin(), db.dat.begin() + 3000);
  DecodedDatabase decoded = DecodeDatabase(shortFile, db.cmt);
  EXPECT_FALSE(decoded.readable);
  // Stops the test before problems[0] is read from an empty list.
  ASSERT_FALSE(decoded.problems.empty());
  EXPECT_NE(decoded.problems[0].find("703"), std::string::npos) << decoded.problems[0];
}

// A damaged file is told in words, with the hunk and its offset in the
// file, for each way the engine refuses it.
TEST(Check, SaysWhatIsWrongWithWhichHunkAndWhere) {
  CompiledDatabase db = CompileTree(testing::BaseTree());
  // A session on the undamaged bytes supplies the offsets, both for placing the damage and for
  // building the expected texts. It has to stay open while the cases run, because the lambdas
  // refer to its hunks.
  EngineSession good;
  ASSERT_TRUE(good.Open(db.dat, db.cmt)) << good.Failure();
  const HunkStore& hunks = good.Hunks();
  const int tableHunk = hunks.TableHunk(2);
  const std::size_t tableAt = hunks.HunkOffset(tableHunk);
  // firstPart is relative to the hunk, so the hunk's offset is added to reach the byte to damage.
  const std::size_t firstPart = tableAt + good.Engine().EnsureTable(2).firstPart;
  // Gives a hunk's offset as decimal text, the form in which the problems print it.
  auto at = [&](int h) { return std::to_string(hunks.HunkOffset(h)); };
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    std::string problem;
  };
  // The cases cover four stages of reading: the directory, the extent of a hunk, the tag of a
  // hunk, and the tag inside a table's first part. HunkCutShort keeps two bytes of hunk 5, so the
  // file ends inside that hunk and not at its edge.
  const Case cases[] = {
      {"HeaderCutShort", [](Bytes& b) { b.resize(2050); },
       "NEW.DAT, in the header and hunk directory: the file ends inside a hunk (it is cut short or "
       "its directory "
       "is wrong) (error 703)"},
      {"HunkCutShort", [&](Bytes& b) { b.resize(hunks.HunkOffset(5) + 2); },
       "NEW.DAT, hunk 5 at offset " + at(5) +
           ": the file ends inside a hunk (it is cut short or its directory is wrong) (error 703)"},
      {"UnknownTag",
       [&](Bytes& b) {
         // Bytes 2 and 3 of the hunk take the new tag; 03 followed by 00 is reported as type 3.
         b[hunks.HunkOffset(4) + 2] = 0x03;
         b[hunks.HunkOffset(4) + 3] = 0x00;
       },
       "NEW.DAT, hunk 4 at offset " + at(4) +
           ": hunk 4 is damaged: its tag (type 3) is unknown, or its contents do not fit inside it "
           "(error HUNK "
           "3-1400)"},
      {"TableWithoutItsTag", [&](Bytes& b) { b[firstPart + 2] ^= 0xFF; },
       "NEW.DAT, hunk " + std::to_string(tableHunk) + " at offset " + std::to_string(tableAt) +
           ": table 2 is damaged: its first part does not start with its tag (CB01) (error HUNK "
           "1-1210)"},
  };
  for (const Case& c : cases) {
    // Each case damages its own copy, so that no damage carries over to the next one and the
    // offsets taken from db.dat stay right.
    Bytes dat = db.dat;
    c.damage(dat);
    // The third argument is the name the problems use for the file, here giving "NEW.DAT".
    DecodedDatabase decoded = DecodeDatabase(dat, db.cmt, "NEW");
    EXPECT_TRUE(Mentions(decoded.problems, c.problem))
        << c.name << ": " << ::testing::PrintToString(decoded.problems);
  }
}

// check names the set by its base name, or by either of its two files; a
// file that cannot be read is named with the system's reason.
TEST(Check, CommandTakesTheBaseNameOrAFileOfTheSet) {
  testing::TempDir dir;
  testing::WriteTree(dir, testing::BaseTree());
  std::string problem;
  ASSERT_TRUE(BuildDatabaseFiles(dir.Path(), dir / "DB", &problem)) << problem;
  // A directory in the place of the DAT file exists but cannot be read as a file, which brings out
  // a different system reason than a missing file does. The CMT file beside it is present, so the
  // DAT is what fails.
  std::filesystem::create_directory(dir / "DIR.DAT");
  testing::WriteFile(dir / "DIR.CMT", "");
  struct Case {
    std::string argument;
    int exitCode;
    std::string out;
    std::string err;
  };
  // The first three arguments name the same set, and the report starts with the base name for all
  // of them, whichever file was given.
  const Case cases[] = {
      {dir / "DB", 0, dir / "DB: ", ""},
      {dir / "DB.DAT", 0, dir / "DB: ", ""},
      {dir / "DB.CMT", 0, dir / "DB: ", ""},
      {dir / "NONE.DAT", 1, "",
       "orvelt check: " + (dir / "NONE.DAT") + ": cannot be read: No such file or directory\n"},
      {dir / "DIR", 1, "",
       "orvelt check: " + (dir / "DIR.DAT") + ": cannot be read: Is a directory\n"},
  };
  for (const Case& c : cases) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The command runs between the start and the end of both captures. Each capture must be ended
    // before the next case starts another, as GoogleTest allows one at a time for each stream.
    EXPECT_EQ(RunCheckCommand(c.argument), c.exitCode) << c.argument;
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.err) << c.argument;
    // Compares only as many characters as the case expects, so the report after the base name is
    // free to change.
    EXPECT_EQ(out.substr(0, c.out.size()), c.out) << c.argument;
  }
}

TEST(Check, CommandExitsNonZeroOnlyForAProblem) {
  testing::TempDir dir;
  testing::WriteTree(dir, testing::BaseTree());
  std::string problem;
  ASSERT_TRUE(BuildDatabaseFiles(dir.Path(), dir / "DB", &problem)) << problem;
  std::string base = dir / "DB";
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(RunCheckCommand(base), 0);
  // Fetching the text also ends the capture, which lets a second one start below.
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("no problems"), std::string::npos);

  std::string dat = testing::ReadFile(base + ".DAT");
  // Cutting ten bytes off the end leaves the header and directory as they were, but the file no
  // longer reaches as far as they say.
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
  // Table 5 has four rows and table 2 has two, which gives the six devices.
  EXPECT_EQ(j["summary"]["devices"], 6);
  EXPECT_EQ(j["summary"]["cross_references"], 4);
  // The array counts from 0 and includes the empty filler tables, so index 4 is table 5.
  const auto& t5 = j["tables"][4];
  EXPECT_EQ(t5["title"], "NPN transistors");
  EXPECT_EQ(t5["rows"][3]["part"], "OV317T");
  EXPECT_EQ(t5["rows"][3]["cells"]["c11"], "Plastic, tab");
  // Row index 1 is OV2907A. The database stores this text padded with blanks to "   -0.6", and the
  // dump shows it without them.
  EXPECT_EQ(t5["rows"][1]["cells"]["c12"], "-0.6");
  EXPECT_EQ(t5["rows"][1]["cells"]["c10"], "-60");
  // The longer 2N2222A stands before 2N2222, so 2N2222 is at index 1.
  const auto& x = t5["crossrefs"][1];
  EXPECT_EQ(x["competitor"], "2N2222");
  EXPECT_EQ(x["replacement"], "OV2222A");
  // The stored words of this entry are Yes, FE and Hermetic. The dump turns the first two into
  // full statements and shows the remark as a sentence.
  EXPECT_EQ(x["statements"],
            (nlohmann::json{"Pin-to-pin compatible.", "Functional equivalent.", "Hermetic."}));
  // A control byte is shown as an escape, while the seven line-drawing bytes of code page 437 come
  // out as Unicode characters.
  EXPECT_EQ(j["texts"]["3"]["5"], "\\x02Hi ─────── end.");
}

// A pattern with long runs and literal areas, blank in its last rows.
std::string PatternPbm() {
  // P4 is the binary form of PBM: eight pixels to a byte, so a row of 640 pixels takes 80 bytes
  // and the picture 16000.
  std::string pbm = "P4\n640 200\n";
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 80; ++x) {
      // The block is 20 equal bytes wide on 40 rows. The dots are 3 bytes wide on 4 rows, and
      // everything from row 104 down is blank.
      bool block = y >= 20 && y < 60 && x >= 10 && x < 30;
      bool dots = y >= 100 && y < 104 && x >= 5 && x < 8;
      pbm += static_cast<char>(block ? 0xFF : dots ? 0xA5 : 0);
    }
  return pbm;
}

TEST(Dump, SourcesCompileToTheSameBytes) {
  auto files = testing::BaseTree();
  // The 13 characters replaced are exactly "families": [ with its quotes, so the new keys land in
  // front of the list and the list itself is kept.
  files["families.json"].replace(
      files["families.json"].find("\"families\": ["), 13,
      "\"banner\": \"Orvelt test set\", \"splash\": \"pic.pbm\", \"families\": [");
  files["pic.pbm"] = PatternPbm();
  CompiledDatabase first = CompileTree(files);
  DecodedDatabase decoded = DecodeDatabase(first.dat, first.cmt);
  ASSERT_TRUE(decoded.problems.empty()) << ::testing::PrintToString(decoded.problems);
  // Makes sure the picture was read back, so that the comparison below covers the splash as well.
  ASSERT_FALSE(decoded.source.splash.empty());

  testing::TempDir out;
  std::string problem;
  ASSERT_TRUE(WriteSourceTree(decoded.source, out.Path(), &problem)) << problem;
  // The second compilation starts from the written files alone, so anything the dump lost or
  // changed would show as differing bytes.
  CompiledDatabase again = CompileDatabase(ReadSourceTree(out.Path()));
  EXPECT_EQ(first.dat, again.dat);
  EXPECT_EQ(first.cmt, again.cmt);
}

// A maintainer reads the dumped tree by the headings' names, and two equal
// headings still get keys of their own.
TEST(Dump, SourcesNameColumnsAfterTheirHeadings) {
  auto files = testing::BaseTree();
  const std::string icHeading = "\"heading\": [\"Ic (A)\", \"Ic\", \"(A)\"]";
  // Column 12 takes the same heading as column 10, which forces two columns of table 5 to compete
  // for one key.
  files["families.json"].replace(files["families.json"].find(icHeading), icHeading.size(),
                                 "\"heading\": [\"Vceo (V)\", \"Vceo\", \"(V)\"]");
  CompiledDatabase first = CompileTree(files);
  DecodedDatabase decoded = DecodeDatabase(first.dat, first.cmt);
  testing::TempDir out;
  std::string problem;
  ASSERT_TRUE(WriteSourceTree(decoded.source, out.Path(), &problem)) << problem;

  const std::string rows = testing::ReadFile(out / "rows/t05.csv");
  const std::string header = rows.substr(0, rows.find('\n'));
  // "Vceo (V)" becomes vceo_v. Column 10 comes first and keeps the plain key, and column 12 gets
  // its column number added, vceo_v_12.
  EXPECT_EQ(header,
            "part,polarity,package,material,price,milsmd,footnotes,vceo_v,case_style,vceo_v_12")
      << header;
  const auto structure = nlohmann::json::parse(testing::ReadFile(out / "families.json"));
  std::vector<std::string> criteria;
  for (const auto& t : structure["tables"]) {
    // Only table 5 holds the two equal headings, so the criteria of other tables are passed over.
    if (t["number"] != 5) continue;
    for (const auto& c : t["criteria"]) criteria.push_back(c["key"]);
  }
  // The criteria must use the same keys as the CSV header, or the dumped tree could not be
  // compiled.
  EXPECT_EQ(criteria, (std::vector<std::string>{"vceo_v", "package", "vceo_v_12"}));
  CompiledDatabase again = CompileDatabase(ReadSourceTree(out.Path()));
  // The base tree calls the columns by other keys, such as vceo and case. The bytes are still
  // equal, so the keys leave no trace in the database.
  EXPECT_EQ(first.dat, again.dat);
  EXPECT_EQ(first.cmt, again.cmt);
}

// dump --sources never writes over a tree someone may have edited, unless
// told to.
TEST(Dump, SourcesRefuseADirectoryThatIsNotEmptyWithoutForce) {
  testing::TempDir dir;
  testing::WriteTree(dir, testing::BaseTree());
  std::string problem;
  ASSERT_TRUE(BuildDatabaseFiles(dir.Path(), dir / "DB", &problem)) << problem;

  testing::TempDir target;
  // A single file is enough to make the directory count as not empty, and its text shows later
  // whether it was touched.
  testing::WriteFile(target / "families.json", "edited by hand");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(RunDumpCommand(dir / "DB", target.Path(), false), 1);
  EXPECT_NE(
      ::testing::internal::GetCapturedStderr().find(target.Path() + ": the directory is not empty"),
      std::string::npos);
  // The refusal has to come before anything is written.
  EXPECT_EQ(testing::ReadFile(target / "families.json"), "edited by hand");

  // With force, the same target is accepted and the edited file is replaced.
  EXPECT_EQ(RunDumpCommand(dir / "DB", target.Path(), true), 0);
  EXPECT_NE(testing::ReadFile(target / "families.json").find("\"tables\""), std::string::npos);

  // An existing directory with nothing in it needs no force, and the dump creates the rows
  // directory inside it.
  testing::TempDir empty;
  EXPECT_EQ(RunDumpCommand(dir / "DB", empty.Path(), false), 0);
  EXPECT_TRUE(std::filesystem::exists(empty / "rows/t05.csv"));
}

// The sample product database of the repository, when it is there.
TEST(SampleRoundTrip, ChecksCleanAndCompilesToTheSameBytes) {
  std::string sample = std::string(ORVELT_SOURCE_DIR) + "/data/sample";
  // A checkout without the sample skips the test instead of failing it.
  if (!std::filesystem::exists(sample + "/families.json")) GTEST_SKIP() << "no sample sources";
  CompiledDatabase first = CompileDatabase(ReadSourceTree(sample));
  DecodedDatabase decoded = DecodeDatabase(first.dat, first.cmt);
  EXPECT_TRUE(decoded.problems.empty()) << ::testing::PrintToString(decoded.problems);
  std::size_t devices = 0, crossRefs = 0;
  for (const auto& t : decoded.source.tables) {
    devices += t.rows.size();
    crossRefs += t.crossRefs.size();
  }
  // The lower bounds keep the round trip from passing on a sample that has lost most of its
  // content.
  EXPECT_GE(devices, 3000u);
  EXPECT_GE(crossRefs, 1000u);

  testing::TempDir out;
  std::string problem;
  ASSERT_TRUE(WriteSourceTree(decoded.source, out.Path(), &problem)) << problem;
  CompiledDatabase again = CompileDatabase(ReadSourceTree(out.Path()));
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole databases as lists of
  // bytes.
  EXPECT_TRUE(first.dat == again.dat);
  EXPECT_TRUE(first.cmt == again.cmt);
}

}  // namespace
}  // namespace orvelt::dbbuild
