// The files the tools write for the user: an export or a build that cannot
// finish (a full file system, a file size limit) leaves the old output as
// it was, no temporary beside it, and says why; a build never writes
// through a link planted at a temporary name.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fault_support.h"

namespace orvelt::fault {
namespace {

namespace fs = std::filesystem;

const std::string kSample = std::string(ORVELT_BINARY_DIR) + "/ORVELT";
constexpr std::uintmax_t kPage = 4096;

// Every file under dir with its bytes (links as their targets): what a
// failed writer must leave exactly as it was.
std::map<std::string, std::string> Tree(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(entry.path(), dir).string();
    if (entry.is_symlink())
      files[name] = "-> " + fs::read_symlink(entry.path()).string();
    else if (entry.is_directory())
      files[name] = "<dir>";
    else
      files[name] = Slurp(entry.path().string());
  }
  return files;
}

std::uintmax_t Pages(const std::string& path) { return (fs::file_size(path) + kPage - 1) / kPage; }

enum class Limit { kFullFileSystem, kFileSizeLimit };

struct WriterCase {
  const char* name;
  const char* format;  // an export format, or "build"
  Limit limit;
};

class WriterOutOfSpace : public ::testing::TestWithParam<WriterCase> {
 protected:
  void SetUp() override {
    if (!fs::exists(kSample + ".CMT")) GTEST_SKIP() << "the sample database is not built";
    dir_ = MakeTempDir("writers");
    ASSERT_FALSE(dir_.empty());
    area_ = dir_ + "/area";
    fs::create_directory(area_);
  }
  void TearDown() override {
    if (mounted_) umount2(area_.c_str(), MNT_DETACH);
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  // A tmpfs of `pages` pages over the area; false when this machine does
  // not let the test mount one.
  bool MountTmpfs(std::uintmax_t pages, std::string& why) {
    const std::string options = "size=" + std::to_string(pages * kPage);
    if (mount("tmpfs", area_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      why = std::strerror(errno);
      return false;
    }
    mounted_ = true;
    return true;
  }

  std::string dir_, area_;
  bool mounted_ = false;
};

TEST_P(WriterOutOfSpace, LeavesTheOldOutputWholeAndSaysWhy) {
  const WriterCase& c = GetParam();
  const std::string format = c.format;
  const bool build = format == "build";
  // The old output the failed run must not touch, each file a page.
  std::string target;
  if (build) {
    target = area_ + "/DB";
  } else if (format == "csv") {
    target = area_ + "/out";
  } else {
    target = area_ + (format == "json" ? "/out.json" : "/out.db");
  }
  auto placeOld = [&] {
    if (build) {
      WriteBytes(target + ".DAT", "old dat");
      WriteBytes(target + ".CMT", "old cmt");
    } else if (format == "csv") {
      fs::create_directory(target);
      for (const char* file : {"families.csv", "texts.csv", "table_01.csv"}) {
        WriteBytes(target + "/" + file, std::string("old ") + file + "\r\n");
      }
    } else {
      WriteBytes(target, "old " + format);
    }
  };

  unsigned long fileSizeLimit = 0;
  if (c.limit == Limit::kFullFileSystem) {
    // A build gets room for the old pair and for the new .DAT but not for the
    // new .CMT as well; an export gets far less room than it needs.
    const std::uintmax_t pages = build ? Pages(kSample + ".DAT") + Pages(kSample + ".CMT") : 64;
    std::string why;
    if (!MountTmpfs(pages, why)) GTEST_SKIP() << "cannot mount a tmpfs here: " << why;
  } else {
    fileSizeLimit = 64 * 1024;
  }
  placeOld();
  const auto before = Tree(area_);

  const std::vector<std::string> args =
      build ? std::vector<std::string>{"build", std::string(ORVELT_SOURCE_DIR) + "/data/sample",
                                       "--out", target}
            : std::vector<std::string>{"export", "--format", format, target, "--data", kSample};
  const Ran ran = RunOrvelt(args, dir_, fileSizeLimit);

  EXPECT_EQ(ran.signal, 0) << "ended by a signal";
  EXPECT_EQ(ran.exitCode, build ? 3 : 2) << ran.err;
  const char* reason =
      c.limit == Limit::kFullFileSystem ? "No space left on device" : "File too large";
  EXPECT_NE(ran.err.find(reason), std::string::npos) << ran.err;
  EXPECT_NE(ran.err.find(target), std::string::npos) << ran.err;
  // Old files byte for byte, and nothing beside them: no temporary, no journal.
  EXPECT_EQ(Tree(area_), before);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, WriterOutOfSpace,
    ::testing::Values(WriterCase{"JsonOnFullDisk", "json", Limit::kFullFileSystem},
                      WriterCase{"CsvOnFullDisk", "csv", Limit::kFullFileSystem},
                      WriterCase{"SqliteOnFullDisk", "sqlite", Limit::kFullFileSystem},
                      WriterCase{"BuildOnFullDisk", "build", Limit::kFullFileSystem},
                      WriterCase{"JsonOverSizeLimit", "json", Limit::kFileSizeLimit},
                      WriterCase{"CsvOverSizeLimit", "csv", Limit::kFileSizeLimit},
                      WriterCase{"SqliteOverSizeLimit", "sqlite", Limit::kFileSizeLimit},
                      WriterCase{"BuildOverSizeLimit", "build", Limit::kFileSizeLimit}),
    [](const ::testing::TestParamInfo<WriterCase>& param) {
      return std::string(param.param.name);
    });

class WriterFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kSample + ".CMT")) GTEST_SKIP() << "the sample database is not built";
    dir_ = MakeTempDir("writer-files");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  std::string dir_;
};

