#include "cli/commands.h"

#include "cli/export_commands.h"
#include "cli/query_commands.h"
#include "dbbuild/build_command.h"

#include <iostream>
#include <string_view>

namespace orvelt {

namespace {

// The compiler's tools answer --help here, on standard output, like every
// other command; what they do with other arguments is their own.
bool AsksForHelp(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--help" || a == "-h") return true;
  }
  return false;
}

// Usage on standard output for --help, else the tool itself.
int HelpOr(int argc, char** argv, const char* usage, int (*run)(int, char**)) {
  if (!AsksForHelp(argc, argv)) return run(argc, argv);
  std::cout << usage;
  return 0;
}

constexpr char kBuildUsage[] =
    "usage: orvelt build SOURCE-DIR --out BASE\n"
    "Compiles a database source tree (CSV and JSON files) into BASE.DAT and\n"
    "BASE.CMT. Exit code: 0 built, 1 a source problem (named with its file and\n"
    "line), 2 usage error.\n";
constexpr char kCheckUsage[] =
    "usage: orvelt check BASE\n"
    "Reads BASE.DAT and BASE.CMT as the program does and lists every problem\n"
    "found, or the counts of families, tables, devices and cross references.\n"
    "Exit code: 0 no problems, 1 problems or unreadable files, 2 usage error.\n";
constexpr char kDumpUsage[] =
    "usage: orvelt dump BASE [--sources DIR]\n"
    "Prints the database BASE.DAT and BASE.CMT as JSON, or with --sources DIR\n"
    "writes it back as a source tree that orvelt build compiles.\n"
    "Exit code: 0 done, 1 unreadable files, 2 usage error.\n";

int RunBuild(int argc, char** argv) { return HelpOr(argc, argv, kBuildUsage, dbbuild::RunBuildCommand); }
int RunCheck(int argc, char** argv) { return HelpOr(argc, argv, kCheckUsage, dbbuild::RunCheckCommand); }
int RunDump(int argc, char** argv) { return HelpOr(argc, argv, kDumpUsage, dbbuild::RunDumpCommand); }

}  // namespace

// Declare each command's entry here and add its line to the table.

const std::vector<Subcommand>& Subcommands() {
  static const std::vector<Subcommand> kCommands = {
      {"build", "compile a database source tree: build SOURCE-DIR --out BASE", RunBuild},
      {"check", "check a database: check BASE", RunCheck},
      {"lookup", "look up part numbers and print their device pages: lookup [NUMBER...] [--json]", cli::RunLookupCommand},
      {"search", "devices whose part number contains a text: search TEXT [--table N]", cli::RunSearchCommand},
      {"xref", "competitor numbers containing a text, with replacements: xref TEXT", cli::RunXrefCommand},
      {"families", "list the product families and their tables", cli::RunFamiliesCommand},
      {"tables", "list the device tables", cli::RunTablesCommand},
      {"select", "the selection guide's criteria: select --table N --where 'COLUMN OP VALUE'", cli::RunSelectCommand},
      {"export", "the whole database in open formats: export --format json|csv|sqlite OUT", cli::RunExportCommand},
      {"dump", "print a database as JSON, or its source tree: dump BASE [--sources DIR]", RunDump},
  };
  return kCommands;
}

}  // namespace orvelt
