#include "startup/program.h"

#include <gtest/gtest.h>

#include "platform/headless/headless_platform.h"
#include "temp_dir.h"

namespace orvelt {
namespace {

using testing::TempDir;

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

TEST(Program, DataPathOverridesTheProgramPath) {
  TempDir dir;
  HeadlessOptions options;
  options.programPath = "/somewhere/else/ORVELT.EXE";
  HeadlessPlatform platform(options);
  Program program(platform, ProgramOptions{dir.File("mine")});
  EXPECT_EQ(program.BaseName(), dir.File("mine"));
}

}  // namespace
}  // namespace orvelt