TEST_F(WriterFiles, BuildNeverWritesThroughALinkAtATemporaryName) {
  const std::string base = dir_ + "/DB";
  WriteBytes(dir_ + "/victim", "victim");
  for (const char* ext : {".DAT.tmp", ".CMT.tmp"}) fs::create_symlink(dir_ + "/victim", base + ext);

  const Ran ran =
      RunOrvelt({"build", std::string(ORVELT_SOURCE_DIR) + "/data/sample", "--out", base}, dir_);

  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_EQ(Slurp(dir_ + "/victim"), "victim");
  for (const char* ext : {".DAT", ".CMT"}) {
    EXPECT_FALSE(fs::is_symlink(base + ext)) << ext;
    EXPECT_EQ(Slurp(base + ext), Slurp(kSample + ext)) << ext;
  }
}

TEST_F(WriterFiles, CheckReportsTheFileAnInterruptedBuildLeft) {
  const std::string base = dir_ + "/DB";
  for (const char* ext : {".DAT", ".CMT"}) fs::copy_file(kSample + ext, base + ext);
  ASSERT_EQ(RunOrvelt({"check", base}, dir_).exitCode, 0);

  // A build killed between its two renames: new .DAT, old .CMT, new .CMT aside.
  WriteBytes(base + ".CMT.k3Xq9Z", Slurp(base + ".CMT"));
  const Ran ran = RunOrvelt({"check", base}, dir_);
  EXPECT_EQ(ran.exitCode, 1);
  EXPECT_NE(ran.out.find(base + ".CMT.k3Xq9Z: left by a build that did not finish"),
            std::string::npos)
      << ran.out;
}

// What is not a regular file is written straight, as before: a device, a pipe.
TEST_F(WriterFiles, ExportToADeviceIsWrittenStraight) {
  const Ran toFile =
      RunOrvelt({"export", "--format", "json", dir_ + "/out.json", "--data", kSample}, dir_);
  ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
  const Ran toDevice =
      RunOrvelt({"export", "--format", "json", "/dev/stdout", "--data", kSample}, dir_);
  EXPECT_EQ(toDevice.exitCode, 0) << toDevice.err;
  EXPECT_EQ(toDevice.out, Slurp(dir_ + "/out.json"));
}

// A link to the user's file stays a link; the file it names gets the export.
TEST_F(WriterFiles, ExportOverALinkReplacesTheFileItNames) {
  WriteBytes(dir_ + "/real.json", "old");
  fs::create_symlink(dir_ + "/real.json", dir_ + "/out.json");
  const Ran ran =
      RunOrvelt({"export", "--format", "json", dir_ + "/out.json", "--data", kSample}, dir_);
  ASSERT_EQ(ran.exitCode, 0) << ran.err;
  EXPECT_TRUE(fs::is_symlink(dir_ + "/out.json"));
  EXPECT_EQ(Slurp(dir_ + "/real.json").substr(0, 1), "{");
}

}  // namespace
}  // namespace orvelt::fault
