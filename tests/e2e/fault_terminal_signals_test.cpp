// The terminal program in tmux: SIGTERM, SIGHUP and SIGINT on the main
// menu, in the result grid, in a field entry and at the printer's not-ready
// prompt each end it as the user's exit does (terminal given back, settings
// saved, no message) with the shell's code for the signal; a terminal that
// goes away ends it the same way; Ctrl-Z suspends it to the shell and fg
// brings its screen back.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

#include "fault_support.h"
#include "screens_e2e_support.h"

namespace orvelt::fault {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kDisplayModeByte = 0x20;

// Where the signal finds the program, and how it got there (tmux key names).
struct Place {
  const char* name;
  std::vector<std::string> keys;  // each sent once the previous screen is up
  int textNumber;                 // kind-3 text on screen once there
  std::string typed;              // then typed, not entered
  int displayMode;                // the display mode the settings must hold
  const char* shown = nullptr;    // also on screen once there
  bool deadPrinter = false;       // the printer is a file that cannot be opened
};

const Place kPlaces[] = {
    {"MainMenu", {"x", "x"}, 157, "", 1},
    // Family 1, its first table, display mode 2: the part-number field.
    {"FieldEntry", {"x", "x", "Enter", "Enter", "Enter", "Down", "Enter"}, 187, "OV22", 2},
    // Display mode 3 and a text found in several rows: the result grid.
    {"ResultGrid",
     {"x", "x", "Enter", "Enter", "Enter", "Down Down", "Enter", "2 2", "Enter"},
     0,
     "",
     3},
    // A screen print to a printer that is not there: the not-ready prompt,
    // which waits for Escape.
    {"PrinterPrompt", {"x", "x", "P"}, 0, "", 1, "Printer Not Ready.  Press ESC to Abort.", true},
};

struct Case {
  int signo;
  const char* signal;
  const Place* place;
};

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  return std::string(info.param.signal) + "In" + info.param.place->name;
}

// How the test lists show a case, instead of its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.signal << " in " << c.place->name; }

std::vector<Case> AllCases() {
  std::vector<Case> cases;
  for (const Place& place : kPlaces) {
    cases.push_back({SIGTERM, "Sigterm", &place});
    cases.push_back({SIGHUP, "Sighup", &place});
    cases.push_back({SIGINT, "Sigint", &place});
  }
  return cases;
}

// A copy of the sample in a tmux pane, and the way to the places.
class PaneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
    dir_ = e2e::CopySampleDatabase();
    if (dir_.empty()) GTEST_SKIP() << "the sample database is not built";
    std::string record(288, '\0');
    record[0] = 3;  // colour scheme 3, which the run keeps
    WriteBytes(dir_ + "/ORVELT.USR", record);
    texts_ = e2e::SampleTexts(3);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  // The pane runs the program, then records its exit code and the terminal
  // modes it left behind.
  std::string PaneScript(const Place& place) {
    const std::string script = dir_ + "/run.sh";
    WriteBytes(script, "stty -g > '" + dir_ + "/stty-before'\n" + ProgramCommand(place) + "\n" +
                           "echo $? > '" + dir_ + "/rc'\n" + "stty -g > '" + dir_ +
                           "/stty-after'\n" + "stty -a > '" + dir_ + "/stty.tmp'\n" + "mv '" +
                           dir_ + "/stty.tmp' '" + dir_ + "/stty'\n" + "sleep 60\n");
    return "sh " + script;
  }
  std::string ProgramCommand(const Place& place) {
    return "TERM=tmux-256color '" + std::string(ORVELT_EXE) + "'" +
           (place.deadPrinter ? " --printer '" + dir_ + "/no-such-dir/printer.out'" : "") +
           " --data '" + dir_ + "' 2>'" + dir_ + "/stderr'";
  }
  std::string ProgramPid() {
    std::string pid = Shell("pgrep -f -- '--data " + dir_ + "$'");
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == '\r')) pid.pop_back();
    return pid.find('\n') == std::string::npos ? pid : std::string();
  }
  // Sends the keys one screen at a time: each key once the screen before
  // it has settled.
  void GoTo(Tmux& tmux, const Place& place) {
    ASSERT_TRUE(tmux.WaitForText(texts_.at(526).substr(0, 12))) << tmux.Capture();
    std::string last = tmux.CaptureStyled();
    for (const std::string& key : place.keys) {
      tmux.Keys(key);
      ASSERT_TRUE(Tmux::WaitUntil([&] { return tmux.CaptureStyled() != last; })) << "after " << key;
      ASSERT_TRUE(Tmux::WaitUntil([&] {
        const std::string a = tmux.CaptureStyled();
        usleep(150000);
        return a == tmux.CaptureStyled();
      }));
      last = tmux.CaptureStyled();
    }
    if (place.textNumber != 0) {
      ASSERT_TRUE(tmux.WaitForText(texts_.at(place.textNumber))) << tmux.Capture();
    }
    if (!place.typed.empty()) {
      for (char c : place.typed) tmux.Keys(std::string(1, c));
      ASSERT_TRUE(tmux.WaitForText(place.typed)) << tmux.Capture();
    }
    if (place.shown != nullptr) {
      ASSERT_TRUE(tmux.WaitForText(place.shown)) << tmux.Capture();
    }
  }

  // The settings the run saved: what it kept and what it chose there.
  void ExpectSavedSettings(const Place& place) {
    const std::string saved = Slurp(dir_ + "/ORVELT.USR");
    ASSERT_EQ(saved.size(), 288u);
    EXPECT_EQ(saved[0], 3);  // colour scheme kept
    EXPECT_EQ(saved[1], 2);  // written by this run
    EXPECT_EQ(saved[kDisplayModeByte], place.displayMode);
  }

  std::string dir_;
  std::map<int, std::string> texts_;
};

