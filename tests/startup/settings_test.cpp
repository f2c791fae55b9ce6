/*
 * Checks the loading, clamping and saving of the 288-byte user settings record kept in
 * "<base>.USR". Settings needs Start, then SetBaseName, then LoadUserSettings; a save before a
 * load writes nothing. Loading replaces values out of range with defaults and derives the fields
 * that are not stored, and saving puts a new file in place of the old one. The LoadUserSettings
 * and SettingsSave cases call Settings directly, while the SettingsRun cases run the whole program
 * and look at the file it leaves.
 */
#include "startup/settings.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "platform/headless/headless_platform.h"
#include "platform/program_ended.h"
#include "startup/program.h"
#include "temp_dir.h"

namespace orvelt {
namespace {

using testing::TempDir;

// A run of the program on the virtual PC with its data in dir.
int RunIn(const TempDir& dir, HeadlessOptions options = {}) {
  HeadlessPlatform platform(options);
  return RunProgram(platform, ProgramOptions{dir.Path()});
}

// Builds a record that is zero except for the given offset and value pairs. A smaller or larger
// size makes a short or overlong file. An offset outside the size throws from at() instead of
// writing past the end.
std::vector<std::uint8_t> Record(std::initializer_list<std::pair<std::size_t, std::uint8_t>> set,
                                 std::size_t size = UserSettings::kSize) {
  std::vector<std::uint8_t> bytes(size, 0);
  for (auto [offset, value] : set) bytes.at(offset) = value;
  return bytes;
}

struct LoadCase {
  const char* name;
  std::vector<std::uint8_t> file;  // empty: no file
  bool mono;
  // Expected bytes at 0x00, 0x01, 0x03, 0x04, 0x20, 0x25.
  std::uint8_t scheme, mark, printer, family, mode, columnSet;
  bool monochromeLook;
  bool columnSetFlag;
};

class LoadUserSettingsTest : public ::testing::TestWithParam<LoadCase> {};

// The load does not report a missing or short file: it fills in defaults and the record counts as
// loaded.
TEST_P(LoadUserSettingsTest, ClampsAndDerives) {
  const LoadCase& c = GetParam();
  TempDir dir;
  if (!c.file.empty()) dir.Write("ORVELT.USR", c.file);
  HeadlessOptions options;
  options.mono = c.mono;
  HeadlessPlatform platform(options);
  Fatal fatal(platform);
  Settings settings(fatal);
  settings.Start();
  settings.SetBaseName(dir.File("ORVELT"));
  settings.LoadUserSettings(c.mono);
  UserSettings& r = settings.Record();
  EXPECT_EQ(r.bytes[0x00], c.scheme);
  EXPECT_EQ(r.bytes[0x01], c.mark);
  EXPECT_EQ(r.bytes[0x03], c.printer);
  EXPECT_EQ(r.bytes[0x04], c.family);
  EXPECT_EQ(r.bytes[0x20], c.mode);
  EXPECT_EQ(r.bytes[0x25], c.columnSet);
  EXPECT_EQ(r.monochromeLook, c.monochromeLook);
  // The text colour kind follows the scheme in use, so a monochrome display gives 4 here too.
  EXPECT_EQ(r.textColourKind, c.scheme);
  EXPECT_EQ(r.columnSetFlag, c.columnSetFlag);
  EXPECT_TRUE(settings.Loaded());
}

// The cases mark the ranges: scheme 1 to 4, printer 1 to 3, family up to 15, mode 1 to 4, column
// set 1 to 5. A value outside becomes 1, so scheme 7 and family 16 both load as 1. Byte 0x01 comes
// out as 2 whatever the file holds. The column-set flag is true for a set above 1, and the
// monochrome look goes with scheme 4, whether stored or forced by the display.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadUserSettingsTest,
    ::testing::Values(
        LoadCase{"NoFile", {}, false, 1, 2, 1, 1, 1, 1, false, false},
        LoadCase{"NoFileMono", {}, true, 4, 2, 1, 1, 1, 1, true, false},
        LoadCase{"Valid", Record({{0, 3}, {3, 2}, {4, 15}, {0x20, 4}, {0x25, 5}}), false, 3, 2, 2,
                 15, 4, 5, false, true},
        LoadCase{"Scheme7", Record({{0, 7}}), false, 1, 2, 1, 1, 1, 1, false, false},
        LoadCase{"Scheme4IsMonoLook", Record({{0, 4}}), false, 4, 2, 1, 1, 1, 1, true, false},
        LoadCase{"MonoForcesScheme4", Record({{0, 2}}), true, 4, 2, 1, 1, 1, 1, true, false},
        LoadCase{"ColumnSet0", Record({{0x25, 0}}), false, 1, 2, 1, 1, 1, 1, false, false},
        LoadCase{"ColumnSet3", Record({{0x25, 3}}), false, 1, 2, 1, 1, 1, 3, false, true},
        LoadCase{"OutOfRange", Record({{3, 4}, {4, 16}, {0x20, 5}, {0x25, 6}}), false, 1, 2, 1, 1,
                 1, 1, false, false},
        // Ten bytes: the rest stays zero and is clamped.
        LoadCase{"TenBytes", Record({{0, 2}, {3, 3}, {4, 9}}, 10), false, 2, 2, 3, 9, 1, 1, false,
                 false},
        LoadCase{"LongerFileUsesFirst288", Record({{0, 3}, {0x25, 2}}, 400), false, 3, 2, 1, 1, 1,
                 2, false, true}),
    [](const ::testing::TestParamInfo<LoadCase>& param) { return std::string(param.param.name); });

// The missing database ends the run after the settings were loaded, so the ending writes a file
// although none existed. It holds the six defaults and zeros elsewhere.
TEST(SettingsRun, EndsWithTheDatabaseMissingAndWritesClampedDefaults) {
  TempDir dir;
  HeadlessPlatform platform{HeadlessOptions{}};
  EXPECT_EQ(RunProgram(platform, ProgramOptions{dir.Path()}), 1);
  std::string message = dir.File("ORVELT.DAT") + " not found";
  std::string row = platform.ScreenText(13);
  // The column at which a centred message starts, counted from 1: 40 characters would start at (82
  // - 40) / 2 = 21.
  std::size_t column = (82 - message.size()) / 2;
  EXPECT_EQ(row.substr(column - 1, message.size()), message);
  EXPECT_EQ(row.find_first_not_of(' '), column - 1);
  std::vector<std::uint8_t> saved = dir.Read("ORVELT.USR");
  ASSERT_EQ(saved.size(), 288u);
  EXPECT_EQ(saved, Record({{0x00, 1}, {0x01, 2}, {0x03, 1}, {0x04, 1}, {0x20, 1}, {0x25, 1}}));
}

TEST(SettingsRun, SavedFileKeepsEveryByteOfTheRecordAfterClamping) {
  TempDir dir;
  std::vector<std::uint8_t> file(288);
  // Multiplying by 7 gives 256 neighbouring bytes all different values, so a byte that was moved,
  // lost or zeroed would show.
  for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<std::uint8_t>(i * 7 + 3);
  file[0x00] = 7;  // scheme out of range
  file[0x25] = 0;  // column-set code 0
  dir.Write("ORVELT.USR", file);
  HeadlessOptions options;
  options.mono = true;
  EXPECT_EQ(RunIn(dir, options), 1);
  std::vector<std::uint8_t> saved = dir.Read("ORVELT.USR");
  ASSERT_EQ(saved.size(), 288u);
  std::vector<std::uint8_t> expected = file;
  expected[0x00] = 1;  // 7 clamped; the monochrome display is not saved
  expected[0x01] = 2;
  expected[0x03] = 1;  // 3*7+3 = 24: out of range
  expected[0x04] = 1;  // 31
  expected[0x20] = 1;  // 227
  expected[0x25] = 1;
  EXPECT_EQ(saved, expected);
}

// The monochrome display (--mono, NO_COLOR) is a choice for one run: the
// scheme saved is the one the user chose, for the next run in colour.
TEST(SettingsRun, MonochromeRunSavesTheChosenScheme) {
  struct Case {
    std::uint8_t stored;
    bool mono;
    std::uint8_t saved;
  };
  // A stored 0 is out of range and is saved as 1, even though the monochrome display works with
  // scheme 4 during the run.
  for (const Case c : {Case{2, true, 2}, Case{3, true, 3}, Case{1, true, 1}, Case{4, true, 4},
                       Case{0, true, 1}, Case{2, false, 2}}) {
    TempDir dir;
    dir.Write("ORVELT.USR", Record({{0, c.stored}, {1, 2}}));
    HeadlessOptions options;
    options.mono = c.mono;
    EXPECT_EQ(RunIn(dir, options), 1);
    const std::vector<std::uint8_t> saved = dir.Read("ORVELT.USR");
    ASSERT_EQ(saved.size(), 288u);
    EXPECT_EQ(saved[0], c.saved) << "stored " << int(c.stored) << " mono " << c.mono;
  }
}

// The 10 bytes are padded with zeros to a full record, which is then clamped and written whole, so
// the saved file has 288 bytes. Byte 9 has no range to keep and passes through unchanged.
TEST(SettingsRun, TenByteFileIsSavedWhole) {
  TempDir dir;
  dir.Write("ORVELT.USR", Record({{0, 3}, {3, 2}, {4, 12}, {9, 0x44}}, 10));
  EXPECT_EQ(RunIn(dir), 1);
  EXPECT_EQ(dir.Read("ORVELT.USR"),
            Record({{0, 3}, {1, 2}, {3, 2}, {4, 12}, {9, 0x44}, {0x20, 1}, {0x25, 1}}));
}

TEST(SettingsRun, DosVersionRefusalLeavesTheUsersFileAlone) {
  TempDir dir;
  // The record leaves the printer kind and other bytes at 0, which a load would have changed to 1.
  // A load and save would therefore show as a difference from this content.
  std::vector<std::uint8_t> good = Record({{0, 3}, {1, 2}, {0x30, 0x99}});
  dir.Write("ORVELT.USR", good);
  HeadlessOptions options;
  options.dosVersion = 0x0001;  // 1.0
  HeadlessPlatform platform(options);
  EXPECT_EQ(RunProgram(platform, ProgramOptions{dir.Path()}), 1);
  // The 25 characters start at column (82 - 25) / 2 = 28, which is index 27.
  EXPECT_EQ(platform.ScreenText(13).substr(27, 25), "Error: DOS 2.0+ required.");
  EXPECT_EQ(dir.Read("ORVELT.USR"), good);
}

// The read fails with EISDIR before the load is complete, so the save in the exit path has no
// record to write and the directory stays in place.
TEST(SettingsRun, ReadErrorGoesThroughTheExitHandlerAndSavesNothing) {
  TempDir dir;
  // A directory opens for reading but cannot be read.
  std::filesystem::create_directory(dir.File("ORVELT.USR"));
  HeadlessPlatform platform{HeadlessOptions{}};
  EXPECT_EQ(RunProgram(platform, ProgramOptions{dir.Path()}), 1);
  char expected[40];
  // The same layout as the error line of Fatal: a number and two zeros, each right-aligned in 8
  // columns.
  std::snprintf(expected, sizeof expected, "ERROR %8d%8s%8s", EISDIR, "0", "0");
  EXPECT_EQ(platform.ScreenText(13).substr(24, 30), expected);
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("ORVELT.USR")));
}

