/*
 * Runs small key scripts through a HeadlessPlatform and checks what comes out: keys, mouse states,
 * snapshots, beeps, printer bytes and a picture file. A script moves on when the test waits or
 * polls for input, so the order of waits and reads decides what is seen. The end of a script, like
 * the end of the program, arrives as a thrown ProgramEnded, which carries the exit code. Several
 * tests keep the platform in an inner scope, so that it is destroyed before the file it wrote is
 * read back.
 */
#include "platform/headless/headless_platform.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/program_ended.h"
#include "startup/temp_dir.h"

namespace orvelt {
namespace {

HeadlessOptions WithKeys(std::string keys) {
  HeadlessOptions options;
  options.keys = std::move(keys);
  return options;
}

// Reads every key the program would see up to the end of the script.
std::vector<std::uint8_t> DrainKeys(HeadlessPlatform& p, int& exitCode) {
  std::vector<std::uint8_t> keys;
  // The loop has no exit of its own: it ends when a wait finds the script used up and throws.
  // exitCode is set only then, so a caller's starting value such as -1 cannot pass for a result.
  try {
    while (true) {
      p.WaitForInput();
      while (p.KeyWaiting()) keys.push_back(p.ReadKey());
      // Takes a mouse step if the script has one at this point, so that the next wait can go on to
      // what follows it.
      p.MouseRead();
    }
  } catch (const ProgramEnded& end) {
    exitCode = end.code;
  }
  return keys;
}

TEST(HeadlessPlatform, KeysArriveInOrderAndTheEndOfTheScriptExitsWith3) {
  HeadlessPlatform p(WithKeys("a<Enter><F1>"));
  int exitCode = -1;
  // Three script items give four bytes: a, 13 for Enter, and F1 as 0 followed by its scan code 59.
  EXPECT_EQ(DrainKeys(p, exitCode), (std::vector<std::uint8_t>{'a', 13, 0, 59}));
  EXPECT_EQ(exitCode, 3);
  ASSERT_EQ(p.Snapshots().size(), 1u);  // the last snapshot
}

TEST(HeadlessPlatform, SnapshotFormat) {
  HeadlessPlatform p(WithKeys("<snap>"));
  p.SetVideoMode(kModeColourText);
  p.SetCursorPos(5, 2);
  // Four characters written from column 5 leave the cursor at column 9. Byte 0x10 is the PC
  // character that the snapshot shows as a triangle, three bytes in UTF-8.
  p.ConsoleWrite("Hi \x10", 0x1E);
  p.Sound(1200);
  p.NoSound();
  try {
    p.WaitForInput();
  } catch (const ProgramEnded&) {
  }
  // One wait yields both: the snapshot the script asks for, then the last one, taken as the script
  // ends.
  ASSERT_EQ(p.Snapshots().size(), 2u);
  std::istringstream in(p.Snapshots()[0]);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "--- snapshot 1 --- cursor=9,2 beeps=1");
  std::vector<std::string> rows;
  while (std::getline(in, line)) rows.push_back(line);
  ASSERT_EQ(rows.size(), 25u);
  // Row 2 of the screen is index 1: 4 blanks, 4 characters and 72 blanks make 80 columns.
  EXPECT_EQ(rows[1], "    Hi \xE2\x96\xBA" + std::string(72, ' '));
  EXPECT_EQ(rows[0], std::string(80, ' '));
  EXPECT_EQ(p.Snapshots()[1].substr(0, 22), "--- snapshot 2 --- cur");
}

TEST(HeadlessPlatform, HiddenCursorAndAttributeLines) {
  HeadlessOptions options = WithKeys("");
  options.attrs = true;
  HeadlessPlatform p(options);
  p.SetVideoMode(kModeColourText);
  p.SetCursorShape(0x2607);
  // The bottom right cell. The Z must still be in the last row afterwards, so filling this cell
  // may not scroll the screen.
  p.SetCursorPos(80, 25);
  p.ConsoleWrite("Z", 0x9C);
  std::string text = p.SnapshotText();
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "--- snapshot 1 --- cursor=hidden beeps=0");
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  // With attrs set, 25 rows of text are followed by 25 rows of attributes.
  ASSERT_EQ(lines.size(), 50u);
  std::string firstAttrs;
  for (int i = 0; i < 80; ++i) firstAttrs += "07";
  EXPECT_EQ(lines[25], firstAttrs);
  // An attribute takes two hex digits, so the 80th cell starts at 2 * 79 = 158. Index 49 is the
  // attribute line of row 25.
  EXPECT_EQ(lines[49].substr(158), "9c");
  EXPECT_EQ(lines[24].substr(79), "Z");
}

