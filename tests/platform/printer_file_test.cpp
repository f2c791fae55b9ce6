/*
 * Checks where the default printer file goes: beside the data if it can be written there, else in
 * a state directory below XDG_STATE_HOME or HOME. Each case sets up a private directory tree with
 * its permissions, then asks DefaultPrinterFile in a forked child, which gives up root rights,
 * sets its own environment and sends the answer back through a pipe. The test process itself keeps
 * its user and environment.
 */
#include "platform/terminal/printer_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace orvelt {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

struct Case {
  const char* name;
  mode_t dataMode;       // of the data directory
  int existingPrn;       // mode of an ORVELT.PRN already there; 0: none
  bool xdg;              // XDG_STATE_HOME set (else HOME alone)
  const char* expected;  // below the test's root directory
};

class DefaultPrinterFileTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvelt-prn-XXXXXX";
    root_ = mkdtemp(pattern);
    // mkdtemp gives the directory mode 0700, which would keep the child's other user out.
    chmod(root_.c_str(), 0777);
    for (const char* dir : {"data", "state", "home"}) {
      fs::create_directory(root_ / dir);
      // A separate chmod is needed because the umask takes bits away from the mode of a newly
      // created directory.
      chmod((root_ / dir).c_str(), 0777);
    }
  }
  void TearDown() override {
    // An ordinary user cannot remove entries from a directory of mode 0555, so it is made writable
    // again first.
    chmod((root_ / "data").c_str(), 0755);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // The answer of a process of an ordinary user, as root may write anywhere;
  // empty when the user cannot be changed.
  std::string AsUser(bool xdg) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      // The group goes first: after setuid the process no longer has the right to change it.
      if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(125);
      if (xdg) {
        setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
      } else {
        unsetenv("XDG_STATE_HOME");
      }
      setenv("HOME", (root_ / "home").c_str(), 1);
      const std::string file = DefaultPrinterFile((root_ / "data" / "ORVELT").string());
      [[maybe_unused]] ssize_t n = write(fds[1], file.data(), file.size());
      _exit(0);
    }
    // While this copy of the write end stayed open, read would never report the end and the loop
    // below would hang.
    close(fds[1]);
    std::string out;
    char buffer[512];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;)
      out.append(buffer, static_cast<std::size_t>(got));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? out : std::string();
  }
  fs::path root_;
};

TEST_P(DefaultPrinterFileTest, BesideTheDataWhenWritableElseInTheStateDirectory) {
  const Case& c = GetParam();
  if (c.existingPrn != 0) {
    std::ofstream(root_ / "data" / "ORVELT.PRN") << "";
    chmod((root_ / "data" / "ORVELT.PRN").c_str(), static_cast<mode_t>(c.existingPrn));
  }
  // Comes after ORVELT.PRN is made, since an ordinary user can create nothing in a read-only
  // directory.
  chmod((root_ / "data").c_str(), c.dataMode);
  const std::string file = AsUser(c.xdg);
  if (file.empty()) GTEST_SKIP() << "cannot run as an ordinary user";
  EXPECT_EQ(file, (root_ / c.expected).string());
  // The state directory is there to print into.
  EXPECT_TRUE(fs::is_directory(fs::path(file).parent_path()));
}

INSTANTIATE_TEST_SUITE_P(
    Places, DefaultPrinterFileTest,
    ::testing::Values(
        Case{"WritableData", 0777, 0, true, "data/ORVELT.PRN"},
        Case{"ReadOnlyData", 0555, 0, true, "state/orvelt/ORVELT.PRN"},
        Case{"ReadOnlyDataWithoutXdg", 0555, 0, false, "home/.local/state/orvelt/ORVELT.PRN"},
        Case{"WritableFileInReadOnlyData", 0555, 0666, true, "data/ORVELT.PRN"},
        Case{"ReadOnlyFileInWritableData", 0777, 0444, true, "state/orvelt/ORVELT.PRN"}),
    [](const ::testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace orvelt
