// A printer that is a pipe into a command: a command that goes away in the
// middle of a job leaves the rest of that job not ready (the program's
// not-ready prompt) instead of starting the command again and handing it
// the job's tail; the end of a job is the end of the command's input; a
// closed pipe never ends the program by SIGPIPE; and the terminal program
// goes on printing and exits normally with such a command.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "fault_support.h"
#include "platform/terminal/printer_sink.h"
#include "screens_e2e_support.h"

namespace orvelt::fault {
namespace {

namespace fs = std::filesystem;

// As many sends as the printing code makes of one byte before it gives up.
constexpr int kSendsOfOneByte = 10;

bool WaitForFile(const std::string& path) {
  return Tmux::WaitUntil([&] { return fs::exists(path); });
}

// The end of a job does not wait for the command: its output comes in its
// own time. The file's text once it is `expected`, or after the wait.
std::string WaitForText(const std::string& path, const std::string& expected) {
  Tmux::WaitUntil([&] { return Slurp(path) == expected; });
  return Slurp(path);
}

int Lines(const std::string& text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

class CommandSink : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempDir("printer");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // A "|COMMAND" target running `body` with $D the test's directory; every
  // start of the command adds a line to $D/runs.
  std::string Command(const std::string& body) {
    WriteBytes(dir_ + "/spool.sh", "D='" + dir_ + "'\necho run >> \"$D/runs\"\n" + body + "\n");
    // exec: no shell in between that keeps the pipe open.
    return "|exec sh '" + dir_ + "/spool.sh'";
  }
  std::string File(const char* name) const { return dir_ + "/" + name; }
  std::string dir_;
};

TEST_F(CommandSink, CommandGoneInTheMiddleOfAJobLeavesTheRestOfItNotReady) {
  // Takes the first 40 bytes, lets go of its input, says so, ends.
  PrinterSink sink(Command("head -c 40 > \"$D/got\"\nexec 0<&-\necho > \"$D/gone\""), 1000);
  std::string job;
  for (int i = 0; i < 100; ++i) job += static_cast<char>('a' + i % 26);
  // The pipe takes these whether or not the command has read them yet.
  for (char c : job) ASSERT_EQ(sink.Send(static_cast<std::uint8_t>(c)), PrinterSink::kReady);
  ASSERT_TRUE(WaitForFile(File("gone")));

  // The same job goes on: every try of its next byte is not ready.
  for (int send = 1; send <= kSendsOfOneByte; ++send) {
    EXPECT_EQ(sink.Send('z'), PrinterSink::kIoError) << "send " << send;
  }
  sink.EndJob();
  EXPECT_EQ(Slurp(File("got")), job.substr(0, 40));

  // The next job starts the command afresh and reaches it; a start inside
  // the first job would show as a third run.
  EXPECT_EQ(sink.Send('n'), PrinterSink::kReady);
  sink.EndJob();
  EXPECT_EQ(WaitForText(File("got"), "n"), "n");
  EXPECT_EQ(Slurp(File("runs")), "run\nrun\n") << "the command was started again inside the job";
}

TEST_F(CommandSink, EndOfAJobIsTheEndOfTheCommandsInput) {
  // "end" is written only once the input has ended.
  PrinterSink sink(Command("cat >> \"$D/out\"\necho end >> \"$D/out\""));
  for (char c : std::string("first\r\n\f"))
    ASSERT_EQ(sink.Send(static_cast<std::uint8_t>(c)), PrinterSink::kReady);
  sink.EndJob();
  EXPECT_EQ(WaitForText(File("out"), "first\r\n\fend\n"), "first\r\n\fend\n");
  // Nothing under way: ending again neither starts nor ends anything.
  sink.EndJob();
  for (char c : std::string("second\f"))
    ASSERT_EQ(sink.Send(static_cast<std::uint8_t>(c)), PrinterSink::kReady);
  sink.EndJob();
  EXPECT_EQ(WaitForText(File("out"), "first\r\n\fend\nsecond\fend\n"),
            "first\r\n\fend\nsecond\fend\n");
  EXPECT_EQ(Slurp(File("runs")), "run\nrun\n");
}

TEST_F(CommandSink, ACommandSlowerThanTheTimeOutStillFinishesItsJob) {
  // A spooler that takes a while after its input ends (a remote queue):
  // the end of the job must neither hold the program nor end the command.
  PrinterSink sink(Command("cat > \"$D/taken\"\nsleep 1\nmv \"$D/taken\" \"$D/printed\""), 100);
  for (char c : std::string("page\f"))
    ASSERT_EQ(sink.Send(static_cast<std::uint8_t>(c)), PrinterSink::kReady);
  sink.EndJob();
  EXPECT_FALSE(fs::exists(File("printed"))) << "the end of the job waited for the command";
  EXPECT_EQ(WaitForText(File("printed"), "page\f"), "page\f");
}

TEST_F(CommandSink, ClosedPipeDoesNotEndAProcessThatKeepsTheDefaultSigpipe) {
  const std::string target = Command("exec 0<&-\necho > \"$D/gone\"\nsleep 1");
  const std::string gone = File("gone");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // As a process starts: SIGPIPE would end it.
    signal(SIGPIPE, SIG_DFL);
    PrinterSink sink(target, 200);
    (void)sink.Send('a');  // starts the command; the pipe may or may not be open yet
    if (!WaitForFile(gone)) _exit(3);
    const std::uint8_t st = sink.Send('b');
    _exit(st == PrinterSink::kIoError ? 0 : 10 + st);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status)) << "ended by signal " << WTERMSIG(status);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0)
      << "3: the command never ran; 10 + status: the write into the closed pipe was not refused";
}

