/*
 * Turns the values read from a record's field list into JSON text, a JSON document or the text of
 * one CSV cell. Each form has its own visitor over FieldValue, and a suggestion goes back through
 * the object writers because it has a field list of its own. Text and document treat keys alike,
 * sorted with the first of equals kept, so both show the same object. The values are largely views
 * and pointers, so what they refer to must live until the writing is done.
 */
#include "query/record_fields.h"

#include <algorithm>
#include <charconv>

#include "query/part_record.h"
#include "query/query_records.h"

namespace orvelt::query {

namespace {

// Joins the call operators of several lambdas into one overload set, from which std::visit picks
// by the type held. An int converts to a bool or an optional<int>, so each of the three needs its
// own lambda to win as the exact match.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// clang 14 deduces no aggregate's arguments without a guide.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

std::vector<KeyedValue> SuggestionValues(const Suggestion& s) {
  std::vector<KeyedValue> values;
  AddFields(SuggestionFields(), s, values);
  return values;
}

}  // namespace

void WriteObject(JsonOut& out, std::vector<KeyedValue> values) { WriteObjectInPlace(out, values); }

void WriteObjectInPlace(JsonOut& out, std::vector<KeyedValue>& values) {
  // Compares keys alone, so the stable sort leaves equal keys in list order: b, a=1, a=2 becomes
  // a=1, a=2, b, and a=1 is the one written.
  const auto byKey = [](const KeyedValue& a, const KeyedValue& b) { return a.first < b.first; };
  // A list in key order needs no sorting (and stable_sort takes a buffer).
  if (!std::is_sorted(values.begin(), values.end(), byKey))
    std::stable_sort(values.begin(), values.end(), byKey);
  out.BeginObject();
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Equal keys are neighbours now, and looking back at the entry before, written or not, reduces
    // even three in a row to one.
    if (i > 0 && values[i].first == values[i - 1].first) continue;
    out.Key(values[i].first);
    WriteValue(out, values[i].second);
  }
  out.EndObject();
}

// Needs no sort, since the library's object keeps its own keys in order; the check before each
// insert lets the first of equal keys win. An empty list gives {}, not null.
nlohmann::json ObjectJson(const std::vector<KeyedValue>& values) {
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [key, value] : values) {
    if (!j.contains(key)) j[std::string(key)] = ValueJson(value);
  }
  return j;
}

// Each branch writes exactly one JSON value, as the key before it requires. The pointer kinds are
// followed without a check, so a field must not hand over a null one.
void WriteValue(JsonOut& out, const FieldValue& value) {
  std::visit(Overloaded{
                 [&](std::string_view text) { out.String(text); },
                 [&](int number) { out.Int(number); },
                 [&](std::optional<int> number) {
                   if (number)
                     out.Int(*number);
                   else
                     out.Null();
                 },
                 [&](bool flag) { out.Bool(flag); },
                 [&](const std::vector<std::string>* lines) { out.Strings(*lines); },
                 [&](const LabelledValues* pairs) {
                   out.BeginArray();
                   for (const auto& [label, text] : *pairs) {
                     out.BeginObject().Key("label").String(label).Key("value").String(text);
                     out.EndObject();
                   }
                   out.EndArray();
                 },
                 [&](const std::vector<Suggestion>* suggestions) {
                   out.BeginArray();
                   for (const Suggestion& s : *suggestions) WriteObject(out, SuggestionValues(s));
                   out.EndArray();
                 },
                 [&](RowFieldReader* fields) {
                   // The texts are read only now, so the reader must still stand on the row this
                   // value was made for.
                   out.BeginArray();
                   const std::vector<std::string>& labels = fields->Labels();
                   for (std::size_t i = 0; i < labels.size(); ++i) {
                     out.BeginObject().Key("label").String(labels[i]);
                     out.Key("value").String(fields->Value(i)).EndObject();
                   }
                   out.EndArray();
                 },
             },
             value);
}

nlohmann::json ValueJson(const FieldValue& value) {
  return std::visit(
      Overloaded{
          [](std::string_view text) { return nlohmann::json(std::string(text)); },
          [](int number) { return nlohmann::json(number); },
          [](std::optional<int> number) {
            return number ? nlohmann::json(*number) : nlohmann::json();
          },
          [](bool flag) { return nlohmann::json(flag); },
          [](const std::vector<std::string>* lines) { return nlohmann::json(*lines); },
          [](const LabelledValues* pairs) {
            nlohmann::json all = nlohmann::json::array();
            // Two inner lists that each start with a string make the library build an object here,
            // not an array of arrays.
            for (const auto& [label, text] : *pairs)
              all.push_back({{"label", label}, {"value", text}});
            return all;
          },
          [](const std::vector<Suggestion>* suggestions) {
            nlohmann::json all = nlohmann::json::array();
            for (const Suggestion& s : *suggestions) all.push_back(ObjectJson(SuggestionValues(s)));
            return all;
          },
          [](RowFieldReader* fields) {
            nlohmann::json all = nlohmann::json::array();
            const std::vector<std::string>& labels = fields->Labels();
            for (std::size_t i = 0; i < labels.size(); ++i)
              all.push_back({{"label", labels[i]}, {"value", fields->Value(i)}});
            return all;
          },
      },
      value);
}

void ValueCell(std::string& cell, const FieldValue& value) {
  // The caller's string serves as the buffer. An empty optional adds nothing to it, so a missing
  // number is an empty cell where JSON has null.
  cell.clear();
  auto join = [&](const auto& items, std::string_view separator, auto text) {
    for (const auto& item : items) {
      // Asks whether the cell has text, not which item this is: an empty first line puts no
      // separator before the second.
      if (!cell.empty()) cell += separator;
      cell += text(item);
    }
  };
  std::visit(Overloaded{
                 [&](std::string_view text) { cell.assign(text); },
                 [&](int number) { cell = std::to_string(number); },
                 [&](std::optional<int> number) {
                   if (number) cell = std::to_string(*number);
                 },
                 [&](bool flag) { cell = flag ? "true" : "false"; },
                 [&](const std::vector<std::string>* lines) {
                   join(*lines, " ", [](const std::string& line) { return line; });
                 },
                 [&](const LabelledValues* pairs) {
                   join(*pairs, "; ",
                        [](const auto& pair) { return pair.first + ": " + pair.second; });
                 },
                 [&](const std::vector<Suggestion>* suggestions) {
                   join(*suggestions, "; ", SuggestionText);
                 },
                 [&](RowFieldReader* fields) {
                   const std::vector<std::string>& labels = fields->Labels();
                   for (std::size_t i = 0; i < labels.size(); ++i)
                     cell += (i > 0 ? "; " : "") + labels[i] + ": " + fields->Value(i);
                 },
             },
             value);
}

}  // namespace orvelt::query
