// orvelt select: the selection guide's criteria from the command line.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/command_line.h"
#include "cli/query_commands.h"
#include "cli/query_database.h"
#include "cli/query_output.h"
#include "cli/query_records.h"

namespace orvelt::cli {

namespace {

constexpr int kGuideAllRows = 16;  // tables this small are listed whole
constexpr char kSelectHelp[] =
    "Narrows table N by the selection guide's criteria, one --where each, applied\n"
    "in the order given, and lists the devices in the guide's order.\n"
    "COLUMN is a column heading (case does not matter); OP is one the table's\n"
    "criteria list offers for it: <= (at most), >= (at least), = (equal, or a value\n"
    "picked from the column's list), != (other than); VALUE is typed as in the guide\n"
    "(an empty VALUE takes the guide's default). A table of 16 devices or fewer\n"
    "takes no criteria: the guide lists it whole.\n"
    "Exit code: 0 devices listed, 1 none passed, 2 usage or data error.\n";

// The operator classes as typed, and the criteria operators of each.
const char* OperatorSymbol(int op) {
  switch (op) {
    case 0: case 2: return "<=";
    case 4: case 6: return ">=";
    case 1: case 7: return "=";
    default: return "!=";
  }
}

const char* DefaultText(int op) {
  switch (op) {
    case 0: case 2: return "9999";
    case 4: case 6: return "0";
    case 1: return "N";
    default: return "A";
  }
}

struct Where {
  std::string column, op, value;
};

bool SplitWhere(const std::string& text, Where& w) {
  for (const char* op : {"<=", ">=", "!=", "="}) {
    const std::size_t at = text.find(op);
    if (at == std::string::npos) continue;
    w.column = Trim(text.substr(0, at));
    w.op = op;
    w.value = Trim(text.substr(at + std::string(op).size()));
    return !w.column.empty();
  }
  return false;
}

std::string ColumnHeading(QueryDatabase& db, int column) { return ColumnName(db, column); }

bool SameText(const std::string& a, const std::string& b) { return Upper(Trim(a)) == Upper(Trim(b)); }

bool HeadingMatches(QueryDatabase& db, int column, const std::string& name) {
  if (SameText(ColumnHeading(db, column), name)) return true;
  for (int line = 1; line <= 3; ++line) {
    if (SameText(Displayed(db.Table().HeadingText(line, column)), name)) return true;
  }
  return false;
}

}  // namespace

int RunSelectCommand(int argc, char** argv) {
  CommandLine cli("select", "--table N [--where 'COLUMN OP VALUE']... [OPTIONS]", kSelectHelp);
  std::string dataPath;
  OutputFormat format = OutputFormat::kText;
  int table = 0;
  std::vector<std::string> wheres;
  cli.AddTableOption(table, "the table to narrow (required)");
  cli.App()
      .add_option("--where", wheres, "one criterion: COLUMN OP VALUE")
      ->type_name("EXPR")
      ->allow_extra_args(false)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  cli.AddFormatOptions(format);
  cli.AddDataOption(dataPath);
  if (auto done = cli.Parse(argc, argv)) return *done;
  if (table == 0) return cli.Fail("--table N is required");

  QueryDatabase db;
  if (!db.Open(ResolveBaseName(dataPath))) {
    std::cerr << "orvelt select: " << db.Error() << "\n";
    return kQueryError;
  }
  int tableCount = 0;
  int rowCount = 0;
  std::string problem;
  std::vector<int> rows;
  const bool ok = db.Run([&] {
    tableCount = db.Table().TableCountInDatabase();
    if (table > tableCount) {
      problem = "no table " + std::to_string(table) + " in the database (it has 1 to " + std::to_string(tableCount) + ")";
      return;
    }
    CurrentTable& t = db.Table();
    t.SelectTable(table);
    rowCount = t.RowCount();
    if (!wheres.empty() && rowCount <= kGuideAllRows) {
      problem = "table " + std::to_string(table) + " has " + std::to_string(rowCount) +
                " devices; the guide lists such a table whole and takes no criteria";
      return;
    }
    db.Results().SetTableRowTotal(rowCount);
    int pass = 0;
    for (const std::string& text : wheres) {
      Where w;
      if (!SplitWhere(text, w)) {
        problem = "--where '" + text + "': write COLUMN OP VALUE with OP one of <= >= = !=";
        return;
      }
      int position = 0;
      std::string offered;
      for (int i = 1; i <= t.CriteriaCount(); ++i) {
        const int column = t.CriteriaColumn(i);
        if (!HeadingMatches(db, column, w.column)) continue;
        offered += std::string(offered.empty() ? "" : ", ") + OperatorSymbol(t.CriteriaOperator(i));
        if (w.op == OperatorSymbol(t.CriteriaOperator(i))) {
          position = i;
          break;
        }
      }
      if (position == 0) {
        if (!offered.empty()) {
          problem = "--where '" + text + "': column '" + w.column + "' takes " + offered + " here";
        } else {
          problem = "--where '" + text + "': table " + std::to_string(table) + " has no criterion on '" + w.column +
                    "'; its criteria:";
          for (int i = 1; i <= t.CriteriaCount(); ++i) {
            problem += std::string(i > 1 ? "," : "") + " '" + ColumnHeading(db, t.CriteriaColumn(i)) + "' " +
                       OperatorSymbol(t.CriteriaOperator(i));
          }
        }
        return;
      }
      const int column = t.CriteriaColumn(position);
      const int op = t.CriteriaOperator(position);
      // Typed letters arrive upper-cased, as in the guide's entry field.
      CountedString value = ToCp437(Upper(w.value.empty() ? DefaultText(op) : w.value));
      int picked = 0;
      if (op == 7) {
        const int count = t.ColumnCodeCount(column);
        std::string values;
        for (int k = 1; k <= count && picked == 0; ++k) {
          const CountedString item = db.Cells().CodeText(k, column);
          if (SameText(Displayed(item), w.value)) {
            picked = k;
            value = CountedString(1, static_cast<char>(0xFF));
            value.push_back(static_cast<char>(k & 0xFF));
            value += item;
          }
          values += std::string(k > 1 ? ", " : "") + Trim(Displayed(item));
        }
        if (picked == 0) {
          problem = "--where '" + text + "': '" + w.value + "' is none of the values of '" + w.column + "': " + values;
          return;
        }
      }
      db.GetCriteria().SelectRows(column + op * 32, ++pass, value, picked);
    }
    if (rowCount <= kGuideAllRows || pass == 0) {
      for (int r = 1; r <= rowCount; ++r) rows.push_back(r);
    } else {
      db.Results().ListToRows();
      for (int i = 1; i <= db.Results().RowsCount(); ++i) rows.push_back(db.Results().RowAt(i));
    }
  });
  if (!ok) {
    std::cerr << "orvelt select: " << db.Error() << "\n";
    return kQueryError;
  }
  if (!problem.empty()) {
    std::cerr << "orvelt select: " << problem << "\n";
    return kQueryError;
  }

  nlohmann::json all = nlohmann::json::array();
  std::vector<std::vector<std::string>> text;
  const bool listed = db.Run([&] {
    for (int row : rows) {
      const auto fields = RowFields(db, row);
      if (text.empty()) {
        std::vector<std::string> heading;
        for (const auto& f : fields) heading.push_back(f.first);
        text.push_back(heading);
      }
      std::vector<std::string> line;
      nlohmann::json j{{"table", table}, {"row", row}, {"partNumber", PartNumber(db, row)}};
      nlohmann::json fj = nlohmann::json::array();
      for (const auto& [label, value] : fields) {
        line.push_back(value);
        fj.push_back({{"label", label}, {"value", value}});
      }
      j["fields"] = fj;
      text.push_back(line);
      all.push_back(j);
    }
  });
  if (!listed) {
    std::cerr << "orvelt select: " << db.Error() << "\n";
    return kQueryError;
  }
  if (format == OutputFormat::kJson) std::cout << JsonText(all);
  else if (format == OutputFormat::kCsv) WriteCsv(std::cout, text);
  else WriteAligned(std::cout, text, UseColour(STDOUT_FILENO));
  return rows.empty() ? kQueryNotFound : kQueryFound;
}

}  // namespace orvelt::cli
