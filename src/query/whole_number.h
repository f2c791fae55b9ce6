// The one rule for a whole number that a user writes in a command's option
// or a request's parameter: decimal digits only (no sign, space, point,
// exponent or 0x), leading zeros allowed ("0005" is 5). Each front end
// words the problem its own way, naming its option or its parameter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace orvelt::query {

struct WholeNumber {
  enum class Fault {
    kNone,
    kNotWhole,    // empty, or a character that is not a digit
    kOutOfRange,  // digits, but below low or above high
  };
  std::int64_t value = 0;
  Fault fault = Fault::kNone;
  explicit operator bool() const { return fault == Fault::kNone; }
};

WholeNumber ParseWholeNumber(std::string_view text, std::int64_t low, std::int64_t high);

// What is wrong, for a message that names the option or parameter first:
// "needs a table number, not '+5'".
std::string WholeNumberProblem(std::string_view text, std::string_view what);

// A table number is checked against the database after it is read; this
// only keeps it in an int.
inline constexpr std::int64_t kMaxTableNumber = 999'999'999;

}  // namespace orvelt::query
