// The terminal program in a real terminal (tmux): it starts, sleeps in its
// key wait, follows resizes, and on SIGTERM gives the terminal back and saves
// the settings. (Its processor use while idle is measured by
// bench/idle_cpu.sh.)
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Colours of every cell of a `capture-pane -e -p -N`, as SGR numbers:
// foreground 30..37 or 90..97, background 40..47, -1 for the default.
struct CellColours {
  int fg = -1;
  int bg = -1;
  bool blink = false;
};

std::vector<std::vector<CellColours>> ParseSgrCapture(const std::string& capture) {
  std::vector<std::vector<CellColours>> rows(1);
  CellColours now;
  for (std::size_t i = 0; i < capture.size();) {
    const unsigned char c = static_cast<unsigned char>(capture[i]);
    if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else if (c == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
      std::size_t end = capture.find_first_of("ABCDEFGHJKSTfmhl", i + 2);
      if (end == std::string::npos) break;
      if (capture[end] == 'm') {
        std::vector<int> params;
        std::istringstream list(capture.substr(i + 2, end - i - 2));
        for (std::string p; std::getline(list, p, ';');)
          params.push_back(p.empty() ? 0 : std::stoi(p));
        if (params.empty()) params.push_back(0);
        for (std::size_t k = 0; k < params.size(); ++k) {
          const int p = params[k];
          if (p == 0)
            now = CellColours{};
          else if ((p >= 30 && p <= 37) || (p >= 90 && p <= 97))
            now.fg = p;
          else if (p >= 40 && p <= 47)
            now.bg = p;
          else if (p == 39)
            now.fg = -1;
          else if (p == 49)
            now.bg = -1;
          else if (p == 5)
            now.blink = true;
          else if (p == 25)
            now.blink = false;
          else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
            const int n = params[k + 2];
            const int sgr = n < 8 ? 30 + n : n < 16 ? 90 + n - 8 : 1000 + n;
            if (p == 38)
              now.fg = sgr;
            else
              now.bg = sgr < 1000 ? sgr + 10 : sgr;
            k += 2;
          }
        }
      }
      i = end + 1;
    } else {
      // One cell per character; every glyph the program uses is one column wide.
      rows.back().push_back(now);
      ++i;
      while (i < capture.size() && (static_cast<unsigned char>(capture[i]) & 0xC0) == 0x80) ++i;
    }
  }
  return rows;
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
    // A program still running saves its settings as the server's end
    // reaches it, maybe while the directory is being removed: again until
    // it is gone, since nothing can be saved into it after that.
    std::error_code ignored;
    if (!dir_.empty())
      WaitFor([&] {
        fs::remove_all(dir_, ignored);
        return !fs::exists(dir_);
      });
  }
  std::string Tmux(const std::string& args) {
    return Shell("tmux -S " + socket_.string() + " " + args);
  }
  std::string ProgramPid() {
    return Shell("pgrep -f '^" + std::string(ORVELT_EXE) + " --data " + dir_.string() + "$'");
  }
  // Runs the program on the data in a pane, after `environment`, until it
  // ends by itself; its exit code goes to rc, its standard error to stderr.
  bool RunToItsEnd(const std::string& environment) {
    Start(environment);
    return WaitFor([&] { return fs::exists(dir_ / "rc"); });
  }
  // Starts it so, without waiting.
  void Start(const std::string& environment) {
    fs::path script = dir_ / "run.sh";
    std::ofstream(script) << environment << "'" << ORVELT_EXE << "' --data '" << dir_.string()
                          << "' 2>'" << (dir_ / "stderr").string() << "'\n"
                          << "echo $? > '" << (dir_ / "rc.tmp").string() << "'\n"
                          << "mv '" << (dir_ / "rc.tmp").string() << "' '" << (dir_ / "rc").string()
                          << "'\n"
                          << "sleep 60\n";
    Tmux("-f /dev/null new-session -d -x 100 -y 30 'sh " + script.string() + "'");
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
  EXPECT_EQ(ReadFile(dir_ / "rc"), "143\n");
  EXPECT_EQ(Tmux("display -p '#{alternate_on} #{cursor_flag}'"), "0 1");
  std::string modes = ReadFile(dir_ / "stty");
  EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;
  EXPECT_NE(modes.find(" icanon "), std::string::npos) << modes;
  // A stop the user asked for is no failure: no message is left.
  EXPECT_EQ(Tmux("capture-pane -p").find("ERROR"), std::string::npos);
  std::string saved = ReadFile(dir_ / "ORVELT.USR");
  ASSERT_EQ(saved.size(), 288u);
  EXPECT_EQ(saved[0], 3);
  EXPECT_EQ(saved[1], 2);  // written by this run
}

