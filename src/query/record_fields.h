// One record, one list of fields: each field's key and how to read its
// value from the record. A record's JSON (as a document or written straight
// as text) and its CSV cells are all made from its list, so no writer
// repeats the keys or their order.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "query/json_writer.h"

namespace orvelt::query {

struct Suggestion;
class RowFieldReader;
using LabelledValues = std::vector<std::pair<std::string, std::string>>;

// What a field holds: a text, a whole number, one or null, a flag, lines,
// label and value pairs ({"label", "value"} objects), suggestions, or a
// device row's fields as label and value pairs, read where they are (the
// reader started on the row; in a table form, a column per field).
using FieldValue =
    std::variant<std::string_view, int, std::optional<int>, bool, const std::vector<std::string>*,
                 const LabelledValues*, const std::vector<Suggestion>*, RowFieldReader*>;

template <class Record>
struct Field {
  std::string_view key;
  FieldValue (*value)(const Record&);
  // Whether the record has the field now; nullptr: always.
  bool (*has)(const Record&) = nullptr;
  // A column of the record's CSV form.
  bool column = true;
};

// A key and its value, for writing several records' fields as one object.
using KeyedValue = std::pair<std::string_view, FieldValue>;

void WriteValue(JsonOut& out, const FieldValue& value);
nlohmann::json ValueJson(const FieldValue& value);
// The CSV cell: lines joined by a space, suggestions (SuggestionText) by "; ".
void ValueCell(std::string& cell, const FieldValue& value);

// The fields record has, in the list's order.
template <class Record>
void AddFields(std::span<const Field<Record>> fields, const Record& record,
               std::vector<KeyedValue>& into) {
  for (const Field<Record>& f : fields) {
    if (f.has == nullptr || f.has(record)) into.emplace_back(f.key, f.value(record));
  }
}

// One object of these keys, sorted as the JSON library sorts them; the
// first of two equal keys stays.
void WriteObject(JsonOut& out, std::vector<KeyedValue> values);
// The same, sorting values where they are: for a buffer kept from record
// to record.
void WriteObjectInPlace(JsonOut& out, std::vector<KeyedValue>& values);
nlohmann::json ObjectJson(const std::vector<KeyedValue>& values);

template <class Record>
nlohmann::json ToJsonObject(std::span<const Field<Record>> fields, const Record& record) {
  std::vector<KeyedValue> values;
  AddFields(fields, record, values);
  return ObjectJson(values);
}

}  // namespace orvelt::query
