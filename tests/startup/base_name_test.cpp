/*
 * Checks how the path prefix shared by the data files is found, from which names such as
 * "<base>.DAT" are made. With a DOS version of 3 or later the name comes from the program path,
 * and with DOS 2 from the command line still visible on the screen. Both ways go through
 * FindBaseName on a headless platform, while BaseNameFromDataPath handles a path given by the
 * user. The DOS 2 cases change the current directory of the process, because names found on the
 * screen are relative.
 */
#include "startup/base_name.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/headless/headless_platform.h"
#include "temp_dir.h"

namespace orvelt {
namespace {

using testing::TempDir;

// The low byte of the version is the major number, as DOS reports it, so the default 0x1E03 is
// 3.30 and selects the program path. An empty programPath stands for no path given.
std::string BaseFor(const std::string& programPath, int dosVersion = 0x1E03) {
  HeadlessOptions options;
  options.programPath = programPath;
  options.dosVersion = dosVersion;
  HeadlessPlatform platform(options);
  return FindBaseName(platform);
}

TEST(FindBaseName, ProgramPathOnDos3) {
  struct Case {
    std::string path;
    std::string base;
  };
  const Case cases[] = {
      {"C:\\APPS\\ORVELT.EXE", "C:\\APPS\\ORVELT"},
      {"/nowhere/bin/orvelt", "/nowhere/bin/orvelt"},  // no .EXE: the whole path
      {"/nowhere/X.EXEC/orvelt", "/nowhere/X"},        // the first .EXE cuts
      {"/nowhere/orvelt.exe", "/nowhere/orvelt.exe"},  // compared case-sensitively
  };
  for (const Case& c : cases) EXPECT_EQ(BaseFor(c.path), c.base) << c.path;
}

TEST(FindBaseName, WithoutAGivenPathTheRunningProgramFileIsUsed) {
  // This test program's own file: no ".EXE" in it and no capitalised
  // database beside it, so its whole path is the base name.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  ASSERT_FALSE(std::filesystem::exists(self + ".DAT"));
  EXPECT_EQ(BaseFor(""), self);
}

// The directory alone has 9 + 120 = 129 characters, so any limit of 80 would show.
TEST(FindBaseName, LongPathIsKeptWhole) {
  // Cut to 80 characters it would name a file in another place.
  const std::string dir = "/nowhere/" + std::string(120, 'd');
  EXPECT_EQ(BaseFor(dir + "/ORVELT.EXE"), dir + "/ORVELT");
  EXPECT_EQ(BaseFor(dir + "/orvelt"), dir + "/orvelt");
}

// Three stages on one path: no database gives the name as typed, ORVELT.DAT alone switches to
// capitals, and adding orvelt.DAT switches back, because the name as typed wins when both exist.
TEST(FindBaseName, CapitalisedFileNameServesWhenOnlyItHasADatabase) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("build"));
  std::string program = dir.File("build/orvelt");
  EXPECT_EQ(BaseFor(program), program);
  dir.Write("build/ORVELT.DAT", {1});
  EXPECT_EQ(BaseFor(program), dir.File("build/ORVELT"));
  dir.Write("build/orvelt.DAT", {1});
  EXPECT_EQ(BaseFor(program), program);
}

TEST(FindBaseName, OnlyTheFileNamePartIsCapitalised) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("lower"));
  dir.Write("lower/ORVELT.DAT", {1});
  EXPECT_EQ(BaseFor(dir.File("lower/orvelt")), dir.File("lower/ORVELT"));
}

// Runs each case inside its own temporary directory. The destructor returns to the old directory
// first, and dir_ is destroyed after that, so the directory is not removed while the process is
// still in it.
class DosTwoScreenScan : public ::testing::Test {
 protected:
  DosTwoScreenScan() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.Path());
  }
  ~DosTwoScreenScan() override { std::filesystem::current_path(previous_); }

  std::string Scan(const std::string& typed, int cursorRow = 3,
                   void (*prepare)(HeadlessPlatform&) = nullptr) {
    HeadlessOptions options;
    options.dosVersion = 0x0002;
    options.commandLine = typed;
    HeadlessPlatform platform(options);
    if (prepare != nullptr) prepare(platform);
    // The cursor is placed after prepare, which may set a video mode, so the search starts from a
    // known row. The checks below require the search to leave the cursor where it was.
    platform.SetCursorPos(7, cursorRow);
    std::string base = FindBaseName(platform);
    EXPECT_EQ(platform.CursorColumn(), 7);
    EXPECT_EQ(platform.CursorRow(), cursorRow);
    return base;
  }

  TempDir dir_;
  std::filesystem::path previous_;
};

TEST_F(DosTwoScreenScan, NameAfterThePromptIsUpperCased) {
  dir_.Write("ORVELT.EXE", {0});
  EXPECT_EQ(Scan("orvelt"), "ORVELT");
}

// The name ends at the space, so "/x" is dropped, and the directory is upper-cased along with the
// file name.
TEST_F(DosTwoScreenScan, SubdirectoryNameWhenItsExeOpens) {
  std::filesystem::create_directory(dir_.File("SUB"));
  dir_.Write("SUB/ORVELT.EXE", {0});
  EXPECT_EQ(Scan("sub/orvelt /x"), "SUB/ORVELT");
}

TEST_F(DosTwoScreenScan, FallsBackToOrveltWhenTheExeDoesNotOpen) {
  EXPECT_EQ(Scan("sub/other"), "ORVELT");
}

TEST_F(DosTwoScreenScan, SpaceAfterThePromptGivesAnEmptyNameThenOrvelt) {
  EXPECT_EQ(Scan(" orvelt"), "ORVELT");
}

// FIRST.EXE exists, so reading row 1 would give "FIRST"; getting "ORVELT" shows that the row was
// skipped.
TEST_F(DosTwoScreenScan, FirstRowIsNeverExamined) {
  dir_.Write("FIRST.EXE", {0});
  auto promptOnRow1 = [](HeadlessPlatform& p) {
    p.SetVideoMode(kModeColourText);
    std::uint8_t* screen = p.TextMemory();
    const std::string line = "C>first";
    // A text cell takes two bytes, the character and then its attribute, so character i of row 1
    // lies at offset i * 2.
    for (std::size_t i = 0; i < line.size(); ++i)
      screen[i * 2] = static_cast<std::uint8_t>(line[i]);
  };
  EXPECT_EQ(Scan("", 2, promptOnRow1), "ORVELT");
}

TEST_F(DosTwoScreenScan, PromptSeveralRowsUpIsFound) {
  dir_.Write("FAR.EXE", {0});
  EXPECT_EQ(Scan("far", 9), "FAR");
}

// An existing directory gets "/ORVELT" added, with no second slash if it already ends in one. Any
// other path, like "mydata" here, is itself the base name.
TEST(BaseNameFromDataPath, DirectoryOrBaseName) {
  TempDir dir;
  EXPECT_EQ(BaseNameFromDataPath(dir.Path()), dir.Path() + "/ORVELT");
  EXPECT_EQ(BaseNameFromDataPath(dir.Path() + "/"), dir.Path() + "/ORVELT");
  EXPECT_EQ(BaseNameFromDataPath(dir.File("mydata")), dir.File("mydata"));
}

}  // namespace
}  // namespace orvelt
