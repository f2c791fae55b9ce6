/*
 * Converts numbers, decimals, part numbers and headings between their spellings, with no state
 * kept between calls. ParseDecimal produces a normal form, without trailing zeros in the fraction
 * and without a negative zero, and the comparisons rely on it. DecimalSearchForm builds on
 * DecimalShownText, which builds on NumberText, so a change to the lowest of them reaches the
 * search texts.
 */
#include "dbbuild/text_rules.h"

#include <algorithm>

namespace orvelt::dbbuild {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool IsNumberChar(char c) { return IsDigit(c) || c == '+' || c == ',' || c == '-' || c == '.'; }

// A text already long enough is left whole. 42 in width 5 gets three spaces in front, 7 in width
// -3 gives "007", and width 0 adds nothing.
std::string NumberText(std::int64_t value, int width) {
  std::string s = std::to_string(value);
  if (width > 0) {
    if (static_cast<int>(s.size()) < width)
      s.insert(0, static_cast<std::size_t>(width) - s.size(), ' ');
  } else {
    while (static_cast<int>(s.size()) < -width) s.insert(0, 1, '0');
  }
  return s;
}

std::string NormaliseNumericText(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), IsNumberChar))
    return std::string(text);
  std::string s(text);
  // The zero goes in before the run is measured, so ",5" becomes "0.5" and then gets four spaces,
  // which puts its units digit in the fifth position, like that of "12.5".
  if (s[0] == '.' || s[0] == ',') s.insert(0, 1, '0');
  std::replace(s.begin(), s.end(), ',', '.');
  std::size_t i = 0;
  while (i < s.size() && (s[i] == '+' || s[i] == '-' || s[i] == ' ')) ++i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  // i is the 0-based index of the first character after the run; the run
  // with its sign fills five positions.
  if (i > 0 && i + 1 < 6) s.insert(0, 6 - (i + 1), ' ');
  return s;
}

bool DecimalValue::operator<(const DecimalValue& o) const {
  if (negative != o.negative) return negative;
  // Same sign: compare magnitudes, then reverse for negatives.
  auto magnitudeLess = [](const DecimalValue& x, const DecimalValue& y) {
    if (x.integer != y.integer) return x.integer < y.integer;
    return x.fraction < y.fraction;  // no trailing zeros, so text order is numeric order
  };
  return negative ? magnitudeLess(o, *this) : magnitudeLess(*this, o);
}

bool ParseDecimal(std::string_view s, DecimalValue* value, std::string* problem) {
  DecimalValue v;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
    v.negative = s[i] == '-';
    ++i;
  }
  std::size_t intStart = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  std::string_view intDigits = s.substr(intStart, i - intStart);
  std::string_view fracDigits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    std::size_t fracStart = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    fracDigits = s.substr(fracStart, i - fracStart);
  }
  if (i != s.size() || (intDigits.empty() && fracDigits.empty())) {
    *problem = "\"" + std::string(s) + "\" is not a decimal number";
    return false;
  }
  // Leading zeros do not count towards the 9 digits, so "0000000012" passes as 12; zeros at the
  // end of the decimals do count.
  std::size_t firstNonZero = intDigits.find_first_not_of('0');
  std::string_view significant =
      firstNonZero == std::string_view::npos ? std::string_view() : intDigits.substr(firstNonZero);
  if (significant.size() > 9 || fracDigits.size() > 9) {
    *problem = "\"" + std::string(s) + "\" has more than 9 digits before or after the point";
    return false;
  }
  for (char c : significant) v.integer = v.integer * 10 + static_cast<std::uint64_t>(c - '0');
  v.fraction = std::string(fracDigits);
  while (!v.fraction.empty() && v.fraction.back() == '0') v.fraction.pop_back();
  // The sign of a zero is dropped before the check below, so "-0.0" is accepted as 0 while "-0.5"
  // is refused.
  if (v.integer == 0 && v.fraction.empty()) v.negative = false;
  if (v.negative && v.integer == 0) {
    *problem = "\"" + std::string(s) + "\": a negative number needs an integer part of 1 or more";
    return false;
  }
  *value = v;
  return true;
}

std::string DecimalSourceText(const DecimalValue& v) {
  std::string s = v.negative ? "-" : "";
  s += std::to_string(v.integer);
  if (!v.fraction.empty()) s += "." + v.fraction;
  return s;
}

std::string DecimalShownText(const DecimalValue& v, int decimals) {
  std::string s = NumberText(
      v.negative ? -static_cast<std::int64_t>(v.integer) : static_cast<std::int64_t>(v.integer), 0);
  if (!v.fraction.empty() && decimals > 0) s += "." + v.fraction;
  return s;
}

std::string DecimalSearchForm(const DecimalValue& v, int integerWidth, int totalWidth) {
  // One position goes to the point. With widths 4 and 8, 12.5 gets two spaces on each side, and a
  // plain 12 also ends its integer part in position 4. A text too long for the widths is not cut.
  int decimals = totalWidth - integerWidth - 1;
  std::string s = TrimSpaces(DecimalShownText(v, decimals));
  std::size_t point = s.find('.');
  int before = point == std::string::npos ? static_cast<int>(s.size()) : static_cast<int>(point);
  while (before < integerWidth) {
    s.insert(0, 1, ' ');
    ++before;
  }
  while (static_cast<int>(s.size()) < totalWidth) s += ' ';
  // LeadingZero: a text with a point gets a 0 for the space before it.
  if (!s.empty() && s[0] == '.') {
    s.insert(0, 1, '0');
  } else if (point = s.find('.'); point != std::string::npos && point > 0 && s[point - 1] == ' ') {
    s[point - 1] = '0';
  }
  return s;
}

// The three pieces joined give the part back unchanged. "BC0547B" splits into "BC0", "547" and
// "B"; "X000" is all prefix, and digits past the ninth go to the suffix.
PartPieces SplitPartNumber(std::string_view part) {
  PartPieces p;
  std::size_t i = 0;
  while (i < part.size() && !IsDigit(part[i])) ++i;
  std::size_t digitsEnd = i;
  while (digitsEnd < part.size() && IsDigit(part[digitsEnd])) ++digitsEnd;
  std::size_t numberStart = i;
  while (numberStart < digitsEnd && part[numberStart] == '0') ++numberStart;
  std::size_t numberEnd = std::min(digitsEnd, numberStart + 9);
  p.prefix = std::string(part.substr(0, numberStart));
  p.number = std::string(part.substr(numberStart, numberEnd - numberStart));
  p.suffix = std::string(part.substr(numberEnd));
  return p;
}

int BitLength(std::uint64_t value) {
  int n = 0;
  while (value != 0) {
    ++n;
    value >>= 1;
  }
  return n;
}

// A run of other characters becomes one underscore, with none at either end: "hFE @ Ic" gives
// "hfe_ic". For column 14, "2nd" gives "column_14_2nd" and "(%)" just "column_14".
std::string IdentifierFrom(const std::string& heading, int column) {
  std::string id;
  for (unsigned char c : heading) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
      id.push_back(static_cast<char>(c));
    else if (c >= 'A' && c <= 'Z')
      id.push_back(static_cast<char>(c - 'A' + 'a'));
    else if (!id.empty() && id.back() != '_')
      id.push_back('_');
  }
  while (!id.empty() && id.back() == '_') id.pop_back();
  if (id.empty() || (id[0] >= '0' && id[0] <= '9'))
    id = "column_" + std::to_string(column) + (id.empty() ? "" : "_" + id);
  return id;
}

}  // namespace orvelt::dbbuild
