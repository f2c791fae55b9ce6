// The two bit readers of packed table data: big-endian, most significant bit
// first. Bytes past the end of the area read as zero.
#pragma once

#include <cstdint>

#include "dbengine/hunk_view.h"

namespace orvelt {

// The field of 16 - shift bits that starts at bit (record - 1) * width +
// offset of area. A shift of 16 or more gives 0. Record 0 wraps to 65535 as
// the 16-bit arithmetic does; the read then falls past the area and gives 0.
std::uint16_t ReadBits(std::uint16_t record, std::uint16_t width, std::uint16_t offset,
                       std::uint8_t shift, HunkView area);

// count bits (0..32; more are read as 32) starting at bit (index - 1) * stride
// + start of area; 0 when index <= 0.
std::uint32_t ReadBitString(HunkView area, std::int32_t index, std::uint32_t stride,
                            std::uint32_t start, int count);

}  // namespace orvelt
