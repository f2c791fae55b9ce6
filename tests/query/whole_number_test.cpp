// The one rule for whole numbers in options and parameters.
#include "query/whole_number.h"

#include <gtest/gtest.h>

#include <string>

namespace orvelt::query {
namespace {

using Fault = WholeNumber::Fault;

// Both bounds are inclusive: "999" passes with high 999, "0" with low 0. The value matters only
// for rows with Fault::kNone; refused rows carry 0 as a filler.
struct NumberCase {
  const char* text;
  std::int64_t low, high;
  Fault fault;
  std::int64_t value;
};

class WholeNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(WholeNumbers, DigitsOnlyInTheirRange) {
  const NumberCase& c = GetParam();
  const WholeNumber n = ParseWholeNumber(c.text, c.low, c.high);
  EXPECT_EQ(n.fault, c.fault) << c.text;
  // The conversion to bool must agree with the fault, since callers may test either one.
  EXPECT_EQ(static_cast<bool>(n), c.fault == Fault::kNone) << c.text;
  // After a fault the value is not compared, so the parser is free to leave anything there.
  if (c.fault == Fault::kNone) {
    EXPECT_EQ(n.value, c.value) << c.text;
  }
}

// Form is judged before range: "99999999999999999999x" is kNotWhole although its digits alone are
// far out of range, so the parser must read to the end of the text even once the number has grown
// too large. Leading zeros are allowed: "0005" is 5.
INSTANTIATE_TEST_SUITE_P(
    Texts, WholeNumbers,
    ::testing::Values(
        NumberCase{"5", 1, 999, Fault::kNone, 5}, NumberCase{"0005", 1, 999, Fault::kNone, 5},
        NumberCase{"0", 0, 9, Fault::kNone, 0}, NumberCase{"999", 1, 999, Fault::kNone, 999},
        NumberCase{"9223372036854775807", 0, INT64_MAX, Fault::kNone, INT64_MAX},
        NumberCase{"", 1, 999, Fault::kNotWhole, 0}, NumberCase{"+5", 1, 999, Fault::kNotWhole, 0},
        NumberCase{"-5", 1, 999, Fault::kNotWhole, 0},
        NumberCase{" 5", 1, 999, Fault::kNotWhole, 0},
        NumberCase{"5 ", 1, 999, Fault::kNotWhole, 0},
        NumberCase{"0x10", 1, 999, Fault::kNotWhole, 0},
        NumberCase{"1e3", 1, 9999, Fault::kNotWhole, 0},
        NumberCase{"5.0", 1, 999, Fault::kNotWhole, 0},
        NumberCase{"\xD9\xA5", 1, 999, Fault::kNotWhole, 0},  // an Arabic-Indic five
        NumberCase{"0", 1, 999, Fault::kOutOfRange, 0},
        NumberCase{"1000", 1, 999, Fault::kOutOfRange, 0},
        // Far past any range, and past what 64 bits hold: no overflow.
        NumberCase{"99999999999999999999999", 1, 999, Fault::kOutOfRange, 0},
        NumberCase{"9223372036854775808", 0, INT64_MAX, Fault::kOutOfRange, 0},
        NumberCase{"99999999999999999999x", 1, 999, Fault::kNotWhole, 0}));

// The sign stays in the message, so the user sees exactly what was typed.
TEST(WholeNumberProblem, NamesWhatIsNeededAndTheTextAsGiven) {
  EXPECT_EQ(WholeNumberProblem("+5", "a table number"), "needs a table number, not '+5'");
}

}  // namespace
}  // namespace orvelt::query