class TerminalSignals : public PaneTest, public ::testing::WithParamInterface<Case> {};

TEST_P(TerminalSignals, GivesTheTerminalBackAndSavesTheSettings) {
  const Case& c = GetParam();
  Tmux tmux;
  tmux.Start(PaneScript(*c.place), 100, 30);
  ASSERT_TRUE(Tmux::WaitUntil([&] {
    return tmux.Run("display -p -t main '#{alternate_on}'") == "1\n";
  })) << "the program did not take the screen";
  GoTo(tmux, *c.place);
  if (::testing::Test::HasFatalFailure()) return;
  if (std::string(c.place->name) == "ResultGrid") {
    // The grid: its scroll arrow on the frame and the grid's own help.
    ASSERT_NE(tmux.Capture().find("Details"), std::string::npos) << tmux.Capture();
  }
  const std::string pid = ProgramPid();
  ASSERT_FALSE(pid.empty());
  ASSERT_EQ(kill(std::stoi(pid), c.signo), 0);

  ASSERT_TRUE(Tmux::WaitUntil([&] { return fs::exists(dir_ + "/stty"); })) << tmux.Capture();
  EXPECT_EQ(Slurp(dir_ + "/rc"), std::to_string(128 + c.signo) + "\n");
  EXPECT_EQ(tmux.Run("display -p -t main '#{alternate_on} #{cursor_flag}'"), "0 1\n");
  // The line discipline as a shell needs it: echo, lines, signal keys.
  std::istringstream stty(Slurp(dir_ + "/stty"));
  std::set<std::string> modes{std::istream_iterator<std::string>(stty),
                              std::istream_iterator<std::string>()};
  for (const char* mode : {"echo", "icanon", "isig", "icrnl", "opost", "onlcr"}) {
    EXPECT_EQ(modes.count(mode), 1u) << mode;
  }
  // And every other setting as it was before the program started.
  EXPECT_EQ(Slurp(dir_ + "/stty-after"), Slurp(dir_ + "/stty-before"));
  EXPECT_FALSE(Slurp(dir_ + "/stty-before").empty());
  // A stop the user asked for is no failure: nothing is said about it.
  EXPECT_EQ(tmux.Capture().find("ERROR"), std::string::npos) << tmux.Capture();
  // Only a printer file that could not be opened is named, with the reason.
  EXPECT_EQ(Slurp(dir_ + "/stderr"), c.place->deadPrinter
                                         ? "orvelt: printer file " + dir_ +
                                               "/no-such-dir/printer.out: cannot be opened: No "
                                               "such file or directory\n"
                                         : "");
  ExpectSavedSettings(*c.place);
}

INSTANTIATE_TEST_SUITE_P(Places, TerminalSignals, ::testing::ValuesIn(AllCases()), CaseName);

// The terminal itself goes away (its window is closed): the program must
// notice, end through its exit handler and save the settings, not spin or
// wait for ever on a terminal that is gone.
class TerminalClosed : public PaneTest, public ::testing::WithParamInterface<const Place*> {};

void PrintTo(const Place* place, std::ostream* os) { *os << place->name; }

