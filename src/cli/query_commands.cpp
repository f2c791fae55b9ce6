#include "cli/query_commands.h"

#include <unistd.h>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/command_line.h"
#include "cli/query_database.h"
#include "cli/query_output.h"
#include "cli/query_records.h"
#include "screens/part_number_search.h"

namespace orvelt::cli {

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Options every query takes; the command says which of the others it knows.
struct QueryOptions {
  std::string dataPath;
  OutputFormat format = OutputFormat::kText;
  int table = 0;
  std::vector<std::string> args;
};

// tableHelp: what --table means to the command; empty when it has none.
void DeclareQueryOptions(CommandLine& cli, QueryOptions& o, bool formats, const char* tableHelp,
                         const char* arguments) {
  if (*tableHelp != '\0') cli.AddTableOption(o.table, tableHelp);
  if (formats) cli.AddFormatOptions(o.format);
  cli.AddDataOption(o.dataPath);
  cli.AddArguments(o.args, arguments);
}

// Opens the data file set; on failure the message names the file.
bool OpenDatabase(QueryDatabase& db, const QueryOptions& o, const std::string& command) {
  if (db.Open(ResolveBaseName(o.dataPath))) return true;
  std::cerr << "orvelt " << command << ": " << db.Error() << "\n";
  return false;
}

int DataError(QueryDatabase& db, const std::string& command) {
  std::cerr << "orvelt " << command << ": " << db.Error() << "\n";
  return kQueryError;
}

void WriteRows(const Rows& rows, OutputFormat format) {
  if (format == OutputFormat::kCsv) WriteCsv(std::cout, rows);
  else WriteAligned(std::cout, rows, UseColour(STDOUT_FILENO));
}

bool CheckTable(QueryDatabase& db, int table, const std::string& command) {
  int count = 0;
  if (!db.Run([&] { count = db.Table().TableCountInDatabase(); })) return false;
  if (table < 1 || table > count) {
    std::cerr << "orvelt " << command << ": " << "no table " << table << " in the database (it has 1 to "
              << count << ")\n";
    return false;
  }
  return true;
}

// --- lookup ---

constexpr char kLookupHelp[] =
    "Looks up each part number, the maker's own or a competitor's, in the order the\n"
    "part-number search uses, and prints its device information page. Without\n"
    "numbers, reads one number a line from standard input.\n"
    "Exit code: 0 all found, 1 any not found, 2 usage or data error.\n";

}  // namespace

