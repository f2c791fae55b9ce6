// A damaged data file set must end the program with its own message or let
// it run: the sample database cut at every 512th byte, and with single
// bytes flipped across the file, each run headless through a walk that
// loads every table (a lookup miss), a competitor page (the comment file)
// and the information lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fault_support.h"

namespace orvelt::fault {
namespace {

namespace fs = std::filesystem;

// Family 1's first table, part-number search: a competitor's number, an
// unknown number (every table is searched), one of the maker's own; then
// the other display modes, and the main menu's lists; then the exit.
constexpr char kWalk[] =
    "xx<Enter><Enter><Enter><Down><Enter>2N2222<Enter><PgDn><Esc>ZZZ<Enter>N"
    "OV2222A<Enter><Esc><Esc><Down><Enter>22<Enter><Esc><Esc><Down><Down><Enter>22<Enter><Esc>"
    "M<Down><Enter><End><Esc><Down><Down><Enter><End><Esc>e<Enter>";

constexpr auto kLimit = std::chrono::seconds(30);

int Parallel() {
  const unsigned n = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(n, 2u, 8u));
}

struct Damage {
  std::string label;
  std::string dat;  // the database file as it is for this run
  std::string cmt;  // the comment file
};

class DamagedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path built(ORVELT_BINARY_DIR);
    if (!fs::exists(built / "ORVELT.DAT") || !fs::exists(built / "ORVELT.CMT")) {
      GTEST_SKIP() << "the sample database is not built";
    }
    dat_ = Slurp((built / "ORVELT.DAT").string());
    cmt_ = Slurp((built / "ORVELT.CMT").string());
    root_ = MakeTempDir("damage");
    ASSERT_FALSE(root_.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    if (!root_.empty()) fs::remove_all(root_, ignored);
  }

  // Runs the walk on every damaged set; each must end acceptably.
  void RunAll(const std::vector<Damage>& cases) {
    std::vector<Job> jobs;
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const std::string dir = root_ + "/" + std::to_string(i);
      fs::create_directory(dir);
      WriteBytes(dir + "/ORVELT.DAT", cases[i].dat);
      WriteBytes(dir + "/ORVELT.CMT", cases[i].cmt);
      jobs.push_back({{ORVELT_EXE, "--headless", "--data", dir, "--keys", kWalk, "--snapshot",
                       dir + "/snap.txt", "--printer", dir + "/printer.out"},
                      dir + "/stderr.txt",
                      dir + "/snap.txt",
                      cases[i].label});
    }
    int failures = 0;
    int messages = 0;
    RunJobs(jobs, Parallel(), kLimit, [&](std::size_t i, const Outcome& o) {
      const std::string verdict = JudgeHeadless(o);
      if (o.exitCode == 1) ++messages;
      if (!verdict.empty() && ++failures <= 20) ADD_FAILURE() << cases[i].label << ": " << verdict;
      std::error_code ignored;
      fs::remove_all(root_ + "/" + std::to_string(i), ignored);
    });
    EXPECT_EQ(failures, 0);
    // The damage is real: some of the runs must have been refused.
    EXPECT_GT(messages, 0);
  }

  std::string dat_;
  std::string cmt_;
  std::string root_;
};

TEST_F(DamagedFiles, DatabaseCutAtEvery512thByte) {
  std::vector<Damage> cases;
  for (std::size_t size = 0; size < dat_.size(); size += 512) {
    cases.push_back({"ORVELT.DAT cut to " + std::to_string(size), dat_.substr(0, size), cmt_});
  }
  RunAll(cases);
}

TEST_F(DamagedFiles, CommentFileCutAtEvery512thByte) {
  std::vector<Damage> cases;
  for (std::size_t size = 0; size < cmt_.size(); size += 512) {
    cases.push_back({"ORVELT.CMT cut to " + std::to_string(size), dat_, cmt_.substr(0, size)});
  }
  RunAll(cases);
}

// Dense over the header and hunk directory, then spread over the hunks;
// each offset gets one of three flips (all bits, the top bit, the low bit).
std::vector<std::size_t> FlipOffsets(std::size_t size, std::size_t denseEnd,
                                     std::size_t spreadCount) {
  std::vector<std::size_t> offsets;
  for (std::size_t at = 0; at < std::min(size, denseEnd); at += 7) offsets.push_back(at);
  const std::size_t step = std::max<std::size_t>(1, size / spreadCount);
  for (std::size_t at = denseEnd + 3; at < size; at += step) offsets.push_back(at);
  offsets.push_back(size - 1);
  return offsets;
}

std::string Flipped(const std::string& bytes, std::size_t at, int n) {
  static constexpr unsigned char kMasks[] = {0xFF, 0x80, 0x01};
  std::string copy = bytes;
  copy[at] = static_cast<char>(static_cast<unsigned char>(copy[at]) ^ kMasks[n % 3]);
  return copy;
}

TEST_F(DamagedFiles, DatabaseWithSingleBytesFlipped) {
  std::vector<Damage> cases;
  int n = 0;
  for (std::size_t at : FlipOffsets(dat_.size(), 4440, 600)) {
    cases.push_back({"ORVELT.DAT byte " + std::to_string(at) + " flip " + std::to_string(n % 3),
                     Flipped(dat_, at, n), cmt_});
    ++n;
  }
  RunAll(cases);
}

TEST_F(DamagedFiles, CommentFileWithSingleBytesFlipped) {
  std::vector<Damage> cases;
  int n = 0;
  for (std::size_t at : FlipOffsets(cmt_.size(), 512, 200)) {
    cases.push_back({"ORVELT.CMT byte " + std::to_string(at) + " flip " + std::to_string(n % 3),
                     dat_, Flipped(cmt_, at, n)});
    ++n;
  }
  RunAll(cases);
}

}  // namespace
}  // namespace orvelt::fault
