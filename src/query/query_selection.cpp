#include "query/query_selection.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <variant>

#include "query/quantity.h"
#include "query/query_answers.h"
#include "query/query_output.h"
#include "query/query_records.h"

namespace orvelt::query {

namespace {

// The operator classes as typed, and the criteria operators of each.
const char* OperatorSymbol(int op) {
  switch (op) {
    case 0:
    case 2:
      return "<=";
    case 4:
    case 6:
      return ">=";
    case 1:
    case 7:
      return "=";
    default:
      return "!=";
  }
}

const char* DefaultText(int op) {
  switch (op) {
    case 0:
    case 2:
      return "9999";
    case 4:
    case 6:
      return "0";
    case 1:
      return "N";
    default:
      return "A";
  }
}

// The guide's value field: 10 characters, for at-most and at-least only the
// characters of a number, for other-than only letters.
constexpr std::size_t kValueFieldLength = 10;

// Why the guide's field would not take the value, or empty when it would.
std::string RefusedValue(const CountedString& value, const std::string& typed, int op) {
  if (value.size() > kValueFieldLength) {
    return "longer than the guide's value field of " + std::to_string(kValueFieldLength) +
           " characters";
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
    w.column = TrimSpaces(text.substr(0, at));
    w.op = op;
    w.value = TrimSpaces(text.substr(at + std::string(op).size()));
    return !w.column.empty();
  }
  return false;
}

bool SameText(const std::string& a, const std::string& b) {
  return Upper(TrimSpaces(a)) == Upper(TrimSpaces(b));
}

bool HeadingMatches(QueryDatabase& db, int column, const std::string& name) {
  if (SameText(ColumnName(db, column), name)) return true;
  for (int line = 1; line <= 3; ++line) {
    if (SameText(Displayed(db.Table().HeadingText(line, column)), name)) return true;
  }
  return false;
}

// A column whose values are numbers: the number of each code (NaN for a
// code that shows none), read once per criterion.
struct NumberColumn {
  int column = 0;
  std::string name;
  std::vector<double> byCode;  // index: code; 0 is "no value"
};

// The numbers of a column's codes of the current table, read once per open:
// every code's text read and parsed is most of a typed answer's cost.
const QueryDatabase::ColumnNumbers& KnownNumbers(QueryDatabase& db, int column) {
  CurrentTable& t = db.Table();
  auto& known = db.ColumnNumbersByTable();
  const std::pair<int, int> key(t.Table(), column);
  if (const auto it = known.find(key); it != known.end()) return it->second;
  const int count = t.ColumnCodeCount(column);
  QueryDatabase::ColumnNumbers read;
  read.byCode.assign(static_cast<std::size_t>(std::max(count, 0)) + 1, std::nan(""));
  int numbers = 0, texts = 0;
  for (int k = 1; k <= count; ++k) {
    const std::string text = Trim(Displayed(db.Cells().CodeText(k, column)));
    if (text.empty()) continue;
    if (const auto v = CellQuantity(text)) {
      read.byCode[static_cast<std::size_t>(k)] = *v;
      ++numbers;
    } else {
      ++texts;
    }
  }
  // A column most of whose values read as numbers.
  read.numeric = numbers > 0 && numbers >= texts;
  return known.emplace(key, std::move(read)).first->second;
}

// A number column with its name and numbers; false for any other column.
bool ReadNumberColumn(QueryDatabase& db, int column, NumberColumn& n) {
  const QueryDatabase::ColumnNumbers& known = KnownNumbers(db, column);
  n.column = column;
  n.name = ColumnName(db, column);
  n.byCode = known.byCode;
  return known.numeric;
}

// A criterion as the guide applies it, or a number compared as a number.
struct Criterion {
  int position = 0;  // in the table's criteria list; 0: none of it
  int column = 0;
  int op = 0;
  CountedString value;
  int picked = 0;
  // A pick of several values: any of these codes passes.
  std::vector<int> picks;
  // At most / at least a number; the column's numbers then.
  bool numeric = false;
  bool atLeast = false;
  double number = 0;
  std::shared_ptr<const NumberColumn> numbers;
  std::string shown;  // "Vceo (V) >= 80", as applied
};

// The table's columns the page lists, in its order, and those of its
// criteria list.
std::vector<int> NamedColumns(CurrentTable& t) {
  std::vector<int> columns;
  auto add = [&](int c) {
    if (c > 0 && std::find(columns.begin(), columns.end(), c) == columns.end())
      columns.push_back(c);
  };
  for (int i = 1; i <= t.DisplayListCount(); ++i) add(t.DisplayListEntry(i) & 31);
  for (int i = 1; i <= t.CriteriaCount(); ++i) add(t.CriteriaColumn(i));
  return columns;
}

// An at-most or at-least criterion on a number column: any such column takes
// both, and the value is read as a number with its unit.
enum class NumberWhere { kNotNumeric, kRead, kBad };

NumberWhere ResolveNumber(QueryDatabase& db, const std::string& text, const Where& w, Criterion& c,
                          std::string& problem) {
  if (w.op != "<=" && w.op != ">=") return NumberWhere::kNotNumeric;
  CurrentTable& t = db.Table();
  for (int column : NamedColumns(t)) {
    if (!HeadingMatches(db, column, w.column)) continue;
    auto numbers = std::make_shared<NumberColumn>();
    if (!ReadNumberColumn(db, column, *numbers)) return NumberWhere::kNotNumeric;
    const Quantity q = ReadQuantity(w.value, UnitOfColumn(numbers->name));
    if (!q.problem.empty()) {
      problem =
          (w.value.empty() ? "no value (a number is needed)" : "'" + w.value + "' " + q.problem);
      return NumberWhere::kBad;
    }
    c.numeric = true;
    c.column = column;
    c.atLeast = w.op == ">=";
    c.number = q.value;
    // The guide's own criterion on the column gives the order's direction.
    for (int i = 1; i <= t.CriteriaCount(); ++i) {
      if (t.CriteriaColumn(i) == column && OperatorSymbol(t.CriteriaOperator(i)) == w.op) {
        c.position = i;
        c.op = t.CriteriaOperator(i);
      }
    }
    if (c.position == 0) c.op = c.atLeast ? 6 : 2;
    c.shown = numbers->name + " " + w.op + " " + w.value;
    c.numbers = std::move(numbers);
    return NumberWhere::kRead;
  }
  return NumberWhere::kNotNumeric;
}

// The criterion a 'COLUMN OP VALUE' text names, or the problem with it.
bool Resolve(QueryDatabase& db, int table, const std::string& text, Criterion& c,
             std::string& problem) {
  CurrentTable& t = db.Table();
  Where w;
  if (!SplitWhere(text, w)) {
    problem = "write COLUMN OP VALUE with OP one of <= >= = !=";
    return false;
  }
  switch (ResolveNumber(db, text, w, c, problem)) {
    case NumberWhere::kRead:
      return true;
    case NumberWhere::kBad:
      return false;
    case NumberWhere::kNotNumeric:
      break;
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
      problem = "column '" + w.column + "' takes " + offered + " here";
    } else {
      problem = "table " + std::to_string(table) + " has no criterion on '" + w.column +
                "'; its criteria:";
      for (int i = 1; i <= t.CriteriaCount(); ++i) {
        problem += std::string(i > 1 ? "," : "") + " '" + ColumnName(db, t.CriteriaColumn(i)) +
                   "' " + OperatorSymbol(t.CriteriaOperator(i));
      }
    }
    return false;
  }
  c.column = t.CriteriaColumn(c.position);
  c.op = t.CriteriaOperator(c.position);
  c.shown = ColumnName(db, c.column) + " " + w.op + " " + w.value;
  // Typed letters arrive upper-cased, as in the guide's entry field.
  c.value = ToCp437(Upper(w.value.empty() ? DefaultText(c.op) : w.value));
  if (const std::string why = RefusedValue(c.value, w.value, c.op);
      c.op != kPickOperator && !why.empty()) {
    problem = "'" + w.value + "' is " + why;
    return false;
  }
  if (c.op == kPickOperator) {
    const int count = t.ColumnCodeCount(c.column);
    std::vector<CountedString> items;
    std::string values;
    for (int k = 1; k <= count; ++k) {
      items.push_back(db.Cells().CodeText(k, c.column));
      values += std::string(k > 1 ? ", " : "") + TrimSpaces(Displayed(items.back()));
    }
    auto codeOf = [&](std::string_view typed) {
      for (int k = 1; k <= count; ++k) {
        if (SameText(Displayed(items[static_cast<std::size_t>(k - 1)]), std::string(typed)))
          return k;
      }
      return 0;
    };
    const std::vector<std::string> picked =
        SplitPickValues(w.value, [&](std::string_view v) { return codeOf(v) != 0; });
    for (const std::string& one : picked) {
      const int k = codeOf(one);
      if (k == 0) {
        problem = "'" + one + "' is none of the values of '" + w.column + "': " + values;
        return false;
      }
      if (std::find(c.picks.begin(), c.picks.end(), k) == c.picks.end()) c.picks.push_back(k);
    }
    if (c.picks.empty()) {
      problem = "'" + w.value + "' is none of the values of '" + w.column + "': " + values;
      return false;
    }
    c.picked = c.picks.front();
    c.value = CountedString(1, static_cast<char>(0xFF));
    c.value.push_back(static_cast<char>(c.picked & 0xFF));
    c.value += items[static_cast<std::size_t>(c.picked - 1)];
  }
  return true;
}

// Selects the table and resolves the criteria. Strict: false at the first
// bad one, with its problem. Otherwise a bad criterion is left out and its
// problem kept by its index in wheres.
bool Prepare(QueryDatabase& db, int table, const std::vector<std::string>& wheres,
             std::vector<Criterion>& criteria, std::string& problem, bool& noTable,
             std::vector<CriterionProblem>* leftOut = nullptr,
             std::optional<CriterionProblem>* failed = nullptr) {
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
  for (std::size_t i = 0; i < wheres.size(); ++i) {
    Criterion c;
    std::string why;
    if (!Resolve(db, table, wheres[i], c, why)) {
      CriterionProblem bad{i, wheres[i], why};
      if (leftOut == nullptr) {
        problem = CommandLineWords(bad);
        if (failed != nullptr) *failed = std::move(bad);
        return false;
      }
      leftOut->push_back(std::move(bad));
      continue;
    }
    criteria.push_back(c);
  }
  return true;
}

// The guide's direction for a criterion: ascending when bit 1 of the operator
// is set; the price column the other way.
bool Ascending(int column, int op) {
  const bool up = (op & 2) != 0;
  return column == 7 ? !up : up;
}

// The rows passing every criterion, in the guide's order: by the first
// criterion's column, rows equal there by the second's, and so on, each in
// its direction, rows equal in all of them in table order. The guide orders
// by codes; a number criterion orders by the numbers, as it compares them.
// A small table or no criteria lists the table whole.
std::vector<int> Apply(QueryDatabase& db, const std::vector<Criterion>& criteria) {
  CurrentTable& t = db.Table();
  const int rowCount = t.RowCount();
  std::vector<int> rows;
  if (rowCount <= kGuideAllRows || criteria.empty()) {
    for (int r = 1; r <= rowCount; ++r) rows.push_back(r);
    return rows;
  }
  // The guide's value of each coded criterion, with its minus-sign rule.
  std::vector<std::int32_t> values(criteria.size(), 0);
  std::vector<int> ops(criteria.size(), 0);
  for (std::size_t i = 0; i < criteria.size(); ++i) {
    const Criterion& c = criteria[i];
    if (c.numeric) continue;
    values[i] = db.GetCriteria().CriterionValue(c.op, c.column, c.value, c.picked);
    ops[i] = c.value.find('-') != CountedString::npos && c.op % 2 == 0 ? c.op ^ 6 : c.op;
  }
  const std::size_t n = criteria.size();
  std::vector<double> keys;
  for (int r = 1; r <= rowCount; ++r) {
    bool passes = true;
    for (std::size_t i = 0; i < n && passes; ++i) {
      const Criterion& c = criteria[i];
      if (c.numeric) {
        const std::size_t code = t.FieldCode(r, c.column);
        const double v = code < c.numbers->byCode.size() ? c.numbers->byCode[code] : std::nan("");
        passes = !std::isnan(v) && (c.atLeast ? v >= c.number : v <= c.number);
      } else if (c.picks.size() > 1) {
        const int code = t.FieldCode(r, c.column);
        passes = std::find(c.picks.begin(), c.picks.end(), code) != c.picks.end();
      } else {
        passes = db.GetCriteria().RowPasses(r, c.column, ops[i], values[i]);
      }
    }
    if (!passes) continue;
    rows.push_back(r);
    for (std::size_t i = 0; i < n; ++i) {
      const Criterion& c = criteria[i];
      const std::size_t code = t.FieldCode(r, c.column);
      const double key = c.numeric ? c.numbers->byCode[code] : static_cast<double>(code);
      const bool up = Ascending(c.column, c.numeric ? c.op : ops[i]);
      keys.push_back(up ? key : -key);
    }
  }
  std::vector<std::size_t> order(rows.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::lexicographical_compare(keys.begin() + static_cast<std::ptrdiff_t>(a * n),
                                        keys.begin() + static_cast<std::ptrdiff_t>((a + 1) * n),
                                        keys.begin() + static_cast<std::ptrdiff_t>(b * n),
                                        keys.begin() + static_cast<std::ptrdiff_t>((b + 1) * n));
  });
  std::vector<int> sorted;
  sorted.reserve(rows.size());
  for (std::size_t i : order) sorted.push_back(rows[i]);
  return sorted;
}

}  // namespace

