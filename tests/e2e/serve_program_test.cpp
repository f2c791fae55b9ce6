// The server program as a user starts it: directly as orvelt-serve or
// through `orvelt serve`, asking for help or giving a bad option.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_run.h"

namespace orvelt::e2e {
namespace {

std::string ServeProgram() {
  const std::string exe = ORVELT_EXE;
  return exe.substr(0, exe.rfind('/') + 1) + "orvelt-serve";
}

struct StartCase {
  const char* name;
  bool direct;  // orvelt-serve itself, else orvelt with these words first
  std::vector<std::string> args;
  int exitCode;
  const char* stdoutStarts;  // "" when nothing is written there
  const char* stderrHas;
};

class ServeStart : public ::testing::TestWithParam<StartCase> {};

// A program that started serving instead would be cut off by timeout (124).
TEST_P(ServeStart, AnswersWithoutServing) {
  const StartCase& c = GetParam();
  std::vector<std::string> args = {"60", c.direct ? ServeProgram() : std::string(ORVELT_EXE)};
  args.insert(args.end(), c.args.begin(), c.args.end());
  if (c.args.front() != "help") args.insert(args.end(), {"--listen", "127.0.0.1:0"});
  const CommandRun run = RunCommand("timeout", args);
  EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
  EXPECT_EQ(run.out.rfind(c.stdoutStarts, 0), 0u) << run.out;
  if (*c.stdoutStarts == '\0') {
    EXPECT_EQ(run.out, "");
  }
  EXPECT_NE(run.err.find(c.stderrHas), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("serving http"), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Programs, ServeStart,
    ::testing::Values(
        StartCase{"DirectHelp", true, {"--help"}, 0, "usage: orvelt serve [--data PATH]", ""},
        StartCase{"DirectShortHelp", true, {"-h"}, 0, "usage: orvelt serve [--data PATH]", ""},
        StartCase{
            "CommandHelp", false, {"serve", "--help"}, 0, "usage: orvelt serve [--data PATH]", ""},
        StartCase{
            "HelpCommand", false, {"help", "serve"}, 0, "usage: orvelt serve [--data PATH]", ""},
        StartCase{"DirectBadOption", true, {"--no-such-option"}, 2, "", "--no-such-option"},
        StartCase{
            "CommandBadOption", false, {"serve", "--no-such-option"}, 2, "", "--no-such-option"},
        StartCase{"DirectWord", true, {"serve"}, 2, "", "serve"}),
    [](const ::testing::TestParamInfo<StartCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace orvelt::e2e
