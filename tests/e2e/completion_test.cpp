// Shell completion: the bash and zsh scripts offer the program's commands
// and each command's options, read from its own help.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fault_support.h"

namespace orvelt::e2e {
namespace {

using fault::Shell;

const std::string kSource = ORVELT_SOURCE_DIR;
const std::string kExe = ORVELT_EXE;

struct Completion {
  const char* name;
  std::string words;  // the command line so far; its last word is completed
  std::string offered;
};

void PrintTo(const Completion& c, std::ostream* os) { *os << c.name; }

class BashCompletion : public ::testing::TestWithParam<Completion> {};

// Runs a shell script written to a file, which spares a second level of quoting.
std::string RunScript(const std::string& shell, const std::string& script) {
  char path[] = "/tmp/orvelt-completion-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return "cannot make a script file";
  FILE* out = fdopen(fd, "w");
  fputs(script.c_str(), out);
  fclose(out);
  const std::string result = Shell(shell + " " + path + " 2>&1");
  std::remove(path);
  return result;
}

TEST_P(BashCompletion, OffersWhatTheProgramTakes) {
  const Completion& c = GetParam();
  const std::string script =
      "source '" + kSource + "/completion/orvelt.bash'\nCOMP_WORDS=('" + kExe + "' " + c.words +
      ")\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n_orvelt\necho \"${COMPREPLY[*]}\"\n";
  EXPECT_EQ(RunScript("bash", script), c.offered + "\n") << c.words;
}

INSTANTIATE_TEST_SUITE_P(
    Words, BashCompletion,
    ::testing::Values(Completion{"Command", "lo", "lookup"},
                      Completion{"CommandsOfAPrefix", "se", "search select serve"},
                      Completion{"HelpTakesACommand", "help ex", "export"},
                      Completion{"CommandOption", "lookup --j", "--json"},
                      Completion{"OptionOfTheProgram", "--head", "--headless"},
                      Completion{"OptionAddedLately", "dump BASE --f", "--force"},
                      Completion{"FormatValues", "export --format s", "sqlite"},
                      Completion{"NoWordsForANumber", "search --table ''", ""}),
    [](const ::testing::TestParamInfo<Completion>& p) { return std::string(p.param.name); });

TEST(ZshCompletion, IsValidAndReadsCommandsAndOptionsFromTheHelp) {
  const std::string file = kSource + "/completion/_orvelt";
  EXPECT_EQ(Shell("zsh -n '" + file + "' 2>&1; echo $?"), "0\n");
  const std::string commands = RunScript(
      "zsh -f", "source '" + file + "'\n_orvelt_commands '" + kExe + "' | tr '\\n' ' '\n");
  for (const char* command : {"build", "check", "lookup", "search", "xref", "families", "tables",
                              "select", "export", "dump"}) {
    EXPECT_NE(commands.find(std::string(command) + " "), std::string::npos)
        << command << ": " << commands;
  }
  const std::string options = RunScript(
      "zsh -f", "source '" + file + "'\n_orvelt_options '" + kExe + "' select | tr '\\n' ' '\n");
  EXPECT_EQ(options, "--csv --data --help --json --table --where ");
}

}  // namespace
}  // namespace orvelt::e2e
