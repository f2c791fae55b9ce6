// Typed answers for the versioned API: numbers as numbers with their unit,
// footnote marks apart from the values, one key per field in snake_case.
// Call inside QueryDatabase::Run.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "query/query_database.h"

namespace orvelt::query {

struct TypedField {
  int column = 0;
  std::string key;    // "vceo_v"; the part number is "part_number"
  std::string label;  // "Vceo (V)"
  std::string unit;   // "V"; empty when the label has none
  bool number = false;
};

// The current table's fields in page order.
std::vector<TypedField> FieldSchema(QueryDatabase& db);
nlohmann::json SchemaJson(const std::vector<TypedField>& fields);

// A field's text as the page shows it, split into its value (a number for a
// number field whose text reads as one, null when empty) and its footnote
// marks, the letters the text ends with.
nlohmann::json TypedValue(const TypedField& field, const std::string& shown,
                          const std::string& marks, std::vector<std::string>& markList);

// Rows of the table: {"row", "part_number", "values": {key: value},
// "marks": {key: [letter, ...]}} (marks only for fields that carry some).
nlohmann::json TypedRows(QueryDatabase& db, int table, const std::vector<int>& rows);

// Keys written camelCase ("tableName") as snake_case ("table_name"), in
// every object of a document.
nlohmann::json SnakeKeys(const nlohmann::json& value);
std::string SnakeCase(const std::string& key);

}  // namespace orvelt::query
