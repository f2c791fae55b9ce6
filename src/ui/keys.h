// Keys as the user interface hands them to the screens: a byte and whether
// it is the scan code of an extended key.
#pragma once

#include <cstdint>

namespace orvelt {

struct Key {
  std::uint8_t code = 0;
  bool extended = false;
};

inline constexpr std::uint8_t kKeyBackspace = 8;
inline constexpr std::uint8_t kKeyEnter = 13;
inline constexpr std::uint8_t kKeyEscape = 27;
inline constexpr std::uint8_t kKeySpace = 32;

// Scan codes of the extended keys the interface uses. They coincide with
// the letters G H I K M O P Q; only the extended flag tells them apart.
inline constexpr std::uint8_t kScanF1 = 59;
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanPgUp = 73;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanPgDn = 81;

}  // namespace orvelt
