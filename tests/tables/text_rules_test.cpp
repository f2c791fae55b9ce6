/*
 * Compares the table text rules with literal expected strings and numbers: how prices are written,
 * how a bare point gets its zero, how texts are ordered and how decimals line up. The larger rules
 * run as parameterised tests, so each table row becomes a test of its own, named from its index
 * and input. Blanks are part of the expected strings, so padding that is off by one fails.
 */
#include "tables/text_rules.h"

#include <gtest/gtest.h>

#include "param_names.h"

namespace orvelt {
namespace {

struct PriceCase {
  const char* in;
  const char* grid;    // outside the device page
  const char* device;  // header list mode on
};

class PriceTextTest : public ::testing::TestWithParam<PriceCase> {};

TEST_P(PriceTextTest, KeepsTwoDecimalsAndLinesUpThePoint) {
  const PriceCase& c = GetParam();
  EXPECT_EQ(PriceText(c.in, false), c.grid);
  EXPECT_EQ(PriceText(c.in, true), c.device);
}

// In the grid form a padded price has its point as the fourth character: "12.5" becomes " 12.50".
// Decimals are filled up to two, a zero after the second is dropped, and a third that counts is
// kept. An empty text and a bare point get no padding.
INSTANTIATE_TEST_SUITE_P(Cases, PriceTextTest,
                         ::testing::Values(PriceCase{"2", "  2.00", "2.00"},
                                           PriceCase{"1.250", "  1.25", "1.25"},
                                           PriceCase{"1.255", "  1.255", "1.255"},
                                           PriceCase{"12.5", " 12.50", "12.50"},
                                           PriceCase{"123.4", "123.40", "123.40"},
                                           PriceCase{"", "", ""}, PriceCase{".5", ".50", ".50"}),
                         [](const auto& p) { return test_names::CaseName(p.index, p.param.in); });

struct LeadingZeroCase {
  const char* in;
  const char* out;
};

class LeadingZeroTest : public ::testing::TestWithParam<LeadingZeroCase> {};

TEST_P(LeadingZeroTest, PutsAZeroBeforeABarePoint) {
  EXPECT_EQ(LeadingZero(GetParam().in), GetParam().out);
}

// The zero takes the place of a blank where there is one, so "  .25" keeps its five characters,
// while ".5" grows by one.
INSTANTIATE_TEST_SUITE_P(Cases, LeadingZeroTest,
                         ::testing::Values(LeadingZeroCase{".5", "0.5"},
                                           LeadingZeroCase{"  .25", " 0.25"},
                                           LeadingZeroCase{"12", "12"},
                                           LeadingZeroCase{"  12", "  12"},
                                           LeadingZeroCase{"1.5", "1.5"}, LeadingZeroCase{"", ""},
                                           LeadingZeroCase{"-.5", "-.5"}),
                         [](const auto& p) { return test_names::CaseName(p.index, p.param.in); });

struct CompareCase {
  const char* a;
  const char* b;
  int sign;          // normal order
  int reversedSign;  // with the reversed tie-break
};

class CompareTextsTest : public ::testing::TestWithParam<CompareCase> {};

int Sign(int v) { return (v > 0) - (v < 0); }

TEST_P(CompareTextsTest, OrdersTexts) {
  const CompareCase& c = GetParam();
  EXPECT_EQ(Sign(CompareTexts(c.a, c.b)), c.sign);
  EXPECT_EQ(Sign(CompareTexts(c.a, c.b, true)), c.reversedSign);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CompareTextsTest,
    ::testing::Values(CompareCase{"abc", "ABC", 0, 0}, CompareCase{"ab1", "AB2", -1, -1},
                      CompareCase{"AB", "ABC", -1,
                                  1},  // a prefix: the shorter first, or last reversed
                      CompareCase{"ABC", "AB", 1, -1}, CompareCase{"", "", 0, 0},
                      CompareCase{"", "A", -1, 1},
                      CompareCase{"B", "ABC", 1, 1},  // a character difference wins over lengths
                      CompareCase{"\xe4", "\xc4", 1, 1},  // only a..z fold
                      CompareCase{"[", "a", 1, 1}),  // "[" (0x5B) against "A" (0x41) after folding
    [](const auto& p) {
      return test_names::CaseName(p.index, std::string(p.param.a) + " vs " + p.param.b);
    });

// The first two both give -2, but by different ways: 65 - 67 after folding "a", and the lengths 2
// - 4. The reversed flag turns the length difference round.
TEST(CompareTexts, ResultIsTheCharacterDifference) {
  EXPECT_EQ(CompareTexts("a", "C"), 'A' - 'C');
  EXPECT_EQ(CompareTexts("AB", "ABCD"), -2);
  EXPECT_EQ(CompareTexts("AB", "ABCD", true), 2);
}

TEST(IsNumberChar, DigitsAndSignsOnly) {
  // In ASCII '/' lies between '.' and '0', so a plain range test from '+' to '9' would let it in.
  for (char c : std::string("0123456789+,-.")) EXPECT_TRUE(IsNumberChar(c)) << c;
  for (char c : std::string(" aE/e_")) EXPECT_FALSE(IsNumberChar(c)) << c;
}

TEST(AlignDecimal, PadsToThePointAndTheTotalWidth) {
  // The whole part fills 4 columns and the result 7. "3" leaves the place of the point blank, and
  // a whole part of five digits is not cut.
  EXPECT_EQ(AlignDecimal("12.5", 4, 7), "  12.5 ");
  EXPECT_EQ(AlignDecimal("3", 4, 7), "   3   ");
  EXPECT_EQ(AlignDecimal("12345.5", 4, 7), "12345.5");
}

}  // namespace
}  // namespace orvelt
