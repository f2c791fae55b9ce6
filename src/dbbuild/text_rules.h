// The program's own rules for texts that the compiler must reproduce: the
// text comparison every stored order follows, the number forms of decimal
// lists and the normal form of typed numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "text/text_rules.h"

namespace orvelt::dbbuild {

// CompareTexts, the order of every stored list, and TrimSpaces are the
// engine's own (text/text_rules.h).
bool IsNumberChar(char c);

// Width > 0 right-aligns in `width` characters; width <= 0 puts zeros in
// front until at least -width characters.
std::string NumberText(std::int64_t value, int width);

// A coded-text value made only of number characters, in the form the
// criteria search builds from a typed number ("12.5" -> "   12.5").
// Other texts come back unchanged.
std::string NormaliseNumericText(std::string_view s);

// A decimal number of a source cell: sign, integer part and the digits after
// the point without trailing zeros.
struct DecimalValue {
  bool negative = false;
  std::uint64_t integer = 0;
  std::string fraction;  // digits, no trailing zeros

  bool operator<(const DecimalValue& o) const;
  bool operator==(const DecimalValue& o) const = default;
};

// Parses "12", "-5", "0.125", ".5"; false for anything else, for more than 9
// integer digits or 9 decimals, and for a negative number below 1 in size.
bool ParseDecimal(std::string_view s, DecimalValue* value, std::string* problem);
std::string DecimalSourceText(const DecimalValue& v);

// Shown text of a decimal-list element (unpadded), and its form in the
// ordered search: aligned on the point within the list's widths.
std::string DecimalShownText(const DecimalValue& v, int decimals);
std::string DecimalSearchForm(const DecimalValue& v, int integerWidth, int totalWidth);

// A part number in its three stored pieces: the text before the first
// digit, up to 9 digits (leading zeros stay in the first piece) and the rest.
struct PartPieces {
  std::string prefix;
  std::string number;  // digits, empty when there are none
  std::string suffix;
};
PartPieces SplitPartNumber(std::string_view part);

int BitLength(std::uint64_t value);  // bits needed for value (0 for 0)

// A name of letters, digits and _ made from a column heading, for keys and
// export columns: "Vceo (V)" -> "vceo_v"; never empty, never starts with a
// digit (then it is column_N_...).
std::string IdentifierFrom(const std::string& heading, int column);

}  // namespace orvelt::dbbuild
