// One database object opened on one data set and then on another: nothing
// kept of the first (table binds, decoded numbers, names, families, category
// pages, the indexes) answers for the second.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

#include "dbbuild/build_command.h"
#include "dbbuild/test_support.h"
#include "query/closest_match.h"
#include "query/number_index.h"
#include "query/part_record.h"
#include "query/query_database.h"
#include "query/query_selection.h"

namespace orvelt::query {
namespace {

using dbbuild::testing::BaseTree;
using dbbuild::testing::TempDir;
using dbbuild::testing::WriteTree;

// Opens one QueryDatabase on data set A, then B, then A again, and checks that the answers come
// from the files open at that time. Tree supplies the shared sources, Replace makes the edits that
// set B apart, and both sets are built into a temporary directory. Read takes a snapshot of the
// answers after each Open, so stale state would show as a value of the other set. Indexes shared
// with the database are included, since they too are built from the files open at the time.
void Replace(std::map<std::string, std::string>& files, const std::string& name,
             const std::string& from, const std::string& to) {
  std::string& text = files.at(name);
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

std::map<std::string, std::string> Tree() {
  std::map<std::string, std::string> files = BaseTree();
  // Table 2 is a category table: its page is kind-17 texts 1 and 2.
  files["texts/kind3.txt"] += "434|0\n435|3\n";
  files["texts/kind17.txt"] = "1|First page line\n2|Second page line\n3|Choose.\n";
  return files;
}

// Holds copies only, because it is compared after the database has moved on to other files.
struct Seen {
  std::string price, tableName, family;
  std::vector<std::string> suggested;
  std::vector<std::string> categoryPage;
  // NaN must stay out: it is neither less nor greater than any number, which breaks the ordering a
  // std::set relies on.
  std::set<double> numbers;  // of table 5's number columns
};

Seen Read(QueryDatabase& db) {
  Seen seen;
  EXPECT_TRUE(db.Run([&] {
    const PartRecord hit = db.Records(1).Build("OV2222A");
    EXPECT_TRUE(hit.Found());
    seen.price = hit.price100;
    seen.tableName = hit.tableName;
    seen.family = hit.family;
    // A number that misses, so the answer comes from the closest-match index.
    for (const Suggestion& s : db.Records(1).Build("OV2222X").suggestions)
      seen.suggested.push_back(s.number);
    // The calls that follow work on the selected table, so each SelectTable has to come before its
    // reads.
    db.Table().SelectTable(5);
    for (int column : NumberColumns(db))
      for (double v : ColumnNumbers(db, column))
        if (!std::isnan(v)) seen.numbers.insert(v);
    db.Table().SelectTable(2);
    seen.categoryPage = db.CategoryPage();
  })) << db.Error();
  return seen;
}

TEST(Reopen, AnOpenOnOtherFilesReadsEverythingAgain) {
  TempDir dir;
  std::map<std::string, std::string> a = Tree(), b = Tree();
  // Replace changes only the first occurrence and fails the test if the text is absent.
  Replace(b, "rows/t05.csv", "OV2222A,NPN,TO-92,0.12", "OV2222A,NPN,TO-92,0.99");
  // The device is renamed in the rows and in the cross reference alike, so 2N3055 still points to
  // a device that exists.
  Replace(b, "rows/t05.csv", "OV3055,", "OV2222Q,");
  Replace(b, "xref/t05.csv", "2N3055,OV3055", "2N3055,OV2222Q");
  Replace(b, "families.json", "\"NPN transistors\"", "\"NPN devices\"");
  Replace(b, "families.json", "\"Transistors\"", "\"Small signal\"");
  Replace(b, "texts/kind17.txt", "First page line", "Another first line");
  std::string problem;
  for (const auto& [name, files] : {std::pair{"A", a}, std::pair{"B", b}}) {
    TempDir sources;
    WriteTree(sources, files);
    ASSERT_TRUE(dbbuild::BuildDatabaseFiles(sources.Path(), dir / name, &problem)) << problem;
  }

  QueryDatabase db;
  ASSERT_TRUE(db.Open(dir / "A")) << db.Error();
  const Seen first = Read(db);
  // Indexes shared with the database, as a server's engines share them.
  ASSERT_TRUE(db.Run([&] {
    db.ShareMatchIndex(std::make_shared<const ClosestMatchIndex>(db));
    db.ShareNumberIndex(NumberIndex::Build(db));
  }));
  ASSERT_NE(db.SharedMatchIndex(), nullptr);
  ASSERT_NE(db.SharedNumberIndex(), nullptr);
  EXPECT_EQ(Read(db).suggested, first.suggested);

  ASSERT_TRUE(db.Open(dir / "B")) << db.Error();
  // Open has to drop both, as they were built from A's files.
  EXPECT_EQ(db.SharedMatchIndex(), nullptr);
  EXPECT_EQ(db.SharedNumberIndex(), nullptr);
  const Seen second = Read(db);
  EXPECT_NE(second.price, first.price);
  EXPECT_EQ(first.numbers.count(0.99), 0u);
  EXPECT_EQ(second.numbers.count(0.99), 1u);
  // The edit turned the only 0.12 into 0.99. A set counts 0 or 1, so first must have it and second
  // must not; if first lacked it, the unsigned subtraction would wrap and the check would fail.
  EXPECT_EQ(second.numbers.count(0.12), first.numbers.count(0.12) - 1) << "0.12 was one price";
  EXPECT_EQ(second.tableName, "NPN devices");
  EXPECT_EQ(second.family, "Small signal");
  EXPECT_NE(std::find(second.suggested.begin(), second.suggested.end(), "OV2222Q"),
            second.suggested.end());
  EXPECT_EQ(std::find(first.suggested.begin(), first.suggested.end(), "OV2222Q"),
            first.suggested.end());
  ASSERT_FALSE(second.categoryPage.empty());
  EXPECT_NE(second.categoryPage.front().find("Another first line"), std::string::npos)
      << second.categoryPage.front();
  EXPECT_NE(first.categoryPage.front().find("First page line"), std::string::npos);

  // And back: the first set's answers again, none of the second's.
  ASSERT_TRUE(db.Open(dir / "A")) << db.Error();
  const Seen third = Read(db);
  EXPECT_EQ(third.price, first.price);
  EXPECT_EQ(third.tableName, first.tableName);
  EXPECT_EQ(third.family, first.family);
  EXPECT_EQ(third.suggested, first.suggested);
  EXPECT_EQ(third.categoryPage, first.categoryPage);
  EXPECT_EQ(third.numbers, first.numbers);
}

}  // namespace
}  // namespace orvelt::query