TEST_P(TerminalClosed, EndsTheProgramAndSavesTheSettings) {
  const Place& place = *GetParam();
  Tmux tmux;
  // The shell ignores the hang-up, so that it outlives the pane and records
  // how the program ended; the program sets up its own handling.
  const std::string script = dir_ + "/closed.sh";
  WriteBytes(script, "trap '' HUP\n" + ProgramCommand(place) + "\necho $? > '" + dir_ +
                         "/rc.tmp'\nmv '" + dir_ + "/rc.tmp' '" + dir_ + "/rc'\n");
  tmux.Start("sh " + script, 100, 30);
  GoTo(tmux, place);
  if (::testing::Test::HasFatalFailure()) return;
  ASSERT_FALSE(ProgramPid().empty());
  tmux.Run("kill-pane -t main");

  ASSERT_TRUE(Tmux::WaitUntil([&] { return ProgramPid().empty(); })) << "the program did not end";
  ASSERT_TRUE(Tmux::WaitUntil([&] { return fs::exists(dir_ + "/rc"); }));
  EXPECT_EQ(Slurp(dir_ + "/rc"), "129\n");  // as a hang-up ends it
  ExpectSavedSettings(place);
}

std::string PlaceName(const ::testing::TestParamInfo<const Place*>& place) {
  return place.param->name;
}

INSTANTIATE_TEST_SUITE_P(Places, TerminalClosed,
                         ::testing::Values(&kPlaces[0], &kPlaces[1], &kPlaces[2], &kPlaces[3]),
                         PlaceName);

TEST(TerminalSuspend, CtrlZThenFgRedrawsTheScreen) {
  if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
  const std::string dir = e2e::CopySampleDatabase();
  if (dir.empty()) GTEST_SKIP() << "the sample database is not built";
  const auto texts = e2e::SampleTexts(3);
  Tmux tmux;
  // An interactive shell with job control runs the program.
  tmux.Start("env -i PATH=/usr/bin:/bin TERM=tmux-256color PS1=READY: bash --norc --noprofile -i",
             100, 30);
  ASSERT_TRUE(tmux.WaitForText("READY:")) << tmux.Capture();
  tmux.Keys("\"'" + std::string(ORVELT_EXE) + "' --data '" + dir + "'\" Enter");
  ASSERT_TRUE(tmux.WaitForText(texts.at(526).substr(0, 12))) << tmux.Capture();
  tmux.Keys("x");
  ASSERT_TRUE(tmux.WaitForText(texts.at(290).substr(0, 12))) << tmux.Capture();
  tmux.Keys("x");
  ASSERT_TRUE(tmux.WaitForText(texts.at(157))) << tmux.Capture();

  tmux.Keys("C-z");
  ASSERT_TRUE(Tmux::WaitUntil([&] {
    return tmux.Run("display -p -t main '#{alternate_on}'") == "0\n";
  })) << tmux.Capture();
  ASSERT_TRUE(tmux.WaitForText("Stopped")) << tmux.Capture();
  EXPECT_EQ(tmux.Capture().find(texts.at(157)), std::string::npos)
      << "the menu stays on the shell's screen";
  // The shell's terminal is usable while the program is stopped.
  tmux.Keys("'echo TYPED' Enter");
  ASSERT_TRUE(tmux.WaitForText("TYPED\n")) << tmux.Capture();

  tmux.Keys("fg Enter");
  ASSERT_TRUE(tmux.WaitForText(texts.at(157))) << tmux.Capture();
  EXPECT_EQ(tmux.Run("display -p -t main '#{alternate_on}'"), "1\n");
  // The whole screen is back, not only what changed after resuming.
  EXPECT_NE(tmux.Capture().find("Edition"), std::string::npos) << tmux.Capture();
  // And it still answers keys: the exit confirmation, then the exit.
  tmux.Keys("e");
  ASSERT_TRUE(tmux.WaitForText(texts.at(132).substr(0, 20))) << tmux.Capture();
  tmux.Keys("Enter");
  ASSERT_TRUE(
      Tmux::WaitUntil([&] { return tmux.Run("display -p -t main '#{alternate_on}'") == "0\n"; }));
  tmux.Keys("'echo RC=$?' Enter");
  ASSERT_TRUE(tmux.WaitForText("RC=0")) << tmux.Capture();
  std::error_code ignored;
  fs::remove_all(dir, ignored);
}

}  // namespace
}  // namespace orvelt::fault
