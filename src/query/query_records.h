// What the query commands report, taken from the table layer exactly as the
// screens take it: device pages, rows of a table, tables and families.
#pragma once

#include <cstdint>
#include <deque>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "query/query_database.h"
#include "query/record_fields.h"

namespace orvelt::query {

struct DevicePageRecord {
  int table = 0;
  std::string tableName;
  int row = 0;
  std::string partNumber;
  // Label without its leader dots, and the value, one per field line.
  std::vector<std::pair<std::string, std::string>> fields;
  std::vector<std::string> fieldLines;  // as the page lists them
  std::vector<std::string> footnoteLines;
  std::string replaces;  // the competitor's number the device replaces
  std::vector<std::string> compatibilityLines;
  // A category table shows its category page instead of a device page.
  bool category = false;
  std::vector<std::string> categoryPage;
};

// The page of a row of the current table. replaces: the number typed when
// the lookup matched it through a cross reference, else empty.
DevicePageRecord BuildDevicePage(QueryDatabase& db, int row, const CountedString& replaces);

// The device page's fields of a row, without drawing anything.
std::vector<std::pair<std::string, std::string>> RowFields(QueryDatabase& db, int row);

// The same fields for many rows of the current table: the page order and
// labels are built once, and a value without a footnote mark is formatted
// once per field code (it depends on nothing else). Construct and use inside
// QueryDatabase::Run; the table layer stays in header-list mode meanwhile.
class RowFieldReader {
 public:
  explicit RowFieldReader(QueryDatabase& db);
  ~RowFieldReader();
  RowFieldReader(const RowFieldReader&) = delete;
  RowFieldReader& operator=(const RowFieldReader&) = delete;

  // Labels without their leader dots, in page order.
  const std::vector<std::string>& Labels() const { return names_; }
  // The table's column of each label.
  const std::vector<int>& Columns() const { return columns_; }
  // Decodes the part numbers of the rows to be read, each part's text once.
  void Prefetch(const std::vector<int>& rows) { db_.Cells().CacheRowPartNumbers(rows); }
  // Reads row's footnote marks; then Value(i) gives its fields.
  void StartRow(int row);
  // Valid until the next call.
  const std::string& Value(std::size_t i);

 private:
  std::string SlowValue(std::size_t i);

  QueryDatabase& db_;
  int row_ = 0;
  std::vector<int> columns_;
  std::vector<std::string> labels_;         // displayed, with the leader dots
  std::vector<std::size_t> rawLabelSizes_;  // npos: a '^' ends the label
  std::vector<std::string> names_;
  // Per field: code -> index into values_ plus one (0: not formatted yet).
  std::vector<std::vector<std::uint32_t>> byCode_;
  std::deque<std::string> values_;  // stays where it is as it grows
  std::string scratch_;
};
std::string TableName(QueryDatabase& db, int table);
// The tables a family lists, each checked as opening it checks it: a number
// the database does not have ends the step as the menus end on it.
std::vector<int> FamilyTables(QueryDatabase& db, int family);
// A column's name as the device page labels it ("Vceo (V)"), else its
// first heading line; of the current table.
std::string ColumnName(QueryDatabase& db, int column);
std::string PartNumber(QueryDatabase& db, int row);
// The price for 100 pieces and more as the page shows it: two decimals, no
// alignment spaces.
std::string PriceCell(QueryDatabase& db, int row);
// The industry number of a cross-reference entry of the current table.
std::string CompetitorNumber(QueryDatabase& db, int entry);

// Rows of the current table whose part number contains text, in table order.
std::vector<int> FindInPartNumbers(QueryDatabase& db, const CountedString& text);
// Cross-reference entries of the current table whose number contains text;
// none for an empty text.
std::vector<int> FindInCrossReferences(QueryDatabase& db, const CountedString& text);

// The compatibility of a cross-reference entry of the current table: its
// three words and the statement lines the device page shows for them.
struct Compatibility {
  std::string pin, electrical, remark;
  std::vector<std::string> lines;
};
// Reads the current table's compatibility member; false for a table
// without cross references.
bool LoadCompatibility(QueryDatabase& db);
// From the member read last.
Compatibility EntryCompatibility(QueryDatabase& db, int entry);

// The page's fields: table, tableName, row, partNumber, fields, fieldLines,
// footnoteLines, replaces and compatibility (when it replaces a number),
// categoryPage (a category table's).
std::span<const Field<DevicePageRecord>> PageFields();
nlohmann::json ToJson(const DevicePageRecord& page);
// The JSON text the commands print: indented, one value, a line end. Bytes
// that are not UTF-8 (a number typed in another code page) become U+FFFD
// instead of ending the run.
std::string JsonText(const nlohmann::json& value);
// A JSON array written an element at a time, laid out as JsonText lays out
// the whole array, so that a long list is never held. Add and Finish are
// false once a write failed; nothing more is written then.
class JsonArrayWriter {
 public:
  explicit JsonArrayWriter(std::ostream& out) : out_(out) {}
  template <class Json>
  bool Add(const Json& element) {
    return AddDumped(element.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
  }
  // An element JsonOut wrote at depth 1, where the array's elements stand.
  bool AddWritten(std::string_view element);
  bool Finish();
  std::size_t Count() const { return count_; }

 private:
  bool AddDumped(const std::string& dumped);
  std::ostream& out_;
  std::size_t count_ = 0;
};

std::vector<std::string> PageText(const DevicePageRecord& page);

}  // namespace orvelt::query
