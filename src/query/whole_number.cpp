/*
 * Reads decimal digits into a 64-bit value and checks the bounds; a non-digit late in the text
 * still outranks a range fault, because the loop reads on after passing high.
 */
#include "query/whole_number.h"

namespace orvelt::query {

WholeNumber ParseWholeNumber(std::string_view text, std::int64_t low, std::int64_t high) {
  WholeNumber n;
  if (text.empty()) {
    n.fault = WholeNumber::Fault::kNotWhole;
    return n;
  }
  bool over = false;
  for (char c : text) {
    if (c < '0' || c > '9') {
      n.fault = WholeNumber::Fault::kNotWhole;
      return n;
    }
    // Past high the value only grows: stop there, before it could overflow.
    const int digit = c - '0';
    if (!over) {
      // With high 25 and value 2, digit 6 gives (25 - 6) / 10 = 1 and is refused. The first test
      // is needed because (3 - 7) / 10 truncates to 0.
      over = high < digit || n.value > (high - digit) / 10;
      if (!over) n.value = n.value * 10 + digit;
    }
  }
  if (over || n.value < low) n.fault = WholeNumber::Fault::kOutOfRange;
  return n;
}

std::string WholeNumberProblem(std::string_view text, std::string_view what) {
  return "needs " + std::string(what) + ", not '" + std::string(text) + "'";
}

}  // namespace orvelt::query