TEST(HeadlessPlatform, SnapIsTakenAtTheNextWaitBeforeTheFollowingKey) {
  HeadlessPlatform p(WithKeys("x<snap>y"));
  // This wait brings x and stops short of the snapshot, so that what the program draws in answer
  // to x is in the picture.
  p.WaitForInput();
  EXPECT_EQ(p.ReadKey(), 'x');
  p.SetVideoMode(kModeColourText);
  p.ConsoleWrite("after x", 0x07);
  EXPECT_TRUE(p.Snapshots().empty());
  p.WaitForInput();
  ASSERT_EQ(p.Snapshots().size(), 1u);
  EXPECT_NE(p.Snapshots()[0].find("after x"), std::string::npos);
  EXPECT_EQ(p.ReadKey(), 'y');
}

TEST(HeadlessPlatform, SnapshotsGoToTheSnapshotFile) {
  const orvelt::testing::TempDir dir;
  const std::string path = dir.File("snapshots.txt");
  HeadlessOptions options = WithKeys("<snap>a");
  options.snapshotPath = path;
  {
    HeadlessPlatform p(options);
    int exitCode = 0;
    // Runs the script to its end, which adds the last snapshot to the one asked for. The exit code
    // does not matter here.
    DrainKeys(p, exitCode);
  }
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("--- snapshot 1 ---"), std::string::npos);
  EXPECT_NE(text.find("--- snapshot 2 ---"), std::string::npos);
  // Two snapshots of one header line and 25 rows each: 2 * 26 = 52.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 52);
}

TEST(HeadlessPlatform, ClickIsAPressThenARelease) {
  HeadlessPlatform p(WithKeys("<click:12,7><rclick:1,25>"));
  ASSERT_TRUE(p.MouseReset());
  p.WaitForInput();
  EXPECT_FALSE(p.KeyWaiting());
  MouseState press = p.MouseRead();
  EXPECT_EQ(press.buttons, 1);
  // The script counts cells from 1, the mouse reports from 0 in steps of 8 per cell: column 12
  // gives 88 and row 7 gives 48.
  EXPECT_EQ(press.x, 11 * 8);
  EXPECT_EQ(press.y, 6 * 8);
  // The release follows at the next read, with no wait in between.
  EXPECT_EQ(p.MouseRead().buttons, 0);
  p.WaitForInput();
  EXPECT_EQ(p.MouseRead().buttons, 2);
  EXPECT_EQ(p.MouseRead().buttons, 0);
}

TEST(HeadlessPlatform, HeldButtonIsReleasedWhereTheScriptSays) {
  HeadlessPlatform p(WithKeys("<press:12,7><release:30,9>z"));
  p.WaitForInput();
  MouseState held = p.MouseRead();
  EXPECT_EQ(held.buttons, 1);
  EXPECT_EQ(held.x, 11 * 8);
  // The release is a script step of its own with its own place: column 30 gives 29 * 8 = 232.
  MouseState released = p.MouseRead();
  EXPECT_EQ(released.buttons, 0);
  EXPECT_EQ(released.x, 29 * 8);
  p.WaitForInput();
  EXPECT_EQ(p.ReadKey(), 'z');
}

TEST(HeadlessPlatform, NoMouseMeansNoDriverAndClicksGoNowhere) {
  HeadlessOptions options = WithKeys("<click:2,2>k");
  options.noMouse = true;
  HeadlessPlatform p(options);
  EXPECT_FALSE(p.MouseReset());
  // A single wait reaches k: with no mouse, the click does not use one up.
  p.WaitForInput();
  EXPECT_EQ(p.MouseRead().buttons, 0);
  EXPECT_EQ(p.ReadKey(), 'k');
}

TEST(HeadlessPlatform, PollingWithoutWaitingStillReachesTheScript) {
  HeadlessPlatform p(WithKeys("q"));
  bool seen = false;
  // The script must advance through KeyWaiting alone. The limit turns a script that is stuck into
  // a failure instead of an endless loop.
  for (int i = 0; i < 20000 && !seen; ++i) seen = p.KeyWaiting();
  EXPECT_TRUE(seen);
}

