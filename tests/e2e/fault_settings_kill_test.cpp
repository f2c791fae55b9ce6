// SIGKILL while the settings are being saved never leaves a settings file
// that is not 288 bytes of the old or the new record: first a process that
// does nothing but save, then the whole program. Each kill is sent on a step
// of a save seen in the directory (the temporary made, written, renamed over
// the file), so the kills land in the save however slow the machine is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <string>

#include "core/fatal.h"
#include "fault_support.h"
#include "platform/headless/headless_platform.h"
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

// The steps of a save as the directory shows them.
enum class Step { kDataOpened, kTemporaryMade, kTemporaryWritten, kRenamed };
constexpr std::array kSaveSteps = {Step::kTemporaryMade, Step::kTemporaryWritten, Step::kRenamed};

const char* StepName(Step step) {
  switch (step) {
    case Step::kDataOpened:
      return "data opened";
    case Step::kTemporaryMade:
      return "temporary made";
    case Step::kTemporaryWritten:
      return "temporary written";
    case Step::kRenamed:
      return "renamed";
  }
  return "";
}

// Watches the settings' directory from before the process under test starts,
// so that no step is missed.
class DirectoryWatch {
 public:
  explicit DirectoryWatch(const std::string& dir) : fd_(inotify_init1(IN_CLOEXEC | IN_NONBLOCK)) {
    if (fd_ >= 0)
      inotify_add_watch(fd_, dir.c_str(), IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_OPEN);
  }
  ~DirectoryWatch() {
    if (fd_ >= 0) close(fd_);
  }
  DirectoryWatch(const DirectoryWatch&) = delete;
  DirectoryWatch& operator=(const DirectoryWatch&) = delete;
  bool Ok() const { return fd_ >= 0; }

  // True once `step` has been seen for the nth time (from 1); false when
  // the process ended or 30 s passed first.
  bool WaitFor(Step step, int nth, pid_t process) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      alignas(inotify_event) char buffer[4096];
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      for (ssize_t at = 0; at < got;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        if (Is(step, *e) && ++seen_[static_cast<std::size_t>(step)] == nth) return true;
      }
      if (got > 0) continue;
      siginfo_t ended{};
      if (waitid(P_PID, static_cast<id_t>(process), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
          ended.si_pid != 0) {
        return false;
      }
      pollfd p{fd_, POLLIN, 0};
      poll(&p, 1, 50);
    }
    return false;
  }
  int Seen(Step step) const { return seen_[static_cast<std::size_t>(step)]; }

 private:
  static bool Is(Step step, const inotify_event& e) {
    const std::string name = e.len > 0 ? e.name : "";
    const bool temporary = name.rfind("ORVELT.USR.", 0) == 0;
    switch (step) {
      case Step::kDataOpened:
        return (e.mask & IN_OPEN) != 0 && name == "ORVELT.DAT";
      case Step::kTemporaryMade:
        return (e.mask & IN_CREATE) != 0 && temporary;
      case Step::kTemporaryWritten:
        return (e.mask & IN_CLOSE_WRITE) != 0 && temporary;
      case Step::kRenamed:
        return (e.mask & IN_MOVED_TO) != 0 && name == "ORVELT.USR";
    }
    return false;
  }
  int fd_;
  std::array<int, 4> seen_{};
};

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
  // Removes the temporaries a killed save left; true when there was one.
  bool RemoveLeftTemporaries() const {
    bool any = false;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().filename().string().rfind("ORVELT.USR.", 0) == 0) {
        fs::remove(entry.path());
        any = true;
      }
    }
    return any;
  }
  std::string dir_;
};

