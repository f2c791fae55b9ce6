// One checked window on the bytes of a hunk or buffer. Every byte the engine
// takes from a data file goes through it: a byte beyond the end reads as 0,
// so damaged data can give wrong values but never a read outside the block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "core/counted_string.h"

namespace orvelt {

class HunkView {
 public:
  HunkView() = default;
  HunkView(const std::uint8_t* data, std::size_t size) : data_(data), size_(data ? size : 0) {}
  explicit HunkView(std::span<const std::uint8_t> bytes) : HunkView(bytes.data(), bytes.size()) {}

  // A view that designates nothing (the "null reference" of the value objects).
  bool IsNull() const { return data_ == nullptr; }
  std::size_t Size() const { return size_; }
  const std::uint8_t* Data() const { return data_; }

  std::uint8_t Byte(std::size_t i) const { return i < size_ ? data_[i] : 0; }
  // Little-endian word, as in the headers of the database file.
  std::uint16_t Word(std::size_t i) const {
    return static_cast<std::uint16_t>(Byte(i) | (Byte(i + 1) << 8));
  }
  // Big-endian numbers, as in value objects.
  std::uint16_t WordBE(std::size_t i) const {
    return static_cast<std::uint16_t>((Byte(i) << 8) | Byte(i + 1));
  }
  std::uint32_t LongBE(std::size_t i) const {
    return (static_cast<std::uint32_t>(WordBE(i)) << 16) | WordBE(i + 2);
  }

  // True when [offset, offset + length) lies inside the view.
  bool Holds(std::size_t offset, std::size_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }

  // The rest of the view from offset on (empty, not null, past the end).
  HunkView From(std::size_t offset) const {
    if (data_ == nullptr) return {};
    std::size_t o = offset < size_ ? offset : size_;
    HunkView v;
    v.data_ = data_ + o;
    v.size_ = size_ - o;
    return v;
  }
  HunkView Slice(std::size_t offset, std::size_t length) const {
    HunkView v = From(offset);
    if (length < v.size_) v.size_ = length;
    return v;
  }

  // The CountedString at offset: a length byte, then that many characters
  // (missing characters read as 0).
  CountedString StringAt(std::size_t offset) const {
    std::size_t length = Byte(offset);
    CountedString s;
    s.reserve(length);
    for (std::size_t k = 1; k <= length; ++k) s.push_back(static_cast<char>(Byte(offset + k)));
    return s;
  }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace orvelt