std::vector<std::string> SplitPickValues(const std::string& value,
                                         const std::function<bool(std::string_view)>& isValue) {
  if (isValue(value)) return {value};
  std::vector<std::string> pieces;
  for (std::size_t from = 0;;) {
    const std::size_t comma = value.find(',', from);
    pieces.push_back(value.substr(from, comma - from));
    if (comma == std::string::npos) break;
    from = comma + 1;
    // More pieces than any list has values: read as one, and refused.
    if (pieces.size() > kMaxPickValues) return {value};
  }
  std::vector<std::string> picks;
  for (std::size_t i = 0; i < pieces.size();) {
    std::size_t taken = 1;
    std::string one = pieces[i];
    // The longest run of pieces from here that names a value.
    for (std::size_t j = pieces.size(); j > i + 1; --j) {
      std::string joined = pieces[i];
      for (std::size_t k = i + 1; k < j; ++k) joined += "," + pieces[k];
      if (isValue(TrimSpaces(joined))) {
        taken = j - i;
        one = std::move(joined);
        break;
      }
    }
    one = TrimSpaces(one);
    if (!one.empty()) picks.push_back(std::move(one));
    i += taken;
  }
  return picks;
}

std::string CommandLineWords(const CriterionProblem& problem) {
  return "--where '" + problem.criterion + "': " + problem.what;
}

