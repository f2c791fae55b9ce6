/*
 * Works out what a device's page says about its relations to other numbers and devices, and turns
 * two of the results into JSON. The functions read the database's current table, and rows and
 * cross-reference entries are counted from 1. Replaced numbers come from the shared number index
 * when it fits the database, otherwise from the table itself. Similar devices and query bounds
 * both start from the table's criteria and the numbers behind its field codes. FootnoteKey
 * switches shared state on the database while it runs, so its steps must stay in order.
 */
#include "query/device_relations.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

#include "query/number_index.h"
#include "query/query_selection.h"
#include "tables/device_page.h"

namespace orvelt::query {

namespace {

constexpr int kPriceColumn = 7;

// Reading entries moves the link code a lookup left for the page's marks.
class KeepLinkCode {
 public:
  explicit KeepLinkCode(QueryDatabase& db) : db_(db), code_(db.Table().LinkCode()) {}
  // Runs on every way out of the scope, the early return for a row without entries included.
  ~KeepLinkCode() { db_.Table().SetLinkCode(code_); }
  KeepLinkCode(const KeepLinkCode&) = delete;
  KeepLinkCode& operator=(const KeepLinkCode&) = delete;

 private:
  QueryDatabase& db_;
  std::uint8_t code_;
};

// The column's symbol: its name up to the unit in parentheses.
std::string Symbol(const std::string& name) {
  // "Vceo (V)" gives "VCEO"; a name without " (" is used whole.
  const std::size_t paren = name.find(" (");
  return Upper(Trim(paren == std::string::npos ? name : name.substr(0, paren)));
}

// Power ratings are maxima whatever way a table's criterion asks for them;
// a Zener or output voltage is a nominal value, met only by itself.
bool PowerRating(const std::string& symbol) { return symbol == "PD" || symbol == "PPP"; }
bool NominalValue(const std::string& symbol) { return symbol == "VZ" || symbol == "VOUT"; }

// The shortest text that reads back as the same number, so that the device
// passes its own filters.
std::string NumberText(double v) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
  return std::string(buffer, end);
}

}  // namespace

std::vector<ReplacedNumber> ReplacedNumbers(QueryDatabase& db, int row) {
  std::vector<ReplacedNumber> found;
  const int t = db.Table().Table();
  if (!IsCrossRefTable(t)) return found;
  KeepLinkCode keep(db);
  const NumberIndex* index = db.SharedNumberIndex();
  // An index that counts other tables than the database does not describe it, so the table itself
  // is read instead.
  if (index != nullptr && index->TableCount() != db.Table().TableCountInDatabase()) index = nullptr;
  const int count = index != nullptr ? index->CrossRefCount(t) : db.Table().CrossRefCount();
  std::vector<int> entries;
  for (int e = 1; e <= count; ++e) {
    const int linked = index != nullptr ? index->LinkedRow(t, e) : db.Table().LinkedRow(e);
    if (linked == row) entries.push_back(e);
  }
  // The compatibility data are loaded only once an entry is known to link to the row.
  if (entries.empty()) return found;
  LoadCompatibility(db);
  for (int e : entries) {
    found.push_back(
        {index != nullptr ? std::string(index->CompetitorNumber(t, e)) : CompetitorNumber(db, e),
         EntryCompatibility(db, e)});
  }
  return found;
}

double CriterionDistance(double a, double b) {
  const bool na = std::isnan(a), nb = std::isnan(b);
  if (na || nb) return na && nb ? 0.0 : 1.0;
  // Equal values leave here, so two zeros never reach the division below.
  if (a == b) return 0.0;
  // 100 against 50 gives log10(2), about 0.30; 100 against 10 or less gives 1. Two negative
  // numbers have a positive ratio, so the logarithm is defined for them too.
  if ((a > 0 && b > 0) || (a < 0 && b < 0)) return std::min(1.0, std::fabs(std::log10(a / b)));
  // Reached with a zero or with opposite signs: 0 against 5 gives 5/5 = 1, and -5 against 5 gives
  // 10/5, cut to 1.
  return std::min(1.0, std::fabs(a - b) / std::max(std::fabs(a), std::fabs(b)));
}

