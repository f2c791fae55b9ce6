#include "cli/commands.h"

#include "cli/export_commands.h"
#include "cli/query_commands.h"
#include "dbbuild/build_command.h"

namespace orvelt {

// Declare each command's entry here and add its line to the table.

const std::vector<Subcommand>& Subcommands() {
  static const std::vector<Subcommand> kCommands = {
      {"build", "compile a database source tree: build SOURCE-DIR --out BASE", dbbuild::RunBuildCommand},
      {"check", "check a database: check BASE", dbbuild::RunCheckCommand},
      {"lookup", "look up part numbers and print their device pages: lookup [NUMBER...] [--json]", cli::RunLookupCommand},
      {"search", "devices whose part number contains a text: search TEXT [--table N]", cli::RunSearchCommand},
      {"xref", "competitor numbers containing a text, with replacements: xref TEXT", cli::RunXrefCommand},
      {"families", "list the product families and their tables", cli::RunFamiliesCommand},
      {"tables", "list the device tables", cli::RunTablesCommand},
      {"select", "the selection guide's criteria: select --table N --where 'COLUMN OP VALUE'", cli::RunSelectCommand},
      {"export", "the whole database in open formats: export --format json|csv|sqlite OUT", cli::RunExportCommand},
      {"dump", "print a database as JSON, or its source tree: dump BASE [--sources DIR]", dbbuild::RunDumpCommand},
  };
  return kCommands;
}

}  // namespace orvelt
