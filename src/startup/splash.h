// The picture shown while the resident hunks load: a run-length coded
// 640 x 200 two-colour picture in mode-6 memory on colour displays, the
// text-art picture of the settings record on monochrome ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "core/fatal.h"
#include "platform/platform.h"
#include "platform/user_settings.h"

namespace orvelt {

inline constexpr int kSplashWidth = 640;
inline constexpr int kSplashHeight = 200;
inline constexpr int kSplashBytesPerRow = kSplashWidth / 8;
// Decoding stops before a code once this many picture bytes are written.
inline constexpr int kSplashPositionLimit = 0x3E79;
inline constexpr int kSplashGraphicsError = 1000;

// Offset in mode-6 memory of byte `byte` of pixel row `row`: even rows in
// the first bank, odd rows in the second at 0x2000.
constexpr std::size_t Mode6Offset(int row, int byte) {
  return (row % 2 == 0 ? 0 : 0x2000) + static_cast<std::size_t>(kSplashBytesPerRow) * (row / 2) +
         static_cast<std::size_t>(byte);
}

// Decodes the picture (the bytes of hunk 1: length word, tag word, then the
// optional head byte and the code bytes) into mode-6 memory. Only the bytes
// that `picture` really holds are read and only `memory` is written; a
// picture whose length word is too small draws nothing.
void DecodeSplashPicture(std::span<const std::uint8_t> picture, std::span<std::uint8_t> memory);

// The 640 x 200 pixels held in mode-6 memory as a plain PBM file (P4);
// false when the file cannot be written.
bool WriteMode6Pbm(std::span<const std::uint8_t> memory, const std::string& path);

class Splash {
 public:
  Splash(Platform& platform, Fatal& fatal, const UserSettings& settings)
      : platform_(platform), fatal_(fatal), settings_(settings) {}

  // Shows the picture and returns at once.
  void DrawSplash(std::span<const std::uint8_t> picture);
  // Leaves the graphics mode (colour displays only) and sets text mode 3;
  // called once the resident hunks are loaded.
  void EndSplash();

  static constexpr int kEgaDriver = 3;
  static constexpr int kVgaDriver = 9;
  static constexpr int kCgaDriver = 1;

 private:
  void DrawMonoPicture();

  Platform& platform_;
  Fatal& fatal_;
  const UserSettings& settings_;
};

}  // namespace orvelt