std::vector<SimilarDevice> SimilarDevices(QueryDatabase& db, int row, std::size_t count) {
  CurrentTable& t = db.Table();
  // Each criteria column once, with its numbers when it is a number column.
  std::vector<std::pair<int, std::vector<double>>> columns;
  for (int i = 1; i <= t.CriteriaCount(); ++i) {
    const int column = t.CriteriaColumn(i);
    // A column with two criteria, such as a lower and an upper limit, would otherwise weigh double
    // in the sum.
    if (std::any_of(columns.begin(), columns.end(),
                    [&](const auto& c) { return c.first == column; }))
      continue;
    columns.emplace_back(column, ColumnNumbers(db, column));
  }
  std::vector<SimilarDevice> all;
  if (columns.empty() || IsCategoryTable(t.Table())) return all;
  const std::string own = PartNumber(db, row);
  // A code past the end of the list counts as no value, which CriterionDistance handles as NaN.
  auto valueOf = [&](const std::vector<double>& numbers, std::size_t code) {
    return code < numbers.size() ? numbers[code] : std::nan("");
  };
  for (int r = 1; r <= t.RowCount(); ++r) {
    if (r == row) continue;
    double d = 0;
    for (const auto& [column, numbers] : columns) {
      const std::size_t a = t.FieldCode(row, column), b = t.FieldCode(r, column);
      // No numbers for the column means that its codes can only be alike or different.
      if (numbers.empty())
        d += a == b ? 0.0 : 1.0;
      else
        d += CriterionDistance(valueOf(numbers, a), valueOf(numbers, b));
    }
    // The part number stays empty here; it is read after sorting, and only for rows that may be
    // returned.
    all.push_back({r, {}, d});
  }
  std::stable_sort(all.begin(), all.end(), [](const SimilarDevice& a, const SimilarDevice& b) {
    return a.distance < b.distance;
  });
  std::vector<SimilarDevice> nearest;
  for (SimilarDevice& s : all) {
    if (nearest.size() == count) break;
    s.partNumber = PartNumber(db, s.row);
    // Other rows with the device's own number would crowd out real alternatives. They do not count
    // towards count.
    if (s.partNumber == own) continue;
    nearest.push_back(std::move(s));
  }
  return nearest;
}

std::vector<MeetsBound> MeetsOrExceeds(QueryDatabase& db, int row) {
  CurrentTable& t = db.Table();
  // The guide's own direction of each column it has a criterion on.
  std::map<int, std::string> asked;
  // emplace keeps the first direction found, so a later criterion on the same column changes
  // nothing.
  for (int i = 1; i <= t.CriteriaCount(); ++i) {
    const std::string op = CriterionSymbol(t.CriteriaOperator(i));
    if (op == "<=" || op == ">=") asked.emplace(t.CriteriaColumn(i), op);
  }
  std::vector<MeetsBound> bounds;
  for (int column : NumberColumns(db)) {
    if (column == kPriceColumn) continue;
    const std::vector<double> numbers = ColumnNumbers(db, column);
    const std::size_t code = t.FieldCode(row, column);
    if (code >= numbers.size() || std::isnan(numbers[code])) continue;
    MeetsBound b;
    b.column = column;
    b.name = ColumnName(db, column);
    b.value = NumberText(numbers[code]);
    const std::string symbol = Symbol(b.name);
    const auto guide = asked.find(column);
    // The order of these tests decides: a PD column becomes "at least" even where the table's
    // criterion asks "<=".
    if (NominalValue(symbol)) {
      b.atLeast = b.atMost = true;
      b.why = "nominal";
    } else if (PowerRating(symbol)) {
      b.atLeast = true;
      b.why = "rating";
    } else if (guide != asked.end()) {
      (guide->second == ">=" ? b.atLeast : b.atMost) = true;
      b.why = "guide";
    } else {
      b.atLeast = true;
      b.why = "assumed";
    }
    bounds.push_back(std::move(b));
  }
  return bounds;
}

std::vector<std::pair<std::string, std::string>> FootnoteKey(QueryDatabase& db, int row) {
  CurrentTable& table = db.Table();
  std::set<char> used;
  db.Facts().headerListMode = true;
  db.Cells().BuildFootnotes();
  db.Cells().ResetFootnotes();
  db.Cells().CollectRowFootnotes(row);
  // The set drops repeated marks and puts the letters in order.
  for (int i = 1; i <= table.OrderCount(); ++i)
    for (char m : Displayed(db.Cells().FootnoteMarks(table.OrderColumn(i)))) used.insert(m);
  db.Facts().headerListMode = false;
  std::vector<std::pair<std::string, std::string>> key;
  // The letters a cross reference adds past the table's own notes have
  // their words only in the page's lines.
  const int notes = std::min<int>(table.FootnoteCount(), 26);
  for (char letter : used) {
    // 'a' is note 1 and 'c' note 3; a mark outside a..z falls out of the range tested below.
    const int k = letter - 'a' + 1;
    const std::string text =
        k >= 1 && k <= notes ? Trim(Displayed(table.HeadingText(0, k))) : std::string();
    // One letter without words empties the whole key, so a caller never gets a partial one.
    if (text.empty()) return {};
    key.emplace_back(std::string(1, letter), text);
  }
  return key;
}

nlohmann::json ReplacedJson(const std::vector<ReplacedNumber>& numbers) {
  // Starting from an array makes an empty list come out as [] and not as null.
  nlohmann::json all = nlohmann::json::array();
  for (const ReplacedNumber& n : numbers) {
    all.push_back({{"competitor", n.competitor},
                   {"pin", n.compatibility.pin},
                   {"electrical", n.compatibility.electrical},
                   {"remark", n.compatibility.remark},
                   {"compatibility", n.compatibility.lines}});
  }
  return all;
}

nlohmann::json SimilarJson(const std::vector<SimilarDevice>& devices, int table) {
  nlohmann::json all = nlohmann::json::array();
  for (const SimilarDevice& s : devices) {
    all.push_back({{"table", table},
                   {"row", s.row},
                   {"part_number", s.partNumber},
                   {"distance", s.distance}});
  }
  return all;
}

}  // namespace orvelt::query
