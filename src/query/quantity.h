// Values typed as engineers write them ("100 mA", "0.1 A", "1k", "2.2 µ",
// "4,7"), read in the unit of the column they are compared with, and the
// numbers of a column's cells.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvelt::query {

// A column's unit as its name gives it in parentheses: "Ic (mA)" is milli
// of A. A unit that is no SI prefix and base ("%", "V/us", "100+") is taken
// as it stands, with a scale of 1.
struct ColumnUnit {
  std::string text;  // as written, "" when the name has none
  std::string base;  // "A" for "mA"; the whole text when there is no prefix
  double scale = 1;  // of the base: 1e-3 for "mA"
};
ColumnUnit UnitOfColumn(std::string_view columnName);

struct Quantity {
  double value = 0;     // in the column's unit
  std::string problem;  // why the text is no value, in words; empty when read
};
// A bare number is in the column's unit; a prefix or a unit makes it an
// amount of the base ("0.1 A" in a mA column is 100). Sign, one decimal mark
// (point or comma), an exponent; nothing else.
Quantity ReadQuantity(std::string_view typed, const ColumnUnit& unit);

// The number a cell shows, in the column's unit; none for a text.
std::optional<double> CellQuantity(std::string_view cell);

}  // namespace orvelt::query
