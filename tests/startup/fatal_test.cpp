/*
 * Checks the ways the program can end: by error number, message, hunk error, platform failure,
 * file failure or signal. Each path runs the wired end steps, puts back the failure handler that
 * was there before and leaves by throwing ProgramEnded, which Ends catches to read the exit code.
 * RecordingSteps logs the order of the steps and can raise a second failure in the middle of them.
 * That second failure must change neither the message, the exit code nor the EndReport of the
 * first.
 */
#include "core/fatal.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/headless/headless_platform.h"
#include "platform/program_ended.h"

namespace orvelt {
namespace {

// Records the end steps in the order they run.
class RecordingSteps : public EndSteps {
 public:
  explicit RecordingSteps(Platform& platform) : platform_(platform) {}
  void MouseHide() override { log.push_back("mouse"); }
  // Besides logging, this step really sets the video mode, which clears the screen. The order of
  // the steps therefore decides whether text written earlier can survive.
  void RestoreVideo() override {
    log.push_back("video");
    platform_.SetVideoMode(kModeColourText);
  }
  void FreeTrackedBlocks() override { log.push_back("free"); }
  void SaveUserSettings() override {
    log.push_back("save");
    // The step is logged before it fails, so the log shows that it was reached. The failure leaves
    // by exception, and steps due after this one do not run.
    if (failInSave) fatal->FatalError(777);
  }
  std::vector<std::string> log;
  bool failInSave = false;
  // Must be set before failInSave is turned on, since the failing step calls through it. FatalRig
  // does this; tests that build their own steps leave failInSave off.
  Fatal* fatal = nullptr;

 private:
  Platform& platform_;
};

// A headless machine with the failure handling wired and its exit handler
// installed, as the program has them after its start.
struct FatalRig {
  FatalRig() : fatal(platform), steps(platform) {
    fatal.Wire(&steps);
    steps.fatal = &fatal;
    fatal.InstallExitHandler();
  }
  // Declared first because the other two members take it in their constructors, and members are
  // built in the order of declaration and destroyed in reverse.
  HeadlessPlatform platform{HeadlessOptions{}};
  Fatal fatal;
  RecordingSteps steps;
};

// The exit code the call ended the program with.
template <typename F>
int Ends(F call) {
  // The program ends by exception here, so the test process goes on and can inspect the screen and
  // the log afterwards.
  try {
    call();
  } catch (const ProgramEnded& end) {
    return end.code;
  }
  // Reached when the call returns normally, which no ending path may do. The -1 matches none of
  // the expected exit codes.
  ADD_FAILURE() << "the program did not end";
  return -1;
}

class FatalTest : public ::testing::Test {
 protected:
  std::string Row(int row) { return platform_.ScreenText(row); }

