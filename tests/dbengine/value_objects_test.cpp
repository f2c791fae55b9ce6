/*
 * Builds integer and decimal list objects byte by byte and checks how their elements are read and
 * turned into text. IntegerList and DecimalList write a head followed by bit-packed elements, and
 * View presents the bytes as a HunkView to the functions under test. A bad integer object or index
 * ends the program with error 392, caught by EndOf, while DecimalText returns a short diagnostic
 * text and goes on. NumberText and AlignDecimal are checked for their padding.
 */
#include "dbengine/value_objects.h"

#include <gtest/gtest.h>

#include "engine_fixtures.h"
#include "param_names.h"

namespace orvelt::testing {
namespace {

Bytes IntegerList(int width, const std::vector<std::uint32_t>& elements) {
  Bytes b = {0xCF, 0, 0, 4, static_cast<std::uint8_t>(width)};
  b[1] = static_cast<std::uint8_t>(elements.size() >> 8);
  b[2] = static_cast<std::uint8_t>(elements.size() & 0xFF);
  std::vector<std::pair<std::uint32_t, int>> fields;
  for (std::uint32_t e : elements) fields.push_back({e, width});
  Append(b, PackBits(fields));
  return b;
}

struct DecimalElement {
  std::uint32_t integer;
  std::uint32_t fraction;
};

// The head is 14 bytes: mark, count, type 2 and width, then firstPositive in bytes 5 and 6, base
// in 7 to 10, and fraction bits, integer width and total width in 11 to 13. Tests below patch byte
// 11 and cut at 14. An element is width - fractionBits bits of whole part followed by its
// fraction.
Bytes DecimalList(int width, int fractionBits, int firstPositive, std::uint32_t base,
                  int integerWidth, int totalWidth, const std::vector<DecimalElement>& elements) {
  Bytes b = {0xCF, static_cast<std::uint8_t>(elements.size() >> 8),
             static_cast<std::uint8_t>(elements.size()), 2, static_cast<std::uint8_t>(width)};
  PutByte(b, static_cast<unsigned>(firstPositive) >> 8);
  PutByte(b, static_cast<unsigned>(firstPositive) & 0xFF);
  for (int k = 3; k >= 0; --k) PutByte(b, (base >> (8 * k)) & 0xFF);
  PutByte(b, static_cast<unsigned>(fractionBits));
  PutByte(b, static_cast<unsigned>(integerWidth));
  PutByte(b, static_cast<unsigned>(totalWidth));
  std::vector<std::pair<std::uint32_t, int>> fields;
  for (const DecimalElement& e : elements) {
    fields.push_back({e.integer, width - fractionBits});
    fields.push_back({e.fraction, fractionBits});
  }
  Append(b, PackBits(fields));
  return b;
}

HunkView View(const Bytes& b) { return HunkView(b.data(), b.size()); }

TEST(IntegerList, ReadsElementsAndRefusesBadIndexes) {
  FakePlatform platform;
  Fatal fatal(platform);
  ValueObjects values(fatal);
  Bytes list = IntegerList(12, {100, 4095});
  EXPECT_EQ(values.IntegerAt(View(list), 1), 100);
  EXPECT_EQ(values.IntegerAt(View(list), 2), 4095);
  // Index 0 is answered with 0, while 3, one past the count, ends the program.
  EXPECT_EQ(values.IntegerAt(View(list), 0), 0);
  EXPECT_EQ(ElementCount(View(list), 4), 2);
  EXPECT_EQ(ElementCount(View(list), 2), -1);
  EngineEnded end = EndOf([&] { values.IntegerAt(View(list), 3); });
  EXPECT_EQ(end.code, 1);
  EXPECT_EQ(platform.console, ErrorLine(392));
}

TEST(IntegerList, WidthAbove16IsABadObject) {
  FakePlatform platform;
  Fatal fatal(platform);
  ValueObjects values(fatal);
  Bytes list = IntegerList(20, {1});
  EXPECT_EQ(ElementCount(View(list), 4), -1);
  EndOf([&] { values.IntegerAt(View(list), 1); });
  EXPECT_EQ(platform.console, ErrorLine(392));
}

// w = 17, f = 7, k = 3, base 0, integer width 4, total width 7.
Bytes SampleDecimals() {
  // Elements below index 3 are negative, so the first two read as -3 and -1.25. There are 7 - 4 -
  // 1 = 2 fraction digits: 5 means .05, and 50 loses its last zero, as in 12.5.
  return DecimalList(17, 7, 3, 0, 4, 7, {{3, 0}, {1, 25}, {12, 50}, {8, 5}, {0, 0}});
}

struct DecimalCase {
  const char* name;
  int index;
  bool padded;
  const char* expected;
};

class DecimalTextTest : public ::testing::TestWithParam<DecimalCase> {};

TEST_P(DecimalTextTest, FormatsTheElement) {
  Bytes list = SampleDecimals();
  EXPECT_EQ(DecimalText(View(list), GetParam().index, GetParam().padded), GetParam().expected);
}

// Padding sets the 12 of 12.5 right-aligned in four places, so the point stands at offset 4, and
// fills with blanks up to seven.
INSTANTIATE_TEST_SUITE_P(
    Elements, DecimalTextTest,
    ::testing::Values(DecimalCase{"PositiveWithFraction", 3, false, "12.5"},
                      DecimalCase{"PaddedToTotalWidth", 3, true, "  12.5 "},
                      DecimalCase{"NegativeWholeNumber", 1, false, "-3"},
                      DecimalCase{"NegativeWithFraction", 2, false, "-1.25"},
                      DecimalCase{"LeadingZeroOfTheFractionKept", 4, false, "8.05"},
                      DecimalCase{"Zero", 5, false, "0"},
                      DecimalCase{"IndexZeroIsEmpty", 0, false, ""},
                      DecimalCase{"IndexZeroPaddedIsBlank", 0, true, "       "},
                      DecimalCase{"IndexPastTheCount", 9, false, "==[2:9]=="}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(DecimalText, DiagnosticsForUnusableObjects) {
  EXPECT_EQ(DecimalText(HunkView(), 1, false), "==(2:BP)==");
  Bytes notObject = {0x00, 0, 1, 2};
  EXPECT_EQ(DecimalText(View(notObject), 1, false), "==(2:CF)==");
  Bytes integers = IntegerList(8, {1});
  EXPECT_EQ(DecimalText(View(integers), 1, false), "==(2:!)==");
  // More fraction bits than the element has.
  Bytes badWidths = DecimalList(8, 8, 1, 0, 3, 5, {{0, 1}});
  badWidths[11] = 9;
  EXPECT_EQ(DecimalText(View(badWidths), 1, false), "==(2:!)==");
  EXPECT_EQ(DecimalText(View(SampleDecimals()), -1, false), "==[2:-1]==");
}

TEST(DecimalText, ElementsPastTheBufferReadAsZero) {
  Bytes list = SampleDecimals();
  list.resize(14);  // the head only, count still 5
  EXPECT_EQ(DecimalText(View(list), 3, false), "0");
}

TEST(DecimalText, BaseOverflowWrapsLikeA32BitMachine) {
  // 0x7FFFFFFF + 1 wraps to -2147483648. Index 1 lies below firstPositive 2 and is negated, and
  // negating that value in 32 bits gives it back.
  Bytes list = DecimalList(8, 0, 2, 0x7FFFFFFF, 3, 12, {{1, 0}, {1, 0}});
  EXPECT_EQ(DecimalText(View(list), 2, false), "-2147483648");
  EXPECT_EQ(DecimalText(View(list), 1, false), "-2147483648");
}

struct NumberCase {
  std::int32_t value;
  int width;
  const char* expected;
};

class NumberTextTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberTextTest, Pads) {
  EXPECT_EQ(NumberText(GetParam().value, GetParam().width), GetParam().expected);
}

// A negative width pads with zeros and a positive one with blanks, in front of any sign, which is
// how -5 in width -3 becomes "0-5". A number longer than its width is left whole.
INSTANTIATE_TEST_SUITE_P(Widths, NumberTextTest,
                         ::testing::Values(NumberCase{7, -3, "007"}, NumberCase{7, 3, "  7"},
                                           NumberCase{-5, -3, "0-5"}, NumberCase{123, 0, "123"},
                                           NumberCase{12345, 3, "12345"},
                                           NumberCase{12345, -2, "12345"}),
                         [](const auto& p) {
                           const std::string words = std::to_string(p.param.value) + " width " +
                                                     std::to_string(p.param.width);
                           // Widths -3 and 3 differ by a minus sign only, which a gtest name may
                           // not hold, so the index goes along to tell the cases apart.
                           return test_names::CaseName(p.index, words);
                         });

TEST(NumberText, PaddingStopsAt31Characters) {
  EXPECT_EQ(NumberText(7, 200), std::string(30, ' ') + "7");
  EXPECT_EQ(NumberText(7, -200), std::string(30, '0') + "7");
}

TEST(AlignDecimal, LinesUpThePoint) {
  // A text without a point is placed as if one followed it: 3 ends in the fourth place and three
  // blanks fill up to seven. One longer than the total width comes back unchanged.
  Bytes list = SampleDecimals();  // integer width 4, total width 7
  auto [text, point] = AlignDecimal(View(list), "12.5");
  EXPECT_EQ(text, "  12.5 ");
  EXPECT_EQ(point, 4);
  EXPECT_EQ(AlignDecimal(View(list), "3").first, "   3   ");
  EXPECT_EQ(AlignDecimal(View(list), "123456789").first, "123456789");
}

}  // namespace
}  // namespace orvelt::testing
