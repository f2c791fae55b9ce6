// The engine pool's account of itself, which health checks and metrics
// read: the set served and its edition, reloads taken and refused, engines
// busy; and a reload that swaps in the set now at the path.
#include "web/engine_pool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "dbengine/hunks.h"
#include "query/part_record.h"

namespace orvelt::web {
namespace {

namespace fs = std::filesystem;

class EnginePoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path sample = fs::path(ORVELT_BINARY_DIR) / "ORVELT";
    if (!fs::exists(sample.string() + ".DAT")) GTEST_SKIP() << "the sample database is not built";
    dir_ = fs::temp_directory_path() / ("orvelt-pool-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* ext : {".DAT", ".CMT"}) fs::copy_file(sample.string() + ext, Base() + ext);
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  std::string Base() const { return (dir_ / "ORVELT").string(); }
  // The table the lookup of a maker's number answers with, run on the pool.
  static int TableOf(EnginePool& pool, const std::string& number) {
    httplib::Response response;
    int table = -1;
    pool.Run(response, [&](query::QueryDatabase& db) {
      const query::PartRecord record = db.Records(1).Build(number);
      table = record.table;
    });
    return table;
  }
  fs::path dir_;
};

TEST_F(EnginePoolTest, StatusNamesTheSetServedAndCountsReloads) {
  EnginePool pool(Base());
  EXPECT_FALSE(pool.Ready());
  std::string error;
  ASSERT_TRUE(pool.Open(3, error)) << error;
  PoolStatus status = pool.Status();
  EXPECT_TRUE(status.ready);
  EXPECT_EQ(status.engines, 3);
  EXPECT_EQ(status.busy, 0);
  EXPECT_EQ(status.waiting, 0);
  EXPECT_EQ(status.dataSet.baseName, Base());
  EXPECT_EQ(status.dataSet.dat.size, static_cast<std::int64_t>(fs::file_size(Base() + ".DAT")));
  EXPECT_NE(status.dataSet.modified.find(std::to_string(status.dataSet.dat.size) + " bytes"),
            std::string::npos)
      << status.dataSet.modified;
  EXPECT_EQ(status.dataSet.edition.size(), 16u);
  EXPECT_EQ(pool.Edition(), status.dataSet.edition);
  const std::string firstEdition = pool.Edition();
  EXPECT_EQ(status.reloads, 0u);
  const auto firstLoad = status.dataSet.loadedAt;

  // A request holding an engine is counted busy while it runs.
  httplib::Response response;
  int busy = -1;
  pool.Run(response, [&](query::QueryDatabase&) { busy = pool.Status().busy; });
  EXPECT_EQ(busy, 1);

  // A new file at the path (another inode, other bytes): the reload takes it.
  const std::string dat = Base() + ".DAT";
  fs::copy_file(dat, dat + ".new");
  std::ofstream(dat + ".new", std::ios::app) << "tail";
  fs::rename(dat + ".new", dat);
  ASSERT_TRUE(pool.Reload(error)) << error;
  status = pool.Status();
  EXPECT_TRUE(status.ready);
  EXPECT_EQ(status.reloads, 1u);
  EXPECT_TRUE(status.lastReloadOk);
  struct stat info {};
  ASSERT_EQ(stat(dat.c_str(), &info), 0);
  EXPECT_EQ(status.dataSet.dat.inode, info.st_ino);
  EXPECT_GE(status.dataSet.loadedAt, firstLoad);
  EXPECT_NE(pool.Edition(), firstEdition);
  EXPECT_EQ(TableOf(pool, "OVM2222A"), 5);

  // A damaged one is refused, said why, and the set before answers on.
  std::ofstream(Base() + ".CMT.new") << "not a comment file";
  fs::rename(Base() + ".CMT.new", Base() + ".CMT");
  EXPECT_FALSE(pool.Reload(error));
  EXPECT_NE(error.find("ORVELT.CMT"), std::string::npos) << error;
  status = pool.Status();
  EXPECT_TRUE(status.ready);
  EXPECT_EQ(status.reloads, 1u);
  EXPECT_EQ(status.reloadsRefused, 1u);
  EXPECT_FALSE(status.lastReloadOk);
  EXPECT_EQ(status.lastReloadError, error);
  EXPECT_EQ(TableOf(pool, "OVM2222A"), 5);
}

TEST_F(EnginePoolTest, ARequestInFlightFinishesOnItsSetWhileTheReloadSwapsInTheNext) {
  EnginePool pool(Base());
  std::string error;
  ASSERT_TRUE(pool.Open(2, error)) << error;
  std::promise<void> started, release;
  std::shared_future<void> released = release.get_future().share();
  httplib::Response response;
  auto inFlight = std::async(std::launch::async, [&] {
    return pool.Run(response, [&](query::QueryDatabase& db) {
      started.set_value();
      released.wait();
      // The set it began on is still whole under it.
      EXPECT_EQ(db.Records(1).Build("OVM2222A").table, 5);
    });
  });
  started.get_future().wait();
  ASSERT_TRUE(pool.Reload(error)) << error;
  EXPECT_EQ(pool.Status().busy, 1);
  EXPECT_EQ(TableOf(pool, "OVM2222A"), 5);
  release.set_value();
  EXPECT_TRUE(inFlight.get());
  EXPECT_EQ(pool.Status().busy, 0);
  EXPECT_EQ(pool.Status().engines, 2);
}

}  // namespace
}  // namespace orvelt::web

namespace orvelt::web {
namespace {

// The last table's hunk written over in place under the pool (same file,
// same size): a request that fails then starts a reload, which is refused
// (the table cannot be read), and the engine opened afresh on the changed
// file shares none of the set's indexes, made of what the file held before.
TEST_F(EnginePoolTest, AnEngineOpenedAgainOnAFileWrittenOverKeepsNoOldIndex) {
  EnginePool pool(Base());
  std::string error;
  ASSERT_TRUE(pool.Open(1, error)) << error;
  httplib::Response response;
  bool shared = false;
  std::uint32_t lastHunk = 0;
  ASSERT_TRUE(pool.Run(response, [&](query::QueryDatabase& db) {
    shared = db.SharedMatchIndex() != nullptr && db.SharedNumberIndex() != nullptr;
    const HunkStore& hunks = db.Engine().Hunks();
    lastHunk = hunks.HunkOffset(hunks.TableHunk(hunks.TableCount()));
  }));
  EXPECT_TRUE(shared);
  {
    std::fstream file(Base() + ".DAT", std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(lastHunk);
    const std::string ones(32, '\xFF');
    file.write(ones.data(), static_cast<std::streamsize>(ones.size()));
  }
  // Any failure sends the engine to be opened again; this one is a table
  // the data set does not have.
  EXPECT_FALSE(pool.Run(response, [](query::QueryDatabase& db) { db.Table().SelectTable(999); }));
  EXPECT_EQ(response.status, 500);
  EXPECT_EQ(pool.Status().reloadsRefused, 1u) << pool.Status().lastReloadError;
  ASSERT_TRUE(pool.Run(response, [&](query::QueryDatabase& db) {
    shared = db.SharedMatchIndex() != nullptr || db.SharedNumberIndex() != nullptr;
  }));
  EXPECT_FALSE(shared);
}

}  // namespace
}  // namespace orvelt::web
