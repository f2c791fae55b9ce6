/*
 * Runs the query commands lookup, search, xref, families and tables. Each one parses its options,
 * opens the data files, checks a table number where it takes one, collects its answer inside
 * db.Run and prints it as text, CSV or JSON. Results go to standard output and messages to
 * standard error, so that output stays usable by another program. lookup prints number by number
 * as it goes, while the others gather the whole answer first. A false from db.Run means the read
 * failed, and the command ends with kQueryError.
 */
#include "cli/query_commands.h"

#include <unistd.h>

#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "query/json_writer.h"
#include "query/number_index.h"
#include "query/part_record.h"
#include "query/query_answers.h"
#include "query/query_database.h"
#include "query/query_output.h"
#include "query/query_records.h"
#include "screens/part_number_search.h"

namespace orvelt::cli {

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Options every query takes; the command says which of the others it knows.
struct QueryOptions {
  std::string dataPath;
  query::OutputFormat format = query::OutputFormat::kText;
  // 0 means that --table was not given: search and xref then go through every table, and lookup
  // starts at table 1.
  int table = 0;
  std::vector<std::string> args;
};

// tableHelp: what --table means to the command; empty when it has none.
void DeclareQueryOptions(CommandLine& cli, QueryOptions& o, bool formats, const char* tableHelp,
                         const char* arguments) {
  // The help text is dereferenced, so a command without --table passes "" and not a null pointer;
  // o.table then stays 0.
  if (*tableHelp != '\0') cli.AddTableOption(o.table, tableHelp);
  if (formats) cli.AddFormatOptions(o.format);
  cli.AddDataOption(o.dataPath);
  cli.AddArguments(o.args, arguments);
}

// Opens the data file set; on failure the message names the file.
bool OpenDatabase(query::QueryDatabase& db, const QueryOptions& o, const std::string& command) {
  // OpenNumberIndex resolves the same path in the same way, so the index belongs to the files
  // opened here.
  if (db.Open(query::ResolveBaseName(o.dataPath))) return true;
  std::cerr << "orvelt " << command << ": " << db.Error() << "\n";
  return false;
}

// Returns the exit code as well, so that a caller can print the message and leave in one
// statement.
int DataError(query::QueryDatabase& db, const std::string& command) {
  std::cerr << "orvelt " << command << ": " << db.Error() << "\n";
  return kQueryError;
}

// A search over every table reads the index of every number instead of
// decoding every table; false when the data could not be read.
bool OpenNumberIndex(query::QueryDatabase& db, const QueryOptions& o, const std::string& command,
                     query::IndexChecks checks = query::IndexChecks::kAll) {
  std::vector<std::string> notes;
  auto index = query::OpenNumberIndex(db, query::ResolveBaseName(o.dataPath), notes, checks);
  for (const std::string& note : notes) std::cerr << "orvelt " << command << ": " << note << "\n";
  // Without an index, only a caller that asked for kAsRead may go on, and only when the database
  // reports no error. The searches over every table stop here.
  if (!index) return checks == query::IndexChecks::kAsRead && db.Error().empty();
  // The database takes over the index, and lookup gets at it again through SharedNumberIndex.
  db.ShareNumberIndex(std::move(index));
  return true;
}

// The first row holds the headings. JSON does not come through here: callers print it from their
// records, so only CSV and aligned text are told apart. Colour is considered for the aligned form
// alone.
void WriteRows(const Rows& rows, query::OutputFormat format) {
  if (format == query::OutputFormat::kCsv)
    query::WriteCsv(std::cout, rows);
  else
    query::WriteAligned(std::cout, rows, query::UseColour(STDOUT_FILENO));
}

// NoSuchTable reads the table count from the database, so it too has to run inside db.Run.
bool CheckTable(query::QueryDatabase& db, int table, const std::string& command) {
  std::string problem;
  if (!db.Run([&] { problem = NoSuchTable(db, table); })) return false;
  if (!problem.empty()) std::cerr << "orvelt " << command << ": " << problem << "\n";
  return problem.empty();
}

// --- lookup ---

constexpr char kLookupHelp[] =
    "Looks up each part number, the maker's own or a competitor's, in the order the\n"
    "part-number search uses, and prints its device information page. Without\n"
    "numbers, reads one number a line from standard input. --json adds to each page\n"
    "the number's record (typed, query, match, orvelt_part, table, table_name,\n"
    "family, pin, electrical, compatibility, price_100, suggestions); --csv gives\n"
    "the record alone, one line per number. A number not found gets up to three\n"
    "closest numbers as suggestions.\n"
    "Exit code: 0 all found, 1 any not found, 2 usage or data error.\n";

}  // namespace