// The settings file counts as missing, and the failing save on the way out adds no error of its
// own. The user sees just the message about the database.
TEST(SettingsRun, UnwritablePlaceFailsSilently) {
  TempDir dir;
  // A base name under a plain file: nothing can be created there, not even
  // by root.
  dir.Write("plain", {1});
  HeadlessPlatform platform{HeadlessOptions{}};
  EXPECT_EQ(RunProgram(platform, ProgramOptions{dir.File("plain/ORVELT")}), 1);
  std::string message = dir.File("plain/ORVELT") + ".DAT not found";
  // A long temporary path can make the message longer than a row, so at most the first 80
  // characters are looked for.
  EXPECT_NE(platform.ScreenText(13).find(message.substr(0, 80)), std::string::npos);
  EXPECT_EQ(dir.Read("plain"), std::vector<std::uint8_t>{1});
}

TEST(SettingsSave, ReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  TempDir dir;
  dir.Write("ORVELT.USR", Record({{0, 2}}));
  HeadlessPlatform platform{HeadlessOptions{}};
  Fatal fatal(platform);
  Settings settings(fatal);
  settings.Start();
  settings.SetBaseName(dir.File("ORVELT"));
  // The inode tells the two files apart. The new file is written while the old one still exists,
  // so the two cannot share a number.
  struct stat before {};
  stat(dir.File("ORVELT.USR").c_str(), &before);
  settings.LoadUserSettings(false);
  settings.Record().colourScheme() = 3;
  settings.SaveUserSettings();
  struct stat after {};
  stat(dir.File("ORVELT.USR").c_str(), &after);
  // A new file took the old one's place: the old content was never cut.
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_EQ(dir.Read("ORVELT.USR")[0], 3);
  int files = 0;
  for (auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    (void)entry;
    ++files;
  }
  // Counts the directory entries: a temporary file left by the save would make it 2.
  EXPECT_EQ(files, 1);
}

