/*
 * Both readers pick unaligned, most-significant-bit-first fields out of a byte area; the first
 * shifts a window of three bytes, the second gathers its result bit by bit.
 */
#include "dbengine/bit_fields.h"

namespace orvelt {

std::uint16_t ReadBits(std::uint16_t record, std::uint16_t width, std::uint16_t offset,
                       std::uint8_t shift, HunkView area) {
  std::uint16_t previous = static_cast<std::uint16_t>(record - 1);
  std::uint32_t position = static_cast<std::uint32_t>(width) * previous + offset;
  // Only the low 16 bits of the byte number are used, as on the 16-bit machine.
  std::uint16_t byte = static_cast<std::uint16_t>(position / 8);
  unsigned bit = position % 8;
  // A 16-bit run that starts inside a byte spills into a third one. Record 2, width 12, offset 0
  // gives position 12, so byte 1 and bit 4; shifting left by 4 pushes the four leading bits out of
  // the mask, and a shift of 4 keeps 12 bits.
  std::uint32_t window = (static_cast<std::uint32_t>(area.Byte(byte)) << 16) |
                         (static_cast<std::uint32_t>(area.Byte(byte + 1u)) << 8) |
                         area.Byte(byte + 2u);
  auto value = static_cast<std::uint16_t>(((window << bit) >> 8) & 0xFFFF);
  if (shift >= 16) return 0;
  return static_cast<std::uint16_t>(value >> shift);
}

std::uint32_t ReadBitString(HunkView area, std::int32_t index, std::uint32_t stride,
                            std::uint32_t start, int count) {
  if (index <= 0) return 0;
  if (count > 32) count = 32;
  std::uint64_t position = static_cast<std::uint64_t>(index - 1) * stride + start;
  std::uint64_t byte = position / 8;
  unsigned bit = position % 8;
  std::uint32_t result = 0;
  for (int k = 0; k < count; ++k) {
    // Compared in 64 bits, before the cast could narrow the byte number.
    std::uint8_t b = byte < area.Size() ? area.Byte(static_cast<std::size_t>(byte)) : 0;
    result = (result << 1) | ((b >> (7 - bit)) & 1u);
    if (++bit == 8) {
      bit = 0;
      ++byte;
    }
  }
  return result;
}

}  // namespace orvelt
