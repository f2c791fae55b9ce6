/*
 * Runs the whole program on a headless platform and checks what it leaves behind. Constructing a
 * Program does the start steps, finding the base name and installing the exit handler, while
 * RunProgram goes on through loading, the screens and the ending, and returns the exit code. The
 * data lies in a temporary directory, since a run writes its settings file beside the database.
 */
#include "startup/program.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/headless/headless_platform.h"
#include "temp_dir.h"

namespace orvelt {
namespace {

using testing::TempDir;

// The directory is empty, so the run ends with code 1 for the missing database. That takes it
// through the start and the failure ending, on a colour and on a monochrome display.
TEST(Program, EveryEndPutsBackTheVideoStateFoundAtStart) {
  struct Case {
    bool mono;
    std::uint8_t mode;
    std::uint16_t cursorShape;
  };
  for (Case c : {Case{false, kModeColourText, 0x0607}, Case{true, kModeMonoText, 0x0B0C}}) {
    TempDir dir;
    HeadlessOptions options;
    options.mono = c.mono;
    HeadlessPlatform platform(options);
    EXPECT_EQ(RunProgram(platform, ProgramOptions{dir.Path()}), 1);
    EXPECT_EQ(platform.VideoMode(), c.mode) << c.mono;
    EXPECT_EQ(platform.CursorShape(), c.cursorShape) << c.mono;
    EXPECT_EQ(platform.BorderColour(), 0) << c.mono;
    EXPECT_EQ(platform.CursorRow(), 24) << c.mono;
    EXPECT_EQ(platform.Allocated(), 0) << "blocks left after the run";
  }
}

TEST(Program, StartStepsFindTheBaseNameAndInstallTheExitHandler) {
  TempDir dir;
  HeadlessOptions options;
  options.programPath = dir.File("ORVELT.EXE");
  options.dosVersion = 0x1E03;
  HeadlessPlatform platform(options);
  Program program(platform);
  EXPECT_EQ(program.BaseName(), dir.File("ORVELT"));
  EXPECT_EQ(program.DosVersion(), 0x1E03);
  EXPECT_EQ(platform.VideoMode(), kModeColourText);
  EXPECT_FALSE(program.GetSettings().Loaded());  // loading belongs to StartUp
  EXPECT_EQ(platform.FailureSink(), &program.GetFatal());
}

// The given path is not an existing directory, so it serves as the base name itself, and the
// program path is not used.
TEST(Program, DataPathOverridesTheProgramPath) {
  TempDir dir;
  HeadlessOptions options;
  options.programPath = "/somewhere/else/ORVELT.EXE";
  HeadlessPlatform platform(options);
  Program program(platform, ProgramOptions{dir.File("mine")});
  EXPECT_EQ(program.BaseName(), dir.File("mine"));
}

// Printer kind 3 goes to the DOS printer device; a device that refuses the
// character must say so, as the other kinds do, and Escape ends the job.
TEST(Program, DosPrinterThatRefusesShowsNotReady) {
  const std::filesystem::path sample = std::filesystem::path(ORVELT_BINARY_DIR) / "ORVELT.DAT";
  if (!std::filesystem::exists(sample)) GTEST_SKIP() << "the sample database is not built";
  struct Case {
    std::uint8_t status;
    bool notReady;
  };
  // Status 0x10 lets the device take characters and 0x08 makes it refuse them.
  for (Case c : {Case{0x10, false}, Case{0x08, true}}) {
    TempDir dir;
    std::filesystem::copy_file(sample, dir.File("ORVELT.DAT"));
    std::filesystem::copy_file(sample.parent_path() / "ORVELT.CMT", dir.File("ORVELT.CMT"));
    // The other bytes stay 0 and are brought to their defaults on loading, so the printer kind is
    // the one setting chosen here.
    std::vector<std::uint8_t> record(UserSettings::kSize, 0);
    record[0x03] = 3;  // printer kind: DOS device
    dir.Write("ORVELT.USR", record);
    HeadlessOptions options;
    // The first snapshot is taken while the job is printing or waiting, the second after Escape.
    // The run then ends because the script has no more keys, hence the exit code expected below.
    options.keys = "xxp<snap><Esc><snap>";
    options.printerStatus = c.status;
    HeadlessPlatform platform(options);
    EXPECT_EQ(RunProgram(platform, ProgramOptions{dir.Path()}), kScriptExhaustedExitCode);
    ASSERT_GE(platform.Snapshots().size(), 2u);
    const std::string& during = platform.Snapshots()[0];
    EXPECT_EQ(during.find("Printer Not Ready.  Press ESC to Abort.") != std::string::npos,
              c.notReady)
        << std::hex << int(c.status) << during;
    EXPECT_EQ(platform.Snapshots()[1].find("Printer Not Ready"), std::string::npos);
    // Refused: the first character only; taken: the whole screen and its form feed.
    if (c.notReady) {
      // One byte shows that the refused character was not followed by the rest of the screen.
      EXPECT_EQ(platform.PrinterBytes().size(), 1u);
    } else {
      EXPECT_GT(platform.PrinterBytes().size(), 25u * 80u);
      EXPECT_EQ(platform.PrinterBytes().back(), '\f');
    }
  }
}

}  // namespace
}  // namespace orvelt