int RunLookupCommand(int argc, char** argv) {
  CommandLine cli("lookup", "[OPTIONS] [NUMBER...]", kLookupHelp);
  QueryOptions o;
  DeclareQueryOptions(cli, o, true, "start the search in table N (default 1)", "NUMBER");
  if (auto done = cli.Parse(argc, argv)) return *done;
  if (o.format == OutputFormat::kCsv) return cli.Fail("a device page has no CSV form; use --json");
  QueryDatabase db;
  if (!OpenDatabase(db, o, "lookup")) return kQueryError;
  const int startTable = o.table == 0 ? 1 : o.table;
  if (!CheckTable(db, startTable, "lookup")) return kQueryError;

  bool fromInput = o.args.empty();
  bool anyMissing = false;
  bool first = true;
  nlohmann::json all = nlohmann::json::array();
  auto one = [&](const std::string& typed) -> bool {
    const std::string number = Upper(Trim(typed));
    if (number.empty()) return true;
    const CountedString text = ToCp437(number);
    DevicePageRecord page;
    int row = 0;
    const bool ok = db.Run([&] {
      db.Table().SelectTable(startTable);
      row = db.Lookup().FindPartNumber(text);
      if (row != 0) page = BuildDevicePage(db, row, db.Lookup().MatchedByCrossRef() ? text : CountedString());
    });
    if (!ok) return false;
    if (row == 0) anyMissing = true;
    if (o.format == OutputFormat::kJson) {
      nlohmann::json j = row != 0 ? ToJson(page) : nlohmann::json::object();
      j["query"] = number;
      j["found"] = row != 0;
      all.push_back(j);
      return true;
    }
    if (!first) std::cout << "\n";
    first = false;
    if (row == 0) {
      std::cout << number << kNotFoundSuffix << "\n";
    } else {
      for (const auto& line : PageText(page)) std::cout << line << "\n";
    }
    std::cout.flush();
    return true;
  };

  if (fromInput) {
    std::string line;
    for (bool firstLine = true; std::getline(std::cin, line); firstLine = false) {
      // Lists saved by spreadsheets start with a byte-order mark and may end
      // lines with CR or pad them with tabs.
      if (firstLine && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
      for (char& c : line) {
        if (c == '\t' || c == '\r') c = ' ';
      }
      if (!one(line)) return DataError(db, "lookup");
    }
  } else {
    for (const auto& number : o.args) {
      if (!one(number)) return DataError(db, "lookup");
    }
  }
  if (o.format == OutputFormat::kJson) std::cout << JsonText(all);
  return anyMissing ? kQueryNotFound : kQueryFound;
}

// --- search ---

namespace {
constexpr char kSearchHelp[] =
    "Lists every device whose part number contains TEXT (letters as upper case),\n"
    "in table order, in every table or in one.\n"
    "Exit code: 0 something found, 1 nothing found, 2 usage or data error.\n";
}  // namespace

int RunSearchCommand(int argc, char** argv) {
  CommandLine cli("search", "[OPTIONS] TEXT", kSearchHelp);
  QueryOptions o;
  DeclareQueryOptions(cli, o, true, "search table N only", "TEXT");
  if (auto done = cli.Parse(argc, argv)) return *done;
  if (o.args.size() != 1) return cli.Fail("give one TEXT to search for");
  QueryDatabase db;
  if (!OpenDatabase(db, o, "search")) return kQueryError;
  if (o.table != 0 && !CheckTable(db, o.table, "search")) return kQueryError;
  const CountedString text = ToCp437(Upper(o.args[0]));

  Rows rows{{"TABLE", "PART NUMBER", "TABLE NAME"}};
  nlohmann::json all = nlohmann::json::array();
  const bool ok = db.Run([&] {
    const int count = db.Table().TableCountInDatabase();
    for (int t = o.table != 0 ? o.table : 1; t <= (o.table != 0 ? o.table : count); ++t) {
      const std::string name = TableName(db, t);
      for (int row : FindInPartNumbers(db, text)) {
        const std::string number = PartNumber(db, row);
        rows.push_back({std::to_string(t), number, name});
        all.push_back({{"table", t}, {"tableName", name}, {"row", row}, {"partNumber", number}});
      }
    }
  });
  if (!ok) return DataError(db, "search");
  if (o.format == OutputFormat::kJson) std::cout << JsonText(all);
  else WriteRows(rows, o.format);
  return all.empty() ? kQueryNotFound : kQueryFound;
}

// --- xref ---

namespace {
constexpr char kXrefHelp[] =
    "Lists every competitor's number containing TEXT (letters as upper case) with\n"
    "the maker's replacement and the compatibility of the pair, table by table.\n"
    "A table where more than 1000 numbers match lists none, as in the viewer.\n"
    "Exit code: 0 something found, 1 nothing found, 2 usage or data error.\n";
constexpr int kMaxMatches = 1000;
}  // namespace

int RunXrefCommand(int argc, char** argv) {
  CommandLine cli("xref", "[OPTIONS] TEXT", kXrefHelp);
  QueryOptions o;
  DeclareQueryOptions(cli, o, true, "search table N only", "TEXT");
  if (auto done = cli.Parse(argc, argv)) return *done;
  if (o.args.size() != 1) return cli.Fail("give one TEXT to search for");
  QueryDatabase db;
  if (!OpenDatabase(db, o, "xref")) return kQueryError;
  if (o.table != 0 && !CheckTable(db, o.table, "xref")) return kQueryError;
  const CountedString text = ToCp437(Upper(o.args[0]));

  Rows rows{{"TABLE", "COMPETITOR", "REPLACEMENT", "COMPATIBILITY"}};
  nlohmann::json all = nlohmann::json::array();
  const bool ok = db.Run([&] {
    const int count = db.Table().TableCountInDatabase();
    for (int t = o.table != 0 ? o.table : 1; t <= (o.table != 0 ? o.table : count); ++t) {
      db.Table().SelectTable(t);
      if (!IsCrossRefTable(t) || db.Table().CrossRefCount() == 0) continue;
      const std::vector<int> entries = FindInCrossReferences(db, text);
      if (entries.size() > static_cast<std::size_t>(kMaxMatches)) {
        std::cerr << "orvelt xref: table " << t << ": " << Trim(Displayed(db.Table().GetText(3, 210))) << " "
                  << Trim(Displayed(db.Table().GetText(3, 211))) << "\n";
        continue;
      }
      const std::string name = TableName(db, t);
      LoadCompatibility(db);
      for (int entry : entries) {
        const std::string competitor = CompetitorNumber(db, entry);
        const int row = db.Table().LinkedRow(entry);
        const std::string replacement = row != 0 ? PartNumber(db, row) : std::string();
        const Compatibility c = EntryCompatibility(db, entry);
        std::string statements;
        for (const auto& line : c.lines) statements += (statements.empty() ? "" : " ") + line;
        rows.push_back({std::to_string(t), competitor, replacement, statements});
        all.push_back({{"table", t},
                       {"tableName", name},
                       {"competitor", competitor},
                       {"replacement", replacement},
                       {"row", row},
                       {"pin", c.pin},
                       {"electrical", c.electrical},
                       {"remark", c.remark},
                       {"compatibility", c.lines}});
      }
    }
  });
  if (!ok) return DataError(db, "xref");
  if (o.format == OutputFormat::kJson) std::cout << JsonText(all);
  else WriteRows(rows, o.format);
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

int RunFamiliesCommand(int argc, char** argv) {
  CommandLine cli("families", "[OPTIONS]", kFamiliesHelp);
  QueryOptions o;
  DeclareQueryOptions(cli, o, true, "", "ARGS");
  if (auto done = cli.Parse(argc, argv)) return *done;
  if (!o.args.empty()) return cli.Fail("takes no arguments");
  QueryDatabase db;
  if (!OpenDatabase(db, o, "families")) return kQueryError;
  Rows rows{{"FAMILY", "NAME", "TABLES"}};
  nlohmann::json all = nlohmann::json::array();
  const bool ok = db.Run([&] {
    const int count = db.Engine().Tables().FamilyCount();
    for (int f = 1; f <= count; ++f) {
      const std::string name = Trim(Displayed(db.Engine().Tables().FamilyName(f)));
      db.Table().LoadFamilyTables(f);
      std::vector<int> tables;
      for (int i = 1; i <= db.Table().FamilyTableCount(); ++i) tables.push_back(db.Table().FamilyTable(i));
      std::string list;
      for (int t : tables) list += (list.empty() ? "" : " ") + std::to_string(t);
      rows.push_back({std::to_string(f), name, list});
      nlohmann::json named = nlohmann::json::array();
      for (int t : tables) named.push_back({{"table", t}, {"name", TableName(db, t)}});
      all.push_back({{"family", f}, {"name", name}, {"tables", named}});
    }
  });
  if (!ok) return DataError(db, "families");
  if (o.format == OutputFormat::kJson) std::cout << JsonText(all);
  else WriteRows(rows, o.format);
  return 0;
}

int RunTablesCommand(int argc, char** argv) {
  CommandLine cli("tables", "[OPTIONS]", kTablesHelp);
  QueryOptions o;
  DeclareQueryOptions(cli, o, true, "", "ARGS");
  if (auto done = cli.Parse(argc, argv)) return *done;
  if (!o.args.empty()) return cli.Fail("takes no arguments");
  QueryDatabase db;
  if (!OpenDatabase(db, o, "tables")) return kQueryError;
  Rows rows{{"TABLE", "DEVICES", "XREFS", "SHOWN AS", "NAME"}};
  nlohmann::json all = nlohmann::json::array();
  const bool ok = db.Run([&] {
    const int count = db.Table().TableCountInDatabase();
    for (int t = 1; t <= count; ++t) {
      const std::string name = TableName(db, t);
      const int devices = db.Table().RowCount();
      const int xrefs = IsCrossRefTable(t) ? db.Table().CrossRefCount() : 0;
      const std::string kind = IsCategoryTable(t) ? "category" : IsCrossRefTable(t) ? "devices+xref" : "devices";
      rows.push_back({std::to_string(t), std::to_string(devices), std::to_string(xrefs), kind, name});
      all.push_back({{"table", t},
                     {"name", name},
                     {"devices", devices},
                     {"crossReferences", xrefs},
                     {"category", IsCategoryTable(t)},
                     {"crossReferenceTable", IsCrossRefTable(t)}});
    }
  });
  if (!ok) return DataError(db, "tables");
  if (o.format == OutputFormat::kJson) std::cout << JsonText(all);
  else WriteRows(rows, o.format);
  return 0;
}

}  // namespace orvelt::cli