// Answers one number at a time, from the arguments or from standard input, so a long list shows
// its results as it is worked through. One database, one index and one PartRecords serve all the
// numbers.
int RunLookupCommand(int argc, char** argv) {
  CommandLine cli("lookup", "[OPTIONS] [NUMBER...]", kLookupHelp);
  QueryOptions o;
  DeclareQueryOptions(cli, o, true, "start the search in table N (default 1)", "NUMBER");
  if (auto done = cli.Parse(argc, argv)) return *done;
  for (const auto& number : o.args) {
    // A blank argument is a usage error and is caught before any file is opened, whereas a blank
    // line on standard input is just skipped.
    if (query::NormalisedNumber(number).empty())
      return cli.Fail("an empty part number: give the number to look up");
  }
  query::QueryDatabase db;
  if (!OpenDatabase(db, o, "lookup")) return kQueryError;
  const int startTable = o.table == 0 ? 1 : o.table;
  // Checked even without --table, so a database with no tables is refused at this point.
  if (!CheckTable(db, startTable, "lookup")) return kQueryError;
  // The lookups are answered from the index of numbers, read a page at a time.
  if (!OpenNumberIndex(db, o, "lookup", query::IndexChecks::kAsRead))
    return DataError(db, "lookup");
  // A page of it that failed its check is said once, at the end.
  struct SayDamage {
    // The object is declared after db and so destroyed before it, which keeps this reference good
    // on every way out.
    query::QueryDatabase& db;
    // Runs on each return from here on, also after a data error. The pointer is tested because
    // lookup may go on without an index.
    ~SayDamage() {
      if (const query::NumberIndex* index = db.SharedNumberIndex(); index && index->Damaged())
        std::cerr << "orvelt lookup: " << index->Problem() << "\n";
    }
  } sayDamage{db};

  query::PartRecords records(db, startTable);
  bool anyMissing = false;
  bool first = true;
  query::JsonArrayWriter json(std::cout);
  if (o.format == query::OutputFormat::kCsv) {
    // The order has to match the rows written below: typed, query, then the cells of RecordCells
    // under the names of RecordColumns. The heading is written before any number is read, so empty
    // input still gives a CSV file with its heading.
    std::vector<std::string> heading = {"typed", "query"};
    for (const auto& column : query::RecordColumns()) heading.push_back(column);
    query::WriteCsv(std::cout, {heading});
  }
  // False when the engine ended on damaged data; a failed write ends the
  // list early, and the exit path says whether that was a failure.
  auto one = [&](const std::string& typed) -> bool {
    // Nothing is printed for a blank number, and it does not count as missing.
    if (query::NormalisedNumber(typed).empty()) return true;
    query::PartRecord record;
    query::DevicePageRecord page;
    std::string element;
    bool found = false;
    // All reading is done inside Run and all printing after it. The JSON goes to the string
    // element first, so a failure halfway leaves no broken piece in the output.
    const bool ok = db.Run([&] {
      if (o.format == query::OutputFormat::kJson) {
        query::JsonOut out(element, 1);
        found = WriteLookupRecord(out, db, records, typed);
        return;
      }
      // The text form says only "not found" for a miss: no candidates to rank.
      record = records.Build(typed, o.format == query::OutputFormat::kCsv);
      found = record.Found();
      if (record.Found() && o.format == query::OutputFormat::kText) {
        page = BuildDevicePage(db, record.row,
                               record.match == query::MatchKind::kReplacement
                                   ? query::ToCp437(record.query)
                                   : CountedString());
      }
    });
    // Tested before found is used: a failed read must not be counted as a number that does not
    // exist.
    if (!ok) return false;
    if (!found) anyMissing = true;
    if (o.format == query::OutputFormat::kJson) {
      json.AddWritten(element);
    } else if (o.format == query::OutputFormat::kCsv) {
      std::vector<std::string> row = {record.typed, record.query};
      for (auto& cell : RecordCells(record)) row.push_back(std::move(cell));
      query::WriteCsv(std::cout, {row});
    } else {
      // Puts an empty line between answers, but none before the first or after the last.
      if (!first) std::cout << "\n";
      first = false;
      if (!found) {
        std::cout << record.query << kNotFoundSuffix << "\n";
      } else {
        for (const auto& line : PageText(page)) std::cout << line << "\n";
      }
    }
    // Each answer is sent out before the next number is read, so a program feeding numbers through
    // a pipe can wait for it. A write error also shows in std::cout in time for the loops to stop.
    std::cout.flush();
    return true;
  };

  // A data error ends the list where it stands, still a whole document.
  auto failed = [&] {
    // Closing the array first keeps the JSON well formed, and the flush puts the results out ahead
    // of the error message.
    if (o.format == query::OutputFormat::kJson) json.Finish();
    std::cout.flush();
    return DataError(db, "lookup");
  };
  if (o.args.empty()) {
    std::string line;
    // std::cout is tested before getline, so no further line is taken from the input once writing
    // has failed.
    for (bool firstLine = true; std::cout && std::getline(std::cin, line); firstLine = false) {
      // Lists saved by spreadsheets start with a byte-order mark.
      if (firstLine && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
      // Lines ending in CR LF leave the CR behind after getline, and it would otherwise become
      // part of the number.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!one(line)) return failed();
      if (query::OutputGone()) break;
    }
  } else {
    for (const auto& number : o.args) {
      if (!std::cout) break;
      if (!one(number)) return failed();
      if (query::OutputGone()) break;
    }
  }
  if (o.format == query::OutputFormat::kJson) json.Finish();
  // One missing number is enough for kQueryNotFound, however many others were found. Empty input
  // gives kQueryFound.
  return anyMissing ? kQueryNotFound : kQueryFound;
}

// --- search ---

namespace {
constexpr char kSearchHelp[] =
    "Lists every device whose part number contains TEXT (letters as upper case),\n"
    "in table order, in every table or in one.\n"
    "Exit code: 0 something found, 1 nothing found, 2 usage or data error.\n";
}  // namespace

// With --table the one table is searched without the index of numbers; without it, the index is
// opened first and the command fails when it cannot be.
int RunSearchCommand(int argc, char** argv) {
  CommandLine cli("search", "[OPTIONS] TEXT", kSearchHelp);
  QueryOptions o;
  DeclareQueryOptions(cli, o, true, "search table N only", "TEXT");
  if (auto done = cli.Parse(argc, argv)) return *done;
  if (o.args.size() != 1) return cli.Fail("give one TEXT to search for");
  query::QueryDatabase db;
  if (!OpenDatabase(db, o, "search")) return kQueryError;
  if (o.table != 0 && !CheckTable(db, o.table, "search")) return kQueryError;
  if (o.table == 0 && !OpenNumberIndex(db, o, "search", query::IndexChecks::kSearches))
    return DataError(db, "search");
  // Upper case comes first, on the text as typed, and then the conversion to code page 437, the
  // form in which SearchRecords takes it.
  const CountedString text = query::ToCp437(query::Upper(o.args[0]));

  nlohmann::json all;
  if (!db.Run([&] { all = SearchRecords(db, text, o.table); })) return DataError(db, "search");
  Rows rows{{"TABLE", "PART NUMBER", "TABLE NAME"}};
  for (const auto& j : all) {
    // get<int>() is spelled out because std::to_string is overloaded and could not choose a type
    // for a JSON value; the strings convert by themselves.
    rows.push_back({std::to_string(j["table"].get<int>()), j["partNumber"], j["tableName"]});
  }
  if (o.format == query::OutputFormat::kJson)
    std::cout << query::JsonText(all);
  else
    WriteRows(rows, o.format);
  // The records decide the exit code, not the rows, which hold at least the heading.
  return all.empty() ? kQueryNotFound : kQueryFound;
}

// --- xref ---

namespace {
constexpr char kXrefHelp[] =
    "Lists every competitor's number containing TEXT (letters as upper case) with\n"
    "the maker's replacement and the compatibility of the pair, table by table.\n"
    "A table where more than 1000 numbers match lists none, as in the viewer.\n"
    "Exit code: 0 something found, 1 nothing found, 2 usage or data error.\n";
}  // namespace

// Follows the same path as search but gathers notes as well, one for each table left out for too
// many matches.
int RunXrefCommand(int argc, char** argv) {
  CommandLine cli("xref", "[OPTIONS] TEXT", kXrefHelp);
  QueryOptions o;
  DeclareQueryOptions(cli, o, true, "search table N only", "TEXT");
  if (auto done = cli.Parse(argc, argv)) return *done;
  if (o.args.size() != 1) return cli.Fail("give one TEXT to search for");
  query::QueryDatabase db;
  if (!OpenDatabase(db, o, "xref")) return kQueryError;
  if (o.table != 0 && !CheckTable(db, o.table, "xref")) return kQueryError;
  if (o.table == 0 && !OpenNumberIndex(db, o, "xref", query::IndexChecks::kSearches))
    return DataError(db, "xref");
  const CountedString text = query::ToCp437(query::Upper(o.args[0]));

  nlohmann::json all;
  std::vector<std::string> notes;
  if (!db.Run([&] { all = XrefRecords(db, text, o.table, notes); })) return DataError(db, "xref");
  // Printed to standard error, so that JSON or CSV on standard output holds nothing but records.
  for (const auto& note : notes) std::cerr << "orvelt xref: " << note << "\n";
  Rows rows{{"TABLE", "COMPETITOR", "REPLACEMENT", "COMPATIBILITY"}};
  for (const auto& j : all) {
    // The statement lines are joined by spaces into one cell for text and CSV; JSON keeps them as
    // a list.
    std::string statements;
    for (const auto& line : j["compatibility"])
      statements += (statements.empty() ? "" : " ") + line.get<std::string>();
    rows.push_back(
        {std::to_string(j["table"].get<int>()), j["competitor"], j["replacement"], statements});
  }
  if (o.format == query::OutputFormat::kJson)
    std::cout << query::JsonText(all);
  else
    WriteRows(rows, o.format);
  return all.empty() ? kQueryNotFound : kQueryFound;
}

// --- families and tables ---

namespace {
constexpr char kFamiliesHelp[] =
    "Lists the product families and the tables of each, as the family menu has them.\n";
constexpr char kTablesHelp[] =
    "Lists the device tables: number, name, devices, competitor numbers, and how the\n"
    "viewer shows them (a category page, or device pages with or without cross\n"
    "references).\n";
}  // namespace

// Arguments are declared only so that they can be refused with a message of the command's own. An
// empty list is no failure: the exit code is 0 whenever the data could be read.
int RunFamiliesCommand(int argc, char** argv) {
  CommandLine cli("families", "[OPTIONS]", kFamiliesHelp);
  QueryOptions o;
  DeclareQueryOptions(cli, o, true, "", "ARGS");
  if (auto done = cli.Parse(argc, argv)) return *done;
  if (!o.args.empty()) return cli.Fail("takes no arguments");
  query::QueryDatabase db;
  if (!OpenDatabase(db, o, "families")) return kQueryError;
  nlohmann::json all;
  if (!db.Run([&] { all = FamilyRecords(db); })) return DataError(db, "families");
  Rows rows{{"FAMILY", "NAME", "TABLES"}};
  for (const auto& j : all) {
    // The table numbers of a family become one cell, for example "1 4 7"; their names appear only
    // in the JSON form.
    std::string list;
    for (const auto& t : j["tables"])
      list += (list.empty() ? "" : " ") + std::to_string(t["table"].get<int>());
    rows.push_back({std::to_string(j["family"].get<int>()), j["name"], list});
  }
  if (o.format == query::OutputFormat::kJson)
    std::cout << query::JsonText(all);
  else
    WriteRows(rows, o.format);
  return 0;
}

int RunTablesCommand(int argc, char** argv) {
  CommandLine cli("tables", "[OPTIONS]", kTablesHelp);
  QueryOptions o;
  DeclareQueryOptions(cli, o, true, "", "ARGS");
  if (auto done = cli.Parse(argc, argv)) return *done;
  if (!o.args.empty()) return cli.Fail("takes no arguments");
  query::QueryDatabase db;
  if (!OpenDatabase(db, o, "tables")) return kQueryError;
  nlohmann::json all;
  if (!db.Run([&] { all = TableRecords(db); })) return DataError(db, "tables");
  Rows rows{{"TABLE", "DEVICES", "XREFS", "SHOWN AS", "NAME"}};
  for (const auto& j : all) {
    // The category flag is tested first, so a table that has both flags is shown as "category".
    const std::string kind = j["category"]              ? "category"
                             : j["crossReferenceTable"] ? "devices+xref"
                                                        : "devices";
    rows.push_back({std::to_string(j["table"].get<int>()), std::to_string(j["devices"].get<int>()),
                    std::to_string(j["crossReferences"].get<int>()), kind, j["name"]});
  }
  if (o.format == query::OutputFormat::kJson)
    std::cout << query::JsonText(all);
  else
    WriteRows(rows, o.format);
  return 0;
}

}  // namespace orvelt::cli
