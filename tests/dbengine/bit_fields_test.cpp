#include "dbengine/bit_fields.h"

#include <gtest/gtest.h>

#include "engine_fixtures.h"

namespace orvelt::testing {
namespace {

struct ReadBitsCase {
  const char* name;
  Bytes area;
  std::uint16_t record, width, offset;
  std::uint8_t shift;
  std::uint16_t expected;
};

class ReadBitsTest : public ::testing::TestWithParam<ReadBitsCase> {};

TEST_P(ReadBitsTest, ReadsTheField) {
  const ReadBitsCase& c = GetParam();
  EXPECT_EQ(ReadBits(c.record, c.width, c.offset, c.shift, HunkView(c.area.data(), c.area.size())),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, ReadBitsTest,
    ::testing::Values(
        // Bits 3 to 8 of 1010 0101 0011 1100.
        ReadBitsCase{"SixBitsAcrossTwoBytes", {0xA5, 0x3C, 0xFF}, 1, 0, 3, 10, 10},
        // Record 3 of 20-bit records at offset 4 starts at bit 44: byte 5, bit 4.
        ReadBitsCase{
            "RecordThreeStartsAtBit44", {0, 0, 0, 0, 0, 0x0A, 0xBC, 0xD0}, 3, 20, 4, 4, 0xABC},
        // A 16-bit field whose window runs past the end: missing bytes are 0.
        ReadBitsCase{"MissingBytesReadAsZero", {0x12, 0x34}, 2, 8, 0, 0, 0x3400},
        ReadBitsCase{"WholeAreaMissing", {0x12}, 5, 16, 0, 0, 0},
        ReadBitsCase{"ShiftOf16GivesZero", {0xFF, 0xFF, 0xFF}, 1, 0, 0, 16, 0},
        // A width of 20 in byte arithmetic gives the shift 252.
        ReadBitsCase{"WrappedShiftGivesZero", {0xFF, 0xFF, 0xFF}, 1, 0, 0, 252, 0},
        // Record 0 wraps to 65535 records further on, past this small area.
        ReadBitsCase{"RecordZeroFallsPastTheArea", {0xFF, 0xFF, 0xFF}, 0, 8, 0, 8, 0}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ReadBitString, ReadsBitsAcrossBytesAndIgnoresIndexZero) {
  Bytes area = PackBits({{0x5, 3}, {0x1FFFF, 17}, {0xABCDEF12, 32}});
  HunkView view(area.data(), area.size());
  EXPECT_EQ(ReadBitString(view, 1, 3, 0, 3), 5u);
  EXPECT_EQ(ReadBitString(view, 2, 3, 0, 17), 0x1FFFFu);
  EXPECT_EQ(ReadBitString(view, 1, 0, 20, 32), 0xABCDEF12u);
  EXPECT_EQ(ReadBitString(view, 0, 3, 0, 3), 0u);
  EXPECT_EQ(ReadBitString(view, -4, 3, 0, 3), 0u);
  // Past the end the bits are 0.
  EXPECT_EQ(ReadBitString(view, 1, 0, 48, 16), 0x2000u);
}

}  // namespace
}  // namespace orvelt::testing