bool IsNumberValuedColumn(QueryDatabase& db, int column) {
  return KnownNumbers(db, column).numeric;
}

std::vector<double> ColumnNumbers(QueryDatabase& db, int column) {
  const QueryDatabase::ColumnNumbers& known = KnownNumbers(db, column);
  return known.numeric ? known.byCode : std::vector<double>();
}

std::vector<int> NumberColumns(QueryDatabase& db) {
  std::vector<int> columns;
  for (int column : NamedColumns(db.Table())) {
    if (IsNumberValuedColumn(db, column)) columns.push_back(column);
  }
  return columns;
}

std::string CriterionSymbol(int op) { return OperatorSymbol(op); }

Selection SelectDevices(QueryDatabase& db, int table, const std::vector<std::string>& wheres,
                        bool leaveOutBad) {
  Selection s;
  std::vector<Criterion> criteria;
  if (Prepare(db, table, wheres, criteria, s.problem, s.noTable, leaveOutBad ? &s.leftOut : nullptr,
              &s.criterionProblem)) {
    s.rows = Apply(db, criteria);
    for (const Criterion& c : criteria) s.applied.push_back(c.shown);
  }
  return s;
}

namespace {

const Field<SelectedRow> kSelectedRowFields[] = {
    {"fields", [](const SelectedRow& r) -> FieldValue { return r.fields; }},
    {"partNumber", [](const SelectedRow& r) -> FieldValue { return r.partNumber; }, nullptr, false},
    {"row", [](const SelectedRow& r) -> FieldValue { return r.row; }, nullptr, false},
    {"table", [](const SelectedRow& r) -> FieldValue { return r.table; }, nullptr, false},
};

}  // namespace