  // Must stay ahead of the references below, which are bound to its members.
  FatalRig rig_;
  HeadlessPlatform& platform_ = rig_.platform;
  Fatal& fatal_ = rig_.fatal;
  RecordingSteps& steps_ = rig_.steps;
};

// Each number is right-aligned in 8 columns after "ERROR ", which makes 6 + 3 * 8 = 30 characters;
// with 24 spaces before and 26 after they fill the 80 columns. The video is restored before the
// save, unlike on the message path, where it comes last.
TEST_F(FatalTest, FatalError905ShowsTheErrorLineAtColumn25) {
  EXPECT_EQ(Ends([&] { fatal_.FatalError(905); }), 1);
  EXPECT_EQ(Row(13),
            std::string(24, ' ') + "ERROR      905       0       0" + std::string(26, ' '));
  EXPECT_EQ(platform_.CursorRow(), 24);
  EXPECT_EQ(platform_.CursorColumn(), 1);
  EXPECT_EQ(steps_.log, (std::vector<std::string>{"mouse", "video", "free", "save"}));
}

// Codes 203 and 204 have texts of their own, and the others show as numbers. 12345678 fills all 8
// digits of its field.
TEST_F(FatalTest, PlatformFailureMessagesByCode) {
  struct Case {
    int code;
    int column;  // where the text starts
    std::string text;
  };
  const Case cases[] = {
      {203, 25, "     Insufficient Memory."},
      {204, 25, "Unexpected system interrupt.  Please retry."},
      {143, 25, "ERROR      143       0       0"},
      {12345678, 25, "ERROR 12345678       0       0"},
  };
  for (const Case& c : cases) {
    // A fresh rig for each code, because an ending removes the exit handler and leaves its steps
    // in the log.
    FatalRig r;
    EXPECT_EQ(Ends([&] { r.fatal.PlatformFailure(c.code); }), 1) << c.code;
    EXPECT_EQ(r.platform.ScreenText(13).substr(c.column - 1, c.text.size()), c.text) << c.code;
    EXPECT_EQ(r.steps.log, (std::vector<std::string>{"mouse", "video", "free", "save"})) << c.code;
  }
}

// The handler goes in front of the one the platform had and puts it back
// on every ending path, so that the previous one is what remains.
TEST(FatalChain, EveryEndPutsThePreviousHandlerBack) {
  // Its codes differ from the expected ones, so a call passed on to it would show:
  // PlatformFailure(5) would end with 105 instead of 1, and SIGINT with 202 instead of 130.
  struct Previous : PlatformFailureSink {
    [[noreturn]] void PlatformFailure(int code) override { throw ProgramEnded{100 + code}; }
    [[noreturn]] void Interrupted(int signo) override { throw ProgramEnded{200 + signo}; }
  };
  struct Case {
    const char* name;
    int exitCode;
    void (*end)(Fatal&);
  };
  const Case cases[] = {
      {"FatalError", 1, [](Fatal& f) { f.FatalError(905); }},
      {"FatalMessage", 1, [](Fatal& f) { f.FatalMessage("X.DAT not found"); }},
      {"UsersExit", 0, [](Fatal& f) { f.FatalMessage(""); }},
      {"PlatformFailure", 1, [](Fatal& f) { f.PlatformFailure(5); }},
      {"Interrupted", 130, [](Fatal& f) { f.Interrupted(SIGINT); }},
  };
  for (const Case& c : cases) {
    HeadlessPlatform platform{HeadlessOptions{}};
    Previous previous;
    // Has to come before InstallExitHandler, which remembers the handler it finds so that the
    // ending can put it back.
    platform.SetFailureSink(&previous);
    Fatal fatal(platform);
    RecordingSteps steps(platform);
    fatal.Wire(&steps);
    fatal.InstallExitHandler();
    EXPECT_EQ(platform.FailureSink(), &fatal) << c.name;
    int code = -1;
    try {
      c.end(fatal);
    } catch (const ProgramEnded& end) {
      code = end.code;
    }
    EXPECT_EQ(code, c.exitCode) << c.name;
    EXPECT_EQ(platform.FailureSink(), &previous) << c.name;
    EXPECT_EQ(std::count(steps.log.begin(), steps.log.end(), "save"), 1) << c.name;
  }
}

// The 255 characters that remain fill rows 13 to 15 and 15 columns of row 16, so counting over the
// whole screen finds them all.
TEST_F(FatalTest, MessageIsCutAt255Characters) {
  EXPECT_EQ(Ends([&] { fatal_.FatalMessage(std::string(300, 'q')); }), 1);
  std::string screen;
  for (int row = 1; row <= 25; ++row) screen += Row(row);
  EXPECT_EQ(std::count(screen.begin(), screen.end(), 'q'), 255);
  EXPECT_EQ(Row(13), std::string(80, 'q'));  // starts at column 1 of row 13
}

// The steps are wired but InstallExitHandler is not called. The failure still ends the program
// with code 1, yet no step runs.
TEST_F(FatalTest, PlatformFailureBeforeTheHandlerIsInstalledSkipsItsSteps) {
  HeadlessPlatform platform{HeadlessOptions{}};
  Fatal fatal(platform);
  RecordingSteps steps(platform);
  fatal.Wire(&steps);
  int code = -1;
  try {
    fatal.PlatformFailure(5);
  } catch (const ProgramEnded& end) {
    code = end.code;
  }
  EXPECT_EQ(code, 1);
  EXPECT_TRUE(steps.log.empty());
}

// An empty text is the user's own exit and gives 0; any other text gives 1. Both run the same
// steps in the same order.
TEST_F(FatalTest, FatalMessageExitCodes) {
  struct Case {
    std::string text;
    int exitCode;
  };
  for (const Case& c : {Case{"", 0}, Case{"Insufficient Memory.", 1},
                        Case{"Error: DOS 2.0+ required.", 1}, Case{"X.DAT not found", 1}}) {
    FatalRig r;
    EXPECT_EQ(Ends([&] { r.fatal.FatalMessage(c.text); }), c.exitCode) << c.text;
    EXPECT_EQ(r.steps.log, (std::vector<std::string>{"mouse", "free", "save", "video"})) << c.text;
    EXPECT_EQ(r.platform.FailureSink(), nullptr) << "exit handler left installed";
  }
}

TEST_F(FatalTest, EmptyMessageLeavesTheClearedScreen) {
  // Puts text on the screen first, so that the blank rows below prove a clearing and not just an
  // unused screen.
  platform_.ConsoleWrite("left over", 0x1F);
  EXPECT_EQ(Ends([&] { fatal_.FatalMessage(""); }), 0);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Row(row), std::string(80, ' ')) << row;
  EXPECT_EQ(platform_.CursorRow(), 24);
}

// The text without its outer spaces has 19 characters and starts at (82 - 19) / 2 = 31, rounded
// down, which leaves 30 blanks before it and 31 after.
TEST_F(FatalTest, HunkErrorIsCentredWithoutOuterSpaces) {
  EXPECT_EQ(Ends([&] { fatal_.HunkError(3, 1400); }), 1);
  EXPECT_EQ(Row(13), std::string(30, ' ') + "Error HUNK: 3-1400." + std::string(31, ' '));
}

// The start column is (82 - length) / 2: 20 characters start at 31, 80 at 1 and 2 at 40. The
// column counts from 1, the string index from 0.
TEST_F(FatalTest, CentreMessagePlacesByLength) {
  struct Case {
    std::string text;
    int column;
  };
  for (const Case& c : {Case{"  Error HUNK: 3-1400.  ", 31}, Case{std::string(20, 'x'), 31},
                        Case{std::string(80, 'y'), 1}, Case{"ab", 40}}) {
    // Clears the row left by the case before. Without it the 80 y's would still stand around "ab"
    // and the search would stop at column 1.
    platform_.SetVideoMode(kModeColourText);
    fatal_.CentreMessage(13, c.text);
    std::string row = Row(13);
    EXPECT_EQ(row.find_first_not_of(' '), static_cast<std::size_t>(c.column - 1)) << c.text;
  }
}

// For 85 characters the centring sum would fall below 1, so the start is held at column 1. 80
// characters fill row 13 and the other 5 go to row 14.
TEST_F(FatalTest, MessageLongerThanARowStartsAtColumn1AndWraps) {
  fatal_.CentreMessage(13, std::string(85, 'z'));
  EXPECT_EQ(Row(13), std::string(80, 'z'));
  EXPECT_EQ(Row(14).substr(0, 6), "zzzzz ");
}

// The save step raises error 777 while error 905 is being handled. Each step still appears once in
// the log, so the exit path was not entered a second time.
TEST_F(FatalTest, FailureInsideTheExitPathDoesNotRunItAgain) {
  steps_.failInSave = true;
  EXPECT_EQ(Ends([&] { fatal_.FatalError(905); }), 1);
  EXPECT_EQ(steps_.log, (std::vector<std::string>{"mouse", "video", "free", "save"}));
  // The second failure did not overwrite the first message.
  EXPECT_EQ(Row(13).substr(24, 30), "ERROR      905       0       0");
}

// On this path the video step follows the save, so the failure in the save cuts it off and "video"
// is missing from the log. The exit code stays that of the first ending, 0, and not the 1 of an
// error.
TEST_F(FatalTest, FailureInsideTheUsersExitKeepsExitCode0) {
  steps_.failInSave = true;
  EXPECT_EQ(Ends([&] { fatal_.FatalMessage(""); }), 0);
  EXPECT_EQ(steps_.log, (std::vector<std::string>{"mouse", "free", "save"}));
}

// Ctrl-C, kill and a closed terminal are the user's own stop: the steps of
// the user's exit, no message, and the shell's code for the signal.
TEST_F(FatalTest, InterruptEndsAsTheUsersExitWithTheSignalsCode) {
  struct Case {
    int signo;
    int exitCode;
  };
  // The shell's code is 128 plus the signal number: 2 gives 130, 15 gives 143 and 1 gives 129.
  for (const Case& c : {Case{SIGINT, 130}, Case{SIGTERM, 143}, Case{SIGHUP, 129}}) {
    FatalRig r;
    r.platform.ConsoleWrite("left over", 0x1F);
    EXPECT_EQ(Ends([&] { r.fatal.Interrupted(c.signo); }), c.exitCode) << c.signo;
    EXPECT_EQ(r.steps.log, (std::vector<std::string>{"mouse", "free", "save", "video"})) << c.signo;
    for (int row = 1; row <= 25; ++row)
      EXPECT_EQ(r.platform.ScreenText(row), std::string(80, ' ')) << row;
    EXPECT_EQ(r.platform.FailureSink(), nullptr) << "exit handler left installed";
  }
}

// Whoever started the program learns how it ended, the first ending path
// winning over one raised inside it.
TEST(FatalReport, TellsHowTheProgramEnded) {
  using Kind = EndReport::Kind;
  struct Case {
    const char* name;
    void (*end)(Fatal&);
    EndReport expected;
  };
  const Case cases[] = {
      {"UsersExit",
       [](Fatal& f) { f.FatalMessage(""); },
       {Kind::kUserExit, 0, 0, 0, "", "", "", ""}},
      {"Message",
       [](Fatal& f) { f.FatalMessage("X.DAT not found"); },
       {Kind::kMessage, 0, 0, 0, "X.DAT not found", "", "", ""}},
      {"FatalError",
       [](Fatal& f) { f.FatalError(703); },
       {Kind::kError, 703, 0, 0, "", "", "", ""}},
      {"HunkError",
       [](Fatal& f) { f.HunkError(3, 1400); },
       {Kind::kHunk, 0, 3, 1400, "", "", "", ""}},
      {"Platform",
       [](Fatal& f) { f.PlatformFailure(5); },
       {Kind::kPlatform, 5, 0, 0, "", "", "", ""}},
      {"Interrupt",
       [](Fatal& f) { f.Interrupted(SIGTERM); },
       {Kind::kInterrupt, SIGTERM, 0, 0, "", "", "", ""}},
      {"FileFailure",
       [](Fatal& f) { f.FileFailure(22, "X.USR", "not a regular file (a named pipe)"); },
       {Kind::kPlatform, 22, 0, 0, "", "", "X.USR", "not a regular file (a named pipe)"}},
  };
  for (const Case& c : cases) {
    FatalRig r;
    // The save step then raises error 777 in every case, and a report written again by that
    // failure would show code 777.
    r.steps.failInSave = true;  // a second failure on the way out
    EndReport report;
    // The report belongs to the caller and is filled during the ending, so it has to be set before
    // the call and outlive it.
    r.fatal.SetEndReport(&report);
    // The exit code is ignored here; Ends serves to catch the exception so that the report can be
    // read.
    Ends([&] { c.end(r.fatal); });
    EXPECT_EQ(report.kind, c.expected.kind) << c.name;
    EXPECT_EQ(report.code, c.expected.code) << c.name;
    EXPECT_EQ(report.a, c.expected.a) << c.name;
    EXPECT_EQ(report.b, c.expected.b) << c.name;
    EXPECT_EQ(report.text, c.expected.text) << c.name;
    EXPECT_EQ(report.file, c.expected.file) << c.name;
    EXPECT_EQ(report.fileWhy, c.expected.fileWhy) << c.name;
  }
}

}  // namespace
}  // namespace orvelt
