#include "platform/terminal/printer_sink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace orvelt {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

class PrinterSinkTest : public ::testing::Test {
 protected:
  PrinterSinkTest() {
    char pattern[] = "/tmp/orvelt-printer-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  ~PrinterSinkTest() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  fs::path dir_;
};

TEST_F(PrinterSinkTest, FileSinkAppendsEveryByte) {
  fs::path file = dir_ / "ORVELT.PRN";
  std::ofstream(file) << "old\n";
  {
    PrinterSink sink(file.string());
    for (char c : std::string("AB\r\n\f"))
      EXPECT_EQ(sink.Send(static_cast<std::uint8_t>(c)), PrinterSink::kReady);
  }
  EXPECT_EQ(ReadFile(file), "old\nAB\r\n\f");
  EXPECT_EQ(PrinterSink(file.string()).OpenFailure(), "");
}

TEST_F(PrinterSinkTest, UnwritableSinkIsNotReady) {
  const std::string target = (dir_ / "no" / "such" / "dir").string();
  PrinterSink sink(target);
  EXPECT_EQ(sink.Send('x'), PrinterSink::kIoError);
  EXPECT_EQ(sink.Send('y'), PrinterSink::kIoError);
  // Told once, with the file and the system's reason.
  EXPECT_EQ(sink.OpenFailure(),
            "printer file " + target + ": cannot be opened: No such file or directory");
  PrinterSink none;
  EXPECT_EQ(none.Send('x'), PrinterSink::kIoError);
}

TEST_F(PrinterSinkTest, PipeSinkFeedsTheCommand) {
  fs::path file = dir_ / "piped";
  {
    PrinterSink sink("|cat > '" + file.string() + "'");
    for (char c : std::string("line\r\n"))
      EXPECT_EQ(sink.Send(static_cast<std::uint8_t>(c)), PrinterSink::kReady);
  }  // closing waits for the command
  EXPECT_EQ(ReadFile(file), "line\r\n");
}

TEST_F(PrinterSinkTest, ClosedPipeIsNotReadyAndDoesNotKill) {
  PrinterSink sink("|exit 0");
  std::uint8_t status = PrinterSink::kReady;
  // The command is gone at once; a write then finds the pipe closed.
  for (int i = 0; i < 200 && status == PrinterSink::kReady; ++i) {
    status = sink.Send('x');
    usleep(5000);
  }
  EXPECT_EQ(status, PrinterSink::kIoError);
}

TEST_F(PrinterSinkTest, BlockedSinkTimesOut) {
  PrinterSink sink("|sleep 2", 200);
  std::uint8_t status = PrinterSink::kReady;
  // A pipe takes some kilobytes before it blocks.
  for (int i = 0; i < 1'000'000 && status == PrinterSink::kReady; ++i) status = sink.Send('x');
  EXPECT_EQ(status, PrinterSink::kTimeOut);
}

TEST_F(PrinterSinkTest, FifoWithoutAReaderIsNotReadyAndDoesNotBlock) {
  fs::path fifo = dir_ / "printer.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  PrinterSink sink(fifo.string());
  // An open that waited for a reader would never come back here.
  EXPECT_EQ(sink.Send('a'), PrinterSink::kIoError);
  // Once a reader is there the same sink takes bytes.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(sink.Send('b'), PrinterSink::kReady);
  char got = 0;
  EXPECT_EQ(read(reader, &got, 1), 1);
  EXPECT_EQ(got, 'b');
  close(reader);
}

// The pid the command wrote, once it is there.
pid_t PidFrom(const fs::path& file) {
  for (int i = 0; i < 500; ++i) {
    std::string text = ReadFile(file);
    if (!text.empty() && text.back() == '\n') return static_cast<pid_t>(std::stol(text));
    usleep(10000);
  }
  return -1;
}

struct LingeringCase {
  const char* name;
  const char* command;  // writes its pid to the file named by $1, then never ends on its own
};

class LingeringCommand : public PrinterSinkTest,
                         public ::testing::WithParamInterface<LingeringCase> {};

TEST_P(LingeringCommand, ClosingEndsItInsteadOfWaitingForEver) {
  fs::path pidFile = dir_ / "pid";
  pid_t pid = -1;
  {
    PrinterSink sink(std::string("|set -- '") + pidFile.string() + "'; " + GetParam().command, 200);
    EXPECT_EQ(sink.Send('x'), PrinterSink::kReady);
    pid = PidFrom(pidFile);
    ASSERT_GT(pid, 0);
  }  // a close that waited for the command would not return
  // Ended and reaped: no such process any more.
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, LingeringCommand,
    ::testing::Values(LingeringCase{"IgnoresItsInput", "echo $$ > \"$1\"; exec sleep 600"},
                      LingeringCase{"IgnoresSigterm",
                                    "trap '' TERM; echo $$ > \"$1\"; while :; do sleep 1; done"}),
    [](const ::testing::TestParamInfo<LingeringCase>& param) {
      return std::string(param.param.name);
    });

// Descriptors from 3 on that a process started now inherits from this one.
std::set<int> InheritedDescriptors() {
  std::set<int> fds;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    const int fd = std::stoi(entry.path().filename().string());
    const int flags = fcntl(fd, F_GETFD);
    if (fd > 2 && flags >= 0 && (flags & FD_CLOEXEC) == 0) fds.insert(fd);
  }
  return fds;
}

TEST_F(PrinterSinkTest, CommandGetsNoDescriptorOfTheSinksOwn) {
  fs::path listed = dir_ / "fds";
  const std::set<int> inherited = InheritedDescriptors();
  {
    // The command's shell lists its descriptors from 3 on that are open.
    PrinterSink sink("|exec > '" + listed.string() +
                     "'; for f in /proc/$$/fd/*; do n=${f##*/}; "
                     "[ \"$n\" -gt 2 ] && readlink \"$f\" > /dev/null && echo \"$n\"; done; true");
    EXPECT_EQ(sink.Send('x'), PrinterSink::kReady);
  }
  std::set<int> got;
  std::istringstream lines(ReadFile(listed));
  for (int fd; lines >> fd;) got.insert(fd);
  EXPECT_EQ(got, inherited) << ReadFile(listed);
}

TEST_F(PrinterSinkTest, CommandDoesNotInheritTheIgnoredSigpipe) {
  fs::path status = dir_ / "status";
  {
    PrinterSink sink("|cat /proc/self/status > '" + status.string() + "'");
    EXPECT_EQ(sink.Send('x'), PrinterSink::kReady);
  }
  // The program itself ignores SIGPIPE by now; the command must not.
  ASSERT_EQ(signal(SIGPIPE, SIG_IGN), SIG_IGN);
  std::istringstream lines(ReadFile(status));
  std::string line;
  unsigned long long ignored = ~0ull;
  while (std::getline(lines, line)) {
    if (line.rfind("SigIgn:", 0) == 0) ignored = std::stoull(line.substr(7), nullptr, 16);
  }
  ASSERT_NE(ignored, ~0ull) << "no SigIgn line";
  EXPECT_EQ(ignored & (1ull << (SIGPIPE - 1)), 0u);
}

}  // namespace
}  // namespace orvelt
