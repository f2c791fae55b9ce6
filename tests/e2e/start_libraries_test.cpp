// What the program loads at its start: the headless program and the
// commands must not load curses (only a real terminal needs it) nor SQLite
// (only a SQLite export does), each of which costs every start its loading.
// The dynamic loader itself reports every object it maps (LD_DEBUG=files),
// those linked in and those opened at run time alike.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/command_run.h"
#include "e2e/screens_e2e_support.h"

namespace orvelt::e2e {
namespace {

namespace fs = std::filesystem;

struct Loaded {
  int exitCode = -1;
  std::string objects;  // the loader's "file=" lines
};

Loaded RunWatched(const std::vector<std::string>& args) {
  Loaded loaded;
  const std::string dir = MakeTestDir("loaded");
  if (dir.empty()) return loaded;
  std::vector<std::string> all{"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + dir + "/ld", ORVELT_EXE};
  all.insert(all.end(), args.begin(), args.end());
  loaded.exitCode = RunCommand("/usr/bin/env", all).exitCode;
  // One file per process: env, then the program in its place.
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.path().filename().string().rfind("ld.", 0) != 0) continue;
    std::ifstream in(entry.path());
    for (std::string line; std::getline(in, line);) {
      if (line.find("file=") != std::string::npos) loaded.objects += line + "\n";
    }
  }
  return loaded;
}

bool Mentions(const std::string& objects, const std::string& name) {
  return objects.find(name) != std::string::npos;
}

const std::vector<std::string> kTerminalOnly{"libncursesw", "libtinfo", "orvelt-terminal"};

struct StartCase {
  std::string name;
  std::vector<std::string> args;  // --data on the sample is added
  int exitCode;
  bool loadsSqlite;
};

class StartLibraries : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartLibraries, LoadsOnlyWhatTheCommandUses) {
  if (!SampleDatabaseBuilt()) GTEST_SKIP() << "the sample database is not built";
  const StartCase& c = GetParam();
  const std::string data = CopySampleDatabase();
  ASSERT_FALSE(data.empty());
  std::vector<std::string> args = c.args;
  for (std::string& a : args) {
    if (a == "OUT") a = data + "/export.out";
  }
  args.push_back("--data");
  args.push_back(data);
  const Loaded loaded = RunWatched(args);
  ASSERT_EQ(loaded.exitCode, c.exitCode) << loaded.objects;
  // The loader did report: the C library is always there.
  ASSERT_TRUE(Mentions(loaded.objects, "libc.so.6")) << loaded.objects;
  for (const std::string& name : kTerminalOnly)
    EXPECT_FALSE(Mentions(loaded.objects, name)) << loaded.objects;
  EXPECT_EQ(Mentions(loaded.objects, "libsqlite3"), c.loadsSqlite) << loaded.objects;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, StartLibraries,
    ::testing::Values(
        StartCase{"HeadlessStart", {"--headless", "--keys", ""}, 3, false},
        StartCase{"HeadlessExit", {"--headless", "--keys", "xxe<Enter>"}, 0, false},
        StartCase{"Lookup", {"lookup", "2N2222"}, 0, false},
        StartCase{"LookupCsv", {"lookup", "--csv", "2N2222", "NOSUCH1"}, 1, false},
        StartCase{"Search", {"search", "2222"}, 0, false},
        StartCase{"Xref", {"xref", "2N22"}, 0, false},
        StartCase{"Select", {"select", "--table", "5", "--where", "Vceo (V) >= 80"}, 0, false},
        StartCase{"ExportJson", {"export", "--format", "json", "OUT"}, 0, false},
        // The one command that needs SQLite loads it, which
        // also shows that a library opened at run time is seen.
        StartCase{"ExportSqlite", {"export", "--format", "sqlite", "OUT"}, 0, true}),
    [](const ::testing::TestParamInfo<StartCase>& param) { return param.param.name; });

}  // namespace
}  // namespace orvelt::e2e
