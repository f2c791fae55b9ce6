/*
 * Gives the program its table of subcommands, pairing a name and a help line with the function
 * that runs it. The functions defined here share one pattern: declare options on a CommandLine,
 * let it parse argv, check how many arguments came, then hand over to the dbbuild code and return
 * its exit code. Build adds a step of its own, the search index, whose failure does not change the
 * exit code. Serve parses nothing and replaces the process with a companion program, passing the
 * arguments on.
 */
#include "cli/commands.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "cli/bom_command.h"
#include "cli/command_line.h"
#include "cli/export_commands.h"
#include "cli/query_commands.h"
#include "dbbuild/build_command.h"
#include "query/number_index.h"
#include "query/query_database.h"
#include "startup/base_name.h"

namespace orvelt {

namespace {

int RunBuild(int argc, char** argv) {
  cli::CommandLine cli("build", "SOURCE-DIR --out BASE",
                       "Compiles a database source tree (CSV and JSON files) into BASE.DAT and\n"
                       "BASE.CMT, replacing an older pair only once both new files are whole,\n"
                       "and BASE.IDX beside them, the index of part numbers the searches read.\n"
                       "Exit code: 0 built, 1 a source problem (named with its file and line),\n"
                       "2 usage error, 3 the database could not be written (named with the\n"
                       "system's reason).\n");
  std::string base;
  std::vector<std::string> sources;
  cli.App()
      .add_option("--out", base, "the base name of the files to write (required)")
      ->type_name("BASE");
  cli.AddArguments(sources, "SOURCE-DIR");
  // Parse gives back an exit code when the command is to end at once; an empty result means carry
  // on.
  if (auto done = cli.Parse(argc, argv)) return *done;
  if (sources.size() != 1) return cli.Fail("give one SOURCE-DIR");
  // This has to stay ahead of the next step, because back() on an empty string is undefined. With
  // the trailing slash, data/ becomes data/ORVELT.
  if (base.empty()) return cli.Fail("--out BASE is required");
  // A directory gets the set under its usual name, as --data DIR reads it.
  base = base.back() == '/' ? base + "ORVELT" : BaseNameFromDataPath(base);
  // A failed build returns before the index is touched, so an existing index stays beside the pair
  // it was made with.
  const int built = dbbuild::RunBuildCommand(sources.front(), base);
  if (built != 0) return built;
  // The index is derived from the pair: without it the commands build it
  // again, so a failure here is told but leaves the pair as built.
  query::QueryDatabase db;
  std::shared_ptr<const query::NumberIndex> index;
  std::string problem;
  // The steps run in order and stop at the first failure, so index is dereferenced below only
  // after Build ran without an error.
  if (!db.Open(base) || !db.Run([&] { index = query::NumberIndex::Build(db); })) {
    problem = db.Error();
  } else if (query::WriteIndexBeside(*index, base, problem)) {
    return 0;
  }
  // An index left by an earlier build would describe the pair just replaced, so it goes. The
  // result is ignored because there may be none to remove.
  unlink((base + ".IDX").c_str());
  std::cerr << "orvelt build: warning: " << base << ".IDX not written: " << problem << "\n";
  return 0;
}

int RunCheck(int argc, char** argv) {
  cli::CommandLine cli(
      "check", "BASE",
      "Reads BASE.DAT and BASE.CMT as the program does and lists every problem\n"
      "found, or the counts of families, tables, devices and cross references.\n"
      "BASE may also be given as BASE.DAT or BASE.CMT. A damaged file is told in\n"
      "words, with the hunk and its offset in the file.\n"
      "Exit code: 0 no problems, 1 problems or unreadable files, 2 usage error.\n");
  std::vector<std::string> bases;
  cli.AddArguments(bases, "BASE");
  if (auto done = cli.Parse(argc, argv)) return *done;
  if (bases.size() != 1) return cli.Fail("give one BASE");
  return dbbuild::RunCheckCommand(bases.front());
}

// An empty sources string selects JSON output, so the option needs no separate flag to say whether
// it was given.
int RunDump(int argc, char** argv) {
  cli::CommandLine cli(
      "dump", "BASE [--sources DIR [--force]]",
      "Prints the database BASE.DAT and BASE.CMT as JSON, or with --sources DIR\n"
      "writes it back as a source tree that orvelt build compiles; its column\n"
      "keys are made from the headings (\"Vceo (V)\" gives vceo_v).\n"
      "Exit code: 0 done, 1 unreadable files or a DIR that is not empty or cannot\n"
      "be written, 2 usage error.\n");
  std::string sources;
  bool force = false;
  std::vector<std::string> bases;
  cli.App()
      .add_option("--sources", sources, "write the source tree into DIR, a new or empty directory")
      ->type_name("DIR");
  cli.App().add_flag("--force", force, "write into a DIR that is not empty");
  cli.AddArguments(bases, "BASE");
  if (auto done = cli.Parse(argc, argv)) return *done;
  if (bases.size() != 1) return cli.Fail("give one BASE");
  // Force only qualifies writing a source tree; with JSON output it would have nothing to act on.
  if (force && sources.empty()) return cli.Fail("--force goes with --sources DIR");
  return dbbuild::RunDumpCommand(bases.front(), sources, force);
}

// The web server lives in a program of its own beside this one, so that the
// HTTP library and what it loads (TLS, compression, a shared C++ runtime) cost
// nothing at the start of every other command and of the menu program.
int RunServe(int argc, char** argv) {
  // readlink adds no terminating null, so the path is built below from the returned length.
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string companion = "orvelt-serve";
  if (length > 0) {
    // Everything up to the last slash is kept: /usr/bin/orvelt gives /usr/bin/orvelt-serve.
    const std::string path(self, static_cast<std::size_t>(length));
    companion = path.substr(0, path.rfind('/') + 1) + companion;
  }
  // The companion's path takes the place of argv[0], and the user's arguments follow unchanged.
  // The closing null is how execv finds the end of the list.
  std::vector<char*> args;
  args.push_back(companion.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  args.push_back(nullptr);
  // On success execv does not return, so the lines after it are the failure path.
  execv(companion.c_str(), args.data());
  std::cerr << "orvelt serve: cannot run " << companion << ": " << std::strerror(errno) << "\n";
  return 2;
}

}  // namespace

// Declare each command's entry here and add its line to the table.

const std::vector<Subcommand>& Subcommands() {
  // Built on the first call and kept until the program ends, so callers may hold on to the
  // reference and the entries in it.
  static const std::vector<Subcommand> kCommands = {
      {"build", "compile a database source tree: build SOURCE-DIR --out BASE", RunBuild},
      {"check", "check a database: check BASE", RunCheck},
      {"lookup",
       "look up part numbers and print their device pages: lookup [NUMBER...] [--json|--csv]",
       cli::RunLookupCommand},
      {"bom",
       "a bill of materials answered line by line: bom [FILE] [--column NAME|N] [--format "
       "csv|json|text|xlsx]",
       cli::RunBomCommand},
      {"search", "devices whose part number contains a text: search TEXT [--table N]",
       cli::RunSearchCommand},
      {"xref", "competitor numbers containing a text, with replacements: xref TEXT",
       cli::RunXrefCommand},
      {"families", "list the product families and their tables", cli::RunFamiliesCommand},
      {"tables", "list the device tables", cli::RunTablesCommand},
      {"select", "the selection guide's criteria: select --table N --where 'COLUMN OP VALUE'",
       cli::RunSelectCommand},
      {"export", "the whole database in open formats: export --format json|csv|sqlite OUT",
       cli::RunExportCommand},
      {"dump", "print a database as JSON, or its source tree: dump BASE [--sources DIR]", RunDump},
      {"serve", "web pages and a JSON API over HTTP: serve [--listen HOST:PORT] [--threads N]",
       RunServe},
  };
  return kCommands;
}

}  // namespace orvelt
