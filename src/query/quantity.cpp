/*
 * Reads numbers with optional SI prefixes and units, and converts them to the unit a column's name
 * gives in parentheses. UnitOfColumn splits that unit into base and scale; ReadQuantity uses both
 * to bring typed text to the column's scale, and CellQuantity reads bare numbers from cells for
 * comparison. Both readers first replace special signs through Plain and then share ReadNumber,
 * which hands back the text after the number. Failures travel as words in Quantity::problem, so
 * value counts only when that is empty.
 */
#include "query/quantity.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace orvelt::query {

namespace {

struct Prefix {
  char letter;
  double factor;
};
// Case matters here: m is milli and M is mega. Only kilo is taken in both cases.
constexpr Prefix kPrefixes[] = {{'p', 1e-12}, {'n', 1e-9}, {'u', 1e-6}, {'m', 1e-3},
                                {'k', 1e3},   {'K', 1e3},  {'M', 1e6},  {'G', 1e9}};

std::optional<double> PrefixFactor(char c) {
  for (const Prefix& p : kPrefixes) {
    if (p.letter == c) return p.factor;
  }
  return std::nullopt;
}

bool IsBaseUnit(std::string_view text) {
  for (std::string_view unit : {"V", "A", "W", "Hz", "ohm", "F", "s", "H"}) {
    if (text == unit) return true;
  }
  return false;
}

std::string_view TrimView(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The micro and ohm signs as typed in UTF-8, and the minus sign, read as the
// letters the units are compared in.
std::string Plain(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const std::string_view rest = s.substr(i);
    if (rest.starts_with("\xC2\xB5") || rest.starts_with("\xCE\xBC")) {
      out += 'u';
      // The loop's own step passes one byte, so a two-byte sign skips one more and a three-byte
      // sign two more.
      ++i;
    } else if (rest.starts_with("\xCE\xA9") || rest.starts_with("\xE2\x84\xA6")) {
      out += "ohm";
      i += rest[0] == '\xCE' ? 1 : 2;
    } else if (rest.starts_with("\xE2\x88\x92")) {
      out += '-';
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool SameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values, which plain char can give for bytes above 127;
    // hence the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

// "ohms" and "Ohm" are the ohm.
std::string_view UnitWord(std::string_view s) {
  if (SameLetters(s, "ohm") || SameLetters(s, "ohms")) return "ohm";
  return s;
}

// The leading number of s: sign, digits with one decimal mark, exponent.
// rest is what follows it.
Quantity ReadNumber(std::string_view s, std::string_view& rest) {
  // rest is set only when a number was read; after an early return with a problem it is left as
  // the caller had it.
  Quantity q;
  std::size_t i = 0;
  std::string number;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    if (s[i] == '-') number += '-';
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      q.problem = "is not a number (more than one sign)";
      return q;
    }
  }
  int digits = 0, marks = 0;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') {
      number += c;
      ++digits;
    } else if (c == '.' || c == ',') {
      // A comma is always a decimal mark, not a thousands separator: "1,000" is 1, and "1,000.5"
      // fails with two marks.
      number += '.';
      ++marks;
    } else {
      break;
    }
  }
  if (marks > 1) {
    q.problem = "is not a number (more than one decimal mark)";
    return q;
  }
  if (digits == 0) {
    q.problem = "is not a number (no digits)";
    return q;
  }
  // An exponent only when digits follow; "1 E" is no number of ours either.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    std::size_t j = i + 1;
    std::string exponent = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent += s[j++];
    const std::size_t start = j;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') exponent += s[j++];
    // With no digits after it, the e stays in rest and is judged as a unit: "2e3" is 2000, but
    // "2e" leaves "e".
    if (j > start) {
      number += exponent;
      i = j;
    }
  }
  q.value = std::strtod(number.c_str(), nullptr);
  if (!std::isfinite(q.value)) q.problem = "is too large a number";
  rest = TrimView(s.substr(i));
  return q;
}

}  // namespace

ColumnUnit UnitOfColumn(std::string_view columnName) {
  ColumnUnit unit;
  // The last pair of parentheses counts, so "Vce (max) (V)" gives V.
  const std::size_t close = columnName.rfind(')');
  const std::size_t open = columnName.rfind('(', close);
  if (close == std::string_view::npos || open == std::string_view::npos) return unit;
  unit.text = std::string(TrimView(columnName.substr(open + 1, close - open - 1)));
  const std::string plain = Plain(unit.text);
  unit.base = std::string(UnitWord(plain));
  // A single letter is a unit, not a prefix. A longer one is split only if a known base follows:
  // "mA" becomes A with 1e-3, while "min" stays whole with scale 1.
  if (plain.size() > 1) {
    const std::string_view base = UnitWord(std::string_view(plain).substr(1));
    const std::optional<double> factor = PrefixFactor(plain[0]);
    if (factor && IsBaseUnit(base)) {
      unit.base = std::string(base);
      unit.scale = *factor;
    }
  }
  return unit;
}

Quantity ReadQuantity(std::string_view typed, const ColumnUnit& unit) {
  const std::string plain = Plain(TrimView(typed));
  if (plain.empty()) return {0, "is empty (a number is needed)"};
  std::string_view rest;
  Quantity q = ReadNumber(plain, rest);
  if (!q.problem.empty() || rest.empty()) return q;
  // The order of the tests matters. The column's unit as written comes first, so a column in "m"
  // takes "5 m" as 5 and not as milli. The base follows, then a prefix.
  const std::string_view word = UnitWord(rest);
  const std::string columnUnit = unit.text.empty() ? "no unit" : unit.text;
  // The column's own unit as written, or its base with or without a prefix.
  if (!unit.text.empty() && (rest == unit.text || word == UnitWord(Plain(unit.text)))) return q;
  if (!unit.base.empty() && SameLetters(word, unit.base)) {
    q.value /= unit.scale;
    return q;
  }
  const std::optional<double> factor = PrefixFactor(rest[0]);
  const std::string_view after = UnitWord(rest.substr(1));
  // A prefix alone is enough: "0.5 m" in a uA column is 0.5 * 1e-3 / 1e-6 = 500. In a column
  // without a unit "1k" is 1000.
  if (factor && (after.empty() || (!unit.base.empty() && SameLetters(after, unit.base)))) {
    q.value = q.value * *factor / unit.scale;
    if (!std::isfinite(q.value)) q.problem = "is too large a number";
    return q;
  }
  // Names the base without its prefix: "5 kHz" in a V column is reported as Hz.
  const std::string_view other = factor && IsBaseUnit(after) ? after : word;
  if (IsBaseUnit(other)) {
    q.problem = "is in " + std::string(other) + ", but the column is in " + columnUnit;
  } else {
    q.problem = "is not a number with a unit ('" + std::string(rest) +
                "' is no SI prefix or unit of " + columnUnit + ")";
  }
  return q;
}

// Only a bare number counts: "10 V" or "1k" in a cell gives none, as do empty cells and values too
// large for a double.
std::optional<double> CellQuantity(std::string_view cell) {
  const std::string plain = Plain(TrimView(cell));
  if (plain.empty()) return std::nullopt;
  std::string_view rest;
  const Quantity q = ReadNumber(plain, rest);
  if (!q.problem.empty() || !rest.empty()) return std::nullopt;
  return q.value;
}

}  // namespace orvelt::query