TEST_F(SettingsKill, SavingLoopKilledAtAnyStepOfASaveLeavesOneWholeRecord) {
  WriteBytes(UsrPath(), Record(2));
  // What the load makes of that file, then the same with scheme 3: the
  // loop saves the two in turn, scheme 2 first.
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
  // Each step of the first saves and of saves well under way.
  constexpr std::array kNth = {1, 2, 3, 8, 20, 50};
  int landedInASave = 0;
  int sawNew = 0;
  for (const int nth : kNth) {
    for (const Step step : kSaveSteps) {
      const std::string round = std::string(StepName(step)) + " of save " + std::to_string(nth);
      DirectoryWatch watch(dir_);
      ASSERT_TRUE(watch.Ok());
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
      const bool reached = watch.WaitFor(step, nth, child);
      kill(child, SIGKILL);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(reached) << round;
      ASSERT_TRUE(WIFSIGNALED(status)) << round;
      const std::string now = Slurp(UsrPath());
      ASSERT_EQ(now.size(), 288u) << round;
      // Once a save has been renamed in, the file is one the loop wrote.
      if (step == Step::kRenamed || nth > 1) {
        ASSERT_TRUE(now == loadedTwo || now == loadedThree) << round;
      } else {
        ASSERT_TRUE(now == loadedTwo || now == loadedThree || now == Record(2)) << round;
      }
      if (now == loadedThree) ++sawNew;
      if (RemoveLeftTemporaries()) ++landedInASave;
    }
  }
  // Some kills ended a save before its rename (its temporary was left
  // behind), and some came after saves of the new record.
  EXPECT_GT(landedInASave, 0);
  EXPECT_GT(sawNew, 0);
}

TEST_F(SettingsKill, ProgramKilledAtAnyStepOfARunLeavesOldOrNewSettings) {
  fs::copy_file(fs::path(ORVELT_BINARY_DIR) / "ORVELT.DAT", dir_ + "/ORVELT.DAT");
  fs::copy_file(fs::path(ORVELT_BINARY_DIR) / "ORVELT.CMT", dir_ + "/ORVELT.CMT");
  // Old: scheme 2, printer kind 1. The run picks another choice in the
  // setup menu and exits.
  const std::string keys = "xxu<Enter><Down><Down><Enter><Esc><Esc>e<Enter>";
  const std::string old = Record(2);
  auto start = [&] {
    WriteBytes(UsrPath(), old);
    const pid_t child = fork();
    if (child == 0) {
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      execl(ORVELT_EXE, ORVELT_EXE, "--headless", "--data", dir_.c_str(), "--keys", keys.c_str(),
            "--snapshot", (dir_ + "/snap.txt").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    return child;
  };

  // A whole run: how many saves it makes, and what it leaves.
  int saves = 0;
  {
    DirectoryWatch watch(dir_);
    ASSERT_TRUE(watch.Ok());
    const pid_t child = start();
    ASSERT_GE(child, 0);
    while (watch.WaitFor(Step::kRenamed, saves + 1, child)) ++saves;
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ASSERT_GT(saves, 0);
  const std::string fresh = Slurp(UsrPath());
  ASSERT_EQ(fresh.size(), 288u);
  ASSERT_NE(fresh, old);

  // Killed once the data is opened (start-up, before any save), and at
  // every step of every save.
  std::vector<std::pair<Step, int>> moments;
  for (int round = 0; round < 4; ++round) moments.push_back({Step::kDataOpened, 1});
  for (int save = 1; save <= saves; ++save) {
    for (const Step step : kSaveSteps) {
      for (int round = 0; round < 4; ++round) moments.push_back({step, save});
    }
  }
  int sawOld = 0;
  int sawNew = 0;
  for (const auto& [step, nth] : moments) {
    const std::string round = std::string(StepName(step)) + " " + std::to_string(nth);
    DirectoryWatch watch(dir_);
    ASSERT_TRUE(watch.Ok());
    const pid_t child = start();
    ASSERT_GE(child, 0);
    const bool reached = watch.WaitFor(step, nth, child);
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(reached) << round;
    const std::string now = Slurp(UsrPath());
    ASSERT_EQ(now.size(), 288u) << round;
    ASSERT_TRUE(now == old || now == fresh) << round;
    // The last save renamed in: the new settings, whatever the kill ended.
    if (step == Step::kRenamed && nth == saves) {
      EXPECT_EQ(now, fresh) << round;
    }
    (now == old ? sawOld : sawNew)++;
    RemoveLeftTemporaries();
  }
  // The kill moments covered both sides of the save.
  EXPECT_GT(sawOld, 0);
  EXPECT_GT(sawNew, 0);
}

}  // namespace
}  // namespace orvelt::fault
