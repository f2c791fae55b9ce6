// The terminal program in a real terminal (tmux): it starts, waits without
// using the processor, and on SIGTERM gives the terminal back and saves the
// settings.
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

long CpuTicks(const std::string& pid) {
  std::string stat = ReadFile("/proc/" + pid + "/stat");
  std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  long utime = 0;
  long stime = 0;
  for (int i = 3; fields >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) {
      stime = std::stol(field);
      break;
    }
  }
  return utime + stime;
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

  // Waiting for a key does not spin: far less than a tenth of the
  // processor over two seconds (ticks are 1/100 s).
  long before = CpuTicks(pid);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  long after = CpuTicks(pid);
  EXPECT_LT(after - before, 20) << "idle CPU ticks over 2 s";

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

}  // namespace