std::span<const Field<SelectedRow>> SelectedRowFields() { return kSelectedRowFields; }

void WriteSelectedRecords(JsonOut& out, QueryDatabase& db, int table,
                          const std::vector<int>& rows) {
  db.Table().SelectTable(table);
  RowFieldReader fields(db);
  fields.Prefetch(rows);
  SelectedRow record{table, 0, {}, &fields};
  std::vector<KeyedValue> values;
  out.BeginArray();
  for (int row : rows) {
    fields.StartRow(row);
    record.row = row;
    record.partNumber = PartNumber(db, row);
    values.clear();
    AddFields(SelectedRowFields(), record, values);
    WriteObjectInPlace(out, values);
  }
  out.EndArray();
}

CellRows SelectedCells(QueryDatabase& db, int table, const std::vector<int>& rows) {
  CellRows text;
  if (rows.empty()) return text;
  db.Table().SelectTable(table);
  RowFieldReader fields(db);
  fields.Prefetch(rows);
  const std::size_t labels = fields.Labels().size();
  // Some eight bytes a cell: most fields are short codes and numbers.
  const std::size_t cells = (rows.size() + 1) * labels;
  text.Reserve(rows.size() + 1, cells, cells * 8);
  SelectedRow record{table, 0, {}, &fields};
  for (const Field<SelectedRow>& f : SelectedRowFields()) {
    if (!f.column) continue;
    const FieldValue value = f.value(record);
    if (RowFieldReader* const* spread = std::get_if<RowFieldReader*>(&value)) {
      for (const auto& label : (*spread)->Labels()) text.Add(label);
    } else {
      text.Add(f.key);
    }
  }
  text.EndRow();
  std::string cell;
  for (int row : rows) {
    fields.StartRow(row);
    record.row = row;
    for (const Field<SelectedRow>& f : SelectedRowFields()) {
      if (!f.column) continue;
      const FieldValue value = f.value(record);
      if (RowFieldReader* const* spread = std::get_if<RowFieldReader*>(&value)) {
        for (std::size_t i = 0; i < labels; ++i) text.Add((*spread)->Value(i));
      } else {
        ValueCell(cell, value);
        text.Add(cell);
      }
    }
    text.EndRow();
  }
  return text;
}

