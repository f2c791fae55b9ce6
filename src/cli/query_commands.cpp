#include "cli/query_commands.h"

#include <unistd.h>

#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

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
  bool help = false;
  int table = 0;
  std::vector<std::string> where;
  std::vector<std::string> args;
  std::string error;
};

struct OptionSet {
  bool formats = true;  // --json, --csv
  bool table = false;   // --table N
  bool where = false;   // --where EXPR
};

QueryOptions ParseQueryOptions(int argc, char** argv, OptionSet allowed) {
  QueryOptions o;
  auto value = [&](int& i, const std::string& name) -> std::optional<std::string> {
    if (i + 1 >= argc) {
      o.error = name + " needs a value";
      return std::nullopt;
    }
    return std::string(argv[++i]);
  };
  for (int i = 1; i < argc && o.error.empty(); ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--data") {
      if (auto v = value(i, a)) o.dataPath = *v;
    } else if (a.rfind("--data=", 0) == 0) {
      o.dataPath = a.substr(7);
    } else if (a == "--json" && allowed.formats) {
      o.format = OutputFormat::kJson;
    } else if (a == "--csv" && allowed.formats) {
      o.format = OutputFormat::kCsv;
    } else if (a == "--table" && allowed.table) {
      if (auto v = value(i, a)) {
        try {
          std::size_t used = 0;
          o.table = std::stoi(*v, &used);
          if (used != v->size() || o.table < 1) throw std::invalid_argument(*v);
        } catch (const std::exception&) {
          o.error = "--table needs a table number, not '" + *v + "'";
        }
      }
    } else if (a == "--where" && allowed.where) {
      if (auto v = value(i, a)) o.where.push_back(*v);
    } else if (a == "--") {
      for (++i; i < argc; ++i) o.args.emplace_back(argv[i]);
    } else if (a.size() > 1 && a[0] == '-') {
      o.error = "unknown option " + a;
    } else {
      o.args.push_back(a);
    }
  }
  return o;
}

constexpr char kCommonOptions[] =
    "  --data PATH   the data file set: a directory holding ORVELT.DAT and ORVELT.CMT,\n"
    "                or a base name (PATH.DAT); default: beside the program, else\n"
    "                ../share/orvelt beside its bin/ directory\n"
    "  --help        this text\n";
constexpr char kFormatOptions[] =
    "  --json        JSON instead of aligned text\n"
    "  --csv         CSV (RFC 4180) instead of aligned text\n";

int Usage(const std::string& command, const std::string& error, const std::string& usage) {
  std::cerr << "orvelt " << command << ": " << error << "\n" << usage;
  return kQueryError;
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

constexpr char kLookupUsage[] =
    "usage: orvelt lookup [OPTIONS] [NUMBER...]\n"
    "Looks up each part number, the maker's own or a competitor's, in the order the\n"
    "part-number search uses, and prints its device information page. Without\n"
    "numbers, reads one number a line from standard input.\n"
    "Exit code: 0 all found, 1 any not found, 2 usage or data error.\n"
    "  --table N     start the search in table N (default 1)\n";

}  // namespace

int RunLookupCommand(int argc, char** argv) {
  const std::string usage = std::string(kLookupUsage) + kFormatOptions + kCommonOptions;
  QueryOptions o = ParseQueryOptions(argc, argv, {.formats = true, .table = true});
  if (!o.error.empty()) return Usage("lookup", o.error, usage);
  if (o.help) {
    std::cout << usage;
    return 0;
  }
  if (o.format == OutputFormat::kCsv) return Usage("lookup", "a device page has no CSV form; use --json", usage);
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
constexpr char kSearchUsage[] =
    "usage: orvelt search [OPTIONS] TEXT\n"
    "Lists every device whose part number contains TEXT (letters as upper case),\n"
    "in table order, in every table or in one.\n"
    "Exit code: 0 something found, 1 nothing found, 2 usage or data error.\n"
    "  --table N     search table N only\n";
}  // namespace

int RunSearchCommand(int argc, char** argv) {
  const std::string usage = std::string(kSearchUsage) + kFormatOptions + kCommonOptions;
  QueryOptions o = ParseQueryOptions(argc, argv, {.formats = true, .table = true});
  if (!o.error.empty()) return Usage("search", o.error, usage);
  if (o.help) {
    std::cout << usage;
    return 0;
  }
  if (o.args.size() != 1) return Usage("search", "give one TEXT to search for", usage);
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
constexpr char kXrefUsage[] =
    "usage: orvelt xref [OPTIONS] TEXT\n"
    "Lists every competitor's number containing TEXT (letters as upper case) with\n"
    "the maker's replacement and the compatibility of the pair, table by table.\n"
    "A table where more than 1000 numbers match lists none, as in the viewer.\n"
    "Exit code: 0 something found, 1 nothing found, 2 usage or data error.\n"
    "  --table N     search table N only\n";
constexpr int kMaxMatches = 1000;
}  // namespace

int RunXrefCommand(int argc, char** argv) {
  const std::string usage = std::string(kXrefUsage) + kFormatOptions + kCommonOptions;
  QueryOptions o = ParseQueryOptions(argc, argv, {.formats = true, .table = true});
  if (!o.error.empty()) return Usage("xref", o.error, usage);
  if (o.help) {
    std::cout << usage;
    return 0;
  }
  if (o.args.size() != 1) return Usage("xref", "give one TEXT to search for", usage);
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
constexpr char kFamiliesUsage[] =
    "usage: orvelt families [OPTIONS]\n"
    "Lists the product families and the tables of each, as the family menu has them.\n";
constexpr char kTablesUsage[] =
    "usage: orvelt tables [OPTIONS]\n"
    "Lists the device tables: number, name, devices, competitor numbers, and how the\n"
    "viewer shows them (a category page, or device pages with or without cross\n"
    "references).\n";
}  // namespace

int RunFamiliesCommand(int argc, char** argv) {
  const std::string usage = std::string(kFamiliesUsage) + kFormatOptions + kCommonOptions;
  QueryOptions o = ParseQueryOptions(argc, argv, {});
  if (!o.error.empty()) return Usage("families", o.error, usage);
  if (o.help) {
    std::cout << usage;
    return 0;
  }
  if (!o.args.empty()) return Usage("families", "takes no arguments", usage);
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
  const std::string usage = std::string(kTablesUsage) + kFormatOptions + kCommonOptions;
  QueryOptions o = ParseQueryOptions(argc, argv, {});
  if (!o.error.empty()) return Usage("tables", o.error, usage);
  if (o.help) {
    std::cout << usage;
    return 0;
  }
  if (!o.args.empty()) return Usage("tables", "takes no arguments", usage);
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
