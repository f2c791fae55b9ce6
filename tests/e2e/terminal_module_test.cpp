// The terminal program finds its curses display module, orvelt-terminal.so,
// where the installation puts it; without a usable one it says which and
// why on standard error and ends with 1, leaving the terminal as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/fault_support.h"
#include "e2e/screens_e2e_support.h"

namespace orvelt {
namespace {

namespace fs = std::filesystem;
using fault::Shell;
using fault::Slurp;
using fault::Tmux;
using fault::WriteBytes;

constexpr char kModule[] = "orvelt-terminal.so";

class TerminalModule : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Tmux::Available()) GTEST_SKIP() << "tmux is not installed";
    data_ = e2e::CopySampleDatabase();
    if (data_.empty()) GTEST_SKIP() << "the sample database is not built";
    dir_ = e2e::MakeTestDir("module");
    ASSERT_FALSE(dir_.empty());
  }
  // The pane runs program, then notes its exit code.
  void Start(Tmux& tmux, const std::string& program) {
    const std::string script = dir_ + "/run.sh";
    WriteBytes(script, "TERM=tmux-256color '" + program + "' --data '" + data_ + "' 2>'" + dir_ +
                           "/stderr'\n" + "echo $? > '" + dir_ + "/rc.tmp'\nmv '" + dir_ +
                           "/rc.tmp' '" + dir_ + "/rc'\nsleep 60\n");
    tmux.Start("sh " + script, 100, 30);
  }
  // A copy of the program alone in a directory, so that no module lies beside it.
  std::string LoneProgram() {
    const std::string program = dir_ + "/bin/orvelt";
    fs::create_directories(dir_ + "/bin");
    fs::copy_file(ORVELT_EXE, program);
    return program;
  }

  std::string data_;
  std::string dir_;
};

TEST_F(TerminalModule, TheInstalledProgramFindsItsDisplay) {
  const std::string prefix = dir_ + "/usr";
  const std::string installed = Shell("cmake --install '" + std::string(ORVELT_BINARY_DIR) +
                                      "' --prefix '" + prefix + "' >/dev/null 2>&1 && echo ok");
  ASSERT_EQ(installed.rfind("ok", 0), 0u) << installed;
  // Not beside the program: only the installed library directory holds it.
  ASSERT_FALSE(fs::exists(prefix + "/bin/" + kModule));
  Tmux tmux;
  Start(tmux, prefix + "/bin/orvelt");
  EXPECT_TRUE(tmux.WaitForText(e2e::SampleTexts(3).at(526).substr(0, 12)))
      << tmux.Capture() << Slurp(dir_ + "/stderr");
}

struct BadModule {
  const char* name;
  const char* contents;  // of a file beside the program named as the module; null: none
  const char* reason;    // what the message says after the module's name
};

class TerminalModuleMissing : public TerminalModule,
                              public ::testing::WithParamInterface<BadModule> {};

TEST_P(TerminalModuleMissing, SaysWhichAndWhyAndEndsWithOne) {
  const BadModule& c = GetParam();
  const std::string program = LoneProgram();
  const std::string besideModule = dir_ + "/bin/" + kModule;
  if (c.contents != nullptr) WriteBytes(besideModule, c.contents);
  Tmux tmux;
  Start(tmux, program);
  ASSERT_TRUE(Tmux::WaitUntil([&] { return fs::exists(dir_ + "/rc"); })) << tmux.Capture();
  EXPECT_EQ(Slurp(dir_ + "/rc"), "1\n");
  const std::string error = Slurp(dir_ + "/stderr");
  EXPECT_EQ(error.rfind("orvelt: cannot load the terminal display", 0), 0u) << error;
  EXPECT_NE(error.find(std::string(c.contents != nullptr ? besideModule : kModule) + c.reason),
            std::string::npos)
      << error;
  EXPECT_EQ(error.find('\n'), error.size() - 1) << "one line: " << error;
  // Nothing of curses ran: the terminal is as the shell left it.
  EXPECT_EQ(tmux.Run("display -p -t main '#{alternate_on}'"), "0\n");
}

INSTANTIATE_TEST_SUITE_P(
    Modules, TerminalModuleMissing,
    ::testing::Values(BadModule{"NoneBesideNorInstalled", nullptr,
                                ": No such file or directory (looked for "},
                      BadModule{"NotASharedObject", "not a shared object\n", ": "}),
    [](const ::testing::TestParamInfo<BadModule>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace orvelt
