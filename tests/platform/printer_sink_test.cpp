#include "platform/terminal/printer_sink.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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
    for (char c : std::string("AB\r\n\f")) EXPECT_EQ(sink.Send(static_cast<std::uint8_t>(c)), PrinterSink::kReady);
  }
  EXPECT_EQ(ReadFile(file), "old\nAB\r\n\f");
}

TEST_F(PrinterSinkTest, UnwritableSinkIsNotReady) {
  PrinterSink sink((dir_ / "no" / "such" / "dir").string());
  EXPECT_EQ(sink.Send('x'), PrinterSink::kIoError);
  PrinterSink none;
  EXPECT_EQ(none.Send('x'), PrinterSink::kIoError);
}

TEST_F(PrinterSinkTest, PipeSinkFeedsTheCommand) {
  fs::path file = dir_ / "piped";
  {
    PrinterSink sink("|cat > '" + file.string() + "'");
    for (char c : std::string("line\r\n")) EXPECT_EQ(sink.Send(static_cast<std::uint8_t>(c)), PrinterSink::kReady);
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

}  // namespace
}  // namespace orvelt