// A damaged file: the screen's code stays readable and one line on standard
// error says in words what is wrong with which file.
TEST_F(TerminalInTmux, FatalErrorIsSaidInWordsOnStandardError) {
  if (!fs::exists(fs::path(ORVELT_BINARY_DIR) / "ORVELT.CMT"))
    GTEST_SKIP() << "the sample database is not built";
  // Cut inside the resident hunks: the start-up read comes up short.
  fs::resize_file(dir_ / "ORVELT.DAT", 6000);
  ASSERT_TRUE(RunToItsEnd("")) << Tmux("capture-pane -p");
  EXPECT_EQ(ReadFile(dir_ / "rc"), "1\n");
  EXPECT_NE(Tmux("capture-pane -p").find("ERROR      703       0       0"), std::string::npos)
      << Tmux("capture-pane -p");
  EXPECT_EQ(ReadFile(dir_ / "stderr"),
            "orvelt: " + (dir_ / "ORVELT").string() +
                ".DAT: the file ends inside a hunk (it is cut short or its "
                "directory is wrong) (error 703)\n");
}

// The data file cut short while the program runs: the next read of a page
// it no longer holds ends through the program's own error, in words, with
// the terminal given back and the settings saved, not through SIGBUS.
TEST_F(TerminalInTmux, DataFileCutWhileRunningEndsThroughTheFatalPath) {
  if (!fs::exists(fs::path(ORVELT_BINARY_DIR) / "ORVELT.CMT"))
    GTEST_SKIP() << "the sample database is not built";
  Start("");
  // Past the splash and the guide's first page to the main menu.
  ASSERT_TRUE(
      WaitFor([&] { return Tmux("capture-pane -p").find("Press any key") != std::string::npos; }));
  Tmux("send-keys Enter");
  ASSERT_TRUE(WaitFor(
      [&] { return Tmux("capture-pane -p").find("How to Move Around") != std::string::npos; }));
  Tmux("send-keys Enter");
  ASSERT_TRUE(WaitFor([&] {
    return Tmux("capture-pane -p").find("Main Menu") != std::string::npos;
  })) << Tmux("capture-pane -p");
  fs::resize_file(dir_ / "ORVELT.DAT", 8192);
  Tmux("send-keys Enter");  // the product families, read from beyond the cut
  ASSERT_TRUE(WaitFor([&] { return fs::exists(dir_ / "rc"); })) << Tmux("capture-pane -p");
  EXPECT_EQ(ReadFile(dir_ / "rc"), "1\n");
  EXPECT_EQ(ReadFile(dir_ / "stderr"),
            "orvelt: " + (dir_ / "ORVELT").string() +
                ".DAT: the file ends inside a hunk (it is cut short or its "
                "directory is wrong) (error 703)\n");
  EXPECT_EQ(Tmux("display -p '#{alternate_on} #{cursor_flag}'"), "0 1");
  std::string saved = ReadFile(dir_ / "ORVELT.USR");
  ASSERT_EQ(saved.size(), 288u);
  EXPECT_EQ(saved[0], 3);
  EXPECT_EQ(saved[1], 2);  // written by this run
}

// A data file that is there but no regular file: the screen says "not
// found", as for a missing one, and standard error says what it is.
struct SpecialData {
  const char* name;
  bool pipe;  // a named pipe; else a link to /dev/zero
  const char* why;
};

void PrintTo(const SpecialData& c, std::ostream* os) { *os << c.name; }

class TerminalSpecialData : public TerminalInTmux,
                            public ::testing::WithParamInterface<SpecialData> {};

