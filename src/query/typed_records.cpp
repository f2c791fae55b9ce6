/*
 * Makes typed JSON out of the texts a table's page shows. FieldSchema settles each column's key,
 * unit and type once, TypedValue applies that to a single text, and TypedRows runs it over the
 * rows. Schema and reader list the fields in the same order, so one index serves both. The
 * snake_case functions stand apart and work on any document.
 */
#include "query/typed_records.h"

#include <cctype>

#include "dbbuild/text_rules.h"
#include "query/quantity.h"
#include "query/query_output.h"
#include "query/query_records.h"
#include "query/query_selection.h"

namespace orvelt::query {

namespace {

// This column gets a fixed key and is never a number field, so a part number made of digits stays
// text.
constexpr int kPartColumn = 3;

}  // namespace

std::vector<TypedField> FieldSchema(QueryDatabase& db) {
  RowFieldReader reader(db);
  std::vector<TypedField> fields;
  for (std::size_t i = 0; i < reader.Labels().size(); ++i) {
    TypedField f;
    f.column = reader.Columns()[i];
    f.label = reader.Labels()[i];
    f.key = f.column == kPartColumn ? "part_number" : dbbuild::IdentifierFrom(f.label, f.column);
    // A key already taken gets the column number added: a second "vceo_v" in column 9 becomes
    // "vceo_v_9".
    for (const TypedField& other : fields) {
      if (other.key == f.key) f.key += "_" + std::to_string(f.column);
    }
    f.unit = UnitOfColumn(f.label).text;
    // "Price (100+)" names a quantity ordered, not a unit.
    if (!f.unit.empty() && std::isdigit(static_cast<unsigned char>(f.unit[0]))) f.unit.clear();
    f.number = f.column != kPartColumn && IsNumberValuedColumn(db, f.column);
    fields.push_back(std::move(f));
  }
  return fields;
}

nlohmann::json SchemaJson(const std::vector<TypedField>& fields) {
  nlohmann::json all = nlohmann::json::array();
  for (const TypedField& f : fields) {
    nlohmann::json j{{"key", f.key}, {"label", f.label}, {"type", f.number ? "number" : "string"}};
    // The unit key is present even without a unit, as null.
    j["unit"] = f.unit.empty() ? nlohmann::json() : nlohmann::json(f.unit);
    all.push_back(j);
  }
  return all;
}

nlohmann::json TypedValue(const TypedField& field, const std::string& shown,
                          const std::string& marks, std::vector<std::string>& markList) {
  markList.clear();
  std::string text = Trim(shown);
  // Marks are cut off only where the text really ends with them. "40 AB" with marks "AB" gives 40
  // and the list A, B; a text of marks alone gives null but keeps its list.
  if (!marks.empty() && text.size() >= marks.size() &&
      text.compare(text.size() - marks.size(), marks.size(), marks) == 0) {
    text = Trim(text.substr(0, text.size() - marks.size()));
    for (char c : marks) markList.emplace_back(1, c);
  }
  if (text.empty()) return nullptr;
  // The type belongs to the column, not the cell: a text that does not read as a quantity stays a
  // string even in a number field.
  if (field.number) {
    if (const auto v = CellQuantity(text)) return *v;
  }
  return text;
}

nlohmann::json TypedRows(QueryDatabase& db, int table, const std::vector<int>& rows) {
  db.Table().SelectTable(table);
  const std::vector<TypedField> schema = FieldSchema(db);
  RowFieldReader fields(db);
  fields.Prefetch(rows);
  nlohmann::json all = nlohmann::json::array();
  std::vector<std::string> marks;
  for (int row : rows) {
    fields.StartRow(row);
    nlohmann::json values = nlohmann::json::object(), marked = nlohmann::json::object();
    nlohmann::json part;
    for (std::size_t i = 0; i < schema.size(); ++i) {
      const std::string shown = fields.Value(i);
      const std::string letters = Displayed(db.Cells().FootnoteMarks(schema[i].column));
      nlohmann::json v = TypedValue(schema[i], shown, letters, marks);
      // Copied before v is moved into values, since the part number appears in both places.
      if (schema[i].column == kPartColumn) part = v;
      if (!marks.empty()) marked[schema[i].key] = marks;
      values[schema[i].key] = std::move(v);
    }
    all.push_back({{"row", row}, {"part_number", part}, {"values", values}, {"marks", marked}});
  }
  return all;
}

std::string SnakeCase(const std::string& key) {
  std::string out;
  for (char c : key) {
    if (std::isupper(static_cast<unsigned char>(c))) {
      // Every capital but a leading one gets its own underscore, so "partURL" becomes
      // "part_u_r_l".
      if (!out.empty()) out += '_';
      out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else {
      out += c;
    }
  }
  return out;
}

nlohmann::json SnakeKeys(const nlohmann::json& value) {
  if (value.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    // Only keys change, at every depth. If two keys become the same, the one visited last stands.
    for (auto it = value.begin(); it != value.end(); ++it)
      out[SnakeCase(it.key())] = SnakeKeys(it.value());
    return out;
  }
  if (value.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& v : value) out.push_back(SnakeKeys(v));
    return out;
  }
  return value;
}

}  // namespace orvelt::query
