// The export writers on small hand-made models: what lands in each format,
// and what happens to OUT when a write cannot be done.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/export_commands.h"

namespace orvelt::cli {
namespace {

namespace fs = std::filesystem;

// Binary, so the CR LF line ends of the CSV files can be compared exactly.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// One table of two devices whose two last columns share a heading, and a
// column whose identifier needs quoting in SQL; one cross reference.
ExportModel SmallModel() {
  ExportModel m;
  m.families.push_back({1, "Small Family", {1}});
  ExportTable t;
  t.number = 1;
  t.name = "Test Devices";
  t.crossReferenceTable = true;
  // Column numbers start at 3 here, so cell 0 of a row belongs to column 3. The third field is the
  // SQL name; it has to be unique in a table, hence gain_2 for the repeated heading.
  t.columns = {{3, "Device", "part_number_text"},
               {4, "Gain", "gain"},
               {5, "Gain", "gain_2"},
               {6, "Odd \"name\"", "odd \"name\""}};
  // The last cells hold a comma and double quotes, the characters that force quoting in CSV.
  t.rows = {{1, "OVA1", {"OVA1", "100", "300", "x,y"}},
            {2, "OVB2", {"OVB2", "50", "150", "say \"hi\""}}};
  m.tables.push_back(t);
  // The replacement's row number comes before its part number here, while the CSV file writes the
  // part number first. The empty remark checks that an empty field keeps its place.
  m.crossReferences.push_back({1, 1, "2N1", 2, "OVB2", "Yes", "E", "", "Pin-to-pin compatible."});
  m.footnotes.push_back({1, "a", "Preferred device."});
  m.texts.push_back({3, 1, "First text"});
  return m;
}

// Rows of an SQL query, columns joined by '|'.
std::vector<std::string> Query(const fs::path& db, const std::string& sql) {
  sqlite3* handle = nullptr;
  std::vector<std::string> rows;
  // Read-only, so a missing file is an error and is not created by looking at it.
  if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    // SQLite normally hands out a handle even when opening fails, and it must be closed as well.
    sqlite3_close(handle);
    return {"cannot open"};
  }
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
    // The error text becomes the only row, so a wrong statement shows its reason in the failed
    // comparison. The statement stays null and the loop below is skipped.
    rows.push_back(std::string("error: ") + sqlite3_errmsg(handle));
  }
  while (stmt != nullptr && sqlite3_step(stmt) == SQLITE_ROW) {
    std::string row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      const unsigned char* text = sqlite3_column_text(stmt, i);
      // A database null becomes the word NULL, so it cannot be confused with an empty text.
      row += (i > 0 ? "|" : "") +
             std::string(text != nullptr ? reinterpret_cast<const char*>(text) : "NULL");
    }
    rows.push_back(row);
  }
  // The statement has to go first: sqlite3_close() refuses to close a connection that still has
  // one. Finalizing a null statement does nothing.
  sqlite3_finalize(stmt);
  sqlite3_close(handle);
  return rows;
}

class ExportWriters : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number keeps test processes that run at the same time apart; an earlier process
    // with the same number may have left a directory, so it is cleared first.
    dir_ = fs::temp_directory_path() / ("orvelt-export-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Names in the directory other than the ones given.
  std::vector<std::string> Others(const std::vector<std::string>& expected) const {
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (std::find(expected.begin(), expected.end(), name) == expected.end())
        others.push_back(name);
    }
    return others;
  }
  fs::path dir_;
};

TEST_F(ExportWriters, JsonKeepsEveryCellWhenHeadingsRepeat) {
  std::string error;
  ASSERT_TRUE(WriteJsonExport(SmallModel(), (dir_ / "all.json").string(), error)) << error;
  const auto j = nlohmann::json::parse(Slurp(dir_ / "all.json"));
  const auto& cells = j["tables"][0]["rows"][0]["cells"];
  // Cells are keyed by heading, so a repeated one would overwrite the first and leave 3. The later
  // column gets its number added to the key.
  EXPECT_EQ(cells.size(), 4u);
  EXPECT_EQ(cells["Gain"], "100");
  EXPECT_EQ(cells["Gain (column 5)"], "300");
  EXPECT_EQ(cells["Odd \"name\""], "x,y");
  EXPECT_EQ(j["crossReferences"][0]["replacement"], "OVB2");
}

TEST_F(ExportWriters, JsonWriteFailureNamesTheFile) {
  std::string error;
  const std::string out = (dir_ / "missing" / "all.json").string();
  EXPECT_FALSE(WriteJsonExport(SmallModel(), out, error));
  // The path comes first and the system's reason last; the missing parent directory is not
  // created.
  EXPECT_EQ(error, out + ": cannot write: No such file or directory");
}

