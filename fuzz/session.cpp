// Whole sessions: arbitrary keys and clicks run headless on the sample
// database, with the machine picked by the first byte (mouse or none,
// colour or mono, printer ready or not, ample or scarce heap). Any end of
// the program is an ordinary outcome; a crash, a sanitizer report or an
// input that takes more than a second of processor time is not.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_data.h"
#include "platform/headless/headless_platform.h"
#include "startup/program.h"

using namespace orvelt;

namespace {

// Long enough to reach every screen, short enough to stay well inside the
// time limit.
constexpr std::size_t kMaxEvents = 400;

constexpr const char* kNamedKeys[] = {"<Enter>", "<Esc>",   "<Tab>",  "<BS>",  "<Up>",   "<Down>",
                                      "<Left>",  "<Right>", "<Home>", "<End>", "<PgUp>", "<PgDn>",
                                      "<Ins>",   "<Del>",   "<F1>",   "<F2>",  "<F10>",  "<lt>"};
// The letters and digits the screens react to, and a few they do not.
constexpr char kTyped[] = "xXeEmMpPuUyYnNsSrRoO0123456789ABCDVZ .-/%";

std::string ScriptFrom(const std::uint8_t* data, std::size_t size) {
  std::string script;
  std::size_t events = 0;
  for (std::size_t i = 0; i < size && events < kMaxEvents; ++i, ++events) {
    const std::uint8_t b = data[i];
    if (b < 0x80) {
      script += kTyped[b % (sizeof kTyped - 1)];
    } else if (b < 0xE0) {
      script += kNamedKeys[(b - 0x80) % (sizeof kNamedKeys / sizeof kNamedKeys[0])];
    } else {
      // A click: kind from the low bits, then column and row bytes.
      const int column = i + 1 < size ? 1 + data[i + 1] % 80 : 1;
      const int row = i + 2 < size ? 1 + data[i + 2] % 25 : 1;
      i += 2;
      static constexpr const char* kKinds[] = {"click", "rclick", "bclick", "press", "release"};
      script += "<" + std::string(kKinds[(b - 0xE0) % 5]) + ":" + std::to_string(column) + "," +
                std::to_string(row) + ">";
    }
  }
  return script;
}

const std::string& DataDir() {
  static const std::string dir = [] {
    std::string d = fuzzing::PrivateDataCopy();
    if (d.empty()) {
      std::fprintf(stderr,
                   "fuzz_session: the sample database is not built (or set ORVELT_FUZZ_DATA)\n");
      std::abort();
    }
    return d;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string& dir = DataDir();
  // Every session starts from no settings file: runs stay independent.
  std::remove((dir + "/ORVELT.USR").c_str());
  const std::uint8_t machine = data[0];
  HeadlessOptions options;
  options.keys = ScriptFrom(data + 1, size - 1);
  options.noMouse = (machine & 1) != 0;
  options.mono = (machine & 2) != 0;
  options.printerStatus = (machine & 4) != 0 ? 0x90 : 0x10;  // 0x90: not ready after every byte
  if ((machine & 8) != 0) options.heap = 260000;             // purges happen
  ProgramOptions program;
  program.dataPath = dir;

  const fuzzing::TimeBudget budget("fuzz_session");
  HeadlessPlatform platform(options);
  if (platform.ScriptOk()) (void)RunProgram(platform, program);
  return 0;
}
