// Shell completion: the bash and zsh scripts offer the program's commands,
// each command's options and the words an option takes, run in the shells
// themselves. zsh's compadd and _files are stand-ins that match the word
// under the cursor as compadd does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fault_support.h"

namespace orvelt::e2e {
namespace {

namespace fs = std::filesystem;
using fault::MakeTempDir;
using fault::Shell;

const std::string kSource = ORVELT_SOURCE_DIR;
const std::string kExe = ORVELT_EXE;

// One case: name becomes the test's suffix, and words is pasted unquoted into a bash array, so ''
// in it stands for an empty word.
struct Completion {
  const char* name;
  std::string words;  // the command line so far; its last word is completed
  std::string offered;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw contents.
void PrintTo(const Completion& c, std::ostream* os) { *os << c.name; }

// Runs a shell script written to a file, which spares a second level of
// quoting, in a directory holding one file and one directory.
std::string RunScript(const std::string& shell, const std::string& script) {
  const std::string dir = MakeTempDir("completion");
  fs::create_directory(dir + "/sources");
  std::ofstream(dir + "/bom.csv") << "Part\n";
  std::ofstream(dir + "/script") << script;
  const std::string result = Shell("cd '" + dir + "' && " + shell + " script 2>&1");
  fs::remove_all(dir);
  return result;
}

std::string Bash(const std::string& words) {
  return RunScript("bash", "source '" + kSource + "/completion/orvelt.bash'\nCOMP_WORDS=('" + kExe +
                               "' " + words +
                               ")\nCOMP_CWORD=$((${#COMP_WORDS[@]} - 1))\n_orvelt\n"
                               "echo \"${COMPREPLY[*]}\"\n");
}

std::string Zsh(const std::string& words) {
  return RunScript("zsh -f",
                   "compadd() {\n"
                   "  [[ $1 == -- ]] && shift\n"
                   "  local w; for w in \"$@\"; do [[ $w == ${PREFIX}* ]] && offered+=($w); done\n"
                   "}\n"
                   "_files() {\n"
                   "  if [[ $1 == -/ ]]; then offered+=(${PREFIX}*(N/)); else "
                   "offered+=(${PREFIX}*(N)); fi\n"
                   "}\n"
                   "source '" +
                       kSource + "/completion/_orvelt'\nwords=('" + kExe + "' " + words +
                       ")\nCURRENT=${#words}\nPREFIX=${words[CURRENT]}\n"
                       "offered=()\n_orvelt\necho \"${offered[*]}\"\n");
}

const std::vector<Completion> kCases = {
    {"Command", "lo", "lookup"},
    {"CommandsOfAPrefix", "se", "search select serve"},
    {"HelpTakesACommand", "help ex", "export"},
    {"CommandOption", "lookup --j", "--json"},
    {"OptionOfTheProgram", "--head", "--headless"},
    {"OptionAddedLately", "dump BASE --f", "--force"},
    {"OptionsOfACommand", "select --", "--csv --data --help --json --table --where"},
    {"ExportFormats", "export --format ''", "json csv sqlite"},
    {"BomFormats", "bom --format ''", "csv json text xlsx"},
    {"ServeAccessLog", "serve --access-log ''", "combined json off"},
    {"NoWordsForANumber", "search --table ''", ""},
    {"NoFilesForAnAddress", "serve --listen s", ""},
    {"FileOfAnOption", "bom --out b", "bom.csv"},
    {"DirectoryOfAnOption", "dump BASE --sources ''", "sources"},
    {"FileArgument", "bom b", "bom.csv"},
    {"DirectoryArgument", "build ''", "sources"},
    {"NoFilesForANumber", "lookup b", ""},
    {"NoCommandAfterTheProgramsOptions", "--mono lo", ""},
};

std::string CaseName(const ::testing::TestParamInfo<Completion>& p) {
  return std::string(p.param.name);
}

class BashCompletion : public ::testing::TestWithParam<Completion> {};

TEST_P(BashCompletion, OffersWhatTheProgramTakes) {
  EXPECT_EQ(Bash(GetParam().words), GetParam().offered + "\n") << GetParam().words;
}

INSTANTIATE_TEST_SUITE_P(Words, BashCompletion, ::testing::ValuesIn(kCases), CaseName);

class ZshCompletion : public ::testing::TestWithParam<Completion> {};

TEST_P(ZshCompletion, OffersWhatTheProgramTakes) {
  EXPECT_EQ(Zsh(GetParam().words), GetParam().offered + "\n") << GetParam().words;
}

INSTANTIATE_TEST_SUITE_P(Words, ZshCompletion, ::testing::ValuesIn(kCases), CaseName);

TEST(ZshCompletionFile, IsValidZsh) {
  EXPECT_EQ(Shell("zsh -n '" + kSource + "/completion/_orvelt' 2>&1; echo $?"), "0\n");
}

}  // namespace
}  // namespace orvelt::e2e