TEST_P(TerminalSpecialData, IsNamedOnStandardError) {
  const fs::path data = dir_ / "ORVELT.DAT";
  fs::remove(data);
  if (GetParam().pipe)
    ASSERT_EQ(mkfifo(data.c_str(), 0600), 0);
  else
    fs::create_symlink("/dev/zero", data);
  ASSERT_TRUE(RunToItsEnd("")) << Tmux("capture-pane -p");
  EXPECT_EQ(ReadFile(dir_ / "rc"), "1\n");
  EXPECT_NE(Tmux("capture-pane -p").find((dir_ / "ORVELT").string() + ".DAT not found"),
            std::string::npos)
      << Tmux("capture-pane -p");
  EXPECT_EQ(ReadFile(dir_ / "stderr"), "orvelt: " + data.string() + ": " + GetParam().why + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Files, TerminalSpecialData,
    ::testing::Values(SpecialData{"NamedPipe", true, "not a regular file (a named pipe)"},
                      SpecialData{"ZeroDevice", false, "not a regular file (a character device)"}),
    [](const ::testing::TestParamInfo<SpecialData>& p) { return std::string(p.param.name); });

TEST_F(TerminalInTmux, ResizeRedrawsCentredAndATooSmallTerminalGetsANotice) {
  if (!fs::exists(fs::path(ORVELT_BINARY_DIR) / "ORVELT.CMT"))
    GTEST_SKIP() << "the sample database is not built";
  Tmux("-f /dev/null new-session -d -x 100 -y 30 \"'" + std::string(ORVELT_EXE) + "' --data '" +
       dir_.string() + "'\"");
  std::string before;
  // Drawn, at the first start screen's key wait.
  ASSERT_TRUE(WaitFor([&] {
    return (before = Tmux("capture-pane -p")).find("Press any key") != std::string::npos;
  })) << before;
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
      if ((was.size() > 10 ? was.substr(10) : "") != (now.size() > 20 ? now.substr(20) : ""))
        return false;
    }
    return FirstInk(newRows) == std::make_pair(at100.first + 2, at100.second + 10);
  };
  std::string after;
  EXPECT_TRUE(WaitFor([&] { return moved(after = Tmux("capture-pane -p")); })) << before << after;
  EXPECT_EQ(after.find(kNotice), std::string::npos);
}

// Keys typed while only the notice shows wait for the screen to come back:
// the keys that leave the program do nothing until the terminal is large
// enough again, then take effect.
TEST_F(TerminalInTmux, KeysTypedWhileTheTerminalIsTooSmallWaitForTheScreen) {
  if (!fs::exists(fs::path(ORVELT_BINARY_DIR) / "ORVELT.CMT"))
    GTEST_SKIP() << "the sample database is not built";
  Tmux("-f /dev/null new-session -d -x 100 -y 30 \"'" + std::string(ORVELT_EXE) + "' --data '" +
       dir_.string() + "'\"");
  ASSERT_TRUE(WaitFor([&] {
    return Tmux("capture-pane -p").find("Press any key") != std::string::npos;
  })) << Tmux("capture-pane -p");
  std::string pid;
  ASSERT_TRUE(WaitFor([&] { return !(pid = ProgramPid()).empty(); }));

  const std::string kNotice = "Please make the terminal at least 80 x 25.";
  Tmux("resize-window -x 60 -y 20");
  ASSERT_TRUE(WaitFor([&] { return Tmux("capture-pane -p").find(kNotice) != std::string::npos; }));
  // Past both start screens, then Exit and its confirmation: a run that
  // acted on them would be gone long before this wait is over.
  Tmux("send-keys x x e Enter");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_EQ(ProgramPid(), pid) << "the keys were acted on behind the notice";
  EXPECT_NE(Tmux("capture-pane -p").find(kNotice), std::string::npos);

  Tmux("resize-window -x 100 -y 30");
  EXPECT_TRUE(WaitFor([&] { return ProgramPid().empty(); })) << Tmux("capture-pane -p");
}

// Every cell in the colours of its PC attribute, the PC colour numbers put
// into ANSI order (PC 1 is blue, ANSI 1 is red): the start screen in the
// terminal against the headless program's attributes of the same moment.
// The colours of the headless run with the same options, each cell in
// ANSI order; NO_COLOR gives the monochrome display that --mono asks for.
struct ColourCase {
  const char* name;
  const char* environment;  // for the terminal program
  const char* headless;     // the options that give the same screen headless
};

class TerminalColours : public TerminalInTmux, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(TerminalColours, CellsShowThePcColoursInAnsiOrder) {
  const ColourCase& c = GetParam();
  if (!fs::exists(fs::path(ORVELT_BINARY_DIR) / "ORVELT.CMT"))
    GTEST_SKIP() << "the sample database is not built";
  std::ofstream(dir_ / "ORVELT.USR", std::ios::binary | std::ios::trunc)
      << std::string(288, '\0');  // scheme 1
  const std::string headless = Shell("'" + std::string(ORVELT_EXE) + "' --headless --data '" +
                                     dir_.string() + "' --keys '' --attrs " + c.headless);
  std::vector<std::string> lines = Rows(headless);
  ASSERT_GE(lines.size(), 25u) << headless;
  const std::vector<std::string> attrs(lines.end() - 25, lines.end());

