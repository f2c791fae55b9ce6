// The 288-byte user settings record, stored byte for byte as the whole
// settings file. Loading, clamping and saving belong to the start-up module.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvelt {

struct UserSettings {
  static constexpr std::size_t kSize = 288;
  static constexpr std::size_t kColourScheme = 0x00;
  static constexpr std::size_t kRecordMark = 0x01;
  static constexpr std::size_t kPrinterKind = 0x03;
  static constexpr std::size_t kCurrentFamily = 0x04;
  static constexpr std::size_t kLastTableBase = 0x05;  // + family 1..15
  static constexpr std::size_t kDisplayMode = 0x20;
  static constexpr std::size_t kColumnSetCode = 0x25;
  static constexpr std::size_t kMonoPicture = 0x26;  // 249 bytes, 1992 bits
  static constexpr std::size_t kMonoPictureBytes = 249;

  std::array<std::uint8_t, kSize> bytes{};

  std::uint8_t& colourScheme() { return bytes[kColourScheme]; }
  std::uint8_t& printerKind() { return bytes[kPrinterKind]; }
  std::uint8_t& currentFamily() { return bytes[kCurrentFamily]; }
  std::uint8_t& lastTable(int family) { return bytes[kLastTableBase + family]; }
  std::uint8_t& displayMode() { return bytes[kDisplayMode]; }
  std::uint8_t& columnSetCode() { return bytes[kColumnSetCode]; }

  // Derived at load, kept beside the record (not stored).
  bool monochromeDisplay = false;
  bool monochromeLook = false;
  int textColourKind = 1;
  bool columnSetFlag = false;
};

}  // namespace orvelt
