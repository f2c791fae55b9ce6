#include "cli/commands.h"

#include "dbbuild/build_command.h"

namespace orvelt {

// Declare each command's entry here and add its line to the table.

const std::vector<Subcommand>& Subcommands() {
  static const std::vector<Subcommand> kCommands = {
      {"build", "compile a database source tree: build SOURCE-DIR --out BASE", dbbuild::RunBuildCommand},
      {"check", "check a database: check BASE", dbbuild::RunCheckCommand},
      {"dump", "print a database as JSON, or its source tree: dump BASE [--sources DIR]", dbbuild::RunDumpCommand},
  };
  return kCommands;
}

}  // namespace orvelt