  Tmux("-f /dev/null new-session -d -x 80 -y 25 \"env TERM=tmux-256color " +
       std::string(c.environment) + " '" + std::string(ORVELT_EXE) + "' --data '" + dir_.string() +
       "'\"");
  ASSERT_TRUE(WaitFor([&] {
    return Tmux("capture-pane -p").find("Press any key") != std::string::npos;
  })) << Tmux("capture-pane -p");
  const auto cells = ParseSgrCapture(Tmux("capture-pane -e -p -N"));
  ASSERT_GE(cells.size(), 25u);

  constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  int mismatches = 0;
  bool blue = false;  // a colour display shows blue backgrounds
  for (int row = 0; row < 25; ++row) {
    ASSERT_EQ(attrs[row].size(), 160u) << row;
    ASSERT_EQ(cells[row].size(), 80u) << "row " << row + 1;
    for (int column = 0; column < 80; ++column) {
      const int attr = std::stoi(attrs[row].substr(2 * column, 2), nullptr, 16);
      const int fg = (attr & 8 ? 90 : 30) + kAnsiOfPc[attr & 7];
      const int bg = 40 + kAnsiOfPc[(attr >> 4) & 7];
      const CellColours& got = cells[row][column];
      blue = blue || got.bg == 44;
      if ((got.fg != fg || got.bg != bg || got.blink != ((attr & 0x80) != 0)) &&
          ++mismatches <= 5) {
        ADD_FAILURE() << "cell " << column + 1 << "," << row + 1 << " attribute " << std::hex
                      << attr << std::dec << ": fg " << got.fg << " bg " << got.bg << " blink "
                      << got.blink;
      }
    }
  }
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(blue, std::string(c.headless).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Displays, TerminalColours,
    ::testing::Values(ColourCase{"Colour", "", ""},
                      ColourCase{"NoColourIsMonochrome", "NO_COLOR=1", "--mono"},
                      ColourCase{"EmptyNoColourKeepsColours", "NO_COLOR=", ""}),
    [](const auto& p) { return std::string(p.param.name); });

// A terminal that cannot move the cursor would show a blank screen: the
// program refuses it and says why.
TEST_F(TerminalInTmux, ATerminalWithoutCursorAddressingIsRefused) {
  ASSERT_TRUE(RunToItsEnd("TERM=dumb ")) << Tmux("capture-pane -p");
  EXPECT_EQ(ReadFile(dir_ / "rc"), "1\n");
  EXPECT_EQ(ReadFile(dir_ / "stderr"),
            "orvelt: this terminal (TERM=dumb) cannot move the cursor; run the program in one that "
            "can, such as "
            "xterm, or use --headless\n");
  // Nothing of ours is left behind: the settings were not touched.
  EXPECT_EQ(ReadFile(dir_ / "ORVELT.USR")[1], 0);
}

// Printer kind 3 (the DOS printer device) on a sink that cannot be opened:
// the print stops with the not-ready message instead of passing unseen.
TEST_F(TerminalInTmux, DosPrinterKindOnAFailingSinkShowsNotReady) {
  if (!fs::exists(fs::path(ORVELT_BINARY_DIR) / "ORVELT.CMT"))
    GTEST_SKIP() << "the sample database is not built";
  std::string record(288, '\0');
  record[3] = 3;  // printer kind
  std::ofstream(dir_ / "ORVELT.USR", std::ios::binary | std::ios::trunc) << record;
  Tmux("-f /dev/null new-session -d -x 80 -y 25 \"'" + std::string(ORVELT_EXE) + "' --data '" +
       dir_.string() + "' --printer '" + (dir_ / "no-such-dir" / "printer").string() + "'\"");
  auto shows = [&](const std::string& text) {
    return Tmux("capture-pane -p").find(text) != std::string::npos;
  };
  // Past the start screens, each waiting for a key, to the main menu.
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(WaitFor([&] { return shows("Press any key") || shows("Main Menu"); }))
        << Tmux("capture-pane -p");
    if (shows("Main Menu")) break;
    const std::string before = Tmux("capture-pane -p");
    Tmux("send-keys x");
    ASSERT_TRUE(WaitFor([&] { return Tmux("capture-pane -p") != before; })) << before;
  }
  ASSERT_TRUE(shows("Main Menu")) << Tmux("capture-pane -p");
  Tmux("send-keys p");
  ASSERT_TRUE(WaitFor([&] { return shows("Printer Not Ready.  Press ESC to Abort."); }))
      << Tmux("capture-pane -p");
  Tmux("send-keys Escape");
  ASSERT_TRUE(WaitFor([&] { return !shows("Printer Not Ready"); })) << Tmux("capture-pane -p");
  EXPECT_TRUE(shows("Main Menu"));
}

}  // namespace
