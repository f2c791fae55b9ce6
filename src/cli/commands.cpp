#include "cli/commands.h"

namespace orvelt {

// Declare each command's entry here and add its line to the table.

const std::vector<Subcommand>& Subcommands() {
  static const std::vector<Subcommand> kCommands = {
  };
  return kCommands;
}

}  // namespace orvelt
