// Subcommands of the orvelt program (`orvelt NAME ARGS...`): one line each
// in the table of commands.cpp. A command gets argv from its own name on and
// declares its options with CommandLine (cli/command_line.h, which shows how).
#pragma once

#include <string_view>
#include <vector>

namespace orvelt {

struct Subcommand {
  std::string_view name;
  std::string_view summary;  // one line for --help
  int (*run)(int argc, char** argv);
};

const std::vector<Subcommand>& Subcommands();

}  // namespace orvelt
