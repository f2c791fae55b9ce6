// Values as engineers type them, read in the unit of a column.
#include "query/quantity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace orvelt::query {
namespace {

// Checks how typed quantities become numbers in the unit that a column heading names in
// parentheses. UnitOfColumn reads the unit from the heading, and ReadQuantity uses it to scale the
// typed text or to explain in words why it refuses. The two tables hold accepted and refused
// inputs, and an empty problem marks a value as usable. The last tests check the unit split on its
// own and CellQuantity, which accepts plain numbers without a unit.
struct Read {
  const char* name;
  const char* column;
  const char* typed;
  double value;
};

class ReadsAsNumber : public ::testing::TestWithParam<Read> {};

TEST_P(ReadsAsNumber, InTheColumnsUnit) {
  const Read& c = GetParam();
  const Quantity q = ReadQuantity(c.typed, UnitOfColumn(c.column));
  ASSERT_EQ(q.problem, "") << c.typed;
  // The margin grows with the value and does not fall below 1e-9: about 4.7e-6 for 4700, and still
  // far smaller than the smallest expected value, 2.2e-6.
  EXPECT_NEAR(q.value, c.value, 1e-9 * (1 + std::abs(c.value))) << c.typed;
}

// A bare number is in the column's unit, while a prefix alone counts from the base unit: 1k under
// MHz is 1000 Hz, so 0.001. With a unit, 0.1 A under mA gives 100 and 500 uA gives 0.5. The comma
// is a decimal mark, so 4,7 is 4.7. The UTF-8 literals are split because a following 5 or A would
// be read as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(
    Values, ReadsAsNumber,
    ::testing::Values(Read{"Bare", "Vceo (V)", "80", 80}, Read{"Point", "Vz (V)", "12.0", 12},
                      Read{"Comma", "Vz (V)", "4,7", 4.7}, Read{"LeadingMark", "Pd (W)", ".5", 0.5},
                      Read{"Negative", "Vout (V)", "-24", -24},
                      Read{"UnicodeMinus", "Vout (V)",
                           "\xE2\x88\x92"
                           "5",
                           -5},
                      Read{"Plus", "Vout (V)", "+5", 5}, Read{"Spaces", "Vceo (V)", "  80  ", 80},
                      Read{"OwnUnit", "Ic (mA)", "100 mA", 100},
                      Read{"OwnUnitNoSpace", "Ic (mA)", "100mA", 100},
                      Read{"BaseUnit", "Ic (mA)", "0.1 A", 100},
                      Read{"BaseUnitLowerCase", "Ic (mA)", "0.1a", 100},
                      Read{"OtherPrefix", "Ic (mA)", "500 uA", 0.5},
                      Read{"MicroSign", "Ic (mA)",
                           "2.2 \xC2\xB5"
                           "A",
                           0.0022},
                      Read{"GreekMu", "Ic (mA)",
                           "2.2\xCE\xBC"
                           "A",
                           0.0022},
                      Read{"BarePrefix", "Zzt (ohm)", "1k", 1000},
                      Read{"PrefixAndOhmSign", "Zzt (ohm)", "4.7 k\xCE\xA9", 4700},
                      Read{"Ohms", "Zzt (ohm)", "22 ohms", 22},
                      Read{"Mega", "fT (MHz)", "0.3 GHz", 300},
                      Read{"MegaOwn", "fT (MHz)", "300 MHz", 300},
                      Read{"BarePrefixScaled", "fT (MHz)", "1k", 0.001},
                      Read{"Exponent", "Pd (W)", "2e-3", 0.002},
                      Read{"ExponentAndUnit", "Pd (mW)", "1e2 mW", 100},
                      Read{"Percent", "Tolerance (%)", "5 %", 5},
                      Read{"CompoundUnit", "Slew rate (V/us)", "10 V/us", 10},
                      Read{"NoUnitColumn", "hFE min", "1k", 1000},
                      Read{"MicroPrefix", "Cap (F)", "2.2u", 2.2e-6}),
    [](const auto& p) { return std::string(p.param.name); });

struct Refused {
  const char* name;
  const char* column;
  const char* typed;
  const char* words;  // a part of the problem
};

class RefusedValue : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedValue, SaysWhyInWords) {
  const Refused& c = GetParam();
  const Quantity q = ReadQuantity(c.typed, UnitOfColumn(c.column));
  // words must not be empty: find would then succeed on any text, an empty problem included.
  EXPECT_NE(q.problem.find(c.words), std::string::npos)
      << "'" << c.typed << "' gave '" << q.problem << "'";
}

// Comma and point together are refused, not read as a thousands separator. 5 kV is reported by its
// base unit V, and 1e999 lies beyond the range of a double.
INSTANTIATE_TEST_SUITE_P(
    Values, RefusedValue,
    ::testing::Values(Refused{"TwoMarks", "Vz (V)", "1.2.3", "more than one decimal mark"},
                      Refused{"PointAndComma", "Vz (V)", "1,2.3", "more than one decimal mark"},
                      Refused{"TwoSigns", "Vz (V)", "--1", "more than one sign"},
                      Refused{"MarkOnly", "Vz (V)", ".", "no digits"},
                      Refused{"Empty", "Vz (V)", "", "empty"},
                      Refused{"Blank", "Vz (V)", "   ", "empty"},
                      Refused{"Letters", "Vz (V)", "abc", "no digits"},
                      Refused{"WrongUnit", "Ic (mA)", "12 V", "is in V, but the column is in mA"},
                      Refused{"WrongUnitWithPrefix", "Ic (mA)", "5 kV", "is in V"},
                      Refused{"UnknownSuffix", "Vceo (V)", "40 q",
                              "'q' is no SI prefix or unit of V"},
                      Refused{"TrailingText", "Vceo (V)", "40V oops", "is no SI prefix or unit"},
                      Refused{"Huge", "Vceo (V)", "1e999", "too large"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(UnitOfColumn, SplitsPrefixAndBase) {
  const ColumnUnit ma = UnitOfColumn("Ic (mA)");
  EXPECT_EQ(ma.text, "mA");
  EXPECT_EQ(ma.base, "A");
  // scale is what one column unit is worth in the base unit: 1 mA is 1e-3 A.
  EXPECT_DOUBLE_EQ(ma.scale, 1e-3);
  const ColumnUnit opaque = UnitOfColumn("Price (100+)");
  EXPECT_EQ(opaque.base, "100+");
  EXPECT_DOUBLE_EQ(opaque.scale, 1);
  EXPECT_EQ(UnitOfColumn("hFE min").text, "");
  // "m" alone is no metre prefix: only a known base takes one.
  EXPECT_DOUBLE_EQ(UnitOfColumn("Length (mm)").scale, 1);
}

TEST(CellQuantity, PlainNumbersOnly) {
  // An optional equals a bare value only if it holds one, so a cell read as nothing fails here.
  EXPECT_EQ(CellQuantity("0.35"), 0.35);
  EXPECT_EQ(CellQuantity("-24"), -24);
  EXPECT_EQ(CellQuantity(" 12 "), 12);
  EXPECT_EQ(CellQuantity("TO-92"), std::nullopt);
  // A leading digit is not enough; the rest must be part of the number too.
  EXPECT_EQ(CellQuantity("1 b"), std::nullopt);
  EXPECT_EQ(CellQuantity(""), std::nullopt);
  EXPECT_EQ(CellQuantity("1.2.3"), std::nullopt);
}

}  // namespace
}  // namespace orvelt::query
