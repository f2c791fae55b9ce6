// SIGKILL while the settings are being saved never leaves a settings file
// that is not 288 bytes of the old or the new record: first a process that
// does nothing but save, killed at spread moments; then the whole program,
// killed at spread moments of a run that ends by the user's exit.
#include <signal.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "fault_support.h"
#include "platform/headless/headless_platform.h"
#include "core/fatal.h"
#include "startup/settings.h"

namespace orvelt::fault {
namespace {

namespace fs = std::filesystem;

// A settings record as a finished load leaves it: record mark 2, every
// field in range, colour scheme `scheme`.
std::string Record(int scheme) {
  std::string r(288, '\0');
  r[0] = static_cast<char>(scheme);  // colour scheme
  r[1] = 2;                          // record mark
  r[2] = 1;                          // family
  r[3] = 1;                          // printer kind
  return r;
}

class SettingsKill : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir("usr-kill");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string UsrPath() const { return dir_ + "/ORVELT.USR"; }
  std::string dir_;
};

TEST_F(SettingsKill, SavingLoopKilledAtAnyMomentLeavesOneWholeRecord) {
  WriteBytes(UsrPath(), Record(2));
  // What the load makes of that file, then the same with scheme 3: the
  // loop saves the two in turn.
  std::string loadedTwo, loadedThree;
  {
    HeadlessPlatform platform{HeadlessOptions{}};
    Fatal fatal(platform);
    Settings settings(fatal);
    settings.Start();
    settings.SetBaseName(dir_ + "/ORVELT");
    settings.LoadUserSettings(false);
    auto& bytes = settings.Record().bytes;
    loadedTwo.assign(bytes.begin(), bytes.end());
    loadedThree = loadedTwo;
    loadedThree[0] = 3;
  }
  constexpr int kRounds = 300;
  int sawNew = 0;
  for (int round = 0; round < kRounds; ++round) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      HeadlessPlatform platform{HeadlessOptions{}};
      Fatal fatal(platform);
      Settings settings(fatal);
      settings.Start();
      settings.SetBaseName(dir_ + "/ORVELT");
      settings.LoadUserSettings(false);
      for (unsigned i = 0;; ++i) {
        settings.Record().bytes[0] = (i & 1) != 0 ? 3 : 2;
        settings.SaveUserSettings();
      }
    }
    // Spread the kill over start-up, the first saves and saves well under
    // way (one save with its fsync takes some milliseconds on a disk).
    std::this_thread::sleep_for(std::chrono::microseconds(50 + (round * 137) % 40000));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const std::string now = Slurp(UsrPath());
    ASSERT_EQ(now.size(), 288u) << "round " << round;
    ASSERT_TRUE(now == loadedTwo || now == loadedThree || now == Record(2)) << "round " << round;
    if (now == loadedThree) ++sawNew;
  }
  // The kills did land while saves were going on.
  EXPECT_GT(sawNew, 0);
}

TEST_F(SettingsKill, ProgramKilledAtAnyMomentOfARunLeavesOldOrNewSettings) {
  fs::copy_file(fs::path(ORVELT_BINARY_DIR) / "ORVELT.DAT", dir_ + "/ORVELT.DAT");
  fs::copy_file(fs::path(ORVELT_BINARY_DIR) / "ORVELT.CMT", dir_ + "/ORVELT.CMT");
  // Old: scheme 2, printer kind 1. The run picks another choice in the
  // setup menu and exits.
  const std::string keys = "xxu<Enter><Down><Down><Enter><Esc><Esc>e<Enter>";
  const std::string old = Record(2);
  auto runWhole = [&] {
    WriteBytes(UsrPath(), old);
    std::vector<Job> jobs = {{{ORVELT_EXE, "--headless", "--data", dir_, "--keys", keys, "--snapshot",
                               dir_ + "/snap.txt"},
                              dir_ + "/stderr.txt",
                              "",
                              ""}};
    Outcome outcome;
    RunJobs(jobs, 1, std::chrono::seconds(30), [&](std::size_t, const Outcome& o) { outcome = o; });
    return outcome;
  };
  const auto start = std::chrono::steady_clock::now();
  const Outcome whole = runWhole();
  const auto length = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  ASSERT_EQ(whole.exitCode, 0) << whole.stdErr;
  const std::string fresh = Slurp(UsrPath());
  ASSERT_EQ(fresh.size(), 288u);
  ASSERT_NE(fresh, old);

  // Kill moments spread from the start to past the end of a whole run.
  constexpr int kRounds = 120;
  int killed = 0;
  int sawOld = 0;
  int sawNew = 0;
  for (int round = 0; round < kRounds; ++round) {
    WriteBytes(UsrPath(), old);
    const auto delay = length * (round + 1) / (kRounds - 10);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      execl(ORVELT_EXE, ORVELT_EXE, "--headless", "--data", dir_.c_str(), "--keys", keys.c_str(), "--snapshot",
            (dir_ + "/snap.txt").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(delay);
    if (kill(child, SIGKILL) == 0) ++killed;
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const std::string now = Slurp(UsrPath());
    ASSERT_EQ(now.size(), 288u) << "round " << round;
    ASSERT_TRUE(now == old || now == fresh) << "round " << round;
    (now == old ? sawOld : sawNew)++;
  }
  // The kill moments covered both sides of the save.
  EXPECT_GT(killed, 0);
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

}  // namespace
}  // namespace orvelt::fault