nlohmann::json FacetRecords(QueryDatabase& db, int table, const std::vector<std::string>& wheres,
                            std::string& problem, bool& noTable, bool leaveOutBad,
                            std::optional<CriterionProblem>* criterionProblem) {
  std::vector<Criterion> criteria;
  std::vector<CriterionProblem> leftOut;
  if (!Prepare(db, table, wheres, criteria, problem, noTable, leaveOutBad ? &leftOut : nullptr,
               criterionProblem)) {
    return nlohmann::json::object();
  }
  CurrentTable& t = db.Table();
  nlohmann::json list = nlohmann::json::array();
  for (int i = 1; i <= t.CriteriaCount(); ++i) {
    const int column = t.CriteriaColumn(i);
    const int op = t.CriteriaOperator(i);
    nlohmann::json j{
        {"criterion", i}, {"column", ColumnName(db, column)}, {"op", OperatorSymbol(op)}};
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
        values.push_back({{"value", TrimSpaces(Displayed(db.Cells().CodeText(k, column)))},
                          {"devices", devices}});
      }
      j["values"] = values;
    }
    list.push_back(j);
  }
  // Every number column takes a minimum and a maximum.
  nlohmann::json numbers = nlohmann::json::array();
  for (int column : NamedColumns(t)) {
    NumberColumn n;
    if (!ReadNumberColumn(db, column, n)) continue;
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (double v : n.byCode) {
      if (std::isnan(v)) continue;
      low = std::min(low, v);
      high = std::max(high, v);
    }
    numbers.push_back({{"column", n.name},
                       {"number", column},
                       {"unit", UnitOfColumn(n.name).text},
                       {"min", low},
                       {"max", high}});
  }
  const std::size_t devices = Apply(db, criteria).size();
  return {{"table", table}, {"devices", devices}, {"criteria", list}, {"numbers", numbers}};
}

}  // namespace orvelt::query