// Temporaries of saves that were killed are removed at the next load once
// they are a minute old; a fresh one may belong to a save going on now, and
// what does not look like one of ours is the user's.
TEST(SettingsLoad, RemovesOnlyStaleTemporariesOfKilledSaves) {
  struct Leftover {
    const char* name;
    std::size_t size;
    int ageSeconds;
    bool removed;
  };
  // The sizes of the removed files, 0 and 288, do not exceed a record. The ending "backup" has six
  // characters like the removed ones, so length alone does not mark a temporary. The file
  // beginning with OTHER belongs to another base name.
  const Leftover leftovers[] = {
      {"ORVELT.USR.a8Gx2Q", 288, 120, true},    // a killed save, whole
      {"ORVELT.USR.Zk3p9B", 0, 120, true},      // killed before it wrote
      {"ORVELT.USR.Mq7t1C", 288, 5, false},     // a save under way
      {"ORVELT.USR.backup", 288, 120, false},   // the user's copy
      {"ORVELT.USR.H4s8Kd", 5000, 120, false},  // larger than a record
      {"ORVELT.USR.bak", 288, 120, false},     {"OTHER.USR.T6y2Wn", 288, 120, false},
  };
  TempDir dir;
  dir.Write("ORVELT.USR", Record({{0, 2}}));
  const std::time_t now = std::time(nullptr);
  for (const Leftover& l : leftovers) {
    dir.Write(l.name, std::vector<std::uint8_t>(l.size, 1));
    // Sets access and modification time alike. Ages of 120 and 5 seconds lie well to either side
    // of the minute, so a slow run does not change the outcome.
    const timespec times[2] = {{now - l.ageSeconds, 0}, {now - l.ageSeconds, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.File(l.name).c_str(), times, 0), 0);
  }
  HeadlessPlatform platform{HeadlessOptions{}};
  Fatal fatal(platform);
  Settings settings(fatal);
  settings.Start();
  settings.SetBaseName(dir.File("ORVELT"));
  settings.LoadUserSettings(false);
  for (const Leftover& l : leftovers) EXPECT_EQ(dir.Exists(l.name), !l.removed) << l.name;
  // The real settings file shares the beginning of its name with the leftovers and must still be
  // there and be read.
  EXPECT_EQ(settings.Record().colourScheme(), 2);
}

// A program that ends before loading still runs its save step, and writing then would replace the
// user's file with an empty record.
TEST(SettingsSave, NothingIsWrittenBeforeALoad) {
  TempDir dir;
  HeadlessPlatform platform{HeadlessOptions{}};
  Fatal fatal(platform);
  Settings settings(fatal);
  settings.Start();
  settings.SetBaseName(dir.File("ORVELT"));
  settings.SaveUserSettings();
  EXPECT_FALSE(dir.Exists("ORVELT.USR"));
}

TEST(SettingsSave, UnwritablePlaceReturnsQuietly) {
  HeadlessPlatform platform{HeadlessOptions{}};
  Fatal fatal(platform);
  Settings settings(fatal);
  settings.Start();
  settings.SetBaseName("/nonexistent-dir/ORVELT");
  // The load finds no file, yet the record counts as loaded, so the save below really tries to
  // write and meets the missing directory. It has to return without ending the program.
  settings.LoadUserSettings(false);
  settings.SaveUserSettings();
  EXPECT_FALSE(std::filesystem::exists("/nonexistent-dir/ORVELT.USR"));
}

}  // namespace
}  // namespace orvelt
