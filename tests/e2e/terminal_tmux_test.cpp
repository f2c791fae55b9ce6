// The terminal program in a real terminal (tmux): it starts, sleeps in its
// key wait, follows resizes, and on SIGTERM gives the terminal back and saves
// the settings. (Its processor use while idle is measured by
// bench/idle_cpu.sh.)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Waits up to five seconds for a condition.
template <typename F>
bool WaitFor(F condition) {
  for (int i = 0; i < 100; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return condition();
}

// The process state letter of /proc/PID/stat: S while it sleeps in a wait.
char ProcessState(const std::string& pid) {
  std::string stat = ReadFile("/proc/" + pid + "/stat");
  std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

// The pane's rows, each cut at its last character.
std::vector<std::string> Rows(const std::string& capture) {
  std::vector<std::string> rows;
  std::istringstream in(capture);
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

// Row and column (both from 0) of the first cell that is not blank.
std::pair<int, int> FirstInk(const std::vector<std::string>& rows) {
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::size_t c = rows[r].find_first_not_of(' ');
    if (c != std::string::npos) return {static_cast<int>(r), static_cast<int>(c)};
  }
  return {-1, -1};
}

class TerminalInTmux : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
    char pattern[] = "/tmp/orvelt-tmux-XXXXXX";
    dir_ = mkdtemp(pattern);
    socket_ = dir_ / "tmux.sock";
    // The data set: the sample database when it is built, else a file that
    // only has to exist.
    fs::path sample = fs::path(ORVELT_BINARY_DIR) / "ORVELT.DAT";
    if (fs::exists(sample)) {
      fs::copy_file(sample, dir_ / "ORVELT.DAT");
      fs::path comments = fs::path(ORVELT_BINARY_DIR) / "ORVELT.CMT";
      if (fs::exists(comments)) fs::copy_file(comments, dir_ / "ORVELT.CMT");
    } else {
      std::ofstream(dir_ / "ORVELT.DAT") << "x";
    }
    std::ofstream usr(dir_ / "ORVELT.USR", std::ios::binary);
    std::string record(288, '\0');
    record[0] = 3;  // colour scheme 3, kept through the run
    usr << record;
  }
  void TearDown() override {
    if (!socket_.empty()) Tmux("kill-server 2>/dev/null");
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  std::string Tmux(const std::string& args) {
    return Shell("tmux -S " + socket_.string() + " " + args);
  }
  std::string ProgramPid() {
    return Shell("pgrep -f '^" + std::string(ORVELT_EXE) + " --data " + dir_.string() + "$'");
  }

  fs::path dir_;
  fs::path socket_;
};

TEST_F(TerminalInTmux, SigtermGivesTheTerminalBackAndSavesTheSettings) {
  // The pane runs a script, so that what the terminal is left in can be
  // read with stty once the program is gone.
  fs::path script = dir_ / "run.sh";
  std::ofstream(script) << "'" << ORVELT_EXE << "' --data '" << dir_.string() << "'\n"
                        << "echo $? > '" << (dir_ / "rc").string() << "'\n"
                        << "stty -a > '" << (dir_ / "stty.tmp").string() << "'\n"
                        << "mv '" << (dir_ / "stty.tmp").string() << "' '"
                        << (dir_ / "stty").string() << "'\n"
                        << "sleep 60\n";
  Tmux("-f /dev/null new-session -d -x 100 -y 30 'sh " + script.string() + "'");
  ASSERT_TRUE(WaitFor([&] { return Tmux("display -p '#{alternate_on}'") == "1"; }))
      << "the program did not take the screen";
  std::string pid;
  ASSERT_TRUE(WaitFor([&] { return !(pid = ProgramPid()).empty(); }));

  // Waiting for a key, it sleeps in the wait instead of spinning.
  EXPECT_TRUE(WaitFor([&] { return ProcessState(pid) == 'S'; })) << ProcessState(pid);

  ASSERT_EQ(kill(std::stoi(pid), SIGTERM), 0);
  ASSERT_TRUE(WaitFor([&] { return fs::exists(dir_ / "stty"); }));
  EXPECT_EQ(ReadFile(dir_ / "rc"), "1\n");
  EXPECT_EQ(Tmux("display -p '#{alternate_on} #{cursor_flag}'"), "0 1");
  std::string modes = ReadFile(dir_ / "stty");
  EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;
  EXPECT_NE(modes.find(" icanon "), std::string::npos) << modes;
  // The exit handler's message, with the signal's code, is left readable.
  EXPECT_NE(Tmux("capture-pane -p").find("ERROR      143       0       0"), std::string::npos);
  std::string saved = ReadFile(dir_ / "ORVELT.USR");
  ASSERT_EQ(saved.size(), 288u);
  EXPECT_EQ(saved[0], 3);
  EXPECT_EQ(saved[1], 2);  // written by this run
}

TEST_F(TerminalInTmux, ResizeRedrawsCentredAndATooSmallTerminalGetsANotice) {
  if (!fs::exists(fs::path(ORVELT_BINARY_DIR) / "ORVELT.CMT")) GTEST_SKIP() << "the sample database is not built";
  Tmux("-f /dev/null new-session -d -x 100 -y 30 \"'" + std::string(ORVELT_EXE) + "' --data '" +
       dir_.string() + "'\"");
  std::string before;
  // Drawn, at the first start screen's key wait.
  ASSERT_TRUE(WaitFor([&] { return (before = Tmux("capture-pane -p")).find("Press any key") != std::string::npos; }))
      << before;
  const std::pair<int, int> at100 = FirstInk(Rows(before));

  const std::string kNotice = "Please make the terminal at least 80 x 25.";
  Tmux("resize-window -x 60 -y 20");
  ASSERT_TRUE(WaitFor([&] { return Tmux("capture-pane -p").find(kNotice) != std::string::npos; }))
      << Tmux("capture-pane -p");

  // Larger again: the whole screen comes back, centred in the new size:
  // each screen row 2 terminal rows and 10 columns further on than in 100 x 30.
  Tmux("resize-window -x 120 -y 34");
  const std::vector<std::string> oldRows = Rows(before);
  auto moved = [&](const std::string& capture) {
    std::vector<std::string> newRows = Rows(capture);
    for (int row = 0; row < 25; ++row) {
      std::string was = static_cast<std::size_t>(row + 2) < oldRows.size() ? oldRows[row + 2] : "";
      std::string now = static_cast<std::size_t>(row + 4) < newRows.size() ? newRows[row + 4] : "";
      if (was.find_first_not_of(' ') < 10 || now.find_first_not_of(' ') < 20) return false;
      if ((was.size() > 10 ? was.substr(10) : "") != (now.size() > 20 ? now.substr(20) : "")) return false;
    }
    return FirstInk(newRows) == std::make_pair(at100.first + 2, at100.second + 10);
  };
  std::string after;
  EXPECT_TRUE(WaitFor([&] { return moved(after = Tmux("capture-pane -p")); })) << before << after;
  EXPECT_EQ(after.find(kNotice), std::string::npos);
}

// Printer kind 3 (the DOS printer device) on a sink that cannot be opened:
// the print stops with the not-ready message instead of passing unseen.
TEST_F(TerminalInTmux, DosPrinterKindOnAFailingSinkShowsNotReady) {
  if (!fs::exists(fs::path(ORVELT_BINARY_DIR) / "ORVELT.CMT")) GTEST_SKIP() << "the sample database is not built";
  std::string record(288, '\0');
  record[3] = 3;  // printer kind
  std::ofstream(dir_ / "ORVELT.USR", std::ios::binary | std::ios::trunc) << record;
  Tmux("-f /dev/null new-session -d -x 80 -y 25 \"'" + std::string(ORVELT_EXE) + "' --data '" +
       dir_.string() + "' --printer '" + (dir_ / "no-such-dir" / "printer").string() + "'\"");
  auto shows = [&](const std::string& text) { return Tmux("capture-pane -p").find(text) != std::string::npos; };
  // Past the start screens, each waiting for a key, to the main menu.
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(WaitFor([&] { return shows("Press any key") || shows("Main Menu"); })) << Tmux("capture-pane -p");
    if (shows("Main Menu")) break;
    const std::string before = Tmux("capture-pane -p");
    Tmux("send-keys x");
    ASSERT_TRUE(WaitFor([&] { return Tmux("capture-pane -p") != before; })) << before;
  }
  ASSERT_TRUE(shows("Main Menu")) << Tmux("capture-pane -p");
  Tmux("send-keys p");
  ASSERT_TRUE(WaitFor([&] { return shows("Printer Not Ready.  Press ESC to Abort."); })) << Tmux("capture-pane -p");
  Tmux("send-keys Escape");
  ASSERT_TRUE(WaitFor([&] { return !shows("Printer Not Ready"); })) << Tmux("capture-pane -p");
  EXPECT_TRUE(shows("Main Menu"));
}

}  // namespace
