// A big-endian bit stream, most significant bit of the first byte first:
// the order of rows, entries, code tables, heading arrays and value objects.
#pragma once

#include <cstdint>
#include <vector>

namespace orvelt::dbbuild {

class BitWriter {
 public:
  void Put(std::uint64_t value, int width) {
    for (int i = width - 1; i >= 0; --i) {
      if (bits_ % 8 == 0) bytes_.push_back(0);
      if ((value >> i) & 1)
        bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (0x80 >> (bits_ % 8)));
      ++bits_;
    }
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::uint64_t BitCount() const { return bits_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint64_t bits_ = 0;
};

}  // namespace orvelt::dbbuild
