#include "cli/commands.h"

#include "dbbuild/build_command.h"

namespace orvelt {

// Declare each command's entry here and add its line to the table.

const std::vector<Subcommand>& Subcommands() {
  static const std::vector<Subcommand> kCommands = {
      {"build", "compile a database source tree: build SOURCE-DIR --out BASE", dbbuild::RunBuildCommand},
  };
  return kCommands;
}

}  // namespace orvelt
