// Printed fields split into typed values and footnote marks; keys in snake_case.
#include "query/typed_records.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace orvelt::query {
namespace {

struct ValueCase {
  const char* shown;
  const char* marks;
  bool number;
  nlohmann::json value;
  std::vector<std::string> markList;
};

TEST(TypedValue, SplitsTheValueFromItsMarks) {
  const ValueCase cases[] = {
      {"40", "", true, 40.0, {}},
      {"  0.05 ", "", true, 0.05, {}},
      {"OVM2222A ea", "ea", false, "OVM2222A", {"e", "a"}},
      {"600 h", "h", true, 600.0, {"h"}},
      {"", "", true, nullptr, {}},
      {"  ", "", false, nullptr, {}},
      {"TO-92", "", false, "TO-92", {}},
      // A number field's text that reads as no number stays a text.
      {"see note", "", true, "see note", {}},
      // Letters that are not the row's marks stay part of the value.
      {"OV2222A", "b", false, "OV2222A", {}},
      {"40", "", false, "40", {}},
  };
  for (const ValueCase& c : cases) {
    TypedField field;
    field.number = c.number;
    std::vector<std::string> marks{"stale"};
    EXPECT_EQ(TypedValue(field, c.shown, c.marks, marks), c.value) << c.shown;
    EXPECT_EQ(marks, c.markList) << c.shown;
  }
}

TEST(SnakeKeys, RewritesEveryObjectsKeysAndNoValue) {
  const nlohmann::json camel = nlohmann::json::parse(
      R"([{"tableName": "Small tableName", "partNumber": "OV1", "fieldLines": ["aB"],
           "nested": {"crossReferenceTable": false, "price_100": "1.14"}}])");
  const nlohmann::json snake = nlohmann::json::parse(
      R"([{"table_name": "Small tableName", "part_number": "OV1", "field_lines": ["aB"],
           "nested": {"cross_reference_table": false, "price_100": "1.14"}}])");
  EXPECT_EQ(SnakeKeys(camel), snake);
  EXPECT_EQ(SnakeCase("table_name"), "table_name");
  EXPECT_EQ(SnakeCase("crossReferences"), "cross_references");
}

}  // namespace
}  // namespace orvelt::query