TEST_F(ExportWriters, CsvTableFileHasHeadingsAndQuotedCells) {
  std::string error;
  ASSERT_TRUE(WriteCsvExport(SmallModel(), (dir_ / "csv").string(), error)) << error;
  // Repeated headings stay as they are, since CSV cells go by position. A field with a comma or
  // quote is enclosed in quotes, and quotes inside it are doubled.
  EXPECT_EQ(Slurp(dir_ / "csv" / "table_01.csv"),
            "row,Part number,Device,Gain,Gain,\"Odd \"\"name\"\"\"\r\n"
            "1,OVA1,OVA1,100,300,\"x,y\"\r\n"
            "2,OVB2,OVB2,50,150,\"say \"\"hi\"\"\"\r\n");
  EXPECT_EQ(
      Slurp(dir_ / "csv" / "cross_references.csv"),
      "table,entry,competitor,replacement,replacement_row,pin,electrical,remark,compatibility\r\n"
      "1,1,2N1,OVB2,2,Yes,E,,Pin-to-pin compatible.\r\n");
}

TEST_F(ExportWriters, SqliteHoldsTheTableAndTheIndexOfNumbers) {
  std::string error;
  const fs::path db = dir_ / "out.db";
  ASSERT_TRUE(WriteSqliteExport(SmallModel(), db.string(), error)) << error;
  EXPECT_EQ(
      Query(
          db,
          "SELECT row, part_number, gain, gain_2, \"odd \"\"name\"\"\" FROM table_01 ORDER BY row"),
      (std::vector<std::string>{"1|OVA1|100|300|x,y", "2|OVB2|50|150|say \"hi\""}));
  // Letters match either case, as in a lookup.
  EXPECT_EQ(Query(db,
                  "SELECT kind, device_table, row, replacement FROM part_numbers WHERE part_number "
                  "= '2n1'"),
            (std::vector<std::string>{"competitor|1|2|OVB2"}));
  // A maker's own part is indexed too, with itself as the replacement.
  EXPECT_EQ(Query(db, "SELECT kind, replacement FROM part_numbers WHERE part_number = 'OVA1'"),
            (std::vector<std::string>{"maker|OVA1"}));
  EXPECT_EQ(Query(db, "SELECT heading, sql_column FROM columns WHERE column_number = 5"),
            (std::vector<std::string>{"Gain|gain_2"}));
  // Also shows that no temporary or journal file is left beside the database.
  EXPECT_TRUE(Others({"out.db"}).empty());
}

TEST_F(ExportWriters, SqliteReplacesAnOldFileWhole) {
  const fs::path db = dir_ / "out.db";
  // SQLite cannot open this as a database, so the export succeeds only if it replaces the file and
  // does not write into it.
  std::ofstream(db) << "not a database";
  std::string error;
  ASSERT_TRUE(WriteSqliteExport(SmallModel(), db.string(), error)) << error;
  // Two device rows and one competitor number; rows added to the old ones would give 6 after the
  // second export.
  EXPECT_EQ(Query(db, "SELECT count(*) FROM part_numbers"), (std::vector<std::string>{"3"}));
  // A second export over the first is a new database, not rows added to it.
  ASSERT_TRUE(WriteSqliteExport(SmallModel(), db.string(), error)) << error;
  EXPECT_EQ(Query(db, "SELECT count(*) FROM part_numbers"), (std::vector<std::string>{"3"}));
  EXPECT_TRUE(Others({"out.db"}).empty());
}

TEST_F(ExportWriters, SqliteFailureLeavesOutAsItWasAndNoTemporaryFile) {
  struct Case {
    fs::path out;
    std::string error;
  };
  fs::create_directories(dir_ / "adir");
  // A file inside the directory shows later that the refusal did not empty it.
  std::ofstream(dir_ / "adir" / "keep") << "kept";
  ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  // Each case fails for its own reason: no parent directory, a directory in the way, and something
  // that is neither a directory nor a regular file.
  const Case cases[] = {
      {dir_ / "missing" / "out.db",
       (dir_ / "missing" / "out.db").string() + ": cannot create: No such file or directory"},
      {dir_ / "adir", (dir_ / "adir").string() + ": cannot replace: it is a directory"},
      {dir_ / "fifo", (dir_ / "fifo").string() + ": cannot replace: not a regular file"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(WriteSqliteExport(SmallModel(), c.out.string(), error)) << c.out;
    EXPECT_EQ(error, c.error);
  }
  EXPECT_EQ(Slurp(dir_ / "adir" / "keep"), "kept");
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
  // Would also list a directory named missing, so it shows that the failed export did not create
  // the parent.
  EXPECT_TRUE(Others({"adir", "fifo"}).empty());
}

}  // namespace
}  // namespace orvelt::cli
