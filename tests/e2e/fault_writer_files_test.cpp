// What a replaced output keeps and what it leaves: the old file's mode and
// owner, no side file of an old SQLite database applied to the new one, and
// no temporary of a killed writer left for ever.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_replacement.h"
#include "fault_support.h"

namespace orvelt::fault {
namespace {

namespace fs = std::filesystem;

const std::string kSample = std::string(ORVELT_BINARY_DIR) + "/ORVELT";

class WriterFileFacts : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kSample + ".CMT")) << "the sample database is not built";
    dir_ = MakeTempDir("writer-facts");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string dir_;
};

struct ModeCase {
  const char* name;
  const char* file;               // the output, in the test's directory
  std::vector<std::string> args;  // OUT stands for the output's path
};

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class ReplacedOutput : public WriterFileFacts, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ReplacedOutput, KeepsTheOldFilesModeAndOwner) {
  const ModeCase& c = GetParam();
  const std::string out = dir_ + "/" + c.file;
  ASSERT_TRUE(WriteBytes(out, "old"));
  ASSERT_EQ(chmod(out.c_str(), 0640), 0);
  // Root may give the file to another user; anyone else keeps their own.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chown(out.c_str(), 65534, 65534), 0);
  }
  ASSERT_TRUE(WriteBytes(dir_ + "/bom.csv", "part number\nOV74HC00N\n"));
  std::vector<std::string> args;
  for (const std::string& a : c.args) {
    args.push_back(a == "OUT"   ? (std::string(c.name) == "Build" ? dir_ + "/DB" : out)
                   : a == "BOM" ? dir_ + "/bom.csv"
                                : a);
  }
  const Ran ran = RunOrvelt(args, dir_);
  ASSERT_LE(ran.exitCode, 1) << ran.err;
  EXPECT_NE(Slurp(out), "old");
  struct stat info {};
  ASSERT_EQ(stat(out.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (root) {
    EXPECT_EQ(info.st_uid, 65534u);
    EXPECT_EQ(info.st_gid, 65534u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Writers, ReplacedOutput,
    ::testing::Values(
        ModeCase{
            "JsonExport", "out.json", {"export", "--format", "json", "OUT", "--data", kSample}},
        ModeCase{
            "SqliteExport", "out.db", {"export", "--format", "sqlite", "OUT", "--data", kSample}},
        ModeCase{"Build",
                 "DB.CMT",
                 {"build", std::string(ORVELT_SOURCE_DIR) + "/data/sample", "--out", "OUT"}},
        ModeCase{"BomCsv", "answered.csv", {"bom", "BOM", "--out", "OUT", "--data", kSample}},
        ModeCase{
            "BomWorkbook", "answered.xlsx", {"bom", "BOM", "--out", "OUT", "--data", kSample}}),
    [](const ::testing::TestParamInfo<ModeCase>& p) { return std::string(p.param.name); });

// The settings file is the user's too: a private one stays private.
TEST_F(WriterFileFacts, SavedSettingsKeepTheirMode) {
  for (const char* ext : {".DAT", ".CMT"}) fs::copy_file(kSample + ext, dir_ + "/ORVELT" + ext);
  std::string record(288, '\0');
  record[0] = 2;
  ASSERT_TRUE(WriteBytes(dir_ + "/ORVELT.USR", record));
  ASSERT_EQ(chmod((dir_ + "/ORVELT.USR").c_str(), 0600), 0);
  const Ran ran = RunOrvelt({"--headless", "--data", dir_, "--keys", "xxe<Enter>"}, dir_);
  EXPECT_EQ(ran.exitCode, 0) << ran.err;
  struct stat info {};
  ASSERT_EQ(stat((dir_ + "/ORVELT.USR").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// A crashed writer's side files: a hot rollback journal, or a write-ahead
// log with its index, as they are while a transaction is under way. They are
// left by a writer killed on the target itself, or copied beside it from a
// database caught in the middle of a transaction.
struct SideFileCase {
  const char* name;
  const char* journalMode;
  std::vector<const char*> sides;
  bool killed;  // a writer SIGKILLed on OUT; else copies of a live one's files
};

void PrintTo(const SideFileCase& c, std::ostream* os) { *os << c.name; }

class SqliteSideFiles : public WriterFileFacts,
                        public ::testing::WithParamInterface<SideFileCase> {};

// Opens path, makes a table and leaves a transaction under way with its
// changes spilled to the files; false with the reason in problem.
bool BeginSpilledWrite(const std::string& path, const char* journalMode, sqlite3*& db,
                       std::string& problem) {
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    problem = "cannot open " + path;
    return false;
  }
  const std::string setup =
      std::string("PRAGMA journal_mode=") + journalMode +
      "; PRAGMA cache_size=1; CREATE TABLE t(x); INSERT INTO t VALUES (zeroblob(200000));"
      "BEGIN; UPDATE t SET x = zeroblob(300000); INSERT INTO t SELECT x FROM t;";
  if (sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return true;
  problem = sqlite3_errmsg(db);
  return false;
}

TEST_P(SqliteSideFiles, OfAnOldDatabaseAreNotAppliedToTheExport) {
  const SideFileCase& c = GetParam();
  const std::string out = dir_ + "/out.db";
  if (c.killed) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      sqlite3* db = nullptr;
      std::string problem;
      if (!BeginSpilledWrite(out, c.journalMode, db, problem)) _exit(1);
      if (write(ready[1], "r", 1) != 1) _exit(1);
      pause();
      _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    const bool began = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    kill(writer, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    ASSERT_TRUE(began) << "the writer could not begin its transaction";
    ASSERT_TRUE(WIFSIGNALED(status));
  } else {
    const std::string crashed = dir_ + "/crashed.db";
    sqlite3* db = nullptr;
    std::string problem;
    ASSERT_TRUE(BeginSpilledWrite(crashed, c.journalMode, db, problem)) << problem;
    // Copies taken now are what a writer killed at this moment leaves.
    fs::copy_file(crashed, out);
    for (const char* side : c.sides) {
      ASSERT_TRUE(fs::exists(crashed + side)) << side;
      fs::copy_file(crashed + side, out + side);
    }
    sqlite3_close(db);
  }
  for (const char* side : c.sides) ASSERT_TRUE(fs::exists(out + side)) << side;

  const Ran ran = RunOrvelt({"export", "--format", "sqlite", out, "--data", kSample}, dir_);
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  for (const char* side : c.sides) EXPECT_FALSE(fs::exists(out + side)) << side;

  // The first open, by the sqlite3 program as a user would, finds it whole.
  EXPECT_EQ(Shell("sqlite3 '" + out + "' 'PRAGMA integrity_check' 2>&1"), "ok\n");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(out.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM families", -1, &query, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  ASSERT_EQ(sqlite3_step(query), SQLITE_ROW) << sqlite3_errmsg(db);
  EXPECT_GT(sqlite3_column_int(query, 0), 0);
  sqlite3_finalize(query);
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &query, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)), "ok");
  sqlite3_finalize(query);
  sqlite3_close(db);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SqliteSideFiles,
    ::testing::Values(SideFileCase{"HotJournal", "DELETE", {"-journal"}, false},
                      SideFileCase{"WriteAheadLog", "WAL", {"-wal", "-shm"}, false},
                      SideFileCase{"KilledWriterHotJournal", "DELETE", {"-journal"}, true},
                      SideFileCase{"KilledWriterWriteAheadLog", "WAL", {"-wal", "-shm"}, true}),
    [](const ::testing::TestParamInfo<SideFileCase>& p) { return std::string(p.param.name); });

// A writer killed before its rename leaves its temporary named with its
// process id; a later run removes it once that process is gone and the file
// has been still for a while. A live writer's and a fresh one stay.
TEST_F(WriterFileFacts, TemporaryOfAKilledWriterIsRemovedByTheNextRun) {
  const std::string out = dir_ + "/out.json";
  ASSERT_TRUE(WriteBytes(out, "old"));
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    FileReplacement file(out);
    std::string error;
    file.Write("half of an export", error);
    raise(SIGKILL);
    _exit(1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  std::vector<std::string> names = Names();
  ASSERT_EQ(names.size(), 2u);
  const std::string orphan = names[0] == "out.json" ? names[1] : names[0];
  EXPECT_EQ(orphan.rfind("out.json." + std::to_string(child) + ".", 0), 0u) << orphan;
  EXPECT_EQ(orphan.substr(orphan.size() - 11), ".tmp-orvelt") << orphan;
  EXPECT_EQ(Slurp(dir_ + "/" + orphan), "half of an export");

  // Still, as an orphan is; beside it one of a running writer (this test)
  // and one of a gone writer that changed a moment ago.
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  fs::last_write_time(dir_ + "/" + orphan, old);
  const std::string live = "out.json." + std::to_string(getpid()) + ".Qx7rT2.tmp-orvelt";
  const std::string fresh = "out.json." + std::to_string(child) + ".Zz9pL0.tmp-orvelt";
  const std::string journal = "out.json." + std::to_string(child) + ".Jr4aB8.tmp-orvelt-journal";
  for (const std::string& name : {live, fresh, journal})
    ASSERT_TRUE(WriteBytes(dir_ + "/" + name, "x"));
  fs::last_write_time(dir_ + "/" + live, old);
  fs::last_write_time(dir_ + "/" + journal, old);

  const Ran ran = RunOrvelt({"export", "--format", "json", out, "--data", kSample}, dir_);
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_EQ(Slurp(out).substr(0, 1), "{");
  std::vector<std::string> expected{fresh, live, "out.json", "stderr", "stdout"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(), expected);
}

// check names what an interrupted build left under either naming.
TEST_F(WriterFileFacts, CheckReportsATemporaryOfAnInterruptedBuild) {
  const std::string base = dir_ + "/DB";
  for (const char* ext : {".DAT", ".CMT"}) fs::copy_file(kSample + ext, base + ext);
  const std::string left = base + ".CMT.4242.k3Xq9Z.tmp-orvelt";
  ASSERT_TRUE(WriteBytes(left, Slurp(base + ".CMT")));
  const Ran ran = RunOrvelt({"check", base}, dir_);
  EXPECT_EQ(ran.exitCode, 1);
  EXPECT_NE(ran.out.find(left + ": left by a build that did not finish"), std::string::npos)
      << ran.out;
}

// The workbook library keeps its sheet in a temporary file and does not
// check its writes: a sheet cut short there (a file size limit, a full
// temporary directory) must not replace a good workbook.
enum class Shortage { kFileSizeLimit, kFullTemporaryDirectory };

struct WorkbookCase {
  const char* name;
  Shortage shortage;
};

void PrintTo(const WorkbookCase& c, std::ostream* os) { *os << c.name; }

class WorkbookCutShort : public WriterFileFacts,
                         public ::testing::WithParamInterface<WorkbookCase> {
 protected:
  void TearDown() override {
    unsetenv("TMPDIR");
    if (mounted_) umount2(tmp_.c_str(), MNT_DETACH);
    WriterFileFacts::TearDown();
  }
  std::string tmp_;
  bool mounted_ = false;
};

TEST_P(WorkbookCutShort, KeepsTheOldWorkbookAndExitsTwo) {
  const WorkbookCase& c = GetParam();
  std::string bom = "part number\n";
  for (int i = 0; i < 20000; ++i) bom += "2N" + std::to_string(2000 + i % 900) + "\n";
  ASSERT_TRUE(WriteBytes(dir_ + "/bom.csv", bom));
  const std::string out = dir_ + "/answered.xlsx";
  ASSERT_TRUE(WriteBytes(out, "the old workbook"));
  unsigned long limit = 0;
  if (c.shortage == Shortage::kFileSizeLimit) {
    limit = 200 * 1024;
  } else {
    tmp_ = dir_ + "/tmp";
    fs::create_directory(tmp_);
    ASSERT_EQ(mount("tmpfs", tmp_.c_str(), "tmpfs", 0, "size=64k"), 0)
        << "cannot mount a tmpfs: " << std::strerror(errno);
    mounted_ = true;
    setenv("TMPDIR", tmp_.c_str(), 1);
  }
  const Ran ran =
      RunOrvelt({"bom", dir_ + "/bom.csv", "--out", out, "--data", kSample}, dir_, limit);
  EXPECT_EQ(ran.signal, 0);
  EXPECT_EQ(ran.exitCode, 2) << ran.err;
  EXPECT_NE(ran.err.find(out + ": cannot write: the sheet was cut short"), std::string::npos)
      << ran.err;
  EXPECT_EQ(Slurp(out), "the old workbook");
  std::vector<std::string> expected{"answered.xlsx", "bom.csv", "stderr", "stdout"};
  if (!tmp_.empty()) expected.push_back("tmp");
  EXPECT_EQ(Names(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Shortages, WorkbookCutShort,
    ::testing::Values(WorkbookCase{"FileSizeLimit", Shortage::kFileSizeLimit},
                      WorkbookCase{"FullTemporaryDirectory", Shortage::kFullTemporaryDirectory}),
    [](const ::testing::TestParamInfo<WorkbookCase>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace orvelt::fault