TEST(HeadlessPlatform, ClickThatIsNeverReadDoesNotStopTheScript) {
  HeadlessPlatform p(WithKeys("<click:5,5>k"));
  bool seen = false;
  // MouseRead is deliberately left out. The click may hold the key back for some waits, but not
  // for good.
  for (int i = 0; i < 1000 && !seen; ++i) {
    p.WaitForInput();
    seen = p.KeyWaiting();
  }
  EXPECT_TRUE(seen);
  EXPECT_EQ(p.ReadKey(), 'k');
}

TEST(HeadlessPlatform, VirtualClockAndBeeps) {
  HeadlessPlatform p(WithKeys(""));
  for (int i = 0; i < 3; ++i) {
    p.Sound(1200);
    p.Delay(300);
    p.NoSound();
    p.Delay(500);
  }
  // A tone that is still on is not counted, so there are 3 beeps, not 4. The clock has moved by
  // the delays alone: 3 * (300 + 500) = 2400.
  p.Sound(440);
  EXPECT_EQ(p.BeepCount(), 3);
  EXPECT_EQ(p.ClockMs(), 2400);
}

TEST(HeadlessPlatform, PrinterKeepsAndWritesEveryByteAndAnswersTheStatus) {
  const orvelt::testing::TempDir dir;
  const std::string path = dir.File("printer.prn");
  HeadlessOptions options = WithKeys("");
  options.printerPath = path;
  // The error bit. BiosPrint hands the status back as it is, while DosPrint turns it into a
  // refusal.
  options.printerStatus = 0x08;
  {
    HeadlessPlatform p(options);
    EXPECT_EQ(p.BiosPrint('A'), 0x08);
    EXPECT_FALSE(p.DosPrint('\r'));  // kept, though the printer is in error
    EXPECT_EQ(p.BiosPrint(0xFF), 0x08);
    EXPECT_EQ(p.PrinterBytes(), std::string("A\r\xFF"));
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(bytes, std::string("A\r\xFF"));
}

TEST(HeadlessPlatform, DosPrintIsRefusedByAPrinterThatIsNotReady) {
  struct Case {
    std::uint8_t status;
    bool taken;
  };
  // A byte is taken when 0x10 is set and 0x08, 0x20 and 0x01 are clear; 0x80 and 0x40 do not
  // count. So 0x90 passes and 0x18 fails.
  const Case cases[] = {
      {0x10, true},   // selected
      {0x90, true},   // selected and busy: DOS waits
      {0xD0, true},   // acknowledge too
      {0x00, false},  // not selected
      {0x18, false},  // I/O error
      {0x30, false},  // out of paper
      {0x11, false},  // time-out
  };
  for (const Case& c : cases) {
    HeadlessOptions options = WithKeys("");
    options.printerStatus = c.status;
    HeadlessPlatform p(options);
    EXPECT_EQ(p.DosPrint('x'), c.taken) << std::hex << int(c.status);
    // Holds for the refused cases too: the answer does not decide whether the byte is kept.
    EXPECT_EQ(p.PrinterBytes(), "x");
  }
}

// A FIFO nobody reads is a printer that is not ready, at once: the open must
// not wait for a reader. Run in a child so that a hang is seen, not suffered.
TEST(HeadlessPlatform, PrinterFifoWithoutAReaderIsNotReadyAtOnce) {
  const orvelt::testing::TempDir dir;
  const std::string fifo = dir.File("printer.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t child = fork();
  if (child == 0) {
    HeadlessOptions options = WithKeys("");
    options.printerPath = fifo;
    HeadlessPlatform p(options);
    // The answer travels as the exit status, 0 for a refusal. _exit leaves without running the
    // exit handlers and buffered output the child has copied from the test program.
    _exit(p.DosPrint('x') ? 1 : 0);
  }
  ASSERT_GT(child, 0);
  int status = 0;
  pid_t ended = 0;
  // Polls for up to 200 * 50 ms = 10 seconds, since a blocking waitpid would hang along with the
  // child.
  for (int waited = 0; waited < 200 && ended == 0; ++waited) {
    ended = waitpid(child, &status, WNOHANG);
    if (ended == 0) usleep(50 * 1000);
  }
  if (ended == 0) {
    kill(child, SIGKILL);
    // Reaps the killed child, so that no zombie stays behind.
    waitpid(child, &status, 0);
    FAIL() << "the print waited for a reader of the FIFO";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "a print with no reader was taken";
}

TEST(HeadlessPlatform, DosPrintIsRefusedWhenThePrinterFileCannotBeWritten) {
  HeadlessOptions options = WithKeys("");
  options.printerPath = ::testing::TempDir() + "/no-such-dir/printer.prn";
  HeadlessPlatform p(options);
  EXPECT_FALSE(p.DosPrint('x'));
  // This device can be opened but fails on writing for lack of space, so the refusal depends on
  // the byte really going out before DosPrint answers.
  options.printerPath = "/dev/full";
  HeadlessPlatform full(options);
  EXPECT_FALSE(full.DosPrint('x'));
}

// Snapshots into a pipe whose reader has gone: the writes fail, the run
// ends with its own exit code instead of being killed by SIGPIPE.
TEST(HeadlessPlatformDeathTest, SnapshotsIntoAClosedPipeDoNotKillTheRun) {
  // With no buffer area set, each character goes through overflow straight to write, so a broken
  // pipe is met at once and reported to the stream as eof.
  struct FdBuf : std::streambuf {
    int fd = -1;
    int_type overflow(int_type c) override {
      char ch = traits_type::to_char_type(c);
      return write(fd, &ch, 1) == 1 ? c : traits_type::eof();
    }
  };
  // The statement runs in a child process, which keeps the signal setting and the closed pipe away
  // from other tests. Exit codes 10 and 11 tell a failed pipe call and a missing exception from
  // the expected end.
  EXPECT_EXIT(
      {
        signal(SIGPIPE, SIG_DFL);
        int fds[2];
        if (pipe(fds) != 0) std::_Exit(10);
        close(fds[0]);
        FdBuf buf;
        buf.fd = fds[1];
        std::ostream out(&buf);
        HeadlessOptions options = WithKeys("");
        options.snapshotStream = &out;
        HeadlessPlatform p(options);
        try {
          p.ScriptExhausted();
        } catch (const ProgramEnded& end) {
          std::_Exit(end.code);
        }
        std::_Exit(11);
      },
      ::testing::ExitedWithCode(kScriptExhaustedExitCode), "");
}

TEST(HeadlessPlatform, MachineFacts) {
  HeadlessOptions options = WithKeys("");
  options.mono = true;
  options.dosVersion = 0x1E03;
  options.programPath = "/x/ORVELT.EXE";
  options.heap = 30000;
  HeadlessPlatform p(options);
  EXPECT_EQ(p.VideoMode(), kModeMonoText);
  EXPECT_EQ(p.DosVersion(), 0x1E03);
  EXPECT_EQ(p.ProgramPath(), "/x/ORVELT.EXE");
  EXPECT_EQ(p.LargestFreeBlock(), 30000);
  p.NoteAllocated(1000);
  // Noted allocations come off the configured heap: 30000 - 1000 = 29000.
  EXPECT_EQ(p.LargestFreeBlock(), 29000);
  EXPECT_EQ(p.FreeMemoryAtStart(), 29000);
  // The DOS prompt the program was started from.
  EXPECT_EQ(p.ScreenText(2).substr(0, 15), "C>/x/ORVELT.EXE");
  EXPECT_EQ(p.CursorRow(), 3);
}

TEST(HeadlessPlatform, EndProgramWritesTheLastSnapshotOnce) {
  HeadlessPlatform p(WithKeys(""));
  int code = -1;
  try {
    p.EndProgram(1);
  } catch (const ProgramEnded& end) {
    code = end.code;
  }
  EXPECT_EQ(code, 1);
  EXPECT_EQ(p.Snapshots().size(), 1u);
}

TEST(HeadlessPlatform, SplashPictureIsWrittenAsPbmWhenLeft) {
  const orvelt::testing::TempDir dir;
  const std::string path = dir.File("splash.pbm");
  HeadlessOptions options = WithKeys("");
  options.splashOut = path;
  HeadlessPlatform p(options);
  p.SetVideoMode(kModeCga640);
  // CGA memory holds even rows from 0 and odd rows from 0x2000. The file has them in screen order,
  // 640 / 8 = 80 bytes each, so row 1 starts 80 bytes after the header.
  p.GraphicsMemory()[0] = 0x80;       // row 0, first pixel
  p.GraphicsMemory()[0x2000] = 0x01;  // row 1, pixel 7
  p.SetVideoMode(kModeColourText);
  // The platform is still alive here, so the file must be complete as soon as the mode has
  // changed.
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  const std::string header = "P4\n640 200\n";
  ASSERT_EQ(bytes.size(), header.size() + 16000);
  EXPECT_EQ(bytes.substr(0, header.size()), header);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[header.size()]), 0x80);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[header.size() + 80]), 0x01);
}

}  // namespace
}  // namespace orvelt
