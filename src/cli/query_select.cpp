// orvelt select: the selection guide's criteria from the command line.
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/query_commands.h"
#include "query/query_database.h"
#include "query/query_output.h"
#include "query/query_selection.h"

namespace orvelt::cli {

namespace {

constexpr char kSelectHelp[] =
    "Narrows table N by criteria, one --where each, applied in the order given,\n"
    "and lists the devices in the guide's order (by the first criterion's column,\n"
    "then the second's, ...). COLUMN is a column heading (case does not matter).\n"
    "Every column of numbers takes <= (at most) and >= (at least), compared as\n"
    "numbers; VALUE is a number with an optional unit or SI prefix, a decimal point\n"
    "or comma: 'Ic (mA) >= 0.1 A', 'Zzt (ohm) <= 1k', 'Vz (V) >= 4,7'. Other columns\n"
    "take what the table's criteria list offers: = (a value picked from the\n"
    "column's list, or several joined by commas, any of which passes: 'Package =\n"
    "TO-92, SOT-23') or != (other than, a word as typed in the guide). Every\n"
    "criterion given must pass. A table of 16\n"
    "devices or fewer takes no criteria: the guide lists it whole.\n"
    "Exit code: 0 devices listed, 1 none passed, 2 usage or data error.\n";

}  // namespace

// Works in two passes over the database: the first turns the criteria into row numbers, the second
// renders those rows into memory. Standard output is written only after both have succeeded, so a
// read that fails halfway gives a message and exit code 2 and no partial list.
int RunSelectCommand(int argc, char** argv) {
  CommandLine cli("select", "--table N [--where 'COLUMN OP VALUE']... [OPTIONS]", kSelectHelp);
  std::string dataPath;
  query::OutputFormat format = query::OutputFormat::kText;
  int table = 0;
  std::vector<std::string> wheres;
  cli.AddTableOption(table, "the table to narrow (required)");
  // Each --where takes exactly one value, so a criterion has to be quoted as a single word and the
  // argument after it is not swallowed. TakeAll keeps every repeat in command-line order, which
  // matters because that order also sets the sort.
  cli.App()
      .add_option("--where", wheres, "one criterion: COLUMN OP VALUE")
      ->type_name("EXPR")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  cli.AddFormatOptions(format);
  cli.AddDataOption(dataPath);
  if (auto done = cli.Parse(argc, argv)) return *done;
  // Zero is the initial value, so it stands for an option that was not given.
  if (table == 0) return cli.Fail("--table N is required");

  query::QueryDatabase db;
  if (!db.Open(query::ResolveBaseName(dataPath))) {
    std::cerr << "orvelt select: " << db.Error() << "\n";
    return kQueryError;
  }
  query::Selection selection;
  if (!db.Run([&] { selection = SelectDevices(db, table, wheres); })) {
    std::cerr << "orvelt select: " << db.Error() << "\n";
    return kQueryError;
  }
  // Run can succeed and the selection still be refused. The reason is then in problem, not in
  // db.Error(), and the result is 2 rather than the 1 of valid criteria that no device passes.
  if (!selection.problem.empty()) {
    std::cerr << "orvelt select: " << selection.problem << "\n";
    return kQueryError;
  }
  const std::vector<int>& rows = selection.rows;

  // Written straight from the table layer: a long selection is thousands
  // of devices of some thirty fields each.
  std::string json;
  query::CellRows text;
  // Fills either text or json, never both; the format test after it must pick the same one.
  const bool listed = db.Run([&] {
    if (format != query::OutputFormat::kJson) {
      text = SelectedCells(db, table, rows);
      return;
    }
    query::JsonOut out(json);
    WriteSelectedRecords(out, db, table, rows);
    json += "\n";
  });
  if (!listed) {
    std::cerr << "orvelt select: " << db.Error() << "\n";
    return kQueryError;
  }
  if (format == query::OutputFormat::kJson)
    std::cout << json;
  else if (format == query::OutputFormat::kCsv)
    query::WriteCsv(std::cout, text);
  else
    query::WriteAligned(std::cout, text, query::UseColour(STDOUT_FILENO));
  // An empty selection still goes through the writer above; only the exit code tells it apart.
  return rows.empty() ? kQueryNotFound : kQueryFound;
}

}  // namespace orvelt::cli