// The terminal program in tmux with a command as its printer.
class PrinterCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
    dir_ = e2e::CopySampleDatabase();
    if (dir_.empty()) GTEST_SKIP() << "the sample database is not built";
    texts_ = e2e::SampleTexts(3);
  }
  void TearDown() override {
    std::error_code ignored;
    if (!dir_.empty()) fs::remove_all(dir_, ignored);
  }
  // Starts the program with `body` as its printer command (see
  // CommandSink::Command) and waits for the main menu.
  void StartWithCommand(Tmux& tmux, const std::string& body) {
    WriteBytes(dir_ + "/spool.sh", "D='" + dir_ + "'\necho run >> \"$D/runs\"\n" + body + "\n");
    WriteBytes(dir_ + "/run.sh", "TERM=tmux-256color '" + std::string(ORVELT_EXE) + "' --data '" +
                                     dir_ + "' --printer \"|exec sh '" + dir_ + "/spool.sh'\"\n" +
                                     "echo $? > '" + dir_ + "/rc.tmp'\nmv '" + dir_ + "/rc.tmp' '" +
                                     dir_ + "/rc'\nsleep 60\n");
    tmux.Start("sh " + dir_ + "/run.sh", 100, 30);
    ASSERT_TRUE(tmux.WaitForText(texts_.at(526).substr(0, 12))) << tmux.Capture();
    tmux.Keys("x");
    ASSERT_TRUE(tmux.WaitForText(texts_.at(290).substr(0, 12))) << tmux.Capture();
    tmux.Keys("x");
    ASSERT_TRUE(tmux.WaitForText(texts_.at(157))) << tmux.Capture();
  }
  // The exit confirmation, then the exit; the program's exit code.
  std::string Exit(Tmux& tmux) {
    tmux.Keys("e");
    if (!tmux.WaitForText(texts_.at(132).substr(0, 20)))
      return "no exit confirmation: " + tmux.Capture();
    tmux.Keys("Enter");
    if (!WaitForFile(dir_ + "/rc")) return "did not end: " + tmux.Capture();
    return Slurp(dir_ + "/rc");
  }
  std::string dir_;
  std::map<int, std::string> texts_;
};

TEST_F(PrinterCommand, EachScreenPrintReachesTheCommandAsAWholeJob) {
  // A screen print: a line break before each of the 25 rows of 80, then a
  // form feed; the command adds its mark once its input has ended.
  const std::string mark = "<end>\n";
  const std::size_t job = 25 * (2 + 80) + 1 + mark.size();
  Tmux tmux;
  StartWithCommand(tmux, "cat >> \"$D/jobs\"\necho '<end>' >> \"$D/jobs\"");
  if (HasFatalFailure()) return;
  for (std::size_t n = 1; n <= 2; ++n) {
    tmux.Keys("P");
    // The job ends while the program goes on: no need to quit to have it.
    ASSERT_TRUE(Tmux::WaitUntil([&] { return Slurp(dir_ + "/jobs").size() >= n * job; }))
        << Slurp(dir_ + "/jobs") << tmux.Capture();
    const std::string jobs = Slurp(dir_ + "/jobs");
    ASSERT_EQ(jobs.size(), n * job);
    EXPECT_EQ(jobs.substr(jobs.size() - mark.size() - 1), "\f" + mark);
    EXPECT_EQ(Lines(Slurp(dir_ + "/runs")), static_cast<int>(n));
  }
  const std::string jobs = Slurp(dir_ + "/jobs");
  EXPECT_EQ(jobs.substr(0, job), jobs.substr(job));
  EXPECT_NE(jobs.find(texts_.at(157)), std::string::npos);
  EXPECT_EQ(Exit(tmux), "0\n");
}

TEST_F(PrinterCommand, CommandThatQuitsInTheMiddleOfAJobDoesNotStopTheProgram) {
  Tmux tmux;
  StartWithCommand(tmux, "head -c 40 > \"$D/got$(wc -l < \"$D/runs\")\"");
  if (HasFatalFailure()) return;
  for (int n = 1; n <= 3; ++n) {
    const std::string before = tmux.CaptureStyled();
    tmux.Keys("P");
    ASSERT_TRUE(WaitForFile(dir_ + "/got" + std::to_string(n))) << tmux.Capture();
    // Whether the program still had bytes to write once the command had
    // gone depends on how much the pipe held. A key tells: once the job is
    // over it moves the menu's highlight; while the program says the
    // printer is not ready it is refused, and Escape ends the job.
    tmux.Keys("Down");
    ASSERT_TRUE(Tmux::WaitUntil([&] { return tmux.CaptureStyled() != before; })) << tmux.Capture();
    if (tmux.Capture().find("Printer Not Ready.  Press ESC to Abort.") != std::string::npos) {
      tmux.Keys("Escape");
      ASSERT_TRUE(Tmux::WaitUntil(
          [&] { return tmux.Capture().find("Printer Not Ready") == std::string::npos; }));
    }
    EXPECT_NE(tmux.Capture().find(texts_.at(157)), std::string::npos) << tmux.Capture();
    EXPECT_EQ(Slurp(dir_ + "/got" + std::to_string(n)).size(), 40u);
  }
  EXPECT_EQ(Slurp(dir_ + "/runs"), "run\nrun\nrun\n") << "one start of the command per job";
  EXPECT_EQ(Exit(tmux), "0\n");
}

}  // namespace
}  // namespace orvelt::fault
