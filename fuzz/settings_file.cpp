// Any bytes as the user settings file: the load clamps every field into its
// range, the save writes exactly 288 bytes that load back unchanged, and the
// program starts and walks its menus on the sample database with that file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "core/fatal.h"
#include "fuzz_data.h"
#include "platform/headless/headless_platform.h"
#include "startup/program.h"
#include "startup/settings.h"

using namespace orvelt;

namespace {

const std::string& DataDir() {
  static const std::string dir = [] {
    std::string d = fuzzing::PrivateDataCopy();
    if (d.empty()) {
      std::fprintf(
          stderr,
          "fuzz_settings_file: the sample database is not built (or set ORVELT_FUZZ_DATA)\n");
      std::abort();
    }
    return d;
  }();
  return dir;
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "fuzz_settings_file: %s\n", what);
    std::abort();
  }
}

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A field outside 1..high loads as 1.
std::uint8_t InRange(std::uint8_t value, std::uint8_t high) {
  return value >= 1 && value <= high ? value : 1;
}

// Byte for byte, as unsigned bytes: a char above 127 is negative.
bool SameBytes(const std::string& file, const UserSettings& record) {
  return file.size() == record.bytes.size() &&
         std::equal(file.begin(), file.end(), record.bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

void Write(const std::string& path, const std::uint8_t* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& dir = DataDir();
  const fuzzing::TimeBudget budget("fuzz_settings_file");
  const std::string usr = dir + "/ORVELT.USR";
  const bool mono = size > 0 && (data[size - 1] & 0x80) != 0;
  Write(usr, data, size);

  std::string saved;
  {
    HeadlessPlatform platform{HeadlessOptions{}};
    Fatal fatal(platform);
    Settings settings(fatal);
    settings.Start();
    settings.SetBaseName(dir + "/ORVELT");
    settings.LoadUserSettings(mono);
    UserSettings& r = settings.Record();
    Check(r.bytes[UserSettings::kRecordMark] == 2, "record mark not 2 after a load");
    Check(r.currentFamily() >= 1 && r.currentFamily() <= 15, "family out of range");
    Check(r.displayMode() >= 1 && r.displayMode() <= 4, "display mode out of range");
    Check(r.printerKind() >= 1 && r.printerKind() <= 3, "printer kind out of range");
    Check(r.colourScheme() >= 1 && r.colourScheme() <= 4, "colour scheme out of range");
    Check(r.columnSetCode() >= 1 && r.columnSetCode() <= 5, "column-set code out of range");
    Check(!mono || r.colourScheme() == 4, "a monochrome display keeps a colour scheme");
    // Bytes the file did not have are zero; bytes it had beyond the
    // clamped fields are kept; a clamped field in range is kept too.
    for (std::size_t i = 0; i < UserSettings::kSize; ++i) {
      const std::uint8_t had = i < size ? data[i] : 0;
      std::uint8_t want = had;
      switch (i) {
        case UserSettings::kRecordMark:
          want = 2;
          break;
        case UserSettings::kColourScheme:
          want = mono ? 4 : InRange(had, 4);
          break;
        case UserSettings::kPrinterKind:
          want = InRange(had, 3);
          break;
        case UserSettings::kCurrentFamily:
          want = InRange(had, 15);
          break;
        case UserSettings::kDisplayMode:
          want = InRange(had, 4);
          break;
        case UserSettings::kColumnSetCode:
          want = InRange(had, 5);
          break;
        default:
          break;
      }
      Check(r.bytes[i] == want, "a loaded byte is not the file's byte or its clamped value");
    }
    settings.SaveUserSettings();
    saved = Slurp(usr);
    Check(saved.size() == UserSettings::kSize, "the saved file is not 288 bytes");
    // A monochrome display is this run's choice: the file keeps the
    // scheme the user chose, clamped as the load clamps it.
    UserSettings expected = r;
    if (mono) {
      const std::uint8_t had =
          UserSettings::kColourScheme < size ? data[UserSettings::kColourScheme] : 0;
      expected.bytes[UserSettings::kColourScheme] = InRange(had, 4);
    }
    Check(SameBytes(saved, expected), "the saved file is not the record");
  }
  {
    // Loading what was saved changes nothing (in colour: a monochrome
    // display shows scheme 4 whatever the file holds).
    HeadlessPlatform platform{HeadlessOptions{}};
    Fatal fatal(platform);
    Settings settings(fatal);
    settings.Start();
    settings.SetBaseName(dir + "/ORVELT");
    settings.LoadUserSettings(false);
    Check(SameBytes(saved, settings.Record()), "a saved record loads back changed");
  }
  {
    // The whole program with this file: the families, the last family's
    // table and display mode, the setup menu, and the exit.
    Write(usr, data, size);
    HeadlessOptions options;
    options.mono = mono;
    options.keys =
        "xx<Enter><Enter><Enter><Enter>1<Enter><Esc><Esc><Esc><Esc>u<Enter><Esc><Esc>e<Enter>";
    HeadlessPlatform platform(options);
    ProgramOptions program;
    program.dataPath = dir;
    const int code = RunProgram(platform, program);
    Check(code == 0 || code == 1 || code == 3, "an exit code the program does not give");
  }
  return 0;
}
