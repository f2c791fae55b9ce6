#include "query/query_selection.h"

#include <algorithm>

#include "query/query_answers.h"
#include "query/query_output.h"
#include "query/query_records.h"

namespace orvelt::query {

namespace {

constexpr int kPickOperator = 7;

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

// The guide's value field: 10 characters, for at-most and at-least only the
// characters of a number, for other-than only letters.
constexpr std::size_t kValueFieldLength = 10;

// Why the guide's field would not take the value, or empty when it would.
std::string RefusedValue(const CountedString& value, const std::string& typed, int op) {
  if (value.size() > kValueFieldLength) {
    return "longer than the guide's value field of " + std::to_string(kValueFieldLength) + " characters";
  }
  // ToCp437 stands '?' for what is no UTF-8 or lacks a code page character.
  if (std::count(value.begin(), value.end(), '?') != std::count(typed.begin(), typed.end(), '?')) {
    return "not text of the guide's character set";
  }
  for (unsigned char c : value) {
    if (op % 2 == 0 && c != '-' && c != '.' && (c < '0' || c > '9')) {
      return "not a number (digits, '-' and '.' only)";
    }
    if ((op == 3 || op == 5) && (c < 'A' || c > 'Z')) return "not a word of letters (A to Z only)";
    if (c < 32 || c == 127 || c == 255) return "a character the guide's field does not take";
  }
  return {};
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

bool SameText(const std::string& a, const std::string& b) { return Upper(Trim(a)) == Upper(Trim(b)); }

bool HeadingMatches(QueryDatabase& db, int column, const std::string& name) {
  if (SameText(ColumnName(db, column), name)) return true;
  for (int line = 1; line <= 3; ++line) {
    if (SameText(Displayed(db.Table().HeadingText(line, column)), name)) return true;
  }
  return false;
}

// A criterion as the guide applies it.
struct Criterion {
  int position = 0;  // in the table's criteria list
  int column = 0;
  int op = 0;
  CountedString value;
  int picked = 0;
};

// The criterion a 'COLUMN OP VALUE' text names, or the problem with it.
bool Resolve(QueryDatabase& db, int table, const std::string& text, Criterion& c, std::string& problem) {
  CurrentTable& t = db.Table();
  Where w;
  if (!SplitWhere(text, w)) {
    problem = "--where '" + text + "': write COLUMN OP VALUE with OP one of <= >= = !=";
    return false;
  }
  std::string offered;
  for (int i = 1; i <= t.CriteriaCount(); ++i) {
    const int column = t.CriteriaColumn(i);
    if (!HeadingMatches(db, column, w.column)) continue;
    offered += std::string(offered.empty() ? "" : ", ") + OperatorSymbol(t.CriteriaOperator(i));
    if (w.op == OperatorSymbol(t.CriteriaOperator(i))) {
      c.position = i;
      break;
    }
  }
  if (c.position == 0) {
    if (!offered.empty()) {
      problem = "--where '" + text + "': column '" + w.column + "' takes " + offered + " here";
    } else {
      problem = "--where '" + text + "': table " + std::to_string(table) + " has no criterion on '" + w.column +
                "'; its criteria:";
      for (int i = 1; i <= t.CriteriaCount(); ++i) {
        problem += std::string(i > 1 ? "," : "") + " '" + ColumnName(db, t.CriteriaColumn(i)) + "' " +
                   OperatorSymbol(t.CriteriaOperator(i));
      }
    }
    return false;
  }
  c.column = t.CriteriaColumn(c.position);
  c.op = t.CriteriaOperator(c.position);
  // Typed letters arrive upper-cased, as in the guide's entry field.
  c.value = ToCp437(Upper(w.value.empty() ? DefaultText(c.op) : w.value));
  if (const std::string why = RefusedValue(c.value, w.value, c.op); c.op != kPickOperator && !why.empty()) {
    problem = "--where '" + text + "': '" + w.value + "' is " + why;
    return false;
  }
  if (c.op == kPickOperator) {
    const int count = t.ColumnCodeCount(c.column);
    std::string values;
    for (int k = 1; k <= count && c.picked == 0; ++k) {
      const CountedString item = db.Cells().CodeText(k, c.column);
      if (SameText(Displayed(item), w.value)) {
        c.picked = k;
        c.value = CountedString(1, static_cast<char>(0xFF));
        c.value.push_back(static_cast<char>(k & 0xFF));
        c.value += item;
      }
      values += std::string(k > 1 ? ", " : "") + Trim(Displayed(item));
    }
    if (c.picked == 0) {
      problem = "--where '" + text + "': '" + w.value + "' is none of the values of '" + w.column + "': " + values;
      return false;
    }
  }
  return true;
}

// Selects the table and resolves every criterion; false with the problem.
bool Prepare(QueryDatabase& db, int table, const std::vector<std::string>& wheres, std::vector<Criterion>& criteria,
             std::string& problem, bool& noTable) {
  problem = NoSuchTable(db, table);
  if (!problem.empty()) {
    noTable = true;
    return false;
  }
  CurrentTable& t = db.Table();
  t.SelectTable(table);
  const int rowCount = t.RowCount();
  if (!wheres.empty() && rowCount <= kGuideAllRows) {
    problem = "table " + std::to_string(table) + " has " + std::to_string(rowCount) +
              " devices; the guide lists such a table whole and takes no criteria";
    return false;
  }
  for (const std::string& text : wheres) {
    Criterion c;
    if (!Resolve(db, table, text, c, problem)) return false;
    criteria.push_back(c);
  }
  return true;
}

// The rows passing every criterion, in the guide's order; a small table or
// no criteria lists the table whole.
std::vector<int> Apply(QueryDatabase& db, const std::vector<Criterion>& criteria) {
  CurrentTable& t = db.Table();
  const int rowCount = t.RowCount();
  std::vector<int> rows;
  if (rowCount <= kGuideAllRows || criteria.empty()) {
    for (int r = 1; r <= rowCount; ++r) rows.push_back(r);
    return rows;
  }
  db.Results().SetTableRowTotal(rowCount);
  int pass = 0;
  for (const Criterion& c : criteria) db.GetCriteria().SelectRows(c.column + c.op * 32, ++pass, c.value, c.picked);
  db.Results().ListToRows();
  for (int i = 1; i <= db.Results().RowsCount(); ++i) rows.push_back(db.Results().RowAt(i));
  return rows;
}

}  // namespace

Selection SelectDevices(QueryDatabase& db, int table, const std::vector<std::string>& wheres) {
  Selection s;
  std::vector<Criterion> criteria;
  if (Prepare(db, table, wheres, criteria, s.problem, s.noTable)) s.rows = Apply(db, criteria);
  return s;
}

void WriteSelectedRecords(JsonOut& out, QueryDatabase& db, int table, const std::vector<int>& rows) {
  db.Table().SelectTable(table);
  RowFieldReader fields(db);
  fields.Prefetch(rows);
  const std::vector<std::string>& labels = fields.Labels();
  out.BeginArray();
  for (int row : rows) {
    fields.StartRow(row);
    out.BeginObject().Key("fields").BeginArray();
    for (std::size_t i = 0; i < labels.size(); ++i) {
      out.BeginObject().Key("label").String(labels[i]).Key("value").String(fields.Value(i)).EndObject();
    }
    out.EndArray().Key("partNumber").String(PartNumber(db, row)).Key("row").Int(row);
    out.Key("table").Int(table).EndObject();
  }
  out.EndArray();
}

CellRows SelectedCells(QueryDatabase& db, int table, const std::vector<int>& rows) {
  CellRows text;
  if (rows.empty()) return text;
  db.Table().SelectTable(table);
  RowFieldReader fields(db);
  fields.Prefetch(rows);
  const std::vector<std::string>& labels = fields.Labels();
  // Some eight bytes a cell: most fields are short codes and numbers.
  const std::size_t cells = (rows.size() + 1) * labels.size();
  text.Reserve(rows.size() + 1, cells, cells * 8);
  for (const auto& label : labels) text.Add(label);
  text.EndRow();
  for (int row : rows) {
    fields.StartRow(row);
    for (std::size_t i = 0; i < labels.size(); ++i) text.Add(fields.Value(i));
    text.EndRow();
  }
  return text;
}

nlohmann::json FacetRecords(QueryDatabase& db, int table, const std::vector<std::string>& wheres,
                            std::string& problem, bool& noTable) {
  std::vector<Criterion> criteria;
  if (!Prepare(db, table, wheres, criteria, problem, noTable)) return nlohmann::json::object();
  CurrentTable& t = db.Table();
  nlohmann::json list = nlohmann::json::array();
  for (int i = 1; i <= t.CriteriaCount(); ++i) {
    const int column = t.CriteriaColumn(i);
    const int op = t.CriteriaOperator(i);
    nlohmann::json j{{"criterion", i}, {"column", ColumnName(db, column)}, {"op", OperatorSymbol(op)}};
    if (op == kPickOperator) {
      // Counted under every criterion but this one, as a pick list offers
      // its values whatever is picked now.
      std::vector<Criterion> others;
      for (const Criterion& c : criteria) {
        if (c.position != i) others.push_back(c);
      }
      const std::vector<int> rows = Apply(db, others);
      nlohmann::json values = nlohmann::json::array();
      const int count = t.ColumnCodeCount(column);
      for (int k = 1; k <= count; ++k) {
        int devices = 0;
        for (int row : rows) devices += db.GetCriteria().RowPasses(row, column, op, k) ? 1 : 0;
        values.push_back({{"value", Trim(Displayed(db.Cells().CodeText(k, column)))}, {"devices", devices}});
      }
      j["values"] = values;
    }
    list.push_back(j);
  }
  const std::size_t devices = Apply(db, criteria).size();
  return {{"table", table}, {"devices", devices}, {"criteria", list}};
}

}  // namespace orvelt::query
